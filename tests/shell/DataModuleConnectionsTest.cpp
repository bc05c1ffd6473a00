/*
 * Tests the data module's start-up against throw-away data roots: a temporary folder holding
 * MDB/DataKaldo.mdb, built through the same DbConnection helpers the module uses. CompactAndRepair
 * must shrink a file only through a copy written at the main path plus "x", and must leave the
 * original untouched when that copy fails or the file is not SQLite. TDataModule1 construction is
 * then checked for which connections open and how Global_v::Mode_secteur is set. Further cases
 * cover when compaction runs first and which questions, recorded through Messages::Recorder, come
 * before anything is created on disk.
 */
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"
#include "shell/Startup.h"
#include "shell/TDataModule1.h"

namespace {

// A data root with an SQLite main database holding one table and one row.
class DataRoot {
public:
    // Resets the globals before pointing Path_geomatique at the temporary folder, so no setting
    // left by an earlier test reaches the module; the MDB folder is made here because the main
    // database lives inside it.
    DataRoot()
    {
        QDir(dir.path()).mkpath("MDB");
        Global_v::reset();
        Global_v::Path_geomatique = dir.path();
    }
    QString mainDb() const { return dir.filePath("MDB/DataKaldo.mdb"); }
    // Runs each statement in turn on a fixture connection; a failing statement is not reported
    // here and shows only through the test's later assertions.
    void createMainDb(const QStringList& statements)
    {
        QSqlDatabase db = DbConnection::openSqlite("fixture", mainDb(), true);
        for (const QString& sql : statements) QSqlQuery(db).exec(sql);
        // Drops the local handle before the named connection is closed, so no copy of it is still
        // held when it goes.
        db = QSqlDatabase();
        DbConnection::closeConnection("fixture");
    }
    QTemporaryDir dir;
};

// Gives the row count of a table in the database at path, or -1 when the query fails or yields no
// row; the table name is pasted into the SQL unquoted.
int countRows(const QString& path, const QString& table)
{
    int n = -1;
    {
        QSqlDatabase db = DbConnection::openSqlite("count", path, false);
        QSqlQuery q(db);
        if (q.exec("SELECT COUNT(*) FROM " + table) && q.next()) n = q.value(0).toInt();
    }
    DbConnection::closeConnection("count");
    return n;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Compaction, ReplacesTheFileOnlyAfterAGoodCopy)
{
    DataRoot root;
    // The 200000-byte blob in a table that is then dropped leaves free pages, which compaction
    // must reclaim for the size to fall; the doubled quote stores L'Heureux to check that quoted
    // text survives the copy.
    root.createMainDb({"CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)", "INSERT INTO t (v) VALUES ('L''Heureux')",
                       "CREATE TABLE big (x TEXT)", "INSERT INTO big VALUES (zeroblob(200000))", "DROP TABLE big"});
    const qint64 before = QFileInfo(root.mainDb()).size();
    ASSERT_TRUE(TDataModule1::CompactAndRepair(root.mainDb()));
    EXPECT_LT(QFileInfo(root.mainDb()).size(), before);
    EXPECT_EQ(countRows(root.mainDb(), "t"), 1);
    // The copy is written at the main path plus "x" and must be gone once it has replaced the
    // original.
    EXPECT_FALSE(QFile::exists(root.mainDb() + "x"));
}

TEST(Compaction, KeepsTheOriginalWhenTheCopyFails)
{
    DataRoot root;
    root.createMainDb({"CREATE TABLE t (id INTEGER PRIMARY KEY)", "INSERT INTO t DEFAULT VALUES"});
    QFile original(root.mainDb());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    // A folder where the copy should go makes the copy fail.
    QDir().mkpath(root.mainDb() + "x/blocked");
    // Failure must be reported, and the byte comparison that follows proves the original was
    // neither replaced nor truncated.
    EXPECT_FALSE(TDataModule1::CompactAndRepair(root.mainDb()));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), bytes);
    EXPECT_EQ(countRows(root.mainDb(), "t"), 1);
}

TEST(Compaction, LeavesAnythingButSqliteAlone)
{
    QTemporaryDir dir;
    // The content does not begin like an SQLite database, so CompactAndRepair must refuse it and
    // leave every byte as written.
    const QByteArray access = QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2000, 'x');
    const QString path = TestSupport::writeFile(dir.filePath("DataKaldo.mdb"), access);
    EXPECT_FALSE(TDataModule1::CompactAndRepair(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), access);
    // A path with no file behind it also returns false.
    EXPECT_FALSE(TDataModule1::CompactAndRepair(dir.filePath("missing.mdb")));
}

TEST(DataModuleCreation, OpensTheDatabasesAndFindsSectorMode)
{
    // quoteDb makes an empty Bd1_be.mdb so the FDM connection has a file to open; secteur is the
    // Mode_secteur value the module must end with.
    struct Case { const char* name; QStringList statements; bool quoteDb; bool secteur; };
    // The second case names its table SeCtEuR, so sector mode must be found whatever the case of
    // the table name.
    const Case cases[] = {
        {"Agency counters", {"CREATE TABLE agence (id INTEGER PRIMARY KEY)"}, false, false},
        {"Sector table in any case", {"CREATE TABLE SeCtEuR (id INTEGER PRIMARY KEY)"}, true, true},
    };
    for (const Case& c : cases) {
        DataRoot root;
        root.createMainDb(c.statements);
        if (c.quoteDb) {
            QSqlDatabase q = DbConnection::openSqlite("quote", root.dir.filePath("MDB/Bd1_be.mdb"), true);
            q = QSqlDatabase();
            DbConnection::closeConnection("quote");
        }
        // Starts Mode_secteur at the opposite of the expected value, so the later check proves the
        // module set it rather than left it.
        Global_v::Mode_secteur = !c.secteur;
        TDataModule1 module;
        EXPECT_TRUE(module.wwc()) << c.name << ": " << module.lastError();
        EXPECT_TRUE(module.ADOConnection_kaldo().isOpen()) << c.name;
        // The FDM connection opens only in the case that made Bd1_be.mdb; talven stays closed in
        // both.
        EXPECT_EQ(module.ADOConnection_FDM().isOpen(), c.quoteDb) << c.name;
        EXPECT_FALSE(module.ADOConnection_talven().isOpen()) << c.name;
        EXPECT_EQ(Global_v::Mode_secteur, c.secteur) << c.name;
        // A second start on the same database changes nothing and still succeeds.
        EXPECT_TRUE(module.UpdateStructure()) << c.name;
        EXPECT_EQ(Global_v::Mode_secteur, c.secteur) << c.name;
    }
}

TEST(DataModuleCreation, CompactsFirstWhenAsked)
{
    DataRoot root;
    // The DELETE leaves about 300000 bytes of free pages, so a smaller file after construction
    // shows compaction ran because Compacter_bd was set.
    root.createMainDb({"CREATE TABLE t (x TEXT)", "INSERT INTO t VALUES (zeroblob(300000))", "DELETE FROM t"});
    const qint64 before = QFileInfo(root.mainDb()).size();
    Global_v::Compacter_bd = true;
    TDataModule1 module;
    EXPECT_TRUE(module.wwc()) << module.lastError();
    EXPECT_LT(QFileInfo(root.mainDb()).size(), before);
}

TEST(DataModuleCreation, NoDataRootIsReportedNotCreated)
{
    // With the globals reset no data root is named, so construction must fail with an error and
    // leave the main connection closed.
    Global_v::reset();
    TDataModule1 module;
    EXPECT_FALSE(module.wwc());
    EXPECT_FALSE(module.lastError().isEmpty());
    EXPECT_FALSE(module.ADOConnection_kaldo().isOpen());
}

TEST(DataModuleCreation, MissingRootOrMainDatabaseCreatesNothingUnlessAsked)
{
    struct Case {
        const char* name;
        bool rootExists;
        QList<Messages::Answer> answers; // the question about an empty database
        bool opened;
        // How many questions the recorder must have seen by the end of the case.
        int questions;
    };
    const Case cases[] = {
        {"Data root named in the path file is missing", false, {}, false, 0},
        {"Main database missing, the user declines", true, {Messages::Answer::No}, false, 1},
        {"Main database missing, the user asks for an empty one", true, {Messages::Answer::Yes}, true, 1},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // Donnees is made only when rootExists, so the module meets either a missing root or an
        // empty one with no MDB folder.
        const QString root = dir.filePath("Donnees");
        if (c.rootExists) QDir().mkpath(root);
        Global_v::reset();
        Global_v::Path_geomatique = root;
        Messages::Recorder recorder;
        // These answers feed the module's question about an empty database; recorder.asked is
        // counted once the module is gone.
        recorder.answers = c.answers;
        {
            TDataModule1 module;
            EXPECT_EQ(module.wwc(), c.opened) << c.name << ": " << module.lastError();
            EXPECT_EQ(module.ADOConnection_kaldo().isOpen(), c.opened) << c.name;
            // On failure the error names the main database file when the root exists, or the root
            // path itself when it does not.
            if (!c.opened) EXPECT_TRUE(module.lastError().contains(c.rootExists ? "DataKaldo.mdb" : root)) << c.name;
            // Start-up's other folders are not made in a missing root either.
            Startup::createWorkingFolders();
        }
        // Checked after the module is destroyed, so everything it did on disk is finished.
        EXPECT_EQ(recorder.asked.size(), c.questions) << c.name;
        EXPECT_EQ(QFileInfo::exists(root), c.rootExists) << c.name;
        EXPECT_EQ(QFileInfo::exists(root + "/MDB/DataKaldo.mdb"), c.opened) << c.name;
        // On failure the temporary folder may hold only what the test made: Donnees when
        // rootExists, otherwise nothing, hidden entries included.
        if (!c.opened) EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                                 QStringList(c.rootExists ? QStringList{"Donnees"} : QStringList{}))
            << c.name;
    }
    // Path_geomatique still names a folder in a deleted temporary directory, so the globals are
    // reset for the tests that follow.
    Global_v::reset();
}

// Settings that cannot be used (here KALDO_SETTINGS naming no file) are named in a question before
// the local database opens in place of the one they name: declined, nothing opens and the local
// file is not touched; accepted, the local database opens.
TEST(DataModuleCreation, UnusableSettingsOpenTheLocalDatabaseOnlyWhenAsked)
{
    // Saved here and put back at the end, since each pass points KALDO_SETTINGS at a settings file
    // that does not exist.
    const QByteArray previous = qgetenv("KALDO_SETTINGS");
    for (const Messages::Answer answer : {Messages::Answer::No, Messages::Answer::Yes}) {
        DataRoot root;
        root.createMainDb({"CREATE TABLE t (x INTEGER)", "INSERT INTO t VALUES (1)"});
        // Kept to prove that a declined question leaves the main database byte for byte unchanged.
        const QByteArray before = bytesOf(root.mainDb());
        const QString settings = root.dir.filePath("poste.conf");
        qputenv("KALDO_SETTINGS", settings.toUtf8());
        Messages::Recorder recorder;
        recorder.answers = {answer};
        {
            TDataModule1 module;
            const bool opened = module.wwc();
            EXPECT_EQ(module.ADOConnection_kaldo().isOpen(), answer == Messages::Answer::Yes);
            // Exactly one question whatever the answer; the ASSERT stops the pass before asked[0]
            // is read when none was asked.
            ASSERT_EQ(recorder.asked.size(), 1);
            EXPECT_TRUE(recorder.asked[0].startsWith("Le fichier de réglages " + settings +
                                                     ", nommé par KALDO_SETTINGS, est introuvable."))
                << recorder.asked[0];
            EXPECT_TRUE(recorder.asked[0].contains(root.mainDb())) << recorder.asked[0];
            if (answer == Messages::Answer::No) {
                EXPECT_FALSE(opened);
                EXPECT_TRUE(module.lastError().startsWith("Aucune base de données n'est ouverte.")) << module.lastError();
            }
        }
        if (answer == Messages::Answer::No) EXPECT_EQ(bytesOf(root.mainDb()), before);
    }
    // Puts back the value read at the start and resets the globals left pointing at the last data
    // root.
    qputenv("KALDO_SETTINGS", previous);
    Global_v::reset();
}
