/*
 * Tests the dBASE reading side: DbfReader opens a .dbf file, describes its fields, reads its live
 * records as typed values or walks one field's raw bytes, and DbfCopy loads such a file into a SQL
 * table. Every table is built with DbfFixture::write in a temporary folder, so each case fixes the
 * exact bytes the reader meets. The sample holds one column of each type and four stored records:
 * the third is marked deleted and the fourth is blank. Damaged files are made by cutting, padding
 * or patching those bytes, and DbfReader and DbfTable must then agree on refusing or accepting
 * them.
 */
#include <QDate>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DbfFixture.h"
#include "TestSupport.h"
#include "platform/DbfCopy.h"
#include "platform/DbfReader.h"
#include "platform/DbfTable.h"

using DbfFixture::Column;
using DbfFixture::Record;

namespace {

// One table with a column of each type the province's files use.
QString writeSample(const QString& path, quint8 ldid = 0x57)
{
    // Four records are stored: the first full, the second with leading blanks, the third deleted
    // (its true flag), and the fourth all blank with '?' as its logical. ldid becomes the header's
    // language driver byte.
    return DbfFixture::write(path,
                             {{"NOM", 'C', 20},     {"PETIT", 'N', 4},  {"MOYEN", 'N', 9},
                              {"GRAND", 'N', 12},   {"TAUX", 'N', 10, 2}, {"SURF", 'F', 12, 3},
                              {"DATE_EXP", 'D', 8}, {"ACTIF", 'L', 1},  {"NOTE", 'M', 10}},
                             {{{"L'Heureux été", "12", "123456789", "", "100.25", "2.500", "20230507", "T", "0000000001"}},
                              {{"  Côté", "-3", "", "1234567890", "", "", "", "F", ""}},
                              {{"effacé", "1", "1", "1", "1", "1", "20200101", "T", ""}, true},
                              {{"", "", "", "", "", "", "", "?", ""}}},
                             ldid);
}

} // namespace

TEST(DbfReader, DescriptorsGiveTypeWidthDecimalsAndKind)
{
    QTemporaryDir dir;
    DbfReader dbf;
    ASSERT_TRUE(dbf.open(writeSample(dir.filePath("Sample.dbf")))) << dbf.error();
    struct Expected { const char* name; char type; int width; int decimals; DbfField::Kind kind; };
    // For N fields without decimals the kind follows the width: 4 gives SmallInteger, 9 Integer
    // and 12 Real. Any decimals, or type F, give Real.
    const Expected expected[] = {
        {"NOM", 'C', 20, 0, DbfField::Kind::Text},          {"PETIT", 'N', 4, 0, DbfField::Kind::SmallInteger},
        {"MOYEN", 'N', 9, 0, DbfField::Kind::Integer},       {"GRAND", 'N', 12, 0, DbfField::Kind::Real},
        {"TAUX", 'N', 10, 2, DbfField::Kind::Real},          {"SURF", 'F', 12, 3, DbfField::Kind::Real},
        {"DATE_EXP", 'D', 8, 0, DbfField::Kind::Date},       {"ACTIF", 'L', 1, 0, DbfField::Kind::Boolean},
        {"NOTE", 'M', 10, 0, DbfField::Kind::Memo},
    };
    ASSERT_EQ(dbf.fields().size(), int(std::size(expected)));
    for (int i = 0; i < dbf.fields().size(); ++i) {
        const DbfField& f = dbf.fields()[i];
        EXPECT_EQ(f.name, expected[i].name);
        EXPECT_EQ(f.type, expected[i].type) << expected[i].name;
        EXPECT_EQ(f.width, expected[i].width) << expected[i].name;
        EXPECT_EQ(f.decimals, expected[i].decimals) << expected[i].name;
        EXPECT_EQ(f.kind(), expected[i].kind) << expected[i].name;
    }
    // Lookup ignores letter case, and an unknown name gives -1.
    EXPECT_EQ(dbf.fieldIndex("date_exp"), 6);
    EXPECT_EQ(dbf.fieldIndex("ABSENT"), -1);
}

TEST(DbfReader, RowsSkipDeletedRecordsAndTurnBlanksIntoNull)
{
    QTemporaryDir dir;
    // With and without the code-page byte, accented texts come back the same.
    for (quint8 ldid : {quint8(0x57), quint8(0)}) {
        DbfReader dbf;
        ASSERT_TRUE(dbf.open(writeSample(dir.filePath(QString("Sample%1.dbf").arg(ldid)), ldid))) << dbf.error();
        // The deleted record is not counted: four are stored and three are counted.
        EXPECT_EQ(dbf.recordCount(), 3);
        const QVector<QVariantList> rows = dbf.readAll();
        ASSERT_EQ(rows.size(), 3);
        const QVariantList& a = rows[0];
        EXPECT_EQ(a[0].toString(), "L'Heureux été");
        EXPECT_EQ(a[1], QVariant(qlonglong(12)));
        EXPECT_EQ(a[2], QVariant(qlonglong(123456789)));
        // A blank numeric field reads as null, not as zero.
        EXPECT_TRUE(a[3].isNull());
        EXPECT_DOUBLE_EQ(a[4].toDouble(), 100.25);
        EXPECT_DOUBLE_EQ(a[5].toDouble(), 2.5);
        EXPECT_EQ(a[6].toDate(), QDate(2023, 5, 7));
        EXPECT_EQ(a[7], QVariant(true));
        EXPECT_TRUE(a[8].isNull()) << "memo text lives in another file";
        const QVariantList& b = rows[1];
        EXPECT_EQ(b[0].toString(), "Côté") << "blanks dropped at both ends";
        EXPECT_EQ(b[1].toLongLong(), -3);
        // GRAND is Real, so its ten digits come back as a double.
        EXPECT_DOUBLE_EQ(b[3].toDouble(), 1234567890.0);
        EXPECT_TRUE(b[6].isNull());
        EXPECT_EQ(b[7], QVariant(false));
        for (const QVariant& v : rows[2]) EXPECT_TRUE(v.isNull()) << "blank record: every value null";
    }
}

TEST(DbfReader, StoredValuesComeAsTheFileHoldsThem)
{
    QTemporaryDir dir;
    const QString path = writeSample(dir.filePath("Sample.dbf"));
    DbfReader dbf;
    ASSERT_TRUE(dbf.open(path)) << dbf.error();
    EXPECT_EQ(dbf.storedRecordCount(), 4) << "the deleted record counts in the header";
    // Positions count the deleted record; bytes keep the code page and the blanks.
    QVector<QPair<int, QByteArray>> seen;
    // Returning true keeps the walk going.
    auto collect = [&seen](int record, const char* bytes, int length) {
        seen.append({record, QByteArray(bytes, length)});
        return true;
    };
    ASSERT_TRUE(dbf.forEachStoredValue(dbf.fieldIndex("NOM"), collect)) << dbf.error();
    const QVector<QPair<int, QByteArray>> expected{{0, QByteArray("L'Heureux \xe9t\xe9").leftJustified(20, ' ')},
                                                   {1, QByteArray("  C\xf4t\xe9").leftJustified(20, ' ')},
                                                   {3, QByteArray(20, ' ')}};
    // The deleted record 2 is not passed, so the blank fourth record comes as position 3.
    EXPECT_EQ(seen, expected);
    seen.clear();
    ASSERT_TRUE(dbf.forEachStoredValue(dbf.fieldIndex("PETIT"), collect));
    ASSERT_EQ(seen.size(), 3);
    // Numbers sit right-aligned in their width: -3 in a 4-wide field is two blanks followed by -3.
    EXPECT_EQ(seen[1].second, QByteArray("  -3"));

    // A file cut short of the records its header declares, and a field that does not exist.
    QFile file(path);
    // Cutting ten bytes removes the one-byte end mark and nine bytes of the last record. The
    // reader is still open and rereads the file, so it meets the shortened length.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(file.size() - 10));
    file.close();
    EXPECT_FALSE(dbf.forEachStoredValue(0, collect));
    EXPECT_TRUE(dbf.error().contains("plus court")) << dbf.error();
    // Index 42 is past the nine fields.
    EXPECT_FALSE(dbf.forEachStoredValue(42, collect));
}

// Shorter than its header announces: refused. Longer (stray bytes after the end mark, a record
// more than announced): the announced records are read and the rest ignored.
TEST(DbfReader, OnlyATableShorterThanItsHeaderIsRefusedByEveryReader)
{
    QTemporaryDir dir;
    const QString path = writeSample(dir.filePath("Sample.dbf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    QVector<QVariantList> announced;
    {
        DbfReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.error();
        announced = reader.readAll();
        ASSERT_EQ(announced.size(), 3);
    }
    // Header bytes 10 and 11 hold the record length, low byte first.
    const int recordLength = quint8(whole[10]) | (quint8(whole[11]) << 8);
    // The last record ends just before the one-byte end mark.
    const QByteArray lastRecord = whole.mid(whole.size() - 1 - recordLength, recordLength);
    const struct {
        const char* name;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"as written, with its end mark", whole, true},
        {"without the end mark", whole.left(whole.size() - 1), true},
        {"a record more than announced", whole.left(whole.size() - 1) + lastRecord, true},
        {"padded after its end mark", whole + QByteArray(512, '\0'), true},
        {"cut in half", whole.left(whole.size() / 2), false},
        {"a record short", whole.left(whole.size() - 1 - recordLength), false},
        {"a header claiming a million records", QByteArray(whole).replace(4, 4, QByteArray("\x40\x42\x0f\x00", 4)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::writeFile(path, c.bytes);
        DbfReader reader;
        DbfTable table;
        // Both readers must reach the same verdict on every case.
        EXPECT_EQ(reader.open(path), c.accepted) << reader.error();
        EXPECT_EQ(table.open(path), c.accepted) << table.error();
        if (c.accepted) {
            EXPECT_EQ(reader.readAll(), announced);
            int stored = 0;
            // The count is 3, not the 4 stored records, because the deleted record is not passed.
            EXPECT_TRUE(reader.forEachStoredValue(0, [&](int, const char*, int) { return ++stored, true; })) << reader.error();
            EXPECT_EQ(stored, 3);
            continue;
        }
        // The refusal message starts the same way in both classes and names the file.
        for (const QString& error : {reader.error(), table.error()})
            EXPECT_TRUE(error.startsWith(QStringLiteral("Le fichier %1 est incomplet ou abîmé : son en-tête annonce").arg(path)))
                << error;
    }
}

TEST(DbfReader, FindsTheFileWhateverItsCaseAndReportsUnreadableOnes)
{
    QTemporaryDir dir;
    writeSample(dir.filePath("PRESC.DBF"));
    DbfReader dbf;
    // The file was written as PRESC.DBF, and the lowercase name still finds it.
    EXPECT_TRUE(dbf.open(dir.filePath("presc.dbf"))) << dbf.error();
    EXPECT_EQ(dbf.recordCount(), 3);

    EXPECT_FALSE(dbf.open(dir.filePath("absent.dbf")));
    EXPECT_TRUE(dbf.error().contains("introuvable")) << dbf.error();
    // A failed open leaves the reader closed, even after an earlier successful open.
    EXPECT_FALSE(dbf.isOpen());

    TestSupport::writeFile(dir.filePath("texte.dbf"), "ceci n'est pas une table");
    EXPECT_FALSE(dbf.open(dir.filePath("texte.dbf")));
    EXPECT_TRUE(dbf.error().contains("dBASE")) << dbf.error();
}

TEST(DbfCopy, ReplacesTheRowsByColumnNameInOneTransaction)
{
    QTemporaryDir dir;
    TestSupport::SqliteDb db;
    QSqlQuery q(db.db());
    ASSERT_TRUE(q.exec("CREATE TABLE Prod (Statut TEXT NOT NULL, Date_expir DATE, Propre TEXT)"));
    ASSERT_TRUE(q.exec("INSERT INTO Prod (Statut, Propre) VALUES ('ancien', 'x')"));
    const QString dbf = DbfFixture::write(dir.filePath("dbf/prod.dbf"),
                                          {{"STATUT", 'C', 12}, {"DATE_EXPIR", 'D', 8}, {"AUTRE", 'C', 3}},
                                          {{{"L'Heureux", "20241231", "z"}}, {{"D'Amour", "", "z"}}});
    QString error;
    // Columns and the table name match whatever their case. AUTRE has no column and is dropped,
    // and Propre is left null. The old 'ancien' row disappears, so the copy replaces the rows
    // rather than adding to them.
    EXPECT_EQ(DbfCopy::copyDbfIntoTable(dbf, db.db(), "PROD", &error), 2) << error;
    ASSERT_TRUE(q.exec("SELECT Statut, Date_expir, Propre FROM Prod ORDER BY Statut"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "|" + q.value(1).toString() + "|" + (q.value(2).isNull() ? "null" : "?");
    // The D date becomes ISO text; the blank date becomes null and shows as empty.
    EXPECT_EQ(rows, QStringList({"D'Amour||null", "L'Heureux|2024-12-31|null"}));

    // A row the table refuses (a null producer number) leaves the earlier rows in place.
    const QString bad = DbfFixture::write(dir.filePath("dbf/bad.dbf"), {{"STATUT", 'C', 12}},
                                          {{{"neuf"}}, {{""}}});
    // The second record of bad is blank, so Statut would get null, which the NOT NULL column
    // refuses.
    EXPECT_EQ(DbfCopy::copyDbfIntoTable(bad, db.db(), "Prod", &error), -1);
    EXPECT_TRUE(error.contains("Prod")) << error;
    q.prepare("SELECT COUNT(*) FROM Prod WHERE Statut IN (?, ?)");
    q.addBindValue("L'Heureux");
    q.addBindValue("D'Amour");
    ASSERT_TRUE(q.exec() && q.next());
    // Both rows of the first copy are still there.
    EXPECT_EQ(q.value(0).toInt(), 2);

    // A missing table is reported by its name.
    EXPECT_EQ(DbfCopy::copyDbfIntoTable(dbf, db.db(), "Absente", &error), -1);
    EXPECT_TRUE(error.contains("Absente")) << error;
    // A missing file is reported as not found.
    EXPECT_EQ(DbfCopy::copyDbfIntoTable(dir.filePath("dbf/rien.dbf"), db.db(), "Prod", &error), -1);
    EXPECT_TRUE(error.contains("introuvable")) << error;
}
