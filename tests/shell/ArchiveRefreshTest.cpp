// The archive list rebuilt from the owners' documents folder.
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "shell/ArchiveRefresh.h"
#include "shell/MainSchema.h"

namespace {

// Passed to the refresh as today, so new or changed documents get a known date.
const QDate Today(2024, 6, 14);

QString rows(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // Reads every archive row as owner|file|date, then sorts and joins them so the database's row
    // order does not matter.
    EXPECT_TRUE(q.exec("SELECT NO_ACT, Fichier, Date_ass FROM Archive"));
    QStringList list;
    while (q.next())
        list << q.value(0).toString() + '|' + q.value(1).toString() + '|' +
                    q.value(2).toDate().toString(Qt::ISODate);
    list.sort();
    return list.join(", ");
}

void addRow(const QSqlDatabase& db, const QString& noAct, const QString& fichier, const QDate& date)
{
    execSql(db, "INSERT INTO Archive (NO_ACT, Fichier, Date_ass) VALUES (:a, :f, :d)",
            {{"a", noAct}, {"f", fichier}, {"d", date}});
}

// Writes a document under the Documents folder and sets its modification time. That time decides
// whether a listed row keeps its stored date; the default is earlier than the stored dates used
// below.
QString document(const QTemporaryDir& root, const QString& name, const QDate& modified = QDate(2024, 1, 10))
{
    const QString path = TestSupport::writeFile(root.filePath("Documents/" + name), "contenu");
    QFile file(path);
    // Opened read-write because setFileTime works on an open file.
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime(modified, QTime(12, 0)), QFileDevice::FileModificationTime);
    return path;
}

// Shared by the SQLite and PostgreSQL tests. A file name splits at its first hyphen into owner
// number and file name. A name without a hyphen is listed with an empty owner, and a later hyphen
// stays in the file name.
void refreshOwnersDocuments(const QSqlDatabase& db)
{
    QTemporaryDir root;
    document(root, "0012-acte.pdf");
    document(root, "note.txt");
    document(root, "0040-L'Heureux - plan.pdf");
    QDir().mkpath(root.filePath("Documents/0099-dossier")); // folders are not documents
    addRow(db, "0012", "acte.pdf", QDate(2024, 2, 1));      // listed, not modified since: keeps its date
    addRow(db, "0013", "parti.pdf", QDate(2023, 1, 1));     // file gone: row gone

    // Three files are listed: the folder is skipped and the row for the vanished file is dropped;
    // rows counts the listed documents.
    const ArchiveRefresh::Result result = ArchiveRefresh::run(db, root.path(), Today);
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(result.message, "Archives actualisées : 3 document(s) listé(s).");
    // The kept row retains its stored date because its file was last modified before that date;
    // the two new rows take Today.
    EXPECT_EQ(rows(db), "0012|acte.pdf|2024-02-01, 0040|L'Heureux - plan.pdf|2024-06-14, |note.txt|2024-06-14");
}

} // namespace

TEST(ArchiveRefresh, ListsEachDocumentUnderItsOwner)
{
    TestSupport::SqliteDb sqlite;
    ASSERT_TRUE(MainSchema::ensure(sqlite.db()));
    refreshOwnersDocuments(sqlite.db());
}

TEST(ArchiveRefresh, ListsEachDocumentUnderItsOwnerOnPostgres)
{
    TestSupport::PostgresDb pg;
    if (!pg.valid()) GTEST_SKIP();
    QString error;
    ASSERT_TRUE(MainSchema::ensure(pg.db(), &error)) << error;
    refreshOwnersDocuments(pg.db());
}

TEST(ArchiveRefresh, ModifiedDocumentGetsTodaysDate)
{
    TestSupport::SqliteDb sqlite;
    ASSERT_TRUE(MainSchema::ensure(sqlite.db()));
    QTemporaryDir root;
    // Modified after the stored date, so the row is redated to Today.
    document(root, "0012-acte.pdf", QDate(2024, 3, 5));
    addRow(sqlite.db(), "0012", "acte.pdf", QDate(2024, 2, 1));
    EXPECT_TRUE(ArchiveRefresh::run(sqlite.db(), root.path(), Today).done);
    EXPECT_EQ(rows(sqlite.db()), "0012|acte.pdf|2024-06-14");
}

TEST(ArchiveRefresh, WithoutDocumentsFolderNothingChanges)
{
    TestSupport::SqliteDb sqlite;
    ASSERT_TRUE(MainSchema::ensure(sqlite.db()));
    addRow(sqlite.db(), "0012", "acte.pdf", QDate(2024, 2, 1));
    QTemporaryDir root;
    // With no Documents folder under the root, the refresh reports failure, names the root in its
    // message and leaves the table unchanged.
    const ArchiveRefresh::Result result = ArchiveRefresh::run(sqlite.db(), root.path(), Today);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.message, "Vous devez créer un répertoire Documents sous " + root.path());
    EXPECT_EQ(rows(sqlite.db()), "0012|acte.pdf|2024-02-01");
}

TEST(ArchiveRefresh, NamesTooLongAreRefusedNotCut)
{
    TestSupport::SqliteDb sqlite;
    ASSERT_TRUE(MainSchema::ensure(sqlite.db()));
    QTemporaryDir root;
    // The file-name part is 196 plus 4, so 200 characters; the owner prefix is not counted.
    const QString longest = QString(196, 'a') + ".pdf"; // 200 characters: fits
    const QString tooLong = QString(197, 'b') + ".pdf"; // 201
    document(root, "0012-" + longest);
    document(root, "0012-" + tooLong);
    // Refused whole rather than cut to fit the owner column.
    document(root, "12345-acte.pdf"); // owner number wider than its column
    const ArchiveRefresh::Result result = ArchiveRefresh::run(sqlite.db(), root.path(), Today);
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.rows, 1);
    EXPECT_EQ(rows(sqlite.db()), "0012|" + longest + "|2024-06-14");
    // Refused names are reported in full, in this order, and only the fitting document is
    // inserted.
    EXPECT_EQ(result.refused, (QStringList{"0012-" + tooLong, "12345-acte.pdf"}));
    EXPECT_TRUE(result.message.contains("0012-" + tooLong));
    EXPECT_TRUE(result.message.contains("12345-acte.pdf"));
}

TEST(ArchiveRefresh, FailureKeepsThePreviousList)
{
    TestSupport::SqliteDb sqlite;
    ASSERT_TRUE(MainSchema::ensure(sqlite.db()));
    addRow(sqlite.db(), "0012", "acte.pdf", QDate(2024, 2, 1));
    // The second insert fails: the delete and the first insert must not stay.
    QSqlQuery(sqlite.db())
        .exec("CREATE TRIGGER refuse BEFORE INSERT ON Archive WHEN NEW.Fichier = 'b.pdf' "
              "BEGIN SELECT RAISE(ABORT, 'refus'); END");
    QTemporaryDir root;
    document(root, "0001-a.pdf");
    document(root, "0001-b.pdf");
    // The trigger aborts the second insert and the whole refresh is undone. The old row survives,
    // and the message carries the database's error text.
    const ArchiveRefresh::Result result = ArchiveRefresh::run(sqlite.db(), root.path(), Today);
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.message.contains("refus")) << result.message;
    EXPECT_EQ(rows(sqlite.db()), "0012|acte.pdf|2024-02-01");
}
