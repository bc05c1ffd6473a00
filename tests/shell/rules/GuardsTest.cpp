// Edits, saves and deletions the record rules refuse, with their messages, and the provincial
// validation of a saved prescription.
#include <functional>
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "TestSupport.h"
#include "shell/Global_v.h"

using TestSupport::SqliteDb;

namespace {

// The number's characters 8-9 are "24", which lies between years 06 and 79, so its prescription is
// validated when validation is on. RefusedSaveLeavesNoRowBehind asserts that a new prescription
// typed through the fixture receives this same number.
const QString kPresc = "0103207240015";

// A new item typed into the STATUT list of the choice-list window, which holds "Actif".
bool addChoice(RulesFixture& f, const QString& description)
{
    // The 'Actif' row is inserted before the list opens, so the duplicate rule has an existing
    // item to compare the new description against.
    f.exec("INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION, ACTIF) VALUES ('STATUT', 'Actif', 1)");
    Dataset& d = f.ds("ADODict_list");
    // The :Pdict parameter limits the window to the STATUT list. The appended row's DICTIONNAIRE
    // is not set here.
    d.setSql("SELECT * FROM Liste_choix_dict WHERE DICTIONNAIRE = :Pdict ORDER BY DESCRIPTION");
    d.setParam("Pdict", "STATUT");
    d.open();
    d.append();
    d.field("DESCRIPTION").setValue(description);
    // Returns the post result, which is false when the rules refuse the new item.
    return d.post();
}

// A prescription number whose characters 8-9 (the year) are yy.
QString numberOfYear(const char* yy) { return QStringLiteral("0103207") + yy + "0015"; }

} // namespace

TEST(Guards, RefusalsShowTheirMessageAndChangeNothing)
{
    struct Case {
        const char* name;
        // Returns the result of the operation expected to be refused, so EXPECT_FALSE checks the
        // refusal itself.
        std::function<bool(RulesFixture&)> action; // false when refused
        QString message;
        const char* table;
        // Counts every row of the table, including rows the fixture seeds. For example, 1 for
        // Inf_prod means the seeded owner is still there.
        qlonglong rowsAfter;                       // rows of table once refused
    };
    const Case cases[] = {
        {"owner without a name",
         [](RulesFixture& f) {
             Dataset& d = f.ds("wwInf_prod");
             d.open();
             d.edit();
             // Two spaces count as no name, so the name is checked after blanks are dropped.
             d.field("NOM_PROD").setValue("  ");
             return d.post();
         },
         "Vous devez inscrire un nom !", "Inf_prod", 1},
        {"owner with lots",
         [](RulesFixture& f) {
             Dataset& d = f.ds("wwInf_prod");
             d.open();
             // Deletes the seeded owner, which still has the fixture's lot, so the lot rule
             // refuses it.
             return d.deleteRecord();
         },
         QStringLiteral("Vous devez transférrer les lots du propriétaire avant de le détruire"), "Inf_prod", 1},
        {"certificate added",
         [](RulesFixture& f) {
             f.ds("wwAction_p").open();
             // Here the append itself is refused, not a later post, so Action stays at 0 rows.
             return f.ds("wwAction_p").append();
         },
         QStringLiteral("Vous ne pouvez pas effectuer cette opération"), "Action", 0},
        {"certificate edited",
         [](RulesFixture& f) {
             // Inserted with plain SQL, bypassing the dataset rules, so there is a certificate row
             // for edit to refuse.
             f.exec("INSERT INTO Action (NO_ACT, NO_CERT) VALUES ('0041', 'C1')");
             f.ds("wwAction_p").open();
             return f.ds("wwAction_p").edit();
         },
         QStringLiteral("Vous ne pouvez pas effectuer cette opération"), "Action", 1},
        {"certificate deleted",
         [](RulesFixture& f) {
             f.exec("INSERT INTO Action (NO_ACT, NO_CERT) VALUES ('0041', 'C1')");
             f.ds("wwAction_p").open();
             return f.ds("wwAction_p").deleteRecord();
         },
         QStringLiteral("Vous ne pouvez pas effectuer cette opération"), "Action", 1},
        {"owner with certificates outside administrator mode",
         [](RulesFixture& f) {
             // Removing the lots first means the lot rule cannot be what refuses the deletion. The
             // certificate row is what blocks it, and Action keeps its row.
             f.exec("DELETE FROM Inf_prop");
             f.exec("INSERT INTO Action (NO_ACT, NO_CERT) VALUES ('0041', 'C1')");
             f.ds("wwInf_prod").open();
             return f.ds("wwInf_prod").deleteRecord();
         },
         QStringLiteral("Vous ne pouvez pas effectuer cette opération"), "Action", 1},
        {"lot with a prescription",
         [](RulesFixture& f) {
             f.addPrescription(kPresc);
             f.ds("wwInf_prop").open();
             return f.ds("wwInf_prop").deleteRecord();
         },
         QStringLiteral("Impossible il y a des prescriptions reliées à ce lot !!"), "Inf_prop", 1},
        {"prescription with a report",
         [](RulesFixture& f) {
             f.addPrescription(kPresc);
             // A single execution report row for the prescription is enough to block deleting the
             // prescription.
             f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '1')", {{"p", kPresc}});
             f.openPrescription(kPresc);
             return f.ds("Inf_pres").deleteRecord();
         },
         QStringLiteral("Impossible il y a des rapports d'exécution liés à cette prescription !!"), "Inf_pres", 1},
        {"basal area below 0.5",
         [](RulesFixture& f) {
             f.addPrescription(kPresc);
             f.openPrescription(kPresc);
             Dataset& d = f.ds("wwPresc_inv");
             d.append();
             // 0.4 is below the 0.5 floor. RemovalPercentage shows that 0.5 itself is accepted.
             d.field("SURFT_HA").setValue(0.4);
             return d.post();
         },
         QStringLiteral("Surface terrière doit ëtre supérieur ou égale à 0.5"), "Presc_inv", 0},
        {"residual above the basal area",
         [](RulesFixture& f) {
             f.addPrescription(kPresc);
             f.openPrescription(kPresc);
             Dataset& d = f.ds("wwPresc_inv");
             d.append();
             d.field("SURFT_HA").setValue(20);
             // A residual of 25 over a basal area of 20 is a negative removal. Equal values
             // (20/20) are accepted in RemovalPercentage, so only a removal below zero is refused,
             // despite the message's wording.
             d.field("SURFT_RES").setValue(25);
             return d.post();
         },
         QStringLiteral("Prélèvement doit être supérieur à 0"), "Presc_inv", 0},
        {"lot without cadastre, lot number or municipality",
         [](RulesFixture& f) {
             Dataset& d = f.ds("wwInf_prop");
             d.open();
             d.append();
             d.field("RANG").setValue("01 RANG UN");
             // A rank alone does not make the lot non-empty. A lot number of only spaces counts as
             // blank, so the new row is refused and only the seeded lot stays.
             d.field("LOT").setValue("   ");
             return d.post();
         },
         QStringLiteral("Ce lot est vide : inscrivez son cadastre, son numéro de lot et sa municipalité avant de "
                        "l'enregistrer."),
         "Inf_prop", 1},
        {"lot whose wooded area exceeds its total",
         [](RulesFixture& f) {
             Dataset& d = f.ds("wwInf_prop");
             d.open();
             d.append();
             d.field("LOT").setValue("12");
             d.field("SUP_T").setTypedText("10");
             d.field("SUP_A").setTypedText("10");
             // The typed text uses a comma decimal. The message shows it read as 12.5 ha, against
             // a total of 10 ha. A SUP_A equal to the total is not what the rule flags.
             d.field("SUP_B").setTypedText("12,5");
             return d.post();
         },
         QStringLiteral("La superficie « Boisée » du lot (12.5 ha) dépasse sa superficie « Totale » (10 ha) : corrigez "
                        "l'une ou l'autre avant d'enregistrer le lot."),
         "Inf_prop", 1},
        {"blank pick-list item",
         [](RulesFixture& f) { return addChoice(f, "  "); },
         QStringLiteral("Un élément de la liste doit avoir une description."), "Liste_choix_dict", 1},
        {"pick-list item already in the list",
         [](RulesFixture& f) { return addChoice(f, "actif "); },
         QStringLiteral("« actif » est déjà dans la liste."), "Liste_choix_dict", 1},
        {"item renamed as another item of its list",
         [](RulesFixture& f) {
             // 'Actif' also exists in the RESP list, but only STATUT items are loaded. Renaming
             // 'Inactif' to "ACTIF" collides with STATUT's 'Actif', and all three rows stay.
             f.exec("INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION, ACTIF) VALUES ('STATUT', 'Actif', 1), "
                    "('STATUT', 'Inactif', 1), ('RESP', 'Actif', 1)");
             Dataset& d = f.ds("ADODict_list");
             d.setSql("SELECT * FROM Liste_choix_dict WHERE DICTIONNAIRE = 'STATUT' ORDER BY DESCRIPTION");
             d.open();
             // Moves to 'Inactif' so the edit renames that row and not the first one.
             d.locate("DESCRIPTION", "Inactif");
             d.edit();
             d.field("DESCRIPTION").setValue("ACTIF");
             return d.post();
         },
         QStringLiteral("« ACTIF » est déjà dans la liste."), "Liste_choix_dict", 3},
        {"prescription with a negative height",
         [](RulesFixture& f) {
             f.addPrescription(kPresc);
             f.openPrescription(kPresc);
             Dataset& d = f.ds("Inf_pres");
             d.edit();
             // The height is set as the text "-3". The message quotes that value back and states
             // that nothing was saved.
             d.field("HAUT").setValue("-3");
             return d.post();
         },
         QStringLiteral("« Hauteur » ne peut pas être négatif (-3) : rien n'a été enregistré."), "Inf_pres", 1},
        {"municipality that a lot names",
         [](RulesFixture& f) {
             Dataset& d = f.ds("ADODict_list");
             // The window is reused on another table. Its first row is the seeded municipality
             // 12345, which the seeded lot uses, so deleting it is refused.
             d.setSql("SELECT * FROM Municipa ORDER BY NOM_MUNIC");
             d.open();
             return d.deleteRecord();
         },
         QStringLiteral("La municipalité 12345 est utilisée par 1 lot : elle ne peut pas être détruite, les lots "
                        "sortiraient des listes. Recodez d'abord les lots (« Opérations spéciales »)."),
         "Municipa", 1},
        {"blank keyword",
         [](RulesFixture& f) {
             Dataset& d = f.ds("ADODict_list");
             d.setSql("SELECT * FROM Choix_m_g ORDER BY MOT_CLE");
             d.open();
             d.append();
             // MOT_CLE is never set, so the keyword is empty while a description is given.
             d.field("DESCRIP").setValue("Un texte sans mot clé.");
             return d.post();
         },
         QStringLiteral("Un mot clé ne peut pas être vide."), "Choix_m_g", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh SQLite database and fixture, so rows inserted by one case never
        // reach the next.
        SqliteDb sqlite;
        RulesFixture f(sqlite.db());
        EXPECT_FALSE(c.action(f));
        // Exactly one message must be shown: the refusal's message and nothing else.
        EXPECT_EQ(f.messages->shown, QStringList{c.message});
        EXPECT_EQ(f.count(c.table), c.rowsAfter);
    }
}

TEST(SpeciesRows, RemovalPercentage)
{
    struct Case {
        QVariant surface, residual;
        // POURC_ENL is (surface - residual) / surface * 100, rounded to two decimals. For example,
        // 3 and 1 give 2 / 3 * 100 = 66.67, and 20 and 15 give 25.
        QVariant pourcEnl; // after the save; the stored value 7 stays when the surface is 0
    };
    const Case cases[] = {
        {0, 3, 7.0},
        {20, 15, 25.0},
        {20, 20, 0.0},   // nothing removed is accepted
        {3, 1, 66.67},
        {0.5, 0.25, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface.toString().toStdString() + " / " + c.residual.toString().toStdString());
        SqliteDb sqlite;
        RulesFixture f(sqlite.db());
        f.addPrescription(kPresc);
        // The species row starts with POURC_ENL 7, so the zero-surface case can show that the save
        // leaves it untouched.
        f.exec("INSERT INTO Presc_inv (NO_PRESC, ESSENCE, POURC_ENL) VALUES (:p, 'SAB', 7)", {{"p", kPresc}});
        f.openPrescription(kPresc);
        Dataset& d = f.ds("wwPresc_inv");
        ASSERT_TRUE(d.edit());
        d.field("SURFT_HA").setValue(c.surface);
        d.field("SURFT_RES").setValue(c.residual);
        ASSERT_TRUE(d.post());
        // The value is read back from the table, so this checks what the save stored, not just the
        // dataset's copy.
        EXPECT_TRUE(Same(f.value("SELECT POURC_ENL FROM Presc_inv"), c.pourcEnl));
    }
}

namespace {

// A new prescription being typed, with one works line, one plant request and one species row
// still pending in their datasets.
void typeNewPrescription(RulesFixture& f)
{
    // Opens the prescription window with no prescription selected, then turns provincial
    // validation on so the save calls the validation hook.
    f.openPrescription("");
    Global_v::Valid_sigga_actif = true;
    ASSERT_TRUE(f.ds("Inf_pres").append());
    Dataset& species = f.ds("wwPresc_inv");
    ASSERT_TRUE(species.append());
    species.field("ESSENCE").setValue("SAB");
    species.field("SURFT_HA").setValue(20);
    // Basal area 20 with residual 15 is stored as a removal of 25 once the save is accepted.
    species.field("SURFT_RES").setValue(15);
    Dataset& lines = f.ds("Banque_t");
    ASSERT_TRUE(lines.append());
    lines.field("CODE_INT").setValue("57");
    lines.field("ENV_BUDGET").setValue("AR");
    // This plant request is stored with QUANTITE_P 0 once accepted, though no quantity is typed
    // here.
    Dataset& plants = f.ds("Demande");
    ASSERT_TRUE(plants.append());
    plants.field("ESSENCE").setValue("EPB");
}

// Sums the rows bearing this prescription number across the five tables the save writes. A 0
// result means nothing of the prescription was stored.
qlonglong rowsOf(RulesFixture& f, const QString& noPresc)
{
    qlonglong n = 0;
    for (const char* table : {"Inf_pres", "Banque_t", "Demande", "Presc_inv", "Pres_mem"})
        n += f.count(table, "NO_PRESC = :p", {{"p", noPresc}});
    return n;
}

} // namespace

TEST(PrescriptionSave, RefusedSaveLeavesNoRowBehind)
{
    // The same scenario runs on each database engine, each time with its own fixture.
    onEachEngine([](const QSqlDatabase& db) {
    RulesFixture f(db);
    int calls = 0;
    bool accept = false;
    // Replaces the provincial validation with a hook that checks what it receives and then accepts
    // or refuses according to accept. It reports through Msg_erreur_sigga and Msg_avert_sigga,
    // whose texts end in "\r".
    f.context.validerPrescription = [&](Dataset& presc, Dataset& lot, Dataset&, Dataset& demande, Dataset& banqueT,
                                        Dataset& pinv, Dataset& memo, const QString& mode) {
        ++calls;
        EXPECT_EQ(mode, "P");
        // LOT0000001 is the ID_PROP of the fixture's seeded lot, which the new prescription
        // belongs to.
        EXPECT_EQ(lot.field("ID_PROP").asString(), "LOT0000001");
        // the validation reads the child rows as saved with the prescription
        EXPECT_FALSE(banqueT.isEditing() || demande.isEditing() || pinv.isEditing() || memo.isEditing());
        EXPECT_EQ(banqueT.recordCount(), 1);
        EXPECT_EQ(demande.recordCount(), 1);
        EXPECT_EQ(pinv.field("NO_PRESC").asString(), presc.field("NO_PRESC").asString());
        // On refusal only an error is set. On acceptance only a warning is set, and the save goes
        // on with the warning shown.
        Global_v::Msg_erreur_sigga = accept ? QString() : QStringLiteral("Erreur - travaux invalides\r");
        Global_v::Msg_avert_sigga = accept ? QStringLiteral("Avertissement - âge manquant\r") : QString();
        return accept;
    };
    typeNewPrescription(f);
    Dataset& presc = f.ds("Inf_pres");
    const QString number = presc.field("NO_PRESC").asString();
    ASSERT_EQ(number, kPresc);

    // The first attempt is refused. The hook is called exactly once and only its error message is
    // shown.
    EXPECT_FALSE(presc.post());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.messages->shown, QStringList{"Erreur - travaux invalides\r"});
    EXPECT_EQ(rowsOf(f, number), 0);
    // Everything typed is still there, pending, for the user to correct.
    EXPECT_EQ(presc.state(), Dataset::State::Insert);
    // Pres_memo is never appended by typeNewPrescription, yet it holds one pending row here, and
    // Pres_mem gets one row once the save is accepted.
    for (const char* name : {"Banque_t", "Demande", "wwPresc_inv", "Pres_memo"}) {
        EXPECT_EQ(f.ds(name).state(), Dataset::State::Insert) << name;
        EXPECT_EQ(f.ds(name).recordCount(), 1) << name;
    }
    EXPECT_EQ(f.ds("Banque_t").field("CODE_INT").asString(), "57");
    EXPECT_EQ(f.ds("Demande").field("ESSENCE").asString(), "EPB");
    EXPECT_EQ(f.ds("wwPresc_inv").field("ESSENCE").asString(), "SAB");

    // The same inside the transaction of a job that saves several prescriptions.
    inTransaction(f.db, [&] { EXPECT_FALSE(presc.post()); });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rowsOf(f, number), 0);
    EXPECT_EQ(f.ds("Banque_t").state(), Dataset::State::Insert);

    // The third attempt is accepted. Only the warning is shown, and every table receives its row.
    accept = true;
    f.messages->shown.clear();
    ASSERT_TRUE(presc.post());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(f.messages->shown, QStringList{"Avertissement - âge manquant\r"});
    EXPECT_EQ(f.count("Inf_pres", "NO_PRESC = :p", {{"p", number}}), 1);
    // The works line is stored as line '1' with a TAUX_TECH the save fills in, since neither was
    // typed.
    EXPECT_EQ(f.count("Banque_t", "NO_PRESC = :p AND NO_LIGNE = '1' AND TAUX_TECH = 120", {{"p", number}}), 1);
    EXPECT_EQ(f.count("Demande", "NO_PRESC = :p AND ESSENCE = 'EPB' AND QUANTITE_P = 0", {{"p", number}}), 1);
    EXPECT_EQ(f.count("Presc_inv", "NO_PRESC = :p AND POURC_ENL = 25", {{"p", number}}), 1);
    EXPECT_EQ(f.count("Pres_mem", "NO_PRESC = :p", {{"p", number}}), 1);
    });
}

TEST(PrescriptionSave, RefusedChildRowStopsTheWholeSave)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    typeNewPrescription(f);
    // The species row's 0.4 is refused while the children are being saved. Only that message is
    // shown, the hook installed in the fixture adds none, and no table gets a row.
    f.ds("wwPresc_inv").field("SURFT_HA").setValue(0.4);
    const QString number = f.ds("Inf_pres").field("NO_PRESC").asString();
    EXPECT_FALSE(f.ds("Inf_pres").post());
    EXPECT_EQ(f.messages->shown, QStringList{QStringLiteral("Surface terrière doit ëtre supérieur ou égale à 0.5")});
    EXPECT_EQ(rowsOf(f, number), 0);
    // The works line typed alongside is returned to pending as well, not left saved or dropped.
    EXPECT_EQ(f.ds("Banque_t").state(), Dataset::State::Insert);
    EXPECT_EQ(f.ds("wwPresc_inv").state(), Dataset::State::Insert);
}

// Cancel after a refused save: what was typed in the grids goes with the record's edit, not left
// pending under a record no longer edited.
TEST(PrescriptionSave, CancelDropsTheRowsTypedWithIt)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    typeNewPrescription(f);
    f.ds("wwPresc_inv").field("SURFT_HA").setValue(0.4);
    EXPECT_FALSE(f.ds("Inf_pres").post());
    // Cancelling the prescription also cancels every grid typed with it, so no dataset keeps a
    // pending row.
    f.ds("Inf_pres").cancel();
    for (const char* name : {"Inf_pres", "Banque_t", "Demande", "wwPresc_inv", "Pres_memo"}) {
        EXPECT_FALSE(f.ds(name).isEditing()) << name;
        EXPECT_EQ(f.ds(name).recordCount(), 0) << name;
    }
}

TEST(PrescriptionSave, EightSpeciesSavedNineRefusedWithNothingSaved)
{
    // 7 saved plus 1 typed gives 8 species, which is accepted. 8 saved plus 1 gives 9, which is
    // refused.
    for (int saved : {7, 8}) {
        SCOPED_TRACE(saved);
        SqliteDb sqlite;
        RulesFixture f(sqlite.db());
        f.addPrescription(kPresc);
        for (int i = 0; i < saved; ++i)
            f.exec("INSERT INTO Presc_inv (NO_PRESC, ESSENCE) VALUES (:p, :e)", {{"p", kPresc}, {"e", QString("E%1").arg(i)}});
        f.openPrescription(kPresc);
        ASSERT_TRUE(f.ds("Inf_pres").edit());
        // A works line is typed with the species so that a refused save can be shown to drop it
        // too: Banque_t then has 0 rows.
        ASSERT_TRUE(f.ds("Banque_t").append());
        f.ds("Banque_t").field("CODE_INT").setValue("57");
        ASSERT_TRUE(f.ds("wwPresc_inv").append());
        f.ds("wwPresc_inv").field("ESSENCE").setValue("SAB");
        const bool accepted = saved + 1 <= 8;
        EXPECT_EQ(f.ds("Inf_pres").post(), accepted);
        EXPECT_EQ(f.messages->shown, accepted ? QStringList() : QStringList{"Impossible de sauvegarder. Nombre d'essences > 8"});
        // Counts the whole table, so the 7 or 8 rows inserted directly are included.
        EXPECT_EQ(f.count("Presc_inv"), accepted ? saved + 1 : saved);
        EXPECT_EQ(f.count("Banque_t"), accepted ? 1 : 0);
    }
}

TEST(PrescriptionSave, ValidatedOnlyBetweenYears05And80)
{
    struct Case {
        const char* year;
        bool active;
        bool validated;
    };
    // Only numbers whose year is from 06 to 79 are validated, and only while validation is on. 05
    // and 80 fall outside that range.
    const Case cases[] = {{"05", true, false}, {"06", true, true}, {"79", true, true},
                          {"80", true, false}, {"06", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + (c.active ? "" : " (validation off)"));
        SqliteDb sqlite;
        RulesFixture f(sqlite.db());
        const QString number = numberOfYear(c.year);
        f.addPrescription(number);
        f.openPrescription(number);
        Global_v::Valid_sigga_actif = c.active;
        int calls = 0;
        // The hook always refuses, so a post fails exactly when validation runs. This lets the
        // post result show whether it was called.
        f.context.validerPrescription = [&](Dataset&, Dataset&, Dataset&, Dataset&, Dataset&, Dataset&, Dataset&,
                                            const QString&) {
            ++calls;
            Global_v::Msg_erreur_sigga = QStringLiteral("Erreur\r");
            return false;
        };
        Dataset& presc = f.ds("Inf_pres");
        ASSERT_TRUE(presc.edit());
        presc.field("NOM_P").setValue("changé");
        // Any edit of an existing prescription goes through this check, not only new
        // prescriptions.
        EXPECT_EQ(presc.post(), !c.validated);
        EXPECT_EQ(calls, c.validated ? 1 : 0);
    }
}

TEST(ReportSave, PendingRowsSavedWithTheReport)
{
    // Years 04 and 24 must behave the same for a report save.
    for (const char* year : {"04", "24"}) {
        SCOPED_TRACE(year);
        SqliteDb sqlite;
        RulesFixture f(sqlite.db());
        const QString number = numberOfYear(year);
        f.addPrescription(number);
        f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '1')", {{"p", number}});
        // One existing works line of the report, with action A57, from which the new plant row
        // takes its keys.
        f.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, ETAT, CODE_ACT, CODE_INT, ENV_BUDGET) "
               "VALUES (:p, '1', '1', 'PE', 'A57', '57', 'AR')",
               {{"p", number}});
        f.openReport(number, "1");
        Dataset& report = f.ds("Inf_rap");
        Dataset& plants = f.ds("Demande_exec");
        EXPECT_FALSE(plants.append()); // the report is not being edited
        ASSERT_TRUE(report.edit());
        Dataset& lines = f.ds("Banque_f");
        ASSERT_TRUE(lines.edit());
        lines.field("SUPERFICIE").setValue(3.5);
        ASSERT_TRUE(plants.append());
        // The new plant row takes NO_PRESC, NO_RAP and CODE_ACT from the current report and works
        // line. For example, number/1/A57.
        EXPECT_EQ(plants.field("NO_PRESC").asString() + "/" + plants.field("NO_RAP").asString() + "/" +
                      plants.field("CODE_ACT").asString(),
                  number + "/1/A57");
        plants.field("ESSENCE").setValue("EPN");
        report.field("EXECUTANT").setValue("Équipe 2");
        // A single post of the report stores the works line edit, the new plant row and the
        // report's own change.
        ASSERT_TRUE(report.post());
        EXPECT_EQ(f.count("Banque_f", "SUPERFICIE = 3.5"), 1);
        // Plant rows typed in the report are stored in the Demande table, tagged with the report's
        // NO_RAP '1'.
        EXPECT_EQ(f.count("Demande", "NO_RAP = '1' AND ESSENCE = 'EPN'"), 1);
        EXPECT_EQ(f.value("SELECT EXECUTANT FROM Inf_rap").toString(), QStringLiteral("Équipe 2"));
    }
}

// Down on a grid's last line appends a line; left with nothing typed, the record's save drops it
// rather than storing a blank works line. A line typed in is saved.
TEST(ReportSave, AWorksLineAppendedAndLeftBlankIsNotStored)
{
    struct Case {
        const char* name;
        const char* record;
        const char* lines;
        const char* table;
    };
    // Runs once for a report with its Banque_f lines and once for a prescription with its Banque_t
    // lines.
    for (const Case& c : {Case{"report", "Inf_rap", "Banque_f", "Banque_f"}, Case{"prescription", "Inf_pres", "Banque_t", "Banque_t"}}) {
        for (bool typed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (typed ? " typed" : " blank"));
            SqliteDb sqlite;
            RulesFixture f(sqlite.db());
            const QString number = numberOfYear("24");
            f.addPrescription(number);
            f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '1')", {{"p", number}});
            f.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, ETAT, CODE_ACT, CODE_INT, ENV_BUDGET, SUPERFICIE) "
                   "VALUES (:p, '1', '1', 'PE', 'A57', '57', 'AR', 2)",
                   {{"p", number}});
            // Seeds one existing prescription works line, so both kinds of record have a first
            // line to edit before the append.
            f.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ETAT, CODE_INT, TEX_TEG, SUPERF_P) VALUES (:p, '1', 'PS', '57', 'G', 2)",
                   {{"p", number}});
            if (QLatin1String(c.record) == QLatin1String("Inf_rap"))
                f.openReport(number, "1");
            else
                f.openPrescription(number);
            // Validation is turned off so the prescription's save depends only on the record
            // rules.
            Global_v::Valid_sigga_actif = false;
            Dataset& record = f.ds(c.record);
            ASSERT_TRUE(record.edit());
            Dataset& lines = f.ds(c.lines);
            lines.first();
            ASSERT_TRUE(lines.edit());
            // Changing the first line before appending reproduces Down leaving an edited line,
            // which must still be saved.
            lines.field(QLatin1String(c.table) == QLatin1String("Banque_f") ? "SUPERFICIE" : "SUPERF_P").setValue(3.5);
            ASSERT_TRUE(lines.append()) << "the changed line left by Down";
            if (typed) {
                lines.field("CODE_INT").setValue("57");
                // ENV_BUDGET is set only for Banque_f, the lines table with NO_RAP. A typed
                // Banque_t line gets only CODE_INT.
                if (lines.hasField("NO_RAP")) lines.field("ENV_BUDGET").setValue("AR");
            }
            ASSERT_TRUE(record.post()) << f.messages->shown.join(" | ").toStdString();
            // A blank appended line adds nothing, so 1 row stays. A typed line is stored as a
            // second row.
            EXPECT_EQ(f.count(c.table, "NO_PRESC = '" + number + "'"), typed ? 2 : 1);
            EXPECT_EQ(f.count(c.table, "CODE_INT IS NULL OR CODE_INT = ''"), 0) << "a blank works line stored";
            // Even the dropped blank line must not leave the grid editing after the save.
            EXPECT_FALSE(lines.isEditing());
        }
    }
}

TEST(ReportSave, CancelDropsTheRowsTypedWithIt)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    const QString number = numberOfYear("24");
    f.addPrescription(number);
    f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '1')", {{"p", number}});
    f.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, ETAT, CODE_ACT, SUPERFICIE) VALUES (:p, '1', '1', 'PE', 'A57', 2)",
           {{"p", number}});
    f.openReport(number, "1");
    Dataset& report = f.ds("Inf_rap");
    ASSERT_TRUE(report.edit());
    Dataset& lines = f.ds("Banque_f");
    ASSERT_TRUE(lines.edit());
    lines.field("SUPERFICIE").setValue(3.5);
    Dataset& plants = f.ds("Demande_exec");
    ASSERT_TRUE(plants.append());
    plants.field("ESSENCE").setValue("EPN");
    // Cancelling the report reverts the works line to its stored surface of 2 and drops the
    // untyped plant row. The database is never written.
    report.cancel();
    EXPECT_FALSE(lines.isEditing() || plants.isEditing());
    EXPECT_EQ(lines.field("SUPERFICIE").asFloat(), 2.0);
    EXPECT_EQ(plants.recordCount(), 0);
    EXPECT_EQ(f.count("Banque_f", "SUPERFICIE = 2"), 1);
}
