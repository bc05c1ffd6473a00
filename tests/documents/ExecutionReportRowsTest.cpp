// The two report rows of a printed execution report, read back from the work tables.
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "PrintFixture.h"
#include "platform/Dataset.h"
#include "platform/DatasetValue.h"

using namespace PrintFixture;

namespace {

// Fixture over SchemaEngineTest. Each test starts from the reference rows and one stored
// prescription whose first lot is 14C, runs report sources through build and write, and reads the
// two written rows back by their shared key.
class ExecutionReportRowsTest : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        // On a skipped engine no seeding is attempted.
        if (IsSkipped()) return;
        addReferences(db());
        PrescriptionSources pres = prescription();
        // PLOT1 = 14C is what the main row's LOT1 shows when the report names this prescription by
        // its number.
        pres.prescription.set("PLOT1", "14C");
        store(db(), pres);
    }
    // Returns, as text keyed by column name, the row of table whose RGUID is key; when no such row
    // exists the test fails with the table's name.
    QHash<QString, QString> read(const QString& table, const QString& key)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT * FROM %1 WHERE RGUID = :k").arg(table));
        q.bindValue(":k", key);
        EXPECT_TRUE(q.exec());
        QHash<QString, QString> row;
        EXPECT_TRUE(q.next()) << table.toStdString();
        // Names are upper-cased so that lookups such as "NO_PRESC" match whatever case the engine
        // reports for its columns.
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i).toUpper(), DatasetValue::text(q.value(i)));
        return row;
    }
    std::pair<QHash<QString, QString>, QHash<QString, QString>> printed(const ExecutionReportSources& s,
                                                                        QString* agency = nullptr)
    {
        // A fresh key per print keeps each print's rows apart from the rows of earlier prints in
        // the same test.
        const QString key = PrintRows::newKey();
        const auto rows = ExecutionReportRows::build(db(), s, key);
        // agencyCode lives on the built rows and is not read back from the tables, so it is handed
        // out through the optional pointer.
        if (agency) *agency = rows.agencyCode;
        ExecutionReportRows::write(db(), rows);
        // Paf_exec holds the main row and Paf_exec2 the works slots, both under this print's key.
        return {read("Paf_exec", key), read("Paf_exec2", key)};
    }
    // One works line of prescription 0102203250001 under report rap, 1 by default, with TEX_RED_T
    // always 0. Amounts come from area times rate: 2.5 ha at 100 and 40 give 250 executed and 100
    // technical, and redE is taken off the executed part.
    static SourceRow line(const char* code, const char* type, double area, double exec, double tech, double redE,
                          const char* rap = "1")
    {
        return row({{"NO_PRESC", "0102203250001"}, {"NO_RAP", rap}, {"CODE_INT", code}, {"ENV_BUDGET", "AR"},
                    {"TEX_TEG", type}, {"SUPERFICIE", area}, {"TAUX_EXEC", exec}, {"TAUX_TECH", tech},
                    {"TEX_RED_E", redE}, {"TEX_RED_T", 0}, {"NO_FACT", "2023010007"}, {"CHEQUE_C", "A"},
                    {"ID_ARC", "ARC-1"}});
    }
};

} // namespace

TEST_P(ExecutionReportRowsTest, WorksSlotsUseTheLinesOwnRatesAndPrintTodaysRates)
{
    ExecutionReportSources s = report();
    // Line rates 100/40 while the rate table holds 60/30 for 102: amounts from the line.
    s.works = {line("102", "G", 2.5, 100, 40, 30), line("102", "E", 2.5, 100, 40, 30),
               line("103", "G", 1, 50, 10, 0), line("102", "G", 9, 1, 1, 0, "2"), line("101", "G", 1, 1, 1, 0)};
    struct Slot {
        const char *tauxTech, *tauxExec, *codeAct, *sExec, *tExec, *sTech, *tTech, *total;
    };
    // Slot 1 traced: 2.5×100 = 250, less the 30 reduction = 220 executed; 2.5×40 = 100 technical;
    // 220 + 100 = 320. Slot 2 is the same line as type E and prints technical rate 0 where the G
    // line prints 30. Slot 3: 1×50 and 1×10 make 60.
    const Slot expected[] = {
        {"30", "60", "DG02", "250", "220", "100", "100", "320"},
        {"0", "60", "DG02", "250", "220", "100", "100", "320"},
        {"", "", "EC03", "50", "50", "10", "10", "60"},  // no rate row: no printed rates
        {"", "", "", "", "", "", "", ""},                // another report's line leaves its slot empty
    };
    const auto [main, second] = printed(s);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const QString n = QString::number(k);
        const Slot& e = expected[k - 1];
        EXPECT_EQ(second.value("TAUX_TECH" + n), e.tauxTech);
        EXPECT_EQ(second.value("TAUX_EXEC" + n), e.tauxExec);
        EXPECT_EQ(second.value("CODE_ACT" + n), e.codeAct);
        EXPECT_EQ(second.value("S_T_EXEC" + n), e.sExec);
        EXPECT_EQ(second.value("T_EXEC" + n), e.tExec);
        EXPECT_EQ(second.value("S_T_TECH" + n), e.sTech);
        EXPECT_EQ(second.value("T_TECH" + n), e.tTech);
        EXPECT_EQ(second.value("TOTAL" + n), e.total);
    }
    EXPECT_EQ(second.value("UNITE1"), "2.5");
    EXPECT_EQ(second.value("RED_EXEC1"), "30");
    EXPECT_EQ(second.value("NO_FACT1"), "2023010007");
    EXPECT_EQ(second.value("TEX_TEG2"), "E");
    // The totals add only the three printed slots: 320 + 320 + 60 = 700, split 220 + 220 + 50 =
    // 490 executed and 100 + 100 + 10 = 210 technical. Neither the report-2 line nor the 101 line
    // adds anything.
    EXPECT_EQ(second.value("MONT_TOT"), "700");
    EXPECT_EQ(second.value("MONT_TOT_E"), "490");
    EXPECT_EQ(second.value("MONT_TOT_T"), "210");
    EXPECT_EQ(second.value("NO_PRESC"), "") << "the report window pairs the rows itself";
    EXPECT_EQ(main.value("NO_PRESC"), "0102203250001");

    // With no works lines the total reads 0 and the slots stay empty, while the main row still
    // carries the owner's name.
    s.works.clear();
    const auto [bare, bareSecond] = printed(s);
    EXPECT_EQ(bareSecond.value("MONT_TOT"), "0");
    EXPECT_EQ(bareSecond.value("TOTAL1"), "");
    EXPECT_EQ(bare.value("NOM_PROD"), "Gérard L'Heureux");
}

TEST_P(ExecutionReportRowsTest, ReportColumnsPlantsAndTreeCounts)
{
    ASSERT_EQ(ExecutionReportRows::reportColumns().size(), 102);
    ExecutionReportSources s = report();
    // Six requests of 100·k plants each. The fifth is PIB at 500, which is what NB_PLANT5 and
    // ESS_FRANC5 check.
    for (int k = 1; k <= 6; ++k)
        s.requests << row({{"NO_PRESC", "0102203250001"}, {"NO_RAP", "1"}, {"ESSENCE", k == 5 ? "PIB" : "EPN"},
                           {"QUANTITE_E", 100 * k}, {"CODE_ACT", "PL01"}});
    QString agency;
    auto [main, second] = printed(s, &agency);
    EXPECT_EQ(agency, "01");
    EXPECT_EQ(main.value("NB_PLANT5"), "500") << "a report's fifth plant";
    EXPECT_EQ(main.value("ESS_FRANC5"), "Pin blanc");
    EXPECT_EQ(main.value("CODE_ACTR1"), "PL01");
    EXPECT_EQ(main.value("PC_T_E_T"), "12");
    EXPECT_EQ(main.value("TYPE_ARB"), "V") << "a 0 counts as filled";
    EXPECT_EQ(main.value("PCT_PRELEV"), "33");
    EXPECT_EQ(main.value("P_PREL_TOT"), "33");
    EXPECT_EQ(main.value("EXECUTANT"), "Les Travaux Beaulieu");
    EXPECT_EQ(main.value("DATE_EXC"), "2026-09-01");
    EXPECT_EQ(main.value("EXEC_MEMO"), "Travaux conformes.");
    EXPECT_EQ(main.value("LOT1"), "14C") << "the prescription read by its number";
    EXPECT_EQ(main.value("SUPERF_P"), "4.5");
    EXPECT_EQ(main.value("CERTIFIE"), "O");

    struct Case {
        QVariant rf, fr;
        const char* expected;
    };
    // The two tree counts add as whole numbers: 12 + 5 = 17. An empty count beside 5 gives 5, and
    // two nulls leave PC_T_E_T empty.
    for (const Case& c : {Case{"12", "5", "17"}, Case{"", "5", "5"}, Case{QVariant(), QVariant(), ""}}) {
        s.report.set("NBT_R_F", c.rf);
        s.report.set("NBT_F_R", c.fr);
        EXPECT_EQ(printed(s).first.value("PC_T_E_T"), c.expected);
    }
    // A count that is not a whole number makes build throw DatasetError, so nothing reaches write.
    s.report.set("NBT_F_R", "douze");
    try {
        ExecutionReportRows::build(db(), s, PrintRows::newKey());
        ADD_FAILURE() << "a tree count that is no whole number stops the print";
    } catch (const DatasetError& e) {
        // named as the report's page shows it, not by its column
        EXPECT_EQ(e.text, "« feuillus % » du rapport (« douze ») n'est pas un nombre entier de tiges : rien n'a été imprimé.");
    }
}

TEST_P(ExecutionReportRowsTest, AgencyByTheMunicipalitysCodeAndMissingLookups)
{
    ExecutionReportSources s = report();
    QString agency;
    // The agency follows the lot's municipality: M2 yields 02.
    s.lot.set("MUNICIP", "M2");
    printed(s, &agency);
    EXPECT_EQ(agency, "02") << "the first two characters, the name after the code left out";

    // No municipality, no cadastral unit, no prescription of that number: empty columns.
    s.lot.set("MUNICIP", "ZZ");
    s.lot.set("UNITE_C", "ZZ");
    s.report.set("NO_PRESC", "0102203259999");
    const auto [main, second] = printed(s, &agency);
    EXPECT_EQ(agency, "");
    for (const char* c : {"MUN_NOM", "CADS_NOM", "UNITE_MRN", "LOT1", "SUPERF_P"}) EXPECT_EQ(main.value(c), "") << c;

    // Once CERTIFIE is dropped, write still fills Paf_exec's remaining columns, so the columns
    // written follow the table that exists.
    execSql(db(), "ALTER TABLE Paf_exec DROP COLUMN CERTIFIE");
    const auto [older, olderSecond] = printed(report());
    EXPECT_FALSE(older.contains("CERTIFIE"));
    EXPECT_EQ(older.value("NOM_PROD"), "Gérard L'Heureux");
}

// Runs each test on both database engines.
ON_BOTH_ENGINES(ExecutionReportRowsTest);
