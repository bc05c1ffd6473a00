// The works programming update: all chosen lines or none, with the units checked first.
#include <QSqlQuery>

#include "CatalogueFixture.h"
#include "reports/WorksProgramming.h"

using namespace CatalogueFixture;

namespace {

class WorksProgrammingTest : public CatalogueTest {
protected:
    // PROGRAM|ETAT|ENV_BUDGET|S_PROGRAM of a prescription's line.
    QString line(const QString& presc, const QString& number = "1") const
    {
        QSqlQuery q(db);
        DatasetSql::runPositional(q, "SELECT PROGRAM, ETAT, ENV_BUDGET, S_PROGRAM FROM Banque_t "
                                     "WHERE NO_PRESC = ? AND NO_LIGNE = ?",
                                  {presc, number});
        // A vanished row compares as "missing" instead of failing on an invalid value, so the
        // failed expectation shows what went wrong.
        if (!q.next()) return "missing";
        return QString("%1|%2|%3|%4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                          QString::number(q.value(3).toDouble()));
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, WorksProgrammingTest, ::testing::Values(Engine::Sqlite, Engine::Postgres));

TEST_P(WorksProgrammingTest, UnitsZeroGiveEachLineItsPrescribedArea)
{
    const QList<WorksProgramming::Line> lines{{Presc1, "P0001", "EC1", 2.0}, {Presc2, "P0003", "PL1", 3.0}};
    QString error;
    // Units "0" give each line the area carried in its Line (2 and 3). The empty envelope keeps
    // ENV1 and ENV2, and ETAT stays PS.
    ASSERT_TRUE(WorksProgramming::apply(db, lines, {"PROG2", "", "0"}, &error)) << error.toStdString();
    EXPECT_EQ(line(Presc1), "PROG2|PS|ENV1|2");
    EXPECT_EQ(line(Presc2), "PROG2|PS|ENV2|3");

    // Only Presc1 is passed. "1,25" is read with a decimal comma as 1.25, and ENV9 replaces ENV1.
    // Presc2 keeps what the first call wrote.
    ASSERT_TRUE(WorksProgramming::apply(db, lines.mid(0, 1), {"PROG3", "ENV9", "1,25"}, &error));
    EXPECT_EQ(line(Presc1), "PROG3|PS|ENV9|1.25");
    EXPECT_EQ(line(Presc2), "PROG2|PS|ENV2|3");
}

TEST_P(WorksProgrammingTest, NonNumericUnitsChangeNothing)
{
    QString error;
    EXPECT_FALSE(WorksProgramming::apply(db, {{Presc1, "P0001", "EC1", 2.0}}, {"PROG2", "ENV9", "abc"}, &error));
    EXPECT_TRUE(error.contains("abc")) << error.toStdString();
    // The row keeps its fixture values, so nothing is written before the units are checked.
    EXPECT_EQ(line(Presc1), "PROG1|PS|ENV1|1.5");
}

TEST_P(WorksProgrammingTest, PlannedLineUpdatesEveryLineOfItsLotWithThatCode)
{
    // A planned (PG) line with no prescription, on the same lot and works code as Presc1's line.
    insert(db, "Banque_t", {{"NO_PRESC", ""}, {"NO_LIGNE", "7"}, {"ID_PROP", "P0001"}, {"CODE_INT", "EC1"},
                            {"ETAT", "PG"}, {"SUPERF_P", 4.0}});
    QString error;
    ASSERT_TRUE(WorksProgramming::apply(db, {{"", "P0001", "EC1", 4.0}}, {"PROG5", "", "0"}, &error));
    EXPECT_EQ(line("", "7"), "PROG5|PS||4");
    // Presc1 shares lot P0001 and code EC1, so it takes PROG5 and area 4. Presc2 is on PL1 and
    // keeps PROG1.
    EXPECT_EQ(line(Presc1), "PROG5|PS|ENV1|4") << "same lot, same works code";
    EXPECT_EQ(line(Presc2), "PROG1|PS|ENV2|3");
}

TEST_P(WorksProgrammingTest, FailureAtTheThirdOfFiveLinesLeavesAllFiveUnchanged)
{
    if (GetParam() != Engine::Sqlite) GTEST_SKIP() << "the failing line is made by an SQLite trigger";
    QList<WorksProgramming::Line> lines;
    for (int i = 1; i <= 5; ++i) {
        const QString presc = QString("B2023-000000%1").arg(i);
        insert(db, "Banque_t", {{"NO_PRESC", presc}, {"NO_LIGNE", "1"}, {"ID_PROP", "P0001"}, {"CODE_INT", "EC1"},
                                {"ETAT", "PS"}, {"PROGRAM", "OLD"}, {"SUPERF_P", 1.0}, {"S_PROGRAM", 0.5}});
        lines.append({presc, "P0001", "EC1", 1.0});
    }
    QSqlQuery q(db);
    // The trigger aborts any update of the third prescription's row, after the first two may
    // already have been written.
    DatasetSql::runPositional(q, "CREATE TRIGGER refuse_third BEFORE UPDATE ON Banque_t "
                                 "WHEN OLD.NO_PRESC = 'B2023-0000003' BEGIN SELECT RAISE(ABORT, 'ligne refusée'); END",
                              {});
    QString error;
    // The abort surfaces as a DatasetError thrown out of apply(), not as a false return.
    EXPECT_THROW(WorksProgramming::apply(db, lines, {"NEW", "", "2"}, &error), DatasetError);
    // All five rows still read OLD and 0.5, so the updates before the failure were rolled back
    // with it.
    for (const auto& l : lines) EXPECT_EQ(line(l.noPresc), "OLD|PS||0.5") << l.noPresc.toStdString();
}

} // namespace
