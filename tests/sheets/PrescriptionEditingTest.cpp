// The prescription sheet's editing rules on both engines: the navigators' lock, lot choices and
// limits, the main window's edit mode, the envelope of every line, the reload of the detail rows,
// the copies from a stand or an earlier parcel.
#include <gtest/gtest.h>

#include "../shell/rules/RulesFixture.h"
#include "sheets/PrescriptionCommands.h"
#include "sheets/PrescriptionEditing.h"
#include "shell/Global_v.h"

namespace {

using Button = PrescriptionEditing::Button;

// A sheet without a screen: the rules on the fixture's datasets, the edit mode recorded.
struct Sheet {
    // The members are built in their declaration order, so `context` already exists when `editing`
    // is given it here; moving the `context` field below `editing` would hand the rules an unbuilt
    // context.
    explicit Sheet(RulesFixture& f) : f(f), commands(f.catalogue), editing(f.catalogue, context, &commands)
    {
        // The rules switch the sheet's edit mode through this callback; the test keeps the last
        // value so each case can check whether the sheet would be in edit mode.
        context.editMode = [this](bool on) { editMode = on; };
        // Each colour reset is only counted; the lock test expects at least three after an
        // accepted edit.
        context.resetColours = [this] { ++resets; };
    }
    void open(const QString& noPresc)
    {
        f.openPrescription(noPresc);
        // Forgetting first makes `prescriptionChanged` treat the prescription as newly shown, even
        // when the same number was shown before, so its rows are loaded as the sheet would load
        // them.
        editing.forgetLoaded();
        editing.prescriptionChanged();
    }
    // A navigator button as the sheet runs it: the rules, the action when accepted, then the
    // edit mode.
    bool press(Button b, Dataset& ds)
    {
        // When the rules refuse, the dataset is left untouched and `done` stays false.
        bool done = editing.beforeAction(b, &ds);
        if (done) {
            switch (b) {
            case Button::Insert: done = ds.insert(); break;
            case Button::Edit: done = ds.edit(); break;
            case Button::Post: done = ds.post(); break;
            // Cancel returns nothing, so an accepted cancel reports the rules' true.
            case Button::Cancel: ds.cancel(); break;
            case Button::Delete: done = ds.deleteRecord(); break;
            // Other runs the rules only; no dataset action goes with it.
            case Button::Other: break;
            }
        }
        // This runs after refused actions too, as in the sheet, so a refused insert or edit still
        // reaches the edit-mode update.
        editing.afterAction();
        return done;
    }
    RulesFixture& f;
    PrescriptionContext context;
    PrescriptionCommands commands;
    PrescriptionEditing editing;
    // Starts true, so a false seen afterwards can only come from the rules.
    bool editMode = true;
    int resets = 0;
};

// Inserts `n` lines numbered 1 to `n`, all with the same code; `n` of zero inserts none. Five
// lines give the "too many lines" case in the limits test.
void addLines(RulesFixture& f, const QString& noPresc, int n)
{
    for (int i = 1; i <= n; ++i)
        f.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ETAT, CODE_INT, TEX_TEG) VALUES (:n, :l, 'PS', '57', 'G')",
               {{"n", noPresc}, {"l", QString::number(i)}});
}

TEST(PrescriptionEditingTest, SentPrescriptionIsLockedOutsideAdministratorMode)
{
    // Runs the body once per database engine, each run with its own fixture and sheet.
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.addPrescription("P1");
        // Any dispatch number on the prescription counts as sent here.
        f.exec("UPDATE Inf_pres SET NO_ENVOI = '12'");
        Sheet s(f);
        s.open("P1");
        Dataset& presc = f.ds("Inf_pres");
        EXPECT_FALSE(s.press(Button::Edit, presc));
        EXPECT_EQ(f.messages->shown, QStringList{"Enregistrement vérouillé !!!"});
        EXPECT_FALSE(s.editMode);
        // The refused edit leaves the dataset browsing, with no half-open edit behind it.
        EXPECT_EQ(presc.state(), Dataset::State::Browse);
        // The lock holds back edits only: the rules still accept an insert, although no insert is
        // carried out.
        EXPECT_TRUE(s.editing.beforeAction(Button::Insert, &presc));
        // Administrator mode lifts the lock for the same sent prescription.
        Global_v::Mode_administrateur = true;
        EXPECT_TRUE(s.press(Button::Edit, presc));
        EXPECT_TRUE(s.editMode);
        EXPECT_EQ(Global_v::Champ_cle_courant, "ID_PRESC");
        EXPECT_GE(s.resets, 3);
    });
}

// The lock is read before the edit: a dispatch number typed during it, key by key, locks nothing
// halfway (each key was refused after the first, and "02" was saved); once saved, it locks.
TEST(PrescriptionEditingTest, ADispatchNumberTypedDuringTheEditLocksOnlyOnceSaved)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.addPrescription("P1");
        Sheet s(f);
        s.open("P1");
        Dataset& presc = f.ds("Inf_pres");
        ASSERT_TRUE(s.press(Button::Edit, presc));
        // The second value is typed in, and the third is the one saved. None of the three is read
        // as a lock while the edit lasts.
        for (const QString& typed : {"0", "02", "2026070099"}) {
            presc.field("NO_ENVOI").setTypedText(typed);
            EXPECT_FALSE(s.editing.locked()) << typed.toStdString();
        }
        // The save is accepted because the lock was read before the edit began. After it, the
        // saved number locks.
        ASSERT_TRUE(s.press(Button::Post, presc));
        EXPECT_TRUE(s.editing.locked());
        EXPECT_EQ(f.value("SELECT NO_ENVOI FROM Inf_pres WHERE NO_PRESC = 'P1'").toString(), "2026070099");
        // On failure, the messages shown are printed joined, so the unexpected refusal can be
        // read.
        EXPECT_TRUE(f.messages->shown.isEmpty()) << f.messages->shown.join(" | ").toStdString();
    });
}

TEST(PrescriptionEditingTest, LotChoicesAreTheLotsOfTheCurrentProperty)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        // Two lots on one property. The key "004102" returned below is the property's NO_ACT
        // "0041" followed by its NO_PROP "02".
        f.exec("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT) VALUES ('LOT0000002', '0041', '02', '5A')");
        f.exec("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT) VALUES ('LOT0000003', '0041', '02', '6B')");
        f.addPrescription("P1");
        Sheet s(f);
        s.open("P1");
        // The key is set after the prescription is opened; the rules read it when the choices are
        // asked for.
        s.context.clePropriete = [] { return QStringLiteral("004102"); };
        ASSERT_TRUE(s.press(Button::Edit, f.ds("Inf_pres")));
        // Exactly the two lots added come back, in this order.
        EXPECT_EQ(s.editing.lotChoices(), (QStringList{"5A", "6B"}));
    });
}

TEST(PrescriptionEditingTest, LimitsRefusePostAndCancelUntilRowsAreDeleted)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        struct Case {
            int lines, plants, species;
            QString refusal;
        };
        // The first case sits on every limit and saves. Each other case goes one over a single
        // limit: 5 lines, 6 plants or 9 species.
        const std::vector<Case> cases = {
            {4, 5, 8, ""},
            {5, 0, 0, "Le nombre de travaux sylvicoles doit être plus petit ou égal à 4"},
            {0, 6, 0, "Le nombre de plants doit être plus petit ou égal à 5"},
            {0, 0, 9, "Le nombre d'essence dans Volume/essence doit être plus petit ou égal à 8"},
        };
        // All cases share one fixture, so each gets its own number, P1 to P4. The lines case is
        // P2.
        int n = 0;
        for (const Case& c : cases) {
            const QString no = QString("P%1").arg(++n);
            f.addPrescription(no);
            addLines(f, no, c.lines);
            for (int i = 0; i < c.plants; ++i) f.exec("INSERT INTO Demande (NO_PRESC, ESSENCE) VALUES (:n, 'EPN')", {{"n", no}});
            for (int i = 0; i < c.species; ++i)
                f.exec("INSERT INTO Presc_inv (NO_PRESC, ESSENCE) VALUES (:n, 'SAB')", {{"n", no}});
            Sheet s(f);
            s.open(no);
            Dataset& presc = f.ds("Inf_pres");
            ASSERT_TRUE(s.press(Button::Edit, presc));
            // A change, so the post has something pending to save.
            presc.field("HAUT").setValue("4");
            // Cleared so that only this case's refusals are compared.
            f.messages->shown.clear();
            if (c.refusal.isEmpty()) {
                EXPECT_TRUE(s.press(Button::Post, presc)) << no;
                EXPECT_FALSE(s.editMode);
                continue;
            }
            EXPECT_FALSE(s.press(Button::Post, presc)) << no;
            EXPECT_FALSE(s.press(Button::Cancel, presc)) << no;
            // Post and Cancel each show the refusal once, hence two copies.
            EXPECT_EQ(f.messages->shown, (QStringList{c.refusal, c.refusal}));
            EXPECT_TRUE(presc.isEditing());
            EXPECT_TRUE(s.editMode);
            if (c.lines == 5) {
                Dataset& lines = f.ds("Banque_t");
                // Deleting one of the five lines leaves four, which is on the limit, so the post
                // below goes through.
                ASSERT_TRUE(s.press(Button::Delete, lines));
                EXPECT_TRUE(s.editMode);  // a deletion leaves the edit mode as it is
                EXPECT_TRUE(s.press(Button::Post, presc));
                EXPECT_FALSE(s.editMode);
                // The height typed before the refusals was kept through them and saved with the
                // post.
                EXPECT_EQ(f.value("SELECT HAUT FROM Inf_pres WHERE NO_PRESC = 'P2'").toString(), "4");
            } else {
                // Cancelled on the dataset itself, past the rules that refused Cancel, so the next
                // case starts without a pending edit.
                presc.cancel();
            }
        }
    });
}

TEST(PrescriptionEditingTest, RefusedInsertLeavesEditModeOff)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.addPrescription("P1");
        f.exec("UPDATE Municipa SET AGENCE = '99 Inconnue'");  // no agency: no number for a new prescription
        Sheet s(f);
        s.open("P1");
        // The sheet's edit mode starts true, so the false below comes from the refused insert.
        EXPECT_FALSE(s.press(Button::Insert, f.ds("Inf_pres")));
        EXPECT_FALSE(s.editMode);
        EXPECT_FALSE(f.ds("Inf_pres").isEditing());
    });
}

// A new prescription inserted while another one was shown, then saved: reading the prescription
// again (as a print does) finds the new one as stored, not the one shown before nor none.
TEST(PrescriptionEditingTest, ANewPrescriptionSavedIsTheOneReadAgain)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.addPrescription("P1");
        // Kept off so the post of a bare new prescription is not judged by the provincial
        // validation.
        Global_v::Valid_sigga_actif = false;
        Sheet s(f);
        s.open("P1");
        Dataset& presc = f.ds("Inf_pres");
        ASSERT_TRUE(s.press(Button::Insert, presc)) << f.messages->shown.join(" | ").toStdString();
        // The insert gives the new record a number of its own, neither empty nor the P1 shown
        // before.
        const QString number = presc.value("NO_PRESC").toString();
        ASSERT_FALSE(number.isEmpty());
        ASSERT_NE(number, "P1");
        presc.field("NOM_P").setValue("Nouvelle");
        ASSERT_TRUE(s.press(Button::Post, presc)) << f.messages->shown.join(" | ").toStdString();
        // Reads the prescription again as a print would; it must land on the new number.
        presc.refresh();
        ASSERT_FALSE(presc.isEmpty()) << "the new prescription lost at its reading";
        EXPECT_EQ(presc.value("NO_PRESC").toString(), number);
        EXPECT_EQ(presc.value("NOM_P").toString(), "Nouvelle");
        // The current prescription number follows the new one after the save.
        EXPECT_EQ(Global_v::No_presc_courant, number);

        // A refused edit or a save of an existing one keeps the dataset on it.
        ASSERT_TRUE(s.press(Button::Edit, presc));
        presc.field("NOM_P").setValue("Changée");
        ASSERT_TRUE(s.press(Button::Post, presc));
        presc.refresh();
        EXPECT_EQ(presc.value("NO_PRESC").toString(), number);
    });
}

TEST(PrescriptionEditingTest, EnvelopeForAllLinesPostsEachThroughTheRates)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.addPrescription("P1");
        addLines(f, "P1", 3);
        Sheet s(f);
        s.open("P1");
        // The lines are the prescription's: outside its edit, refused and said.
        EXPECT_FALSE(s.editing.setEnvelopeForAll("AR"));
        EXPECT_EQ(f.messages->shown, QStringList{"Vous devez être en édition/insertion."});
        EXPECT_EQ(f.count("Banque_t", "NO_PRESC = 'P1' AND ENV_BUDGET = 'AR'"), 0);
        Dataset& presc = f.ds("Inf_pres");
        ASSERT_TRUE(s.press(Button::Edit, presc));
        ASSERT_TRUE(s.editing.setEnvelopeForAll("AR"));
        ASSERT_TRUE(s.press(Button::Post, presc));
        // The count is over both fields, so each of the three lines must have gone through the
        // rate step as well as taking the envelope.
        EXPECT_EQ(f.count("Banque_t", "NO_PRESC = 'P1' AND ENV_BUDGET = 'AR' AND TAUX_TECH = 120"), 3);
    });
}

TEST(PrescriptionEditingTest, ReloadOnlyWhenThePrescriptionShownChanges)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.addPrescription("P1");
        Sheet s(f);
        s.open("P1");
        // Only opening the prescription writes no text row to the table.
        EXPECT_EQ(f.count("Pres_mem"), 0) << "a prescription looked at is written nothing, not even its text row";
        Dataset& presc = f.ds("Inf_pres");
        ASSERT_TRUE(s.press(Button::Edit, presc));
        // The row exists in the dataset only; it is stored by the post below.
        EXPECT_EQ(f.ds("Pres_memo").recordCount(), 1) << "its edit makes the text row";
        Dataset& lines = f.ds("Banque_t");
        // A line appended and left pending in insert, as if typed beside the prescription.
        ASSERT_TRUE(lines.append());
        lines.field("CODE_INT").setValue("57");
        presc.field("HAUT").setValue("1");  // typing in E_16
        // The shown prescription is the same, so there is no reload: the pending line and its code
        // survive, as the next two checks show.
        EXPECT_FALSE(s.editing.prescriptionChanged());
        EXPECT_EQ(lines.state(), Dataset::State::Insert);
        EXPECT_EQ(lines.value("CODE_INT").toString(), "57");
        // Posted on the dataset directly. The pending line is stored with it, and so is the text
        // row with both flags at 'N'. No other line was added, hence the count of one.
        ASSERT_TRUE(presc.post());
        EXPECT_EQ(f.count("Banque_t", "NO_PRESC = 'P1' AND CODE_INT = '57'"), 1);
        EXPECT_EQ(f.count("Pres_mem", "NO_PRESC = 'P1' AND DEROG_REG = 'N' AND AJUST_PPMV = 'N'"), 1);
    });
}

TEST(PrescriptionEditingTest, CopiesFromAStandAndFromAnEarlierParcel)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.addPrescription("P0");
        f.addPrescription("P1");
        // P0 is the earlier parcel to copy from; P1 starts with relief A, height 2 and age 10,
        // which the stand copy overwrites.
        f.exec("UPDATE Inf_pres SET PNO_PARC = '7', RELIEF = 'C', TYPE_COEFD = 'O' WHERE NO_PRESC = 'P0'");
        f.exec("UPDATE Inf_pres SET RELIEF = 'A', HAUT = '2', AGE = '10' WHERE NO_PRESC = 'P1'");
        f.exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, RELIEF, DRAIN, PIERRE, HAUT, AGE, PENTE, TYPE_ECO) "
               "VALUES ('S000000001', 'LOT0000001', '3', 'B', '2', 'P1', '15', '40', 'B3', 'MS22')");
        Sheet s(f);
        s.open("P1");
        Dataset& presc = f.ds("Inf_pres");
        // Refused while the prescription is not being edited.
        EXPECT_FALSE(s.editing.copyStand("S000000001"));  // not being edited
        // The stand choices of the lot are opened before the copy reads one of them.
        s.editing.openStandChoices("LOT0000001");
        ASSERT_TRUE(s.press(Button::Edit, presc));
        EXPECT_TRUE(s.editing.copyStand("S000000001"));
        ASSERT_TRUE(presc.post());
        const auto field = [&](const char* name) {
            return f.value(QString("SELECT %1 FROM Inf_pres WHERE NO_PRESC = 'P1'").arg(name)).toString();
        };
        // The relief stays A even though the stand has B: it is not among the fields copied from a
        // stand.
        EXPECT_EQ(field("RELIEF"), "A");
        EXPECT_EQ(field("DRAIN"), "2");
        EXPECT_EQ(field("PIERRER"), "P1");
        EXPECT_EQ(field("HAUT"), "15");
        EXPECT_EQ(field("AGE"), "40");
        // The stand's slope "B3" arrives as "B".
        EXPECT_EQ(field("PENTE_C"), "B");
        EXPECT_EQ(field("TYPE_ECOL"), "MS22");
        EXPECT_EQ(field("PPEUP"), "3");

        // The copy from P0 takes its relief C and its coefficient type O.
        s.editing.openParcelChoices("LOT0000001");
        ASSERT_TRUE(s.press(Button::Edit, presc));
        EXPECT_TRUE(s.editing.copyParcel("P0"));
        EXPECT_EQ(presc.value("RELIEF").toString(), "C");
        EXPECT_EQ(presc.value("TYPE_COEFD").toString(), "O");
        presc.field("RELIEF").setValue("D");
        // Copying the same parcel a second time is refused, so the relief typed as D stays.
        EXPECT_FALSE(s.editing.copyParcel("P0"));  // the same parcel again
        EXPECT_EQ(presc.value("RELIEF").toString(), "D");
        // Cancelled on the dataset so nothing copied is saved.
        presc.cancel();
    });
}

TEST(PrescriptionEditingTest, LayoutKeysAndKeyFilter)
{
    EXPECT_EQ(PrescriptionEditing::layoutKeys("02", "AR"), (QStringList{"02", "AR"}));
    // A blank second key becomes "01", and so does an empty first key, as the next line shows.
    EXPECT_EQ(PrescriptionEditing::layoutKeys("02", ""), (QStringList{"02", "01"}));
    EXPECT_EQ(PrescriptionEditing::layoutKeys("", " "), (QStringList{"01", "01"}));
    // Marks reach the figure's reader, which reads "4,75" and refuses "-3" and a date aloud.
    for (const char* key : {"1", ".", ",", "-", "/", " ", "\b", "0", "9"})
        EXPECT_TRUE(PrescriptionEditing::Touche_numerique(key)) << key;
    // Letters, more than one character and an empty key are all refused.
    for (const char* key : {"A", "e", "12", ""}) EXPECT_FALSE(PrescriptionEditing::Touche_numerique(key)) << key;
}

} // namespace

// A prescription shown, then sent or deleted elsewhere before its ▲: read again, it is refused as
// locked (the sheet showing it sent) or as gone; one unchanged is read again and edited.
TEST(PrescriptionEditingTest, TheEditBeginsFromThePrescriptionAsStoredNow)
{
    // `elsewhere` is run on the database after the prescription is shown, as another station
    // would; `told` lists the messages expected.
    struct Case {
        const char* name;
        const char* elsewhere;
        QStringList told;
        bool edited;
    };
    const Case cases[] = {
        {"unchanged", "UPDATE Inf_pres SET AGE = '40' WHERE NO_PRESC = 'P1'", {}, true},
        {"sent", "UPDATE Inf_pres SET ENVOYE = 1, NO_ENVOI = '2026070041' WHERE NO_PRESC = 'P1'",
         {"Enregistrement vérouillé !!!"}, false},
        {"deleted", "DELETE FROM Inf_pres WHERE NO_PRESC = 'P1'",
         {"La prescription P1 a été supprimée par un autre poste : elle ne peut plus être modifiée."}, false},
    };
    for (const Case& c : cases) {
        // Labels failures with the case, since each case runs on every engine.
        SCOPED_TRACE(c.name);
        onEachEngine([&](const QSqlDatabase& db) {
            RulesFixture f(db);
            f.addPrescription("P1");
            Sheet s(f);
            s.open("P1");
            Dataset& presc = f.ds("Inf_pres");
            f.exec(c.elsewhere);
            // The press is tried only if the read-again passes. For the deleted case, no edit is
            // attempted.
            const bool edited = s.editing.readAgainBeforeEdit(&presc) && s.press(Button::Edit, presc);
            EXPECT_EQ(edited, c.edited);
            EXPECT_EQ(f.messages->shown, c.told);
            // The age stored elsewhere, 40, is what the edit shows.
            if (c.edited) EXPECT_EQ(presc.field("AGE").asString(), "40") << "the edit shows what is stored";
            // The sent case shows the stored dispatch number, so the sheet displays the
            // prescription as sent.
            if (qstrcmp(c.name, "sent") == 0) EXPECT_EQ(presc.field("NO_ENVOI").asString(), "2026070041");
            EXPECT_TRUE(s.editing.readAgainBeforeEdit(&f.ds("Demande"))) << "the plants' navigator reads nothing";
        });
    }
}

// "U.prog" takes the line's area when its programme is chosen; the area corrected on the same line
// afterwards takes it along, unless the programmed area was typed since or the line was left.
TEST(PrescriptionEditingTest, TheProgrammedAreaFollowsACorrectionOfTheAreaItWasCopiedFrom)
{
    // Each case corrects the area from 125 to 12.5 and checks what S_PROGRAM keeps: 12.5 when it
    // still follows, 100 when it was typed over, 125 when the line was left.
    struct Case {
        const char* name;
        const char* typed;  // a programmed area typed after the programme's choice
        bool leftLine;      // the other line chosen, then this one again
        double stored;      // S_PROGRAM stored beside the corrected 12.5
    };
    for (const Case c : {Case{"corrected at once", "", false, 12.5}, Case{"typed over", "100", false, 100},
                         Case{"line left", "", true, 125}}) {
        SCOPED_TRACE(c.name);
        onEachEngine([&](const QSqlDatabase& db) {
            RulesFixture f(db);
            f.addPrescription("P1");
            addLines(f, "P1", 2);
            Sheet s(f);
            s.open("P1");
            Dataset& presc = f.ds("Inf_pres");
            Dataset& lines = f.ds("Banque_t");
            ASSERT_TRUE(s.press(Button::Edit, presc));
            lines.first();
            const QVariant line = lines.value("ID");
            ASSERT_TRUE(lines.edit());
            lines.field("SUPERF_P").setValue(125);
            lines.field("PROGRAM").setValue("AR");
            // The programme's choice copies the area of 125 into S_PROGRAM and posts the line, as
            // the next two checks show.
            s.editing.programChanged();
            ASSERT_FALSE(lines.isEditing());
            EXPECT_EQ(lines.value("S_PROGRAM").toDouble(), 125);
            // An empty `typed` means no area is typed over.
            if (*c.typed) {
                ASSERT_TRUE(lines.edit());
                lines.field("S_PROGRAM").setValue(QString(c.typed).toDouble());
            }
            if (c.leftLine) {
                // The line is posted and another is made current before coming back; this ends the
                // link between the two areas.
                ASSERT_TRUE(s.editing.postLine());
                lines.next();
                ASSERT_TRUE(lines.locate("ID", line));
            }
            ASSERT_TRUE(lines.edit());
            lines.field("SUPERF_P").setValue(12.5);
            // Saving the prescription through the sheet also posts the corrected line.
            ASSERT_TRUE(s.press(Button::Post, presc)) << f.messages->shown.join(" | ").toStdString();
            // Exactly one row must hold the line's id with both the corrected area and the
            // expected programmed area.
            EXPECT_EQ(f.count("Banque_t", "ID = :i AND SUPERF_P = 12.5 AND S_PROGRAM = :s",
                              {{"i", line}, {"s", c.stored}}),
                      1);
        });
    }
}
