// The program's own process, as a workstation runs it: the settings file where the README puts
// it, read whatever the map library does to Qt's settings folders; and the session's end
// (SIGTERM, SIGHUP) at moments nobody can answer a message: a start-up message on screen, a
// closing write that fails. Each ends the program with its locks let go.
#include <QDir>
#include <QSqlQuery>
#include <csignal>
#include <gtest/gtest.h>

#include "ProgramProcess.h"
#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Settings.h"
#include "shell/ServerCarryOver.h"

namespace {

// The demonstration's main and quote databases carried over onto two server databases of the
// test's own, as `kaldo_serveur` does; the settings of this (test) process name them.
class ServerWorkstation : public testing::Test {
protected:
    void SetUp() override
    {
        if (!admin.valid()) GTEST_SKIP() << "no PostgreSQL test server";
        ASSERT_TRUE(program.ready());
        server = std::make_unique<TestSupport::ServerSettings>(admin, QStringList{"poste", "poste_devis"});
        Settings::setValue(Settings::DbName, server->name(0));
        Settings::setValue(Settings::DbQuoteName, server->name(1));
        const QDir mdb(program.dataRoot() + QStringLiteral("/MDB"));
        const QStringList connections{"carry_main_file", "carry_main", "carry_quote_file", "carry_quote"};
        ServerCarryOver::BothResults result;
        try {
            result = ServerCarryOver::carryOverWithQuotes(
                DbConnection::openSqlite(connections[0], mdb.filePath("DataKaldo.mdb"), false),
                DbConnection::openServer(connections[1]),
                DbConnection::openSqlite(connections[2], mdb.filePath("Bd1_be.mdb"), false),
                DbConnection::openQuoteServer(connections[3]), {});
        } catch (const DatasetError& e) {
            result.main.error = e.text;
        }
        for (const QString& c : connections) DbConnection::closeConnection(c);
        ASSERT_TRUE(result.ok()) << result.main.error.toStdString();
        // The workstation's settings as the README writes them, at the place it names.
        readme = readmeServerSettings(qEnvironmentVariable("KALDO_TEST_PG_HOST"),
                                      qEnvironmentVariableIntValue("KALDO_TEST_PG_PORT"), server->name(0),
                                      server->name(1), qEnvironmentVariable("KALDO_TEST_PG_USER"),
                                      qEnvironmentVariable("KALDO_TEST_PG_PASSWORD"));
        ASSERT_FALSE(readme.file.isEmpty()) << "the README names no settings file";
        program.writeHomeFile(readme.file, readme.text);
    }

    // The program's connections to the server database.
    int connectionsToServer() const
    {
        QSqlQuery q(admin.db());
        q.prepare("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = ?");
        q.addBindValue(server->name(0));
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    TestSupport::PostgresDb admin;
    ProgramProcess program;
    std::unique_ptr<TestSupport::ServerSettings> server;
    ReadmeSettings readme;
};

QStringList locksUnder(const QString& folder)
{
    return QDir(folder).entryList({"*.verrou"}, QDir::Files | QDir::Hidden);
}

} // namespace

// The README's settings lines at the README's place: the program names that file and the server
// database in its start line, and the server sees it connected. The keys the README writes are the
// program's own.
TEST_F(ServerWorkstation, ReadsTheSettingsFileTheReadmeNames)
{
    for (const QString& key : {Settings::DbDriver, Settings::DbHost, Settings::DbPort, Settings::DbName,
                               Settings::DbQuoteName, Settings::DbUser, Settings::DbPassword})
        EXPECT_TRUE(readme.keys.contains(key)) << key.toStdString() << " is not among the README's lines";
    EXPECT_EQ(readme.file, "~/.config/Kaldo/Kaldo.conf");

    program.start();
    ASSERT_TRUE(program.waitForLog("Kaldo Géomatique")) << program.log().toStdString();
    const QString settingsFile = program.home() + "/.config/Kaldo/Kaldo.conf";
    EXPECT_TRUE(program.log().contains("réglages " + settingsFile + " ;")) << program.log().toStdString();
    EXPECT_TRUE(program.log().contains("base de données : la base " + server->name(0) + " du serveur"))
        << program.log().toStdString();
    EXPECT_GT(connectionsToServer(), 0);

    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForEnd());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_EQ(connectionsToServer(), 0);
}

// The server drops the program's connections and takes no new one: SIGTERM still ends the
// program, its closing writes failing into the log instead of a message box waiting for OK.
TEST_F(ServerWorkstation, EndsOnSigtermWhenItsClosingWriteFails)
{
    program.start();
    ASSERT_TRUE(program.waitForLog("Kaldo Géomatique")) << program.log().toStdString();
    const QString started = program.log();
    execSql(admin.db(), "ALTER DATABASE " + server->name(0) + " WITH ALLOW_CONNECTIONS false");
    QSqlQuery terminate(admin.db());
    terminate.prepare("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?");
    terminate.addBindValue(server->name(0));
    ASSERT_TRUE(terminate.exec());

    program.signal(SIGTERM);
    const bool ended = program.waitForEnd();
    if (!ended) program.process().kill();
    ASSERT_TRUE(ended) << "still running: " << program.log().toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    // Its closing write was tried and failed: the reason is in the log.
    EXPECT_TRUE(program.log().mid(started.size()).contains("La connexion au serveur de base de données a été perdue"))
        << program.log().toStdString();
}

// A SQLite data root on a network share: the first program writes it and holds its lock, and tells
// so in a message at start. The session ending while that message waits ends the program and
// lets the lock go, so that another workstation may write the file.
TEST(ShareWorkstation, EndsWithItsLockLetGoWhenTheSessionEndsDuringTheStartupMessage)
{
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP");
        ProgramProcess program;
        ASSERT_TRUE(program.ready());
        program.writeHomeFile("~/.config/Kaldo/Kaldo.conf", "[BaseDeDonnees]\nPartageReseau=true\n");
        const QString mdb = program.dataRoot() + "/MDB";
        program.start();
        ASSERT_TRUE(program.waitForLog("est sur un partage réseau")) << program.log().toStdString();
        EXPECT_TRUE(locksUnder(mdb).contains("DataKaldo.mdb.verrou")) << locksUnder(mdb).join(" ").toStdString();

        program.signal(signalNumber);
        const bool ended = program.waitForEnd();
        if (!ended) program.process().kill();
        ASSERT_TRUE(ended) << "still running: " << program.log().toStdString();
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(locksUnder(mdb), QStringList{});
    }
}
