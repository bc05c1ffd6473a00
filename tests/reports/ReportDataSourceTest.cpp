/*
 * Checks how report rows reach the engine. A ReportDataSource is a cursor over a ReportTable:
 * column names match whatever their case, and moves and reads outside the rows return false or an
 * invalid value. ReportPipelines pairs the main table with a second table by NO_PRESC, adds
 * companion tables, and resolves pipeline-qualified field names. ReportTable::select binds named
 * parameters and throws DatasetError on a bad query. Field expressions such as monnaie, nombre,
 * quantite, somme and premier are worked out row by row on the cursor.
 */
#include <QDate>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPipelines.h"

namespace {
// The table is shared, so several sources or pipelines can read one table; at 129 it is reused as
// the main table.
std::shared_ptr<ReportTable> table(const QStringList& names, const QVector<QVector<QVariant>>& rows)
{
    return std::make_shared<ReportTable>(names, rows);
}
} // namespace

TEST(ReportDataSource, WalksRowsAndFindsColumnsWhateverTheirCase)
{
    // Column names as PostgreSQL answers them.
    ReportDataSource source(table({"rguid", "nom_prod", "montant_t", "date_pres", "nb"},
                                  {{"a", "Gérard", 1234.5, QDate(2024, 5, 3), 7},
                                   {"a", "Simone", 1e7, QVariant(), 0}}));
    ASSERT_TRUE(source.open());
    EXPECT_EQ(source.recordCount(), 2);
    ASSERT_TRUE(source.moveFirst());
    EXPECT_EQ(source.value("NOM_PROD").toString(), "Gérard");
    EXPECT_EQ(source.value("Nom_Prod").toString(), "Gérard");
    EXPECT_EQ(source.fieldNumber("MONTANT_T"), 2);
    // Doubles print without an exponent: 1234.5 gives "1234.5" here, and 1e7 gives "10000000" at
    // 79.
    EXPECT_EQ(source.value("Montant_t").toString(), "1234.5");
    EXPECT_EQ(source.value("DATE_PRES").toString(), "2024-05-03");
    EXPECT_EQ(source.value(4).toInt(), 7);
    // Indexes outside the row give an invalid QVariant instead of failing.
    EXPECT_FALSE(source.value(5).isValid());      // indexes outside the row
    EXPECT_FALSE(source.value(-1).isValid());
    EXPECT_FALSE(source.value("ABSENT").isValid());
    EXPECT_FALSE(source.movePrevious());
    ASSERT_TRUE(source.moveNext());
    EXPECT_EQ(source.value("montant_t").toString(), "10000000");
    EXPECT_EQ(source.value("date_pres").toString(), "");
    // Stepping past the last row returns false, and at() stays on row 1.
    EXPECT_FALSE(source.moveNext());
    EXPECT_EQ(source.at(), 1);
    // The step back after running past the end lands on the last row, as on a cursor: the
    // engine closes its last group there.
    ASSERT_TRUE(source.movePrevious());
    EXPECT_EQ(source.at(), 1);
    ASSERT_TRUE(source.movePrevious());
    EXPECT_EQ(source.at(), 0);
    ASSERT_TRUE(source.moveLast());
    EXPECT_EQ(source.at(), 1);

    // On an empty table every move returns false and every value is invalid.
    ReportDataSource empty(table({"x"}, {}));
    EXPECT_FALSE(empty.moveFirst());
    EXPECT_FALSE(empty.moveLast());
    EXPECT_FALSE(empty.moveNext());
    EXPECT_FALSE(empty.value("x").isValid());
}

TEST(ReportPipelines, SecondAndCompanionPipelinesByTheirUserNames)
{
    ReportPipelines::Tables tables;
    // The main rows are not in NO_PRESC order: 0001, 0003, 0002.
    tables.main = table({"NO_PRESC", "NOM_PROD"}, {{"0102203250001", "A"}, {"0102203250003", "B"},
                                                    {"0102203250002", "C"}});
    // Paired by prescription number without regard to case, whatever the order; the first match wins.
    tables.second = table({"no_presc", "ess_inv1"}, {{"0102203250002", "SAB"}, {"0102203250001", "EPN"},
                                                     {"0102203250001", "second"}});
    // This companion gives "12" on every main row, so it stays on its first row whatever the main
    // cursor does. A null companion (c_101), a name never inserted (c_7) and a bare unknown name
    // (Vue_presc) all give an empty text.
    tables.companions.insert("DBPipeline_c_4", table({"NO_PEUP"}, {{"12"}, {"13"}}));
    tables.companions.insert("DBPipeline_c_101", nullptr);
    auto pipelines = std::make_shared<ReportPipelines>(tables, 30, QString());
    std::unique_ptr<KReportDataSource> source(pipelines->createDataSource());
    ASSERT_TRUE(source->open() && source->moveFirst());

    struct Step { const char* field; const char* values[3]; };
    // Traced through the second table: main 0001 matches "EPN" and "second", and the first wins;
    // main 0003 has no match, so it gives ""; main 0002 gives "SAB". The lowercase
    // "bdepipeline1.nom_prod" still resolves.
    const Step steps[] = {
        {"BDEPipeline2.ESS_INV1", {"EPN", "", "SAB"}},  // the second main row has no second row
        {"bdepipeline1.nom_prod", {"A", "B", "C"}},
        {"DBPipeline_c_4.NO_PEUP", {"12", "12", "12"}},
        {"DBPipeline_c_101.NO_PEUP", {"", "", ""}},
        {"DBPipeline_c_7.NO_PEUP", {"", "", ""}},
        {"Vue_presc", {"", "", ""}},
    };
    for (int row = 0; row < 3; ++row) {
        for (const Step& s : steps)
            EXPECT_EQ(source->value(s.field).toString(), QString(s.values[row])) << s.field << " row " << row;
        source->moveNext();
    }
    // A second row without a prescription number goes with every main row that has no row of its own.
    ReportPipelines::Tables single;
    single.main = tables.main;
    // Rows with an empty or null NO_PRESC stand in for main rows that have no match. Main 0001 and
    // 0003 both get "A12", the empty-string row, not "X". Main 0002 keeps its own "B07".
    single.second = table({"NO_PRESC", "CODE_ACT1"}, {{"0102203250002", "B07"}, {"", "A12"}, {QVariant(), "X"}});
    auto singlePipelines = std::make_shared<ReportPipelines>(single, 33, QString());
    std::unique_ptr<KReportDataSource> works(singlePipelines->createDataSource());
    QStringList codes;
    for (bool more = works->open() && works->moveFirst(); more; more = works->moveNext())
        codes << works->value("BDEPipeline2.CODE_ACT1").toString();
    EXPECT_EQ(codes, (QStringList{"A12", "A12", "B07"}));

    // Main columns are listed unqualified. Second-table columns get "BDEPipeline2." and keep their
    // own case, and companion columns are qualified too. "Memo_recom" is listed even though no
    // table here holds it.
    const QStringList names = source->fieldNames();
    EXPECT_TRUE(names.contains("NOM_PROD"));
    EXPECT_TRUE(names.contains("BDEPipeline2.ess_inv1"));
    EXPECT_TRUE(names.contains("DBPipeline_c_4.NO_PEUP"));
    EXPECT_TRUE(names.contains("Memo_recom"));
}

TEST(ReportTable, SelectBindsTheJobKey)
{
    TestSupport::SqliteDb sqlite;
    QSqlQuery q(sqlite.db());
    ASSERT_TRUE(q.exec("CREATE TABLE Paf_prod (RGUID TEXT, NOM TEXT)"));
    // The SQL literal 'k''1' stores k'1, which the bound :guid value must match exactly.
    ASSERT_TRUE(q.exec("INSERT INTO Paf_prod VALUES ('k''1', 'Ann'), ('k2', 'Bob')"));
    auto rows = ReportTable::select(sqlite.db(), "SELECT * FROM Paf_prod WHERE RGUID = :guid", {{"guid", "k'1"}});
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->value(0, "nom").toString(), "Ann");
    // find compares values without regard to case: "ANN" finds row 0.
    EXPECT_EQ(rows->find("nom", "ANN"), 0);
    EXPECT_THROW(ReportTable::select(sqlite.db(), "SELECT * FROM Absente"), DatasetError);
}

TEST(FieldExpressions, FormsAndTotalsOfColumns)
{
    // Two properties of one owner, then another owner; amounts as the print jobs store them.
    ReportDataSource source(table({"NO_ACT", "NO_PROP", "Total1", "Superf", "Note"},
                                  {{"0001", "01", 5467.5, 2.025, "a"},
                                   {"0001", "01", 10665, QVariant(), "b"},
                                   {"0001", "02", "10.725", 0.5, ""},
                                   {"0002", "01", 0.005, 1234.5, "x"}}));
    ASSERT_TRUE(source.open() && source.moveFirst());
    struct Case { const char* field; const char* values[4]; };
    // Amounts print with a space for thousands and a point for decimals, and monnaie adds " $".
    // Worked sums: all Total1 is 5467.5+10665+10.725+0.005=16143.23. NO_ACT 0001 gives 16143.225,
    // printed 16 143.22; NO_ACT 0002 gives 0.005, printed 0.00. A null Superf counts as zero, so
    // 2.025+0.5=2.525. premier(Total1, NO_PROP) takes the first row of each NO_PROP value,
    // 5467.5+10.725; the fourth row's "01" is not counted again.
    const Case cases[] = {
        {"monnaie(Total1)", {"5 467.50 $", "10 665.00 $", "10.72 $", "0.00 $"}},
        {"nombre(Superf, 2)", {"2.02", "", "0.50", "1 234.50"}},
        {"nombre(Superf,0)", {"2", "", "0", "1 234"}},
        {"quantite(Superf)", {"2.025", "", "0.50", "1 234.50"}},       // the decimals it holds, two to three
        {"quantite(somme(Superf, NO_ACT))", {"2.525", "2.525", "2.525", "1 234.50"}},
        {"somme(Total1)", {"16143.23", "16143.23", "16143.23", "16143.23"}},
        {"monnaie(somme(Total1))", {"16 143.23 $", "16 143.23 $", "16 143.23 $", "16 143.23 $"}},
        {"MONNAIE(somme(Total1, NO_ACT))", {"16 143.22 $", "16 143.22 $", "16 143.22 $", "0.00 $"}},
        {"monnaie(somme(total1, no_act, no_prop))", {"16 132.50 $", "16 132.50 $", "10.72 $", "0.00 $"}},
        {"nombre(somme(Superf, NO_ACT), 3)", {"2.525", "2.525", "2.525", "1 234.500"}},
        {"nombre(Superf + Total1, 1)", {"5 469.5", "10 665.0", "11.2", "1 234.5"}},
        {"monnaie(somme(Total1 + Superf, NO_ACT))", {"16 145.75 $", "16 145.75 $", "16 145.75 $", "1 234.50 $"}},
        // A property's rows counted once each: the first of each NO_PROP.
        {"nombre(somme(premier(Superf, NO_ACT, NO_PROP), NO_ACT), 3)", {"2.525", "2.525", "2.525", "1 234.500"}},
        {"nombre(somme(premier(Total1, NO_PROP)), 2)", {"5 478.23", "5 478.23", "5 478.23", "5 478.23"}},
        {"monnaie(Note)", {"a", "b", "", "x"}},       // a text that is no number prints as it is
        {"monnaie(Absent)", {"", "", "", ""}},
        {"nombre(Superf)", {"", "", "", ""}},         // malformed: no such column
        {"somme(Total1", {"", "", "", ""}},
    };
    for (int row = 0; row < 4; ++row) {
        for (const Case& c : cases)
            EXPECT_EQ(source.value(c.field).toString(), QString::fromUtf8(c.values[row])) << c.field << " row " << row;
        // Moving on changes the per-row values, while the group sums stay those of each row's
        // group.
        source.moveNext();
    }
    // Another pipeline's column takes a form too.
    ReportPipelines::Tables tables;
    tables.main = table({"NO_PRESC"}, {{"0102203250001"}});
    // TOT_TECH 1234.567 prints as "1 234.57 $" through the second pipeline.
    tables.second = table({"NO_PRESC", "TOT_TECH"}, {{"0102203250001", 1234.567}});
    auto pipelines = std::make_shared<ReportPipelines>(tables, 30, QString());
    std::unique_ptr<KReportDataSource> presc(pipelines->createDataSource());
    ASSERT_TRUE(presc->open() && presc->moveFirst());
    EXPECT_EQ(presc->value("monnaie(BDEPipeline2.TOT_TECH)").toString(), "1 234.57 $");
}
