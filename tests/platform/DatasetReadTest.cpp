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

// A result larger than the first blocks of rows the dataset keeps: rows far into it change, come
// and go like the first ones, and the dataset opened after it closed reads its own values.
TEST(DatasetLargeResult, RowsFarIntoTheResultChangeComeAndGoLikeTheFirstOnes)
{
    constexpr int Stands = 30000;
    SqliteDb lite;
    QSqlDatabase db = lite.db();
    execSql(db, "CREATE TABLE Stand (ID INTEGER PRIMARY KEY, CODE VARCHAR(10), NOM VARCHAR(40), "
                "SUPERF DOUBLE PRECISION)");
    inTransaction(db, [&] {
        QSqlQuery q(db);
        q.prepare("INSERT INTO Stand VALUES (?, ?, ?, ?)");
        for (int r = 1; r <= Stands; ++r) {
            q.addBindValue(r);
            q.addBindValue(QStringLiteral("C%1").arg(r % 7));
            q.addBindValue(QStringLiteral("Peuplement %1").arg(r));
            q.addBindValue(r * 0.5);
            if (!q.exec()) throw DatasetError(q.lastError().text());
        }
    });
    const QString sql = QStringLiteral("SELECT * FROM Stand ORDER BY ID");
    {
        Dataset ds(db);
        ds.setSql(sql);
        ds.addCalculatedField("DOUBLE", QVariant::Double);
        ds.onCalcFields = [](Dataset& d) { d.field("DOUBLE").setValue(d.field("SUPERF").asFloat() * 2); };
        ds.open();
        ASSERT_EQ(ds.recordCount(), Stands);

        ds.setRecNo(29000);
        ds.edit();
        ds.field("NOM").setValue("L'Érablière");
        ASSERT_TRUE(ds.post());
        ds.setRecNo(20000);
        ASSERT_TRUE(ds.insert());
        ds.field("NOM").setValue("Nouveau");
        ds.field("SUPERF").setValue(3);
        ASSERT_TRUE(ds.post());
        const qlonglong added = ds.field("ID").asInteger();
        ds.setRecNo(10000);
        ASSERT_EQ(ds.field("ID").asInteger(), 10001);
        ASSERT_TRUE(ds.deleteRecord());

        struct Expected {
            int position;
            qlonglong id;
            const char* name;
            double twice;
        };
        const Expected rows[] = {{0, 1, "Peuplement 1", 1},
                                 {9999, 10000, "Peuplement 10000", 10000},
                                 {10000, 10002, "Peuplement 10002", 10002},
                                 {19999, added, "Nouveau", 6},
                                 {20000, 20001, "Peuplement 20001", 20001},
                                 {29000, 29001, "L'Érablière", 29001},
                                 {Stands - 1, Stands, "Peuplement 30000", Stands}};
        ASSERT_EQ(ds.recordCount(), Stands);
        for (const Expected& e : rows) {
            SCOPED_TRACE(e.position);
            EXPECT_EQ(ds.valueAt(e.position, ds.fieldIndex("ID")).toLongLong(), e.id);
            EXPECT_EQ(ds.valueAt(e.position, ds.fieldIndex("NOM")).toString(), QString::fromUtf8(e.name));
            EXPECT_DOUBLE_EQ(ds.valueAt(e.position, ds.fieldIndex("DOUBLE")).toDouble(), e.twice);
        }
        ASSERT_TRUE(ds.locate("NOM", "Peuplement 25000"));
        EXPECT_EQ(ds.field("ID").asInteger(), 25000);

        ds.setFilter("CODE = 'C3'");
        ds.setFiltered(true);
        EXPECT_EQ(ds.recordCount(), queryValue(db, "SELECT COUNT(*) FROM Stand WHERE CODE = 'C3'").toInt());
        for (ds.first(); !ds.eof(); ds.next()) ASSERT_EQ(ds.field("CODE").asString(), "C3");
    }

    // the rows of the closed dataset are gone: the next one reads only what the database holds
    Dataset ds(db);
    ds.setSql(sql);
    ds.open();
    QSqlQuery bare(db);
    bare.setForwardOnly(true);
    ASSERT_TRUE(bare.exec(sql));
    for (ds.first(); !ds.eof(); ds.next()) {
        ASSERT_TRUE(bare.next());
        for (int col = 0; col < ds.fieldCount(); ++col)
            ASSERT_EQ(ds.field(col).value(), bare.value(col)) << "row " << ds.recNo() << ", column " << col;
    }
    EXPECT_FALSE(bare.next());
}

} // namespace
