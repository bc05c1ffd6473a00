// The lists menu's maintenance work: the lot lists rebuilt from the lots, and the print work
// tables emptied all together or not at all.
#include <QSqlQuery>

#include "CatalogueFixture.h"
#include "reports/LotLists.h"
#include "reports/PrintWorkTables.h"

using namespace CatalogueFixture;

namespace {

class ListMaintenanceTest : public CatalogueTest {
protected:
    int count(const QString& table) const
    {
        return queryValue(db, QString("SELECT COUNT(*) FROM %1").arg(DatasetSql::quoteTable(db, table)))
            .toInt();
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, ListMaintenanceTest, ::testing::Values(Engine::Sqlite, Engine::Postgres));

TEST_P(ListMaintenanceTest, LotListsHoldEachPropertyOnceWithItsLotsAndAreaSums)
{
    insert(db, "List_lot", {{"NO_ACT", "0009"}, {"NO_PROP", "9"}, {"Liste_lot", "stale, "}});
    // Twice: the second rebuild replaces the first instead of adding to it.
    LotLists::rebuild(db);
    LotLists::rebuild(db);

    QSqlQuery q(db);
    DatasetSql::runPositional(q, "SELECT NO_ACT, NO_PROP, Liste_lot, Sup_t_t, Sup_t_p FROM List_lot ORDER BY NO_ACT", {});
    struct Row {
        QString act, prop, list;
        double t, p;
    };
    const QList<Row> expected{{"0001", "1", "12, 13, ", 30, 15}, {"0002", "1", "7, ", 5, 2.5}};
    for (const Row& row : expected) {
        ASSERT_TRUE(q.next()) << row.act.toStdString();
        EXPECT_EQ(q.value(0).toString(), row.act);
        EXPECT_EQ(q.value(1).toString(), row.prop);
        EXPECT_EQ(q.value(2).toString(), row.list);
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), row.t);
        EXPECT_DOUBLE_EQ(q.value(4).toDouble(), row.p);
    }
    EXPECT_FALSE(q.next()) << "the stale property is gone";
}

TEST_P(ListMaintenanceTest, PrintWorkTablesEmptyAllOrNothing)
{
    // Already empty: not an error.
    EXPECT_NO_THROW(PrintWorkTables::emptyAll(db));

    for (const QString& table : PrintWorkTables::tables()) insert(db, table, {{"RGUID", "job-" + table}});
    PrintWorkTables::emptyAll(db);
    for (const QString& table : PrintWorkTables::tables()) EXPECT_EQ(count(table), 0) << table.toStdString();

    // The last table missing: the DELETE on it fails, and the nine before it keep their rows.
    for (const QString& table : PrintWorkTables::tables()) insert(db, table, {{"RGUID", "job"}});
    QSqlQuery drop(db);
    DatasetSql::runPositional(drop, "DROP TABLE " + DatasetSql::quoteTable(db, "Paf_text"), {});
    EXPECT_THROW(PrintWorkTables::emptyAll(db), DatasetError);
    for (const QString& table : PrintWorkTables::tables().mid(0, 9))
        EXPECT_EQ(count(table), 1) << table.toStdString();
}

} // namespace
