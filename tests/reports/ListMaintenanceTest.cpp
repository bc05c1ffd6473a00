// The print work tables are emptied all together or not at all.
#include <QSqlQuery>

#include "CatalogueFixture.h"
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
