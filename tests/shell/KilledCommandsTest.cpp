// Commands that change many rows, killed (SIGKILL) at different moments of their work, leave the
// SQLite file as it was before them: integrity_check "ok", the same tables, and every table's row
// count and checksum unchanged. Each command runs in a helper process; a first run to its end
// counts the steps of its work, then each run is killed at a different fraction of them (by the
// command itself, at that step: a moment of its work whatever the machine's load).
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/DbConnection.h"
#include "shell/MainSchema.h"

namespace {

struct Snapshot {
    QString integrity;
    QMap<QString, QPair<qint64, QByteArray>> tables; // name → row count, checksum of the rows in order
    bool operator==(const Snapshot& o) const { return integrity == o.integrity && tables == o.tables; }
};

Snapshot snapshot(const QString& file)
{
    Snapshot s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "killed_snapshot");
        db.setDatabaseName(file);
        if (!db.open()) return s;
        QSqlQuery q(db);
        q.exec("PRAGMA integrity_check");
        s.integrity = q.next() ? q.value(0).toString() : QString("illisible");
        QStringList names;
        q.exec("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (q.next()) names << q.value(0).toString();
        for (const QString& name : names) {
            QSqlQuery rows(db);
            rows.setForwardOnly(true);
            rows.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name));
            QCryptographicHash hash(QCryptographicHash::Sha1);
            qint64 count = 0;
            const int columns = rows.record().count(); // read once: a record is built on each call
            while (rows.next()) {
                ++count;
                for (int i = 0; i < columns; ++i)
                    hash.addData((rows.value(i).isNull() ? QString("\x01null") : rows.value(i).toString()).toUtf8() + '\x1f');
                hash.addData("\x1e", 1);
            }
            s.tables.insert(name, {count, hash.result()});
        }
    }
    QSqlDatabase::removeDatabase("killed_snapshot");
    return s;
}

// A fresh copy of the fixture file, without journal files of an earlier run.
QString copyOf(const QString& fixture, const QString& copy)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(copy + suffix);
    EXPECT_TRUE(QFile::copy(fixture, copy));
    return copy;
}

// Starts the command on file; killed at its killAt-th step of work unless 0. Answers whether it
// was killed before its end; *steps the steps of its work when it ran to its end.
bool run(const QString& file, const QStringList& command, qint64 killAt, qint64* steps = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(KALDO_TEST_COMMANDE),
            QStringList{"--sqlite", file} + command + (killAt > 0 ? QStringList{"--tuer-a", QString::number(killAt)} : QStringList()));
    EXPECT_TRUE(p.waitForStarted(10000));
    EXPECT_TRUE(p.waitForFinished(240000));
    const QByteArray said = p.readAll();
    if (killAt > 0) return p.exitStatus() == QProcess::CrashExit && !said.contains("\nfin");
    EXPECT_TRUE(said.contains("\nfin")) << said.toStdString();
    const int at = said.indexOf("progres ");
    if (steps && at >= 0) *steps = said.mid(at + 8, said.indexOf('\n', at) - at - 8).toLongLong();
    return false;
}

// The command run once to its end, then killed at five moments of its work: each killed run
// leaves the file as it was.
void killedAtFiveMoments(const QString& fixture, const QStringList& command)
{
    const Snapshot before = snapshot(fixture);
    ASSERT_EQ(before.integrity, "ok");
    const QString copy = fixture + ".copie";
    qint64 steps = 0;
    run(copyOf(fixture, copy), command, 0, &steps);
    const Snapshot done = snapshot(copy);
    ASSERT_FALSE(done == before) << "the command changed nothing";
    ASSERT_GE(steps, 10) << "the command's work is counted in steps";
    // A kill that lands between the commit and the end of the process finds the whole change:
    // never anything in between.
    int killedBefore = 0;
    for (double fraction : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        SCOPED_TRACE(fraction);
        if (!run(copyOf(fixture, copy), command, std::max<qint64>(1, qint64(steps * fraction)))) continue;
        const Snapshot after = snapshot(copy);
        EXPECT_EQ(after.integrity, "ok");
        EXPECT_TRUE(after == before || after == done) << "a killed command left part of its change";
        killedBefore += after == before ? 1 : 0;
    }
    EXPECT_GE(killedBefore, 2) << "the command was done before most kills (" << steps << " steps)";
}

// A main database made as the program makes it, filled by fill.
QString fixtureFile(const QTemporaryDir& dir, const std::function<void(QSqlDatabase&)>& fill)
{
    const QString file = dir.filePath("MDB/DataKaldo.mdb");
    {
        QSqlDatabase db = DbConnection::openSqlite("killed_fixture", file, true);
        QString error;
        EXPECT_TRUE(MainSchema::ensure(db, &error)) << error.toStdString();
        fill(db);
    }
    DbConnection::closeConnection("killed_fixture");
    return file;
}

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
}

} // namespace

TEST(KilledCommands, ArchiveRefreshLeavesTheListAsItWas)
{
    QTemporaryDir dir;
    // 20 000 owner documents to list, and an earlier list of 300.
    QDir(dir.path()).mkpath("Documents");
    for (int i = 0; i < 20000; ++i)
        QFile(dir.filePath(QStringLiteral("Documents/%1-plan %2.pdf").arg(i % 9000 + 1, 4, 10, QChar('0')).arg(i))).open(QIODevice::WriteOnly);
    const QString file = fixtureFile(dir, [](QSqlDatabase& db) {
        exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                 "INSERT INTO Archive (NO_ACT, Fichier, Date_ass) SELECT '0001', 'ancien ' || i || '.pdf', '2020-01-01' FROM n");
    });
    killedAtFiveMoments(file, {"--archives", dir.path()});
}

TEST(KilledCommands, InvoiceRenumberingLeavesTheNumbersAsTheyWere)
{
    QTemporaryDir dir;
    // One invoice of 300 000 works lines.
    const QString file = fixtureFile(dir, [](QSqlDatabase& db) {
        exec(db, "INSERT INTO Facture (NUMERO, DATE) VALUES ('2023070001', '2023-03-10')");
        exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                 "INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_FACT, ETAT) SELECT '0303301230001', '1', '2023070001', 'PF' FROM n");
    });
    killedAtFiveMoments(file, {"--facture", "2023070001", "2023079999"});
}

TEST(KilledCommands, DemonstrationFillLeavesTheDatabaseEmpty)
{
    QTemporaryDir dir;
    const QString file = fixtureFile(dir, [](QSqlDatabase&) {});
    killedAtFiveMoments(file, {"--demo", "150"});
}
