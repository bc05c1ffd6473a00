// The stand sheet's work on the data module's datasets with the record rules, on both engines:
// a stand's rows follow it, a stand field typed keeps a pending inventory edit, the texts, the
// move of a stand with its planned works lines and the purge of a lot's stands.
#include <QObject>
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/StandRecords.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/rules/RecordRules.h"

namespace {

// Each test starts from two lots. LOT0000001 holds stand P000000001, which has an inventory,
// texts, one planned (PG) works line and one prescribed (PS) works line. It also holds stand
// P000000002, which has no inventory, texts or works lines. LOT0000002 holds stand P000000003 with
// its own inventory, texts and PG line, so a test can check that work on one lot leaves the other
// alone.
class StandRecordsTest : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        // For an engine the base class skips, the test returns before anything is seeded or built.
        if (IsSkipped()) return;
        // Globals are cleared before seeding and again in TearDown, so a value left by an earlier
        // test cannot steer this one.
        Global_v::reset();
        for (const char* sql : {
                 "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT) VALUES ('LOT0000001', '0001', '01', 'A')",
                 "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT) VALUES ('LOT0000002', '0001', '01', 'B')",
                 "INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, ESS_P) VALUES ('P000000001', 'LOT0000001', '1', 'SAB/EPN')",
                 "INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP) VALUES ('P000000002', 'LOT0000001', '2')",
                 "INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP) VALUES ('P000000003', 'LOT0000002', '1')",
                 "INSERT INTO Inf_inv (ID_PEUP, NB_PE) VALUES ('P000000001', 5)",
                 "INSERT INTO Inf_inv (ID_PEUP, NB_PE) VALUES ('P000000003', 4)",
                 "INSERT INTO Mem_peup (ID_PEUP, MEMO_PEUP) VALUES ('P000000001', 'Sapinière')",
                 "INSERT INTO Mem_peup (ID_PEUP, MEMO_PEUP) VALUES ('P000000003', 'Érablière')",
                 "INSERT INTO Banque_t (NO_LIGNE, ID_PEUP, ID_PROP, ETAT, CODE_INT) VALUES ('1', 'P000000001', 'LOT0000001', 'PG', '12')",
                 "INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ID_PEUP, ID_PROP, ETAT, CODE_INT) "
                 "VALUES ('LOT0000001-01', '1', 'P000000001', 'LOT0000001', 'PS', '12')",
                 "INSERT INTO Banque_t (NO_LIGNE, ID_PEUP, ID_PROP, ETAT, CODE_INT) VALUES ('1', 'P000000003', 'LOT0000002', 'PG', '57')",
                 "INSERT INTO Choix_m_t (MOT_CLE, DESCRIP, ANGLAIS) VALUES ('EPC', 'Éclaircie à faire. ', 'Thinning to do. ')",
                 "INSERT INTO Choix_m_f (MOT_CLE, DESCRIP, ANGLAIS) VALUES ('CERF', 'Ravage. ', 'Deer yard. ')",
             })
            execSql(db(), QString::fromUtf8(sql));
        // The catalogue is built over the seeded database and the rules are attached before
        // StandRecords is made, so the datasets the stand sheet opens already carry the record
        // rules.
        catalogue_.createCatalogue(&owner_, db());
        RecordRules::attach(catalogue_, context_);
        stands_ = std::make_unique<StandRecords>(catalogue_);
        // The recorder collects what is shown and asked, and answers questions from its `answers`
        // list; the purge tests fill that list before each call.
        messages_ = std::make_unique<Messages::Recorder>();
    }
    void TearDown() override
    {
        // Teardown runs in reverse of creation: the recorder and StandRecords go before the
        // catalogue whose datasets StandRecords works on.
        messages_.reset();
        stands_.reset();
        catalogue_.destroyCatalogue();
        Global_v::reset();
        SchemaEngineTest::TearDown();
    }
    qlonglong count(const QString& table, const QString& where)
    {
        // Table and condition are spliced into the SQL as they are, so callers pass literal
        // fragments; "1=1" counts every row of the table.
        return queryValue(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toLongLong();
    }
    QString text(const QString& sql) { return queryValue(db(), sql).toString(); }
    // Rows of the fixture: stands, inventories, texts and works lines.
    QVector<qlonglong> allCounts()
    {
        // The order of the four counts matters, because the purge tests compare whole vectors
        // taken before and after.
        return {count("Inf_peup", "1=1"), count("Inf_inv", "1=1"), count("Mem_peup", "1=1"), count("Banque_t", "1=1")};
    }

    // owner_ is the parent handed to createCatalogue, and context_ is a default rule context for
    // RecordRules::attach.
    QObject owner_;
    DatasetCatalogue catalogue_;
    RuleContext context_;
    std::unique_ptr<StandRecords> stands_;
    std::unique_ptr<Messages::Recorder> messages_;
};

TEST_P(StandRecordsTest, ChildrenFollowTheStandAndMissingRowsAreCreatedByItsEdit)
{
    // The stand chosen is P000000002, the one with no child rows, so that the creation of missing
    // rows can be seen.
    ASSERT_TRUE(stands_->open("LOT0000001", "P000000002"));
    EXPECT_EQ(catalogue_.Inf_peup->recordCount(), 2) << "the stands of the lot only";
    // Looked at, the stand without inventory or texts is written nothing.
    EXPECT_EQ(count("Inf_inv", "ID_PEUP = 'P000000002'"), 0);
    EXPECT_EQ(count("Mem_peup", "ID_PEUP = 'P000000002'"), 0);
    // Edited, it gets both, stored with it.
    ASSERT_TRUE(catalogue_.Inf_peup->edit());
    ASSERT_TRUE(stands_->standChanged());
    ASSERT_TRUE(catalogue_.Inf_peup->post());
    EXPECT_EQ(count("Inf_inv", "ID_PEUP = 'P000000002'"), 1);
    EXPECT_EQ(count("Mem_peup", "ID_PEUP = 'P000000002'"), 1);
    EXPECT_EQ(catalogue_.wwInf_inv->recordCount(), 1);
    // The created inventory row is already stored and is not left pending.
    EXPECT_FALSE(catalogue_.wwInf_inv->isEditing());
    EXPECT_EQ(catalogue_.Banque_t->recordCount(), 0);
    // Going back to the first stand and calling standChanged reloads its children. Its PG and PS
    // lines make the two works lines expected.
    catalogue_.Inf_peup->first();
    ASSERT_TRUE(stands_->standChanged());
    EXPECT_EQ(catalogue_.Banque_t->recordCount(), 2) << "planned and prescribed lines of the stand";
    EXPECT_EQ(catalogue_.mem_peup->value("MEMO_PEUP").toString(), "Sapinière");
    EXPECT_EQ(count("Inf_inv", "ID_PEUP = 'P000000001'"), 1) << "an existing row is not doubled";
}

TEST_P(StandRecordsTest, TypingInTheStandKeepsAPendingInventoryEdit)
{
    ASSERT_TRUE(stands_->open("LOT0000001", "P000000001"));
    Dataset& inv = *catalogue_.wwInf_inv;
    // The inventory edit is left pending while the stand is put in edit and changed, to show that
    // standChanged neither cancels nor drops it.
    ASSERT_TRUE(inv.edit());
    inv.field("ST_SAB").setValue(2.8);
    Dataset& stand = *catalogue_.Inf_peup;
    ASSERT_TRUE(stand.edit());
    stand.field("NOM_P").setValue("SAB");
    ASSERT_TRUE(stands_->standChanged());
    EXPECT_TRUE(inv.isEditing());
    EXPECT_DOUBLE_EQ(inv.field("ST_SAB").asFloat(), 2.8);
    // Posting the stand also stores the pending inventory value, as the database read of 2.8
    // shows.
    ASSERT_TRUE(stand.post());
    EXPECT_DOUBLE_EQ(queryValue(db(), "SELECT ST_SAB FROM Inf_inv WHERE ID_PEUP = 'P000000001'").toDouble(), 2.8);
    // Moving to another stand posts what is pending first.
    ASSERT_TRUE(inv.edit());
    inv.field("ST_EPN").setValue(1.2);
    // next() moves from P000000001 to P000000002. The ST_EPN typed for the first stand must reach
    // the database before the second stand's rows are loaded.
    stand.next();
    ASSERT_TRUE(stands_->standChanged());
    EXPECT_DOUBLE_EQ(queryValue(db(), "SELECT ST_EPN FROM Inf_inv WHERE ID_PEUP = 'P000000001'").toDouble(), 1.2);
    // The next stand has no inventory: looking at it writes none.
    EXPECT_TRUE(inv.isEmpty());
    EXPECT_EQ(count("Inf_inv", "ID_PEUP = 'P000000002'"), 0);
}

TEST_P(StandRecordsTest, PurgeRemovesTheShownLotsStandsOrNothing)
{
    ASSERT_TRUE(stands_->open("LOT0000001", "P000000001"));
    const QVector<qlonglong> before = allCounts();

    // A No to the confirmation leaves every count unchanged, and purge returns false.
    messages_->answers = {Messages::Answer::No};
    EXPECT_FALSE(stands_->purge());
    EXPECT_EQ(allCounts(), before);

    // A purge failing half-way leaves every row.
    execSql(db(), "ALTER TABLE Mem_peup RENAME TO Mem_peup_aside");
    messages_->answers = {Messages::Answer::Yes};
    EXPECT_FALSE(stands_->purge());
    // The table is renamed back before counting, because allCounts reads Mem_peup.
    execSql(db(), "ALTER TABLE Mem_peup_aside RENAME TO Mem_peup");
    EXPECT_EQ(allCounts(), before);
    EXPECT_EQ(messages_->shown.size(), 1);

    messages_->shown.clear();
    messages_->answers = {Messages::Answer::Yes};
    // A confirmed purge of LOT0000001 removes its two stands, their inventories, their texts and
    // their PG lines. The PS line and everything of LOT0000002 stay.
    EXPECT_TRUE(stands_->purge());
    EXPECT_EQ(messages_->shown, QStringList{"Épuration terminée !!"});
    EXPECT_EQ(count("Inf_peup", "ID_PROP = 'LOT0000001'"), 0);
    EXPECT_EQ(count("Inf_inv", "ID_PEUP IN ('P000000001', 'P000000002')"), 0);
    EXPECT_EQ(count("Mem_peup", "ID_PEUP IN ('P000000001', 'P000000002')"), 0);
    EXPECT_EQ(count("Banque_t", "ETAT = 'PG' AND ID_PEUP = 'P000000001'"), 0);
    EXPECT_EQ(count("Banque_t", "ETAT = 'PS'"), 1) << "prescribed lines stay";
    EXPECT_EQ(count("Inf_peup", "ID_PROP = 'LOT0000002'"), 1) << "other lots stay";
    EXPECT_EQ(count("Inf_inv", "ID_PEUP = 'P000000003'"), 1);
    EXPECT_EQ(count("Banque_t", "ID_PEUP = 'P000000003'"), 1);
    // The stand dataset is reloaded and shows the purged lot as empty.
    EXPECT_EQ(catalogue_.Inf_peup->recordCount(), 0);
}

// The purge commits on its own: refused while a stand is edited (that edit's Cancel would undo
// it), and its "done" said only when stands were destroyed.
TEST_P(StandRecordsTest, PurgeWaitsForTheStandsEditAndSaysWhenThereIsNothing)
{
    ASSERT_TRUE(stands_->open("LOT0000001", "P000000001"));
    const QVector<qlonglong> before = allCounts();
    // With the stand in edit, purge is refused before any question is asked: `asked` stays empty
    // and only the request to save or cancel is shown.
    ASSERT_TRUE(catalogue_.Inf_peup->edit());
    messages_->answers = {Messages::Answer::Yes};
    EXPECT_FALSE(stands_->purge());
    EXPECT_TRUE(messages_->asked.isEmpty());
    EXPECT_EQ(messages_->shown,
              QStringList{"Enregistrez ou annulez le peuplement en cours de modification avant l'épuration."});
    EXPECT_TRUE(catalogue_.Inf_peup->isEditing()) << "the stand's edit is left alone";
    EXPECT_EQ(allCounts(), before);
    // Once the edit is cancelled, the same Yes lets the purge run.
    catalogue_.Inf_peup->cancel();

    messages_->shown.clear();
    messages_->answers = {Messages::Answer::Yes};
    ASSERT_TRUE(stands_->purge());
    EXPECT_EQ(messages_->shown, QStringList{"Épuration terminée !!"});
    messages_->asked.clear();
    messages_->shown.clear();
    messages_->answers = {Messages::Answer::Yes};
    // A second purge finds no stands in the lot. It says so without asking and returns false.
    EXPECT_FALSE(stands_->purge()) << "nothing left to destroy";
    EXPECT_TRUE(messages_->asked.isEmpty());
    EXPECT_EQ(messages_->shown, QStringList{"Aucun peuplement à détruire : ce lot n'en a aucun."});
    EXPECT_EQ(count("Inf_peup", "ID_PROP = 'LOT0000002'"), 1);
}

TEST_P(StandRecordsTest, MovedStandTakesItsPlannedLines)
{
    ASSERT_TRUE(stands_->open("LOT0000001", "P000000001"));
    // An empty lot id stands for a cancelled choice: moveStand returns false and the stand keeps
    // its lot.
    EXPECT_FALSE(stands_->moveStand("")) << "the choice cancelled";
    EXPECT_EQ(text("SELECT ID_PROP FROM Inf_peup WHERE ID_PEUP = 'P000000001'"), "LOT0000001");
    ASSERT_TRUE(stands_->moveStand("LOT0000002"));
    // Three works lines before and after the move mean the PG line's ID_PROP is updated in place.
    // The PS line of the prescription keeps LOT0000001.
    EXPECT_EQ(count("Banque_t", "1=1"), 3) << "lines are moved, not copied";
    EXPECT_EQ(text("SELECT ID_PROP FROM Inf_peup WHERE ID_PEUP = 'P000000001'"), "LOT0000002");
    EXPECT_EQ(text("SELECT ID_PROP FROM Banque_t WHERE ID_PEUP = 'P000000001' AND ETAT = 'PG'"), "LOT0000002");
    EXPECT_EQ(text("SELECT ID_PROP FROM Banque_t WHERE ETAT = 'PS'"), "LOT0000001") << "a prescription's line stays";
    EXPECT_EQ(count("Inf_inv", "ID_PEUP = 'P000000001'"), 1);
    // The moved stand drops out of the lot shown, and the sheet loads the stand that remains,
    // P000000002.
    EXPECT_EQ(catalogue_.Inf_peup->recordCount(), 1) << "the stand left the lot shown";
    EXPECT_EQ(stands_->loadedStand(), "P000000002");
}

TEST_P(StandRecordsTest, KeywordsInTheOwnersLanguage)
{
    ASSERT_TRUE(stands_->open("LOT0000001", "P000000001"));
    struct Case {
        int kind;
        const char* langue;
        const char* column;
        const char* expected;
    };
    // The cases run in sequence on the same texts row. The second case's MEMO_TRAV value includes
    // the first case's French text, so each keyword is appended to what is there. For an
    // English-speaking owner only the English text is added. " ANGLOPHONE " with spaces and
    // capitals still counts as English.
    for (const Case& c : {Case{1, "Francophone", "MEMO_TRAV", "Éclaircie à faire. "},
                          Case{1, "anglophone", "MEMO_TRAV", "Éclaircie à faire. Thinning to do. "},
                          Case{6, " ANGLOPHONE ", "MEMO_FAU4", "Deer yard. "}}) {
        // openKeywords fills wwChoix_memo from the table for that kind. Each seeded keyword table
        // has one row, hence the count of 1.
        stands_->openKeywords(c.kind);
        Dataset& words = *catalogue_.wwChoix_memo;
        ASSERT_EQ(words.recordCount(), 1) << c.kind;
        ASSERT_TRUE(stands_->addKeyword(c.kind, c.langue, words.value("Descrip").toString(),
                                        words.value("Anglais").toString()));
        // After a keyword is added, the texts dataset is left in edit for more typing.
        EXPECT_TRUE(catalogue_.mem_peup->isEditing()) << "put back in edit";
        EXPECT_EQ(text(QStringLiteral("SELECT %1 FROM Mem_peup WHERE ID_PEUP = 'P000000001'").arg(c.column)),
                  QString::fromUtf8(c.expected));
    }
    QStringList tables;
    // Kind 1 matches the list's Choix_m_t entry at index 1, and kind 6 matches a Choix_m_f entry
    // at index 6, as the keyword cases use them.
    for (const auto& k : StandRecords::textKinds()) tables << k.table;
    EXPECT_EQ(tables, (QStringList{"Choix_m_m", "Choix_m_t", "Choix_m_f", "Choix_m_m", "Choix_m_f", "Choix_m_f", "Choix_m_f"}));
    // saveTexts posts the texts edit left open by the keyword additions.
    EXPECT_TRUE(stands_->saveTexts());
    EXPECT_FALSE(catalogue_.mem_peup->isEditing());
}

// Each test is instantiated once per database engine.
ON_BOTH_ENGINES(StandRecordsTest);

} // namespace
