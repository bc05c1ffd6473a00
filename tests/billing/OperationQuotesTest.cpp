/*
 * Checks how quotes for works lines are kept across two databases: the main billing database holds
 * prescriptions, owners and works lines, and a separate quote database holds one Devis_Presc row
 * per works line. The Quotes fixture gives both prescriptions to one owner and one works line
 * each, then the tests cover owner line listing, creating and editing a quote, and building
 * document rows that join both databases for one session key. QuoteDatabaseSchema checks how an
 * existing quote file is completed. Each test is parameterized by engine and skips the PostgreSQL
 * run when no test server answers.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSqlQuery>

#include "../shell/EngineFixture.h"
#include "BillingWorld.h"
#include "TestSupport.h"
#include "billing/OperationQuotes.h"
#include "billing/QuoteDatabase.h"
#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "reports/ReportDataSource.h"

namespace {

class Quotes : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        // Only the quote connection is checked; both connections are built with the same engine
        // flag, so a PostgreSQL failure shows here first.
        if (!quoteFile.valid()) GTEST_SKIP() << "no PostgreSQL test server";
        world = std::make_unique<BillingWorld>(mainFile.db());
        // The quote tables must exist before OperationQuotes touches them, so this runs before any
        // prescription is built.
        ASSERT_TRUE(QuoteDatabase::ensure(quoteFile.db()));
        // The owner name has an apostrophe and double quotes, so every query that matches or
        // prints it must bind or quote it correctly.
        world->prescription("0101230000001", "01 Vallée-Verte", "2A1", "D'Amour, \"Ti-Jean\"");
        world->prescription("0101230000002", "01 Vallée-Verte", "2A1", "D'Amour, \"Ti-Jean\"");
        // Both prescriptions on lots of one owner (the fixture gives each its own owner).
        execSql(main(), "UPDATE Inf_prop SET NO_ACT = '0001', LOT = CASE WHEN ID_PROP = 'P0001' THEN '12' ELSE '13' END");
        // The returned ids are the Banque_t keys; quotes are keyed on them through No_Ref_Presc.
        line1 = world->prescribed("0101230000001", "101", 2.0, 1.0, 1.0);
        line2 = world->prescribed("0101230000002", "102", 3.0, 1.0, 1.0);
        execSql(main(), "INSERT INTO Pres_mem (NO_PRESC, DESCRIP) VALUES ('0101230000001', 'Éclaircie commerciale')");
    }
    void TearDown() override { world.reset(); }
    QSqlDatabase main() const { return mainFile.db(); }
    QSqlDatabase quotes() const { return quoteFile.db(); }
    // Two separate databases on the same engine, one for the main data and one for quotes. They
    // are declared before world, so world is destroyed first.
    TestSupport::AnyDb mainFile{GetParam() == Engine::Postgres}, quoteFile{GetParam() == Engine::Postgres};
    std::unique_ptr<BillingWorld> world;
    qlonglong line1 = 0, line2 = 0;
    const QDate today{2024, 4, 2};
};

ON_BOTH_ENGINES(Quotes);

class QuoteDatabaseSchema : public ::testing::TestWithParam<Engine> {};
ON_BOTH_ENGINES(QuoteDatabaseSchema);

} // namespace

// The older file has a two-column Devis_Presc with a duplicated key 7. ensure must add the missing
// columns and tables and keep both rows, and running it twice must change nothing.
TEST_P(QuoteDatabaseSchema, CompletesAnOlderFileWithoutLoss)
{
    TestSupport::AnyDb file(GetParam() == Engine::Postgres);
    if (!file.valid()) GTEST_SKIP() << "no PostgreSQL test server";
    execSql(file.db(), "CREATE TABLE Devis_Presc (No_Ref_Presc INTEGER, D_Acces TEXT)");
    execSql(file.db(), "INSERT INTO Devis_Presc VALUES (7, 'Chemin au nord; ')");
    execSql(file.db(), "INSERT INTO Devis_Presc VALUES (7, 'doublon')");
    execSql(file.db(), "CREATE TABLE devis_acces (Type_Acces TEXT, Description_Acces TEXT)");
    execSql(file.db(), "INSERT INTO devis_acces VALUES ('Nord', 'Chemin au nord')");
    ASSERT_TRUE(QuoteDatabase::ensure(file.db()));
    ASSERT_TRUE(QuoteDatabase::ensure(file.db())); // a second opening changes nothing
    EXPECT_EQ(queryValue(file.db(), "SELECT COUNT(*) FROM Devis_Presc").toInt(), 2);
    EXPECT_EQ(queryValue(file.db(), "SELECT COUNT(*) FROM devis_acces").toInt(), 1);
    // A column added by ensure is NULL on rows that existed before.
    EXPECT_TRUE(queryValue(file.db(), "SELECT D_Taficabilite FROM Devis_Presc").isNull());
    // isValid is false when the query fails, so this only proves that each table exists and can be
    // queried.
    for (const char* table : {"devis_proprio", "devis_transport", "Devis_Trav_Taux", "Devis_remarques", "tmp_sel"})
        EXPECT_TRUE(queryValue(file.db(), QString("SELECT COUNT(*) FROM %1").arg(table)).isValid()) << table;

    TestSupport::AnyDb fresh(GetParam() == Engine::Postgres);
    ASSERT_TRUE(QuoteDatabase::ensure(fresh.db()));
    execSql(fresh.db(), "INSERT INTO Devis_Presc (No_Ref_Presc) VALUES (1)");
    EXPECT_THROW(execSql(fresh.db(), "INSERT INTO Devis_Presc (No_Ref_Presc) VALUES (1)"), DatasetError);
}

TEST_P(Quotes, OwnerLinesOfTheLastFiveYears)
{
    world->prescription("0101180000003", "01 Vallée-Verte", "2A1", "D'Amour, \"Ti-Jean\"");
    // The date is moved after the prescription is created, so only DATE_PRESC places it outside
    // the five-year window.
    execSql(main(), "UPDATE Inf_pres SET DATE_PRESC = :d WHERE NO_PRESC = '0101180000003'", {{"d", QDate(2019, 4, 1)}});
    world->prescribed("0101180000003", "101", 1.0, 1.0, 1.0);
    execSql(main(), "UPDATE Banque_t SET ETAT = 'PG' WHERE ID = :i", {{"i", line2}});
    OperationQuotes q(main(), quotes());
    Dataset lines(main());
    // The owner is matched on the exact name, including its apostrophe and quotes.
    q.openWorksLines(lines, "D'Amour, \"Ti-Jean\"", today);
    ASSERT_EQ(lines.recordCount(), 1); // the old prescription and the planned line stay out
    EXPECT_EQ(lines.field("bt_ID").asInteger(), line1);
    // The same dataset is reopened, so a name without lines must clear the earlier record.
    q.openWorksLines(lines, "Personne", today);
    EXPECT_EQ(lines.recordCount(), 0);
}

// selectLine creates the quote row on first choice, taking its remarks from Pres_mem and its
// creation date from the date passed in.
TEST_P(Quotes, SelectingALineCreatesItsQuoteAndKeepsTypedRemarks)
{
    OperationQuotes q(main(), quotes());
    Dataset quote(quotes());
    q.selectLine(quote, line1, "0101230000001", today);
    ASSERT_EQ(quote.recordCount(), 1);
    EXPECT_EQ(quote.field("D_Remarques").asString(), "Éclaircie commerciale");
    EXPECT_EQ(quote.field("Date_creation").asDate(), today);

    // Remarks typed, then another line chosen: the typing is posted, not lost.
    quote.edit();
    quote.field("D_Remarques").setValue("Attention au ruisseau");
    // Choosing another line while the dataset is still editing must post the typed remarks before
    // the quote moves.
    q.selectLine(quote, line2, "0101230000002", today);
    EXPECT_EQ(quote.field("No_Ref_Presc").asInteger(), line2);
    q.selectLine(quote, line1, "0101230000001", today);
    EXPECT_EQ(quote.field("D_Remarques").asString(), "Attention au ruisseau");

    // appendCategory adds the text plus "; " and does not check for duplicates, so two calls give
    // the text twice.
    OperationQuotes::appendCategory(quote, "D_Acces", "Chemin au nord");
    OperationQuotes::appendCategory(quote, "D_Acces", "Chemin au nord");
    EXPECT_EQ(quote.field("D_Acces").asString(), "Chemin au nord; Chemin au nord; ");
    EXPECT_TRUE(quote.isEditing());
    // leaveCategory posts the pending edit. The untouched transport category is then stored as a
    // single space, which the database read confirms.
    OperationQuotes::leaveCategory(quote, "D_Transport");
    EXPECT_EQ(queryValue(quotes(), "SELECT D_Transport FROM Devis_Presc WHERE No_Ref_Presc = :i", {{"i", line1}}).toString(),
              " ");

    // A paste leaves the categories whose copied text was empty.
    OperationQuotes::Clipboard clip;
    clip.texts = QStringList{"Propriétaire présent", "", "", "", "", "", ""};
    // With copied still false, paste does nothing, even though texts is filled.
    OperationQuotes::paste(quote, clip); // nothing copied yet
    EXPECT_TRUE(quote.field("D_Proprio").asString().isEmpty());
    clip.copied = true;
    // Only non-empty entries are written. D_Proprio takes the first text, and D_Transport keeps
    // its stored space.
    OperationQuotes::paste(quote, clip);
    EXPECT_EQ(quote.field("D_Proprio").asString(), "Propriétaire présent");
    EXPECT_EQ(quote.field("D_Transport").asString(), " ");
    // The update date is the one passed to save. It is read back through Formats::toDate so both
    // engines compare as a QDate.
    OperationQuotes::save(quote, line1, today.addDays(1));
    EXPECT_EQ(Formats::toDate(queryValue(quotes(), "SELECT Date_MAJ FROM Devis_Presc WHERE No_Ref_Presc = :i",
                                         {{"i", line1}})),
              today.addDays(1));
}

TEST_P(Quotes, DocumentRowsJoinBothDatabasesForThisSessionOnly)
{
    // Inventory for prescription 1. For example, SAB gives 0.35 × 130 % = 0.455 and EPN gives 100
    // × 50 % = 50, which feed SE1; BOP gives 1.5 × 67 % = 1.005, which feeds AF1.
    execSql(main(), "INSERT INTO Presc_inv (NO_PRESC, ESSENCE, VOL_HA, POURC_ENL) VALUES "
                    "('0101230000001', 'SAB', 0.35, 130), ('0101230000001', 'EPN', 100, 50), "
                    "('0101230000001', 'BOP', 1.5, 67), ('0101230000001', 'XYZ', 10, 10)");
    OperationQuotes q(main(), quotes());
    Dataset quote(quotes());
    q.selectLine(quote, line1, "0101230000001", today);
    execSql(quotes(), "INSERT INTO tmp_sel (CLE_SESSION, idpresc) VALUES ('autre-poste', 99)");
    QTemporaryDir images;
    QDir().mkpath(images.filePath("JPG_PRES"));
    // The only image written is p_0001.jpg, matching the NO_ACT '0001' set in SetUp; it becomes
    // row 0's Carte_chantier.
    QImage(4, 4, QImage::Format_RGB32).save(images.filePath("JPG_PRES/p_0001.jpg"));

    const auto rows = q.documentRows("ma-session", {{line2, "0101230000002"}, {line1, "0101230000001"}}, images.path());
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->value(0, "LOT").toString(), "12");
    EXPECT_EQ(rows->value(1, "LOT").toString(), "13");
    EXPECT_EQ(rows->value(0, "NOM").toString(), "D'Amour, \"Ti-Jean\"");
    EXPECT_DOUBLE_EQ(rows->value(0, "SE1").toDouble(), 50.46); // 0.455 + 50, one rounding
    EXPECT_DOUBLE_EQ(rows->value(0, "AF1").toDouble(), 1.00);  // 1.005
    EXPECT_EQ(rows->value(0, "D_Remarques").toString(), "Éclaircie commerciale");
    // The second prescription has no Pres_mem description, so its remarks are missing or NULL.
    EXPECT_FALSE(rows->value(1, "D_Remarques").isValid() && !rows->value(1, "D_Remarques").isNull());
    EXPECT_FALSE(rows->value(0, "Carte_chantier").toByteArray().isEmpty());
    EXPECT_TRUE(rows->value(0, "Carte_presc").isNull());
    // documentRows writes this session's selection into the main database's tmp_sel, one row per
    // line passed.
    EXPECT_EQ(queryValue(main(), "SELECT COUNT(*) FROM tmp_sel WHERE CLE_SESSION = 'ma-session'").toInt(), 2);

    // removeSelection deletes only this session's selection rows, so the other session's row stays
    // in the quote database.
    q.removeSelection("ma-session");
    EXPECT_EQ(queryValue(quotes(), "SELECT COUNT(*) FROM tmp_sel").toInt(), 1);
    EXPECT_EQ(queryValue(main(), "SELECT COUNT(*) FROM tmp_sel").toInt(), 0);
    // Prescriptions are de-duplicated and kept in first-seen order, so "A" for id 3 is dropped.
    EXPECT_EQ(OperationQuotes::mapPrescriptions({{1, "A"}, {2, "B"}, {3, "A"}}), (QStringList{"A", "B"}));
}
