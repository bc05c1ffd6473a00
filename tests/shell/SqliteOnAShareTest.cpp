// A SQLite file on a network share reached by several machines: one writes it, the others read it
// and are told who writes; its lock file is let go whichever way the writer ends.
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <functional>
#include <iostream>
#include <memory>

#include "TestSupport.h"
#include "platform/DbConnection.h"
#include "platform/NetworkShare.h"
#include "platform/ProcessOwner.h"
#include "shell/MainSchema.h"
#include "rules/RulesFixture.h"
#include "WorkstationRuns.h"

using namespace WorkstationRuns;

namespace {

// A SQLite file on a network share (a share taken as such by the workstations), reached by two
// machines: the first to open it writes it, the other reads it and is told who writes.
class SqliteOnAShare : public testing::Test {
protected:
    void SetUp() override
    {
        const NetworkShare::Probe previous =
            NetworkShare::setProbe([](const QString&) { return NetworkShare::Filesystem{0x6969, "nfs4"}; });
        {
            QSqlDatabase db = DbConnection::openSqlite("share_setup", file(), true);
            RulesFixture fill(db); // owner 0041, its lot, the municipality, agency 01 at 240015
        }
        DbConnection::closeConnection("share_setup");
        NetworkShare::setProbe(previous);
        ASSERT_FALSE(QFileInfo::exists(file() + ".verrou")) << "let go with its connection";
    }
    QString file() const { return dir_.filePath("DataKaldo.mdb"); }
    QStringList arguments(int count) const
    {
        return {"--sqlite", file(), "--partage", "--create", "prescriptions", "--count", QString::number(count)};
    }
    QVariant value(const QString& sql)
    {
        QVariant v;
        {
            QSqlDatabase db = DbConnection::openSqlite("share_check", file(), false);
            v = queryValue(db, sql);
        }
        DbConnection::closeConnection("share_check");
        return v;
    }
    QTemporaryDir dir_;
};

TEST_F(SqliteOnAShare, OneWorkstationWritesTheOtherOnlyReads)
{
    const Outcome o = runWorkstations(2, arguments(kEach));
    // One wrote every prescription under consecutive numbers; the other was told, once, who
    // writes, and saved nothing.
    EXPECT_EQ(o.created.size(), kEach);
    expectSerials(o.created, "0103207", 240015, 6, kEach);
    EXPECT_EQ(o.refused.size(), kEach);
    for (const QString& r : o.refused)
        EXPECT_TRUE(r.contains("La base de données est ouverte en lecture seule sur ce poste")) << r;
    const QStringList told = o.messages.filter("l'a ouverte en écriture depuis le");
    ASSERT_EQ(told.size(), 1) << o.messages.join('\n');
    EXPECT_TRUE(told[0].contains(QSysInfo::machineHostName())) << told[0];
    EXPECT_TRUE(told[0].contains(file() + ".verrou")) << told[0];
    EXPECT_EQ(value("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_pres").toInt(), kEach);
    EXPECT_FALSE(QFileInfo::exists(file() + ".verrou")) << "the writer let go when it ended";
}

// The lock a workstation of this host left when it was killed: a process that is gone.
QByteArray staleLock()
{
    QProcess gone;
    gone.start("sh", {"-c", "echo $$"});
    gone.waitForFinished(5000);
    const QByteArray pid = gone.readAllStandardOutput().trimmed();
    return "hote=" + QSysInfo::machineHostName().toUtf8() + "\nmachine=" + ProcessOwner::machineId().toUtf8() +
           "\nutilisateur=marie\nprocessus=" + pid +
           "\ndepuis=2024-05-01T08:30:00\n";
}

TEST_F(SqliteOnAShare, ManyWorkstationsTakingOverOneStaleLockLeaveOneWriterEveryTime)
{
    constexpr int Tours = 60;
    constexpr int Stations = 6;
    constexpr int Each = 2;
    const QByteArray stale = staleLock();
    const QVector<Outcome> tours = runTours(Stations, Tours, arguments(Each), [&](int) {
        EXPECT_FALSE(QFileInfo::exists(file() + ".verrou")) << "the writer of the last tour let go";
        TestSupport::writeFile(file() + ".verrou", stale);
    });
    QMap<int, int> toursByWriters;
    QStringList numbers;
    for (const Outcome& o : tours) {
        ++toursByWriters[o.writers];
        numbers += o.created;
        EXPECT_EQ(o.reads.size(), Stations) << "every workstation reads";
        EXPECT_EQ(o.messages.filter("inconnu"), QStringList());
    }
    std::cout << "tours by number of writers:";
    for (auto it = toursByWriters.cbegin(); it != toursByWriters.cend(); ++it)
        std::cout << ' ' << it.key() << " writer(s): " << it.value();
    std::cout << std::endl;
    EXPECT_EQ(toursByWriters, (QMap<int, int>{{1, Tours}}));
    EXPECT_EQ(numbers.size(), Tours * Each);
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size()) << "a number given twice";
    EXPECT_EQ(value("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_pres").toInt(), numbers.size());
    EXPECT_FALSE(QFileInfo::exists(file() + ".verrou"));
}

TEST_F(SqliteOnAShare, MachinesOpeningAtOneMomentOneWritesTheOthersReadAndKnowWhoWrites)
{
    constexpr int Tours = 30;
    constexpr int Machines = 6;
    const QString agencies = value("SELECT COUNT(*) FROM agence").toString();
    // Each machine is one workstation under a name of its own; each tour the file is as a local
    // program leaves it: in write-ahead log mode.
    const QVector<Outcome> tours = runTours(
        Machines, Tours, arguments(1),
        [&](int) {
            DbConnection::openSqlite("share_local", file(), false);
            DbConnection::closeConnection("share_local");
        },
        [](int m) { return QStringList{"--hote", QString("poste-%1").arg(m)}; });
    QMap<int, int> toursByWriters;
    for (const Outcome& o : tours) {
        ++toursByWriters[o.writers];
        EXPECT_EQ(o.reads.filter(QRegularExpression("^" + agencies + "$")).size(), Machines)
            << "every machine reads the database: " << o.reads.join(' ').toStdString();
        const QStringList told = o.messages.filter("l'a ouverte en écriture depuis le");
        EXPECT_EQ(told.size(), Machines - 1) << o.messages.join('\n').toStdString();
        for (const QString& t : told) EXPECT_FALSE(t.contains("inconnu")) << t.toStdString();
        EXPECT_EQ(o.refused.filter("lecture seule").size(), Machines - 1) << o.refused.join('\n').toStdString();
    }
    std::cout << "tours by number of writers:";
    for (auto it = toursByWriters.cbegin(); it != toursByWriters.cend(); ++it)
        std::cout << ' ' << it.key() << " writer(s): " << it.value();
    std::cout << std::endl;
    EXPECT_EQ(toursByWriters, (QMap<int, int>{{1, Tours}}));
    EXPECT_EQ(value("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_pres").toInt(), Tours);
}

TEST_F(SqliteOnAShare, TheSessionsEndLetsGoOfTheLock)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess station;
        station.start(QStringLiteral(KALDO_TEST_POSTE), arguments(1) + QStringList{"--attendre-fin", "--poste", "0"});
        ASSERT_TRUE(station.waitForStarted(10000));
        auto waitFor = [&](const QByteArray& said) {
            QByteArray line;
            while (line != said) {
                while (!station.canReadLine() && station.waitForReadyRead(30000)) {
                }
                if (!station.canReadLine()) return false;
                line = station.readLine().trimmed();
            }
            return true;
        };
        ASSERT_TRUE(waitFor("pret"));
        station.write("go\n");
        ASSERT_TRUE(waitFor("fin"));
        ASSERT_TRUE(QFileInfo::exists(file() + ".verrou"));
        ::kill(pid_t(station.processId()), signal);
        ASSERT_TRUE(station.waitForFinished(10000));
        EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(station.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(file() + ".verrou"));
    }
}

TEST_F(SqliteOnAShare, ALockWhoseProcessIsGoneIsTakenOverOneOfAnotherHostIsNot)
{
    // A workstation of this host that was killed leaves its lock behind.
    QProcess killed;
    killed.start(QStringLiteral(KALDO_TEST_POSTE), arguments(5) + QStringList{"--poste", "0"});
    ASSERT_TRUE(killed.waitForStarted(10000));
    QByteArray line;
    while (line != "pret") {
        while (!killed.canReadLine() && killed.waitForReadyRead(30000)) {
        }
        ASSERT_TRUE(killed.canReadLine());
        line = killed.readLine().trimmed();
    }
    ASSERT_TRUE(QFileInfo::exists(file() + ".verrou"));
    killed.kill();
    killed.waitForFinished(5000);
    ASSERT_TRUE(QFileInfo::exists(file() + ".verrou"));
    Outcome o = runWorkstations(1, arguments(5));
    EXPECT_EQ(o.created.size(), 5);
    EXPECT_EQ(o.refused, QStringList());
    EXPECT_EQ(o.messages.filter("lecture seule"), QStringList());

    // Another machine's lock: its process cannot be looked at from here.
    TestSupport::writeFile(file() + ".verrou",
                           "hote=poste-rouge\nutilisateur=marie\nprocessus=4242\ndepuis=2024-05-01T08:30:00\n");
    o = runWorkstations(1, arguments(5));
    EXPECT_EQ(o.created, QStringList());
    ASSERT_EQ(o.messages.filter("poste-rouge").size(), 1) << o.messages.join('\n');
    EXPECT_TRUE(o.messages.filter("poste-rouge")[0].contains(
        "le poste poste-rouge (utilisateur marie, processus 4242) l'a ouverte en écriture depuis le 01/05/2024 à 08:30:00"))
        << o.messages.join('\n');
    EXPECT_TRUE(QFileInfo::exists(file() + ".verrou")) << "another machine's lock stays";
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_pres").toInt(), 5);

    // Another machine under this host's name (systems install under one default name), whose process
    // number is ended here, and a lock of an older version that names no machine: neither holder is
    // taken for gone.
    const QByteArray ownMachine = "machine=" + ProcessOwner::machineId().toUtf8() + "\n";
    const QByteArray locks[] = {QByteArray(staleLock()).replace(ownMachine, "machine=0123456789abcdef\n"),
                                QByteArray(staleLock()).replace(ownMachine, "")};
    for (const QByteArray& lock : locks) {
        SCOPED_TRACE(lock.toStdString());
        TestSupport::writeFile(file() + ".verrou", lock);
        o = runWorkstations(1, arguments(5));
        EXPECT_EQ(o.created, QStringList());
        EXPECT_EQ(o.messages.filter("lecture seule").size(), 1) << o.messages.join('\n');
        EXPECT_TRUE(QFileInfo::exists(file() + ".verrou"));
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inf_pres").toInt(), 5);
}

} // namespace
