#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlQuery>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "../shell/EngineFixture.h"
#include "BillingWorld.h"
#include "billing/InvoiceCorrections.h"
#include "billing/YearClosing.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Formats.h"
#include "platform/RecordEdit.h"

namespace {

class YearClosingTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        world = std::make_unique<BillingWorld>(db());
        world->prescription("0101220000001");
        world->prescription("0101220000002");
        // Report 1 of the first prescription: everything invoiced in 2022. Report 2: one line of
        // 2022, one not invoiced, one invoiced in 2023. The second prescription's report: a line
        // of 2022 with a missing rate.
        moved = world->executed({"0101220000001", "1", "ECL", 2.0, 10.0, 20.0, 0.0, 0.0, "REG", "PF", "2022070001"});
        world->executed({"0101220000001", "2", "ECL", 1.0, 10.0, 20.0, 0.0, 0.0, "REG", "PF", "2022070001"});
        pending = world->executed({"0101220000001", "2", "PLA", 1.0, 10.0, 20.0, 0.0, 0.0, "REG", "PE"});
        later = world->executed({"0101220000001", "2", "ECL", 3.0, 10.0, 20.0, 0.0, 0.0, "REG", "PF", "2023070004"});
        noRate = world->executed({"0101220000002", "1", "ECL", 1.0, QVariant(QVariant::Double), 20.0, 0.0, 0.0, "REG", "PF",
                                  "2022070002"});
        execSql(db(), "UPDATE Banque_f SET TAUX = NULL, REJETE = 'O'");
        for (const auto& [presc, rap] : {std::pair{"0101220000001", "1"}, {"0101220000001", "2"}, {"0101220000002", "1"}})
            execSql(db(), "INSERT INTO Inf_rap (NO_PRESC, NO_RAP, DATE_EXC) VALUES (:p, :r, :d)",
                    {{"p", presc}, {"r", rap}, {"d", QDate(2022, 6, 1)}});
    }
    QString reportDate(const char* presc, const char* rap)
    {
        return Formats::date(Formats::toDate(world->value("SELECT DATE_EXC FROM Inf_rap WHERE NO_PRESC = :p AND NO_RAP = :r",
                                                          {{"p", presc}, {"r", rap}})));
    }
    // What a failed closing must leave as it was.
    QString snapshot()
    {
        return QString("%1/%2/%3/%4/%5")
            .arg(world->count("SELECT COUNT(*) FROM Banque_f"))
            .arg(world->count("SELECT COUNT(*) FROM Banque_h"))
            .arg(reportDate("0101220000001", "1"), reportDate("0101220000001", "2"), reportDate("0101220000002", "1"));
    }
    void TearDown() override
    {
        world.reset();
        EngineTest::TearDown();
    }
    std::unique_ptr<BillingWorld> world;
    qlonglong moved = 0, pending = 0, later = 0, noRate = 0;
};
ON_BOTH_ENGINES(YearClosingTest);

} // namespace

TEST_P(YearClosingTest, MovesTheYearsInvoicedLinesAndRedatesTheRest)
{
    Messages::Recorder said;
    const auto r = YearClosing::close(db(), "2022", QDate(2023, 1, 15));
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.archived, 3);
    struct Expect {
        const char* sql;
        int count;
    } expectations[] = {
        {"SELECT COUNT(*) FROM Banque_h WHERE ETAT = '22'", 3},
        {"SELECT COUNT(*) FROM Banque_f", 2},
        {"SELECT COUNT(*) FROM Banque_f WHERE ETAT = 'PF' AND NO_FACT = '2023070004'", 1},
        {"SELECT COUNT(*) FROM Banque_f WHERE ETAT = 'PE'", 1},
        // A missing TAUX becomes 0; a missing TAUX_TECH stays missing.
        {"SELECT COUNT(*) FROM Banque_h WHERE TAUX = 0", 3},
        {"SELECT COUNT(*) FROM Banque_h WHERE TAUX_TECH IS NULL AND NO_PRESC = '0101220000002'", 1},
        // REJETE is not carried over.
        {"SELECT COUNT(*) FROM Banque_h WHERE REJETE IS NOT NULL", 0},
        {"SELECT COUNT(*) FROM Banque_h WHERE NO_FACT = '2022070001' AND SUPERFICIE = 2 AND TAUX_EXEC = 20", 1},
    };
    for (const Expect& e : expectations) EXPECT_EQ(world->count(e.sql), e.count) << e.sql;
    // Report 1 and the second prescription's report lost all their lines: they keep their date.
    EXPECT_EQ(reportDate("0101220000001", "1"), "2022-06-01");
    EXPECT_EQ(reportDate("0101220000002", "1"), "2022-06-01");
    EXPECT_EQ(reportDate("0101220000001", "2"), "2023-01-15");

    // A second run finds nothing more to archive.
    const auto again = YearClosing::close(db(), "2022", QDate(2023, 1, 16));
    EXPECT_EQ(again.archived, 0);
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_h"), 3);
}

TEST_P(YearClosingTest, YearWithoutInvoicedLinesStillRedates)
{
    const auto r = YearClosing::close(db(), "2019 (ancienne)", QDate(2023, 1, 15));
    EXPECT_EQ(r.archived, 0);
    EXPECT_EQ(r.redated, 1);
    EXPECT_EQ(reportDate("0101220000001", "2"), "2023-01-15"); // it has a line not invoiced
    EXPECT_EQ(reportDate("0101220000001", "1"), "2022-06-01"); // all its lines are invoiced
}

// Reports invoiced under a later year's number, and reports whose lines came back from the history
// under a new number, keep the date they were invoiced and transferred with; only reports with
// lines still to invoice take the new date.
TEST_P(YearClosingTest, RedatesOnlyReportsWithLinesNotInvoiced)
{
    world->agency("01", "AR", "07", 41);
    world->prescription("0101220000003");
    world->executed({"0101220000003", "1", "ECL", 1.0, 10.0, 20.0, 0.0, 0.0, "REG", "PF", "2024070001"});
    execSql(db(), "INSERT INTO Facture (NUMERO, DATE) VALUES ('2021070009', '2021-05-01')");
    execSql(db(), "INSERT INTO Banque_h (NO_PRESC, NO_RAP, CODE_ACT, NO_FACT, ETAT, SUPERFICIE) "
                  "VALUES ('0101220000003', '2', 'ECL', '2021070009', '21', 1.5)");
    for (const char* rap : {"1", "2"})
        execSql(db(), "INSERT INTO Inf_rap (NO_PRESC, NO_RAP, DATE_EXC) VALUES ('0101220000003', :r, '2022-06-01')",
                {{"r", rap}});
    const QString returned = InvoiceCorrections(db()).returnFromHistory(
        {QString("01"), world->value("SELECT ID FROM Facture").toLongLong(), true,
         {world->value("SELECT ID FROM Banque_h WHERE NO_PRESC = '0101220000003'").toLongLong()}, QDate(2024, 3, 1)});
    ASSERT_EQ(returned, "2024070041");

    const auto r = YearClosing::close(db(), "2022", QDate(2023, 1, 15));
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.redated, 1);
    EXPECT_EQ(reportDate("0101220000001", "2"), "2023-01-15"); // a line still to invoice
    EXPECT_EQ(reportDate("0101220000003", "1"), "2022-06-01"); // invoiced in 2024
    EXPECT_EQ(reportDate("0101220000003", "2"), "2022-06-01"); // returned from the history
    EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = '2024070041' AND ETAT = 'PF'"), 1);
}

TEST_P(YearClosingTest, RefusedYearAndFailureMidWayChangeNothing)
{
    const QString before = snapshot();
    for (const char* year : {"202", "", "22-23", "abcd"}) {
        Messages::Recorder said;
        EXPECT_FALSE(YearClosing::close(db(), year, QDate(2023, 1, 15)).done) << year;
        EXPECT_EQ(said.shown.size(), 1);
        EXPECT_EQ(snapshot(), before) << year;
    }
    EXPECT_THROW(YearClosing::close(db(), "2022", QDate(2023, 1, 15), [] { throw DatasetError("disque plein"); }),
                 DatasetError);
    EXPECT_EQ(snapshot(), before);
}

// The process dies between the copy and the deletion: the file must come back whole.
TEST(YearClosingKilled, ProcessKilledBetweenCopyAndDeleteLeavesEverything)
{
    TestSupport::SqliteDb file;
    BillingWorld world(file.db());
    world.prescription("0101220000001");
    for (int i = 0; i < 50; ++i)
        world.executed({"0101220000001", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PF", "2022070001"});
    execSql(file.db(), "INSERT INTO Inf_rap (NO_PRESC, NO_RAP, DATE_EXC) VALUES ('0101220000001', '1', '2022-06-01')");
    world.executed({"0101220000001", "1", "ECL", 1.0, 1.0, 1.0, 0.0, 0.0, "REG", "PE"});
    const QString path = file.path();

    const pid_t child = fork();
    if (child == 0) {
        {
            QSqlDatabase db = DbConnection::openSqlite("killed_child", path, false);
            YearClosing::close(db, "2022", QDate(2023, 1, 15), [] { ::kill(::getpid(), SIGKILL); });
        }
        _exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    QSqlDatabase reopened = DbConnection::openSqlite("killed_parent", path, false);
    EXPECT_EQ(queryValue(reopened, "SELECT COUNT(*) FROM Banque_f").toInt(), 51);
    EXPECT_EQ(queryValue(reopened, "SELECT COUNT(*) FROM Banque_h").toInt(), 0);
    EXPECT_EQ(queryValue(reopened, "SELECT DATE_EXC FROM Inf_rap").toString(), "2022-06-01");
    reopened = QSqlDatabase();
    DbConnection::closeConnection("killed_parent");
}

// A workstation holds a report's edit, its works lines changed, for as long as its user types,
// while another closes the year: the closing never waits for it, and the edit's Save then keeps
// what the closing left alone and refuses, in French, a line the closing moved away.
TEST_P(YearClosingTest, AnotherWorkstationsEditNeverHoldsTheClosingAndMeetsItAtItsSave)
{
    const QString schema = postgres() ? queryValue(db(), "SELECT current_schema()").toString() : QString();
    {
        QSqlDatabase a = QSqlDatabase::cloneDatabase(db(), "poste_saisie");
        ASSERT_TRUE(a.open());
        if (postgres()) execSql(a, "SET search_path TO " + schema);
        Dataset report(a, "Inf_rap");
        report.setSql("SELECT * FROM Inf_rap WHERE NO_PRESC = '0101220000001' ORDER BY NO_RAP");
        report.open();
        RecordEdit::declareRecord(&report);
        Dataset lines(a, "Banque_f");
        lines.setSql("SELECT * FROM Banque_f WHERE NO_PRESC = '0101220000001' ORDER BY ID");
        lines.open();
        RecordEdit::belongsTo(&lines, {&report});
        const auto retype = [&](qlonglong line, double area) {
            ASSERT_TRUE(lines.locate("ID", line));
            ASSERT_TRUE(lines.edit());
            lines.field("SUPERFICIE").setValue(area);
            ASSERT_TRUE(lines.post());
        };
        ASSERT_TRUE(report.edit());
        retype(pending, 1.5);
        retype(moved, 2.5);

        QElapsedTimer clock;
        clock.start();
        const auto r = YearClosing::close(db(), "2022", QDate(2023, 1, 15));
        EXPECT_TRUE(r.done);
        EXPECT_LT(clock.elapsed(), 4000) << "the closing waited for the other workstation's edit";
        EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_h WHERE NO_FACT = '2022070001'"), 2);

        QString told;
        try {
            report.post();
        } catch (const DatasetError& e) {
            told = e.text;
        }
        EXPECT_TRUE(told.contains("a été supprimé entre-temps")) << told.toStdString();
        EXPECT_TRUE(report.isEditing());
        EXPECT_EQ(world->value("SELECT SUPERFICIE FROM Banque_f WHERE ID = :i", {{"i", pending}}).toDouble(), 1.0);
        // Told, the user saves again: the line still there keeps the typed area.
        EXPECT_TRUE(report.post());
        EXPECT_EQ(world->value("SELECT SUPERFICIE FROM Banque_f WHERE ID = :i", {{"i", pending}}).toDouble(), 1.5);
        EXPECT_EQ(world->count("SELECT COUNT(*) FROM Banque_f WHERE ID = :i", {{"i", moved}}), 0);
    }
    QSqlDatabase::removeDatabase("poste_saisie");
}
