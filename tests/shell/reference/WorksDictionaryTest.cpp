// The works dictionary following the current work and agency: rates, texts and flags, the flags
// row it creates, and the deletion of works.
#include <gtest/gtest.h>

#include "../rules/RulesFixture.h"
#include "platform/Dataset.h"
#include "shell/reference/WorksDictionary.h"

namespace {

// The rules fixture's works (12, 57, A1, B, Z9; a rate for 57) with texts and flags for 57.
struct Dictionary {
    // Adds a text and an agency 01 flags row for work 57, plus two envelope names, then opens the
    // dictionary. A failed open is recorded, but the object is still built and the test's own
    // checks follow.
    explicit Dictionary(const QSqlDatabase& db) : f(db)
    {
        f.exec("INSERT INTO Mem_trav (CODE_INT, FRANCAIS, ANGLAIS) VALUES ('57', 'Éclaircie précommerciale', 'Thinning')");
        f.exec("INSERT INTO Presc_ty (CODE_INT, AGENCE, HAUT, AGE) VALUES ('57', '01', 1, 0)");
        f.exec("INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION) VALUES ('ENV_BUDG', 'AR'), ('ENV_BUDG', 'AI')");
        EXPECT_TRUE(dictionary.open());
    }
    // Moves the shared wwTravaux dataset to the work, then lets the dictionary follow it, in the
    // order the window uses when the current row changes. It returns follow's result, which is
    // false when the dictionary keeps the user on the current work.
    bool go(const char* code)
    {
        f.ds("wwTravaux").locate("CODE_INT", code);
        return dictionary.follow();
    }
    // Walks the rates dataset from first to eof and collects ENV_BUDGET in that order. As a side
    // effect it moves the rates cursor.
    QStringList rateEnvelopes()
    {
        QStringList out;
        Dataset* rates = dictionary.rates();
        for (rates->first(); !rates->eof(); rates->next()) out << rates->field("ENV_BUDGET").asString();
        return out;
    }
    // f must stay declared before dictionary: members are built in declaration order, and
    // dictionary is built from f.catalogue.
    RulesFixture f;
    WorksDictionary dictionary{f.catalogue};
};

} // namespace

TEST(WorksDictionaryFlags, NewRowListsHaveTheirCounts)
{
    // removeDuplicates returns how many entries it removed, so 1 means exactly one name appears
    // twice among the 76 reset flags.
    EXPECT_EQ(WorksDictionary::resetFlags().size(), 76);
    EXPECT_EQ(WorksDictionary::resetFlags().removeDuplicates(), 1);
    EXPECT_EQ(WorksDictionary::keptFlags().size(), 16);
}

TEST(WorksDictionaryFollowing, RatesTextsAndFlagsBelongToTheCurrentWork)
{
    onEachEngine([](const QSqlDatabase& db) {
        Dictionary d(db);
        // The names come out sorted: AR was inserted before AI, yet AI is listed first.
        EXPECT_EQ(d.dictionary.envelopeNames(), (QStringList{"AI", "AR"}));
        // On opening, the dictionary follows the first work, 12, which has neither rates nor
        // texts.
        EXPECT_EQ(d.dictionary.currentWork(), "12");
        EXPECT_TRUE(d.rateEnvelopes().isEmpty());
        EXPECT_TRUE(d.dictionary.texts()->isEmpty());

        ASSERT_TRUE(d.go("57"));
        EXPECT_EQ(d.rateEnvelopes(), QStringList{"AR"});
        EXPECT_EQ(d.dictionary.texts()->field("FRANCAIS").asString(), "Éclaircie précommerciale");
        // A flags row that already exists in Presc_ty is shown in Browse, with its stored 1 and 0
        // read as true and false.
        EXPECT_EQ(d.dictionary.flags()->state(), Dataset::State::Browse);
        EXPECT_TRUE(d.dictionary.flags()->field("HAUT").asBoolean());
        EXPECT_FALSE(d.dictionary.flags()->field("AGE").asBoolean());

        // A new rate row goes to the work shown.
        ASSERT_TRUE(d.dictionary.rates()->append());
        d.dictionary.rates()->field("ENV_BUDGET").setValue("AI");
        ASSERT_TRUE(d.dictionary.rates()->post());
        EXPECT_EQ(d.f.count("Taux", "CODE_INT = '57'"), 2);
        EXPECT_EQ(d.rateEnvelopes().size(), 2);

        // Texts typed for a work that had none are stored under its code.
        ASSERT_TRUE(d.go("A1"));
        // A1 had no texts. The edit is never posted: moving on to B is what stores it under A1's
        // code.
        ASSERT_TRUE(d.dictionary.texts()->edit());
        d.dictionary.texts()->field("ANGLAIS").setValue("Planting");
        ASSERT_TRUE(d.go("B"));
        EXPECT_EQ(d.f.value("SELECT ANGLAIS FROM Mem_trav WHERE CODE_INT = 'A1'").toString(), "Planting");
        // B has no rates: the rates dataset shows only the current work's rows.
        EXPECT_TRUE(d.rateEnvelopes().isEmpty());
    });
}

TEST(WorksDictionaryFollowing, ACreatedFlagsRowIsDroppedUntouchedAndKeptOnceTicked)
{
    onEachEngine([](const QSqlDatabase& db) {
        Dictionary d(db);
        ASSERT_TRUE(d.go("57"));
        // Agency 02 has no flags row for 57, so setAgency creates one in Insert state without
        // storing it.
        ASSERT_TRUE(d.dictionary.setAgency("02"));
        Dataset* flags = d.dictionary.flags();
        EXPECT_EQ(flags->state(), Dataset::State::Insert);
        EXPECT_TRUE(d.dictionary.flagsRowUntouched());
        EXPECT_EQ(flags->field("AGENCE").asString(), "02");
        // A created row sets every reset flag to false rather than leaving it null, and leaves
        // every kept flag null.
        for (const QString& flag : WorksDictionary::resetFlags()) {
            EXPECT_FALSE(flags->field(flag).isNull()) << flag;
            EXPECT_FALSE(flags->field(flag).asBoolean()) << flag;
        }
        for (const QString& flag : WorksDictionary::keptFlags()) EXPECT_TRUE(flags->field(flag).isNull()) << flag;

        // Returning to 01 drops the untouched 02 row, so nothing is stored, and shows 01's stored
        // row with HAUT set.
        ASSERT_TRUE(d.dictionary.setAgency("01"));
        EXPECT_EQ(d.f.count("Presc_ty", "AGENCE = '02'"), 0);
        EXPECT_TRUE(flags->field("HAUT").asBoolean());

        // A flag ticked on a created row survives the change of work.
        ASSERT_TRUE(d.go("12"));
        ASSERT_EQ(flags->state(), Dataset::State::Insert);
        // Ticking ESS1 marks the created row as touched. Leaving 12 then stores it instead of
        // dropping it, and coming back reads it from the table in Browse.
        flags->field("ESS1").setValue(true);
        EXPECT_FALSE(d.dictionary.flagsRowUntouched());
        ASSERT_TRUE(d.go("57"));
        ASSERT_TRUE(d.go("12"));
        EXPECT_EQ(flags->state(), Dataset::State::Browse);
        EXPECT_TRUE(flags->field("ESS1").asBoolean());
        EXPECT_EQ(d.f.count("Presc_ty", "CODE_INT = '12'"), 1);
    });
}

TEST(WorksDictionaryFollowing, SaveStoresTheRowOfTheAgencyShown)
{
    onEachEngine([](const QSqlDatabase& db) {
        Dictionary d(db);
        // The first save stores the created 12/01 row. Called again, save returns false and shows
        // exactly one message.
        ASSERT_TRUE(d.dictionary.save());
        EXPECT_EQ(d.f.count("Presc_ty", "CODE_INT = '12' AND AGENCE = '01'"), 1);
        EXPECT_FALSE(d.dictionary.save());
        EXPECT_EQ(d.f.messages->shown.size(), 1);
    });
}

TEST(WorksDictionaryFollowing, ARefusedFlagsRowKeepsTheUserOnItsWork)
{
    onEachEngine([](const QSqlDatabase& db) {
        Dictionary d(db);
        Dataset* flags = d.dictionary.flags();
        // Ticking HAUT makes the created 12/01 row touched, so leaving the work must try to store
        // it.
        flags->field("HAUT").setValue(true);
        // Another workstation stored the row meanwhile: the unique key refuses this one.
        d.f.exec("INSERT INTO Presc_ty (CODE_INT, AGENCE) VALUES ('12', '01')");
        // Storing fails on the unique key. follow returns false, shows one message, and keeps both
        // wwTravaux and the dictionary on 12, with the ticked row still in Insert so nothing typed
        // is lost.
        EXPECT_FALSE(d.go("57"));
        EXPECT_EQ(d.f.messages->shown.size(), 1);
        EXPECT_EQ(d.f.ds("wwTravaux").field("CODE_INT").asString(), "12");
        EXPECT_EQ(d.dictionary.currentWork(), "12");
        EXPECT_EQ(flags->state(), Dataset::State::Insert);
        EXPECT_TRUE(flags->field("HAUT").asBoolean());
        // close refuses while that row is pending. Only after cancel does the dictionary close.
        EXPECT_FALSE(d.dictionary.close());
        flags->cancel();
        EXPECT_TRUE(d.dictionary.close());
    });
}

TEST(WorksDictionaryClosing, PutsBackTheSharedDatasetsAndDropsAnUntouchedFlagsRow)
{
    onEachEngine([](const QSqlDatabase& db) {
        Dictionary d(db);
        const QString flagsSql = "SELECT * FROM Presc_ty";
        // Closing right after opening drops the untouched created 12/01 row, leaving only 57's
        // row. It also puts the wwPresc_ty SQL back and removes the Taux filter and its record
        // callback.
        ASSERT_TRUE(d.dictionary.close());
        EXPECT_EQ(d.f.count("Presc_ty"), 1);
        EXPECT_EQ(d.f.ds("wwPresc_ty").sql(), flagsSql);
        EXPECT_FALSE(d.f.ds("Taux").filtered());
        EXPECT_FALSE(bool(d.f.ds("Taux").onFilterRecord));
        EXPECT_FALSE(d.f.ds("Taux").active());
        EXPECT_FALSE(d.f.ds("wwTravaux").active());
        EXPECT_FALSE(d.f.ds("wwMemotrav").active());

        // Works a sheet had open stay open for its works lines, with all their rates.
        d.f.ds("wwTravaux").open();
        d.f.ds("Taux").open();
        WorksDictionary again(d.f.catalogue);
        ASSERT_TRUE(again.open());
        ASSERT_TRUE(again.close());
        EXPECT_TRUE(d.f.ds("wwTravaux").active());
        EXPECT_EQ(d.f.ds("Taux").recordCount(), 1);
    });
}

TEST(WorksDeletion, AWorkInUseStaysAndAnUnusedOneTakesItsRatesTextsAndFlags)
{
    onEachEngine([](const QSqlDatabase& db) {
        Dictionary d(db);
        ASSERT_TRUE(d.go("57"));
        Dataset& works = d.f.ds("wwTravaux");
        // A single line for 57 in any one of the four tables is enough to refuse the deletion,
        // with a message naming "Actif". The work and its rate stay, and the table is emptied
        // before the next one.
        for (const char* table : {"Banque_t", "Banque_f", "Banque_h", "Banque_r"}) {
            SCOPED_TRACE(table);
            d.f.exec(QStringLiteral("INSERT INTO %1 (CODE_INT) VALUES ('57')").arg(table));
            d.f.messages->shown.clear();
            EXPECT_FALSE(works.deleteRecord());
            ASSERT_EQ(d.f.messages->shown.size(), 1);
            EXPECT_TRUE(d.f.messages->shown.first().contains("Actif"));
            EXPECT_EQ(d.f.count("TRAVAUX", "CODE_INT = '57'"), 1);
            EXPECT_EQ(d.f.count("Taux", "CODE_INT = '57'"), 1);
            d.f.exec(QStringLiteral("DELETE FROM %1").arg(table));
        }
        // With no lines left, the deletion goes through and takes 57's rates, texts and flags.
        // follow is then called, as the window does when the current row changes.
        ASSERT_TRUE(works.deleteRecord());
        ASSERT_TRUE(d.dictionary.follow());
        EXPECT_EQ(d.f.count("TRAVAUX", "CODE_INT = '57'"), 0);
        for (const char* table : {"Taux", "Mem_trav", "Presc_ty"})
            EXPECT_EQ(d.f.count(table, "CODE_INT = '57'"), 0) << table;

        // Flags ticked on a work that is then deleted are not stored behind it.
        ASSERT_TRUE(d.go("A1"));
        // A1 gets a ticked created flags row and an unposted text. Deleting A1 must discard both
        // rather than let follow store them under the deleted code.
        d.dictionary.flags()->field("HAUT").setValue(true);
        d.dictionary.texts()->edit();
        d.dictionary.texts()->field("FRANCAIS").setValue("Plantation");
        ASSERT_TRUE(works.deleteRecord());
        ASSERT_TRUE(d.dictionary.follow());
        EXPECT_NE(d.dictionary.currentWork(), "A1");
        EXPECT_EQ(d.f.count("Presc_ty", "CODE_INT = 'A1'"), 0);
        EXPECT_EQ(d.f.count("Mem_trav", "CODE_INT = 'A1'"), 0);
    });
}

TEST(WorksCatalogue, ANewWorkTickedActiveIsNoConflictAndAnActivityCodeNamesOneActiveWork)
{
    onEachEngine([](const QSqlDatabase& db) {
        Dictionary d(db);  // active works 12, 57, A1, B, Z9 with activity codes A12, A57, …
        Dataset& works = d.f.ds("wwTravaux");
        // "+", a code, ✔, then "Actif" ticked and ✔: the row as stored is what the edit compares with.
        ASSERT_TRUE(works.append());
        const QString code = works.field("CODE_INT").asString();
        works.field("CODE_ACT").setValue("ZZZ9");
        ASSERT_TRUE(works.post());
        ASSERT_TRUE(d.dictionary.follow());
        ASSERT_TRUE(works.locate("CODE_INT", code));
        ASSERT_TRUE(works.edit());
        works.field("ACTIF").setValue(true);
        d.f.messages->shown.clear();
        // Ticking Actif on the row as stored must not clash with that same row: the post succeeds,
        // throws nothing and shows no message.
        ASSERT_NO_THROW(EXPECT_TRUE(works.post()));
        EXPECT_TRUE(d.f.messages->shown.isEmpty()) << d.f.messages->shown.join("\n").toStdString();
        EXPECT_EQ(d.f.value("SELECT ACTIF FROM TRAVAUX WHERE CODE_INT = :c", {{"c", code}}).toInt(), 1);

        struct Case {
            const char* activity;
            bool active;
            const char* refusal;  // "" when stored
        };
        // Each case gives an activity code, the active flag and the expected start of the refusal,
        // or "" when the row must be stored. Blank and spaces-only codes are refused. "a57 "
        // collides with A57 despite case and the trailing space, while the message quotes the code
        // as typed. An inactive A57 is accepted.
        const Case cases[] = {
            {"", false, "Inscrivez le code d'activité"},
            {"  ", true, "Inscrivez le code d'activité"},
            {"A57", true, "Le code d'activité A57 est déjà celui du travail actif 57"},
            {"a57 ", true, "Le code d'activité a57 est déjà celui du travail actif 57"},
            {"A57", false, ""},  // a retired twin names no work in the lists
            {"ZZZ8", true, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1 %2").arg(c.activity).arg(c.active));
            const qlonglong before = d.f.count("TRAVAUX");
            ASSERT_TRUE(works.append());
            works.field("CODE_ACT").setValue(c.activity);
            works.field("ACTIF").setValue(c.active);
            d.f.messages->shown.clear();
            const bool stored = works.post();
            // The row is stored exactly when no refusal is expected.
            EXPECT_EQ(stored, QString(c.refusal).isEmpty());
            if (stored) {
                EXPECT_EQ(d.f.count("TRAVAUX"), before + 1);
                ASSERT_TRUE(d.dictionary.follow());
                continue;
            }
            ASSERT_EQ(d.f.messages->shown.size(), 1);
            // The message only has to start with the refusal, since it may go on with more text.
            EXPECT_TRUE(d.f.messages->shown.first().startsWith(c.refusal)) << d.f.messages->shown.first().toStdString();
            works.cancel();
            // follow is still called after a cancelled append, as the window would call it.
            ASSERT_TRUE(d.dictionary.follow());  // as the window does when the current row changes
            EXPECT_EQ(d.f.count("TRAVAUX"), before);
        }
        // The retired twin cannot be ticked while 57 is active.
        const QString twin = d.f.value("SELECT CODE_INT FROM TRAVAUX WHERE CODE_ACT = 'A57' AND ACTIF = 0").toString();
        ASSERT_TRUE(works.locate("CODE_INT", twin));
        ASSERT_TRUE(works.edit());
        works.field("ACTIF").setValue(true);
        d.f.messages->shown.clear();
        // Making it active is refused because 57 already holds A57 while active, so only one
        // active A57 row remains.
        EXPECT_FALSE(works.post());
        works.cancel();
        EXPECT_EQ(d.f.count("TRAVAUX", "CODE_ACT = 'A57' AND ACTIF <> 0"), 1);
    });
}
