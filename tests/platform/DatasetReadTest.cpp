// Opening a dataset on SQLite reads the rows straight from the engine: every value must come out
// as the driver's own query gives it, whatever the row count, and an engine error while reading
// must surface and leave no lock behind.
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"

using TestSupport::SqliteDb;

namespace {

constexpr int Rows = 3000;  // more different names than a column shares

class DatasetReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = lite.db();
        execSql(db, "CREATE TABLE Lot (ID INTEGER PRIMARY KEY, CODE VARCHAR(10), NOM VARCHAR(60), "
                    "SUPERF DOUBLE PRECISION, NOTE TEXT, PLAN BLOB, MIXTE)");
        inTransaction(db, [&] {
            QSqlQuery q(db);
            q.prepare("INSERT INTO Lot VALUES (?, ?, ?, ?, ?, ?, ?)");
            const QStringList codes = {"L'Heureux", "Érablière", "ÉRABLIÈRE", "Ω"};
            const QVariantList notes = {QString(""), QVariant(QVariant::String), QStringLiteral("à revoir")};
            const QVariantList mixed = {42, 2.5, QStringLiteral("42"), QByteArray("\0x", 2), QVariant(QVariant::Int)};
            for (int r = 1; r <= Rows; ++r) {
                q.addBindValue(r);
                q.addBindValue(codes.at(r % codes.size()));
                q.addBindValue(QStringLiteral("Nom %1").arg(r));
                q.addBindValue(r % 3 ? QVariant(r * 0.25) : QVariant(QVariant::Double));
                q.addBindValue(notes.at(r % notes.size()));
                q.addBindValue(r % 2 ? QVariant(QByteArray(r % 7, char(r))) : QVariant(QVariant::ByteArray));
                q.addBindValue(mixed.at(r % mixed.size()));
                if (!q.exec()) throw DatasetError(q.lastError().text());
            }
        });
    }

    SqliteDb lite;
    QSqlDatabase db;
};

TEST_F(DatasetReadTest, EveryValueComesOutAsTheDriversQueryGivesIt)
{
    struct Case {
        const char* where;
        int rows;
    };
    // no row and one row: the driver has already stepped (and on an empty result reset) the
    // statement when it ran
    const Case cases[] = {{"WHERE ID < 0", 0}, {"WHERE ID = 1", 1}, {"WHERE ID <= 2", 2}, {"", Rows}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const QString sql = QStringLiteral("SELECT * FROM Lot %1 ORDER BY ID").arg(c.where);
        Dataset ds(db);
        ds.setSql(sql);
        ds.open();
        QSqlQuery bare(db);
        bare.setForwardOnly(true);
        ASSERT_TRUE(bare.exec(sql));
        const int columns = bare.record().count();
        ASSERT_EQ(ds.fieldCount(), columns);
        int row = 0;
        for (ds.first(); !ds.eof(); ds.next(), ++row) {
            ASSERT_TRUE(bare.next());
            for (int col = 0; col < columns; ++col) {
                const QVariant expected = bare.value(col), got = ds.field(col).value();
                ASSERT_EQ(got.type(), expected.type()) << "row " << row << ", column " << col;
                ASSERT_EQ(got.isNull(), expected.isNull()) << "row " << row << ", column " << col;
                ASSERT_EQ(got, expected) << "row " << row << ", column " << col;
            }
        }
        EXPECT_FALSE(bare.next());
        EXPECT_EQ(row, c.rows);
        EXPECT_EQ(ds.recordCount(), c.rows);
    }
}

TEST_F(DatasetReadTest, AnEngineErrorPartWayThroughTheRowsIsReportedAndReleasesTheDatabase)
{
    // abs() of the smallest integer overflows when the engine reaches that row, after the first
    execSql(db, "UPDATE Lot SET MIXTE = -9223372036854775807 - 1 WHERE ID = 7");
    Dataset ds(db);
    ds.setSql("SELECT ID, abs(MIXTE) FROM Lot WHERE typeof(MIXTE) = 'integer' ORDER BY ID");
    try {
        ds.open();
        FAIL() << "the overflow was not reported";
    } catch (const DatasetError& e) {
        EXPECT_TRUE(e.text.contains("overflow")) << e.text;
    }
    EXPECT_FALSE(ds.active());

    // another connection can write: the reading statement holds no lock any more
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "dataset_read_other");
        other.setDatabaseName(lite.path());
        other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        ASSERT_TRUE(other.open());
        EXPECT_EQ(execSql(other, "UPDATE Lot SET NOM = :nom WHERE ID = 1", {{"nom", "L'Heureux"}}), 1);
        other.close();
    }
    QSqlDatabase::removeDatabase("dataset_read_other");

    ds.setSql("SELECT NOM FROM Lot WHERE ID = 1");
    ds.open();
    EXPECT_EQ(ds.field(0).value().toString(), QStringLiteral("L'Heureux"));
}

} // namespace
