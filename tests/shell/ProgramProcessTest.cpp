// The program's own process, as a workstation runs it: the settings file where the README puts
// it, read whatever the map library does to Qt's settings folders; and the session's end
// (SIGTERM, SIGHUP) at moments nobody can answer a message: a start-up message on screen, a
// closing write that fails. Each ends the program with its locks let go.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <csignal>
#include <functional>
#include <unistd.h>
#include <gtest/gtest.h>

#include "ProgramProcess.h"
#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/Settings.h"

namespace {

// The README's server set-up followed on the test server: its role and its two databases made by
// its own commands, the workstation's settings lines written at the place it names, and the
// demonstration's databases carried over by the command it gives (kaldo_serveur --data-root).
class ServerWorkstation : public testing::Test {
protected:
    void SetUp() override
    {
        if (!admin.valid()) GTEST_SKIP() << "no PostgreSQL test server";
        ASSERT_TRUE(program.ready());
        const QString pid = QString::number(QCoreApplication::applicationPid());
        role = "kaldo_role_" + pid;
        base = "kaldo_poste_" + pid;
        quoteBase = "kaldo_poste_devis_" + pid;
        dropAll();
        const QString host = qEnvironmentVariable("KALDO_TEST_PG_HOST");
        const QString port = qEnvironmentVariable("KALDO_TEST_PG_PORT");
        readme = readmeServerSettings(host, port.toInt(), base, quoteBase, role, Password);
        ASSERT_FALSE(readme.file.isEmpty()) << "the README names no settings file";
        ASSERT_EQ(readme.serverCommands.size(), 3) << "the README's createuser and two createdb lines";
        for (QStringList words : readme.serverCommands) {
            const QString tool = words.takeFirst();
            words.removeAll("--pwprompt");  // asks on a terminal; the test server trusts its local accounts
            const int owner = words.indexOf("--owner");
            if (owner >= 0) words[owner + 1] = role;
            QString& name = words.last();
            if (tool == "createuser") name = role;
            else if (name == readme.given.value("Base")) name = base;
            else if (name == readme.given.value("BaseDevis")) name = quoteBase;
            else FAIL() << "a database the settings lines do not name: " << name.toStdString();
            QProcess run;
            run.setProcessChannelMode(QProcess::MergedChannels);
            run.start(tool, words + QStringList{"-h", host, "-p", port, "-U", qEnvironmentVariable("KALDO_TEST_PG_USER")});
            ASSERT_TRUE(run.waitForFinished(60000) && run.exitCode() == 0)
                << tool.toStdString() << ": " << run.readAll().toStdString();
        }
        requirePassword();
        program.writeHomeFile(readme.file, readme.text);
        QProcess carry;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("KALDO_SETTINGS");
        env.insert("HOME", program.home());
        carry.setProcessEnvironment(env);
        carry.setProcessChannelMode(QProcess::MergedChannels);
        carry.start(KALDO_TOOLS_DIR "/kaldo_serveur", {"--data-root", program.dataRoot()});
        ASSERT_TRUE(carry.waitForFinished(120000));
        const QString said = QString::fromUtf8(carry.readAll());
        ASSERT_EQ(carry.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains("Réglages : " + program.home() + "/.config/Kaldo/Kaldo.conf")) << said.toStdString();
    }
    void TearDown() override
    {
        if (!admin.valid()) return;
        writeAccessRules(false);
        dropAll();
    }

    // The role signs in with its password, as on an agency's server: the test server trusts its
    // local accounts, so the role gets its password and rules of its own, first in the server's
    // access file, that ask for it. The README's createuser asks for it on a terminal.
    void requirePassword()
    {
        execSql(admin.db(), "ALTER ROLE " + role + " PASSWORD '" + QString(Password).replace("'", "''") + "'");
        ASSERT_TRUE(writeAccessRules(true));
        // The reloaded rules are in force once a wrong password is refused.
        bool refused = false;
        for (int attempt = 0; attempt < 100 && !refused; ++attempt) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "wrong_password");
                db.setHostName(qEnvironmentVariable("KALDO_TEST_PG_HOST"));
                db.setPort(qEnvironmentVariableIntValue("KALDO_TEST_PG_PORT"));
                db.setDatabaseName(base);
                db.setUserName(role);
                db.setPassword("mot-de-passe");
                refused = !db.open();  // a trusted role opens whatever its password
                db.close();
            }
            QSqlDatabase::removeDatabase("wrong_password");
            if (!refused) QThread::msleep(100);
        }
        ASSERT_TRUE(refused) << "the server still lets the role in without its password";
    }

    // The server's access file with this role's password rules first (with), or without them.
    // Written by the server itself, whose file it is; a reload puts it in force.
    bool writeAccessRules(bool with) const
    {
        QSqlQuery q(admin.db());
        if (!q.exec("SELECT current_setting('hba_file'), pg_read_file(current_setting('hba_file'))") || !q.next())
            return false;
        const QString path = q.value(0).toString();
        QStringList lines;
        if (with)
            lines << "host all " + role + " 127.0.0.1/32 scram-sha-256" << "host all " + role + " ::1/128 scram-sha-256";
        for (const QString& line : q.value(1).toString().split('\n'))
            if (!line.contains(role) && !line.contains('\\') && !line.contains("$regles$"))
                lines << QString(line).replace('\t', ' ');
        while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        QSqlQuery write(admin.db());
        return write.exec("COPY (SELECT l FROM regexp_split_to_table($regles$" + lines.join('\n') +
                          "$regles$, E'\\n') WITH ORDINALITY AS t(l, n) ORDER BY n) TO '" +
                          QString(path).replace("'", "''") + "'") &&
               write.exec("SELECT pg_reload_conf()");
    }
    void dropAll() const
    {
        for (const QString& name : {base, quoteBase}) {
            QSqlQuery terminate(admin.db());
            terminate.prepare("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?");
            terminate.addBindValue(name);
            terminate.exec();
            QSqlQuery(admin.db()).exec("DROP DATABASE IF EXISTS " + name);  // names of the test's own making
        }
        QSqlQuery(admin.db()).exec("DROP ROLE IF EXISTS " + role);
    }

    // The program's connections to the server database, under the README's account.
    int connectionsToServer() const
    {
        QSqlQuery q(admin.db());
        q.prepare("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = ? AND usename = ?");
        q.addBindValue(base);
        q.addBindValue(role);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    // What the README lets a password hold: any text, written as it is after "MotDePasse=".
    static constexpr const char* Password = "m,o;t \"de\\pa=ss#e' 2";
    TestSupport::PostgresDb admin;
    ProgramProcess program;
    QString role, base, quoteBase;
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
    EXPECT_TRUE(program.log().contains("base de données : la base " + base + " du serveur"))
        << program.log().toStdString();
    EXPECT_GT(connectionsToServer(), 0);

    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForEnd());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_EQ(connectionsToServer(), 0);
    // The server had nothing to tell of the start (an index made again, for one).
    EXPECT_FALSE(program.log().contains("NOTICE")) << program.log().toStdString();
}

// The server drops the program's connections and takes no new one: SIGTERM still ends the
// program, its closing writes failing into the log instead of a message box waiting for OK.
TEST_F(ServerWorkstation, EndsOnSigtermWhenItsClosingWriteFails)
{
    program.start();
    ASSERT_TRUE(program.waitForLog("Kaldo Géomatique")) << program.log().toStdString();
    const QString started = program.log();
    execSql(admin.db(), "ALTER DATABASE " + base + " WITH ALLOW_CONNECTIONS false");
    QSqlQuery terminate(admin.db());
    terminate.prepare("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?");
    terminate.addBindValue(base);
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

namespace {

QByteArray digestOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

} // namespace

// A workstation set up for the server whose settings file cannot be used, as the README places it
// (or as KALDO_SETTINGS names it): at start the program says in French which file and why, then
// asks before opening the local database in place of the server's. The session ending on that
// question (nobody answers: No) opens nothing: the local file is left byte for byte.
TEST(UnusableSettings, NamedAtStartAndTheLocalDatabaseLeftAlone)
{
    ProgramProcess program;
    ASSERT_TRUE(program.ready());
    const QString conf = program.home() + "/.config/Kaldo/Kaldo.conf";
    const QByteArray server = "[BaseDeDonnees]\nPilote=QPSQL\nHote=10.0.0.5\nBase=kaldo\nBaseDevis=kaldo_devis\n"
                              "Utilisateur=kaldo\nMotDePasse=\xC3\xA9pinette\n";
    const QString local = program.dataRoot() + "/MDB/DataKaldo.mdb";
    const QByteArray before = digestOf(local);
    ASSERT_FALSE(before.isEmpty());
    // The superuser reads a file of mode 000 all the same: the program then runs without that power.
    const QStringList withoutOverride{"setpriv", "--bounding-set=-dac_override,-dac_read_search",
                                      "--inh-caps=-dac_override,-dac_read_search", "--"};
    const struct {
        const char* name;
        std::function<void()> make;
        const char* said;
    } cases[] = {
        {"mode 000", [&] {
             program.writeHomeFile("~/.config/Kaldo/Kaldo.conf", server);
             QFile::setPermissions(conf, QFile::Permissions());
             if (::geteuid() == 0) program.setLauncher(withoutOverride);
         },
         "Le fichier de réglages %1 ne peut pas être lu : "},
        {"a folder", [&] { QDir().mkpath(conf); }, "Le fichier de réglages %1 est un dossier, pas un fichier."},
        {"UTF-16", [&] {
             QByteArray utf16("\xFF\xFE", 2);
             for (const QChar c : QString::fromUtf8(server)) utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
             program.writeHomeFile("~/.config/Kaldo/Kaldo.conf", utf16);
         },
         "Le fichier de réglages %1 est enregistré en UTF-16"},
        {"binary content", [&] {
             QByteArray garbage;
             for (int i = 0; i < 4096; ++i) garbage.append(char((i * 7919 + 13) % 256));
             program.writeHomeFile("~/.config/Kaldo/Kaldo.conf", garbage);
         },
         "Le fichier de réglages %1 n'est pas un fichier texte"},
        {"Latin-1", [&] {
             program.writeHomeFile("~/.config/Kaldo/Kaldo.conf", QByteArray(server).replace("\xC3\xA9", "\xE9"));
         },
         "Le fichier de réglages %1 n'est pas en UTF-8 (ligne 7"},
        {"a line that is no setting", [&] {
             program.writeHomeFile("~/.config/Kaldo/Kaldo.conf", "[BaseDeDonnees]\nPilote QPSQL\n");
         },
         "La ligne 2 du fichier de réglages %1 n'est ni un titre de section"},
        {"KALDO_SETTINGS naming no file", [&] { program.setEnvironment("KALDO_SETTINGS", program.home() + "/poste.conf"); },
         "Le fichier de réglages %1, nommé par KALDO_SETTINGS, est introuvable."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(program.home() + "/.config").removeRecursively();
        program.setEnvironment("KALDO_SETTINGS", QString());
        program.setLauncher({});
        c.make();
        program.start();
        const bool asked = program.waitForLog("Voulez-vous ouvrir quand même la base de données locale");
        program.signal(SIGTERM);
        const bool ended = program.waitForEnd();
        if (!ended) program.process().kill();
        ASSERT_TRUE(asked) << program.log().toStdString();
        ASSERT_TRUE(ended) << program.log().toStdString();
        const QString named = QString(c.name).startsWith("KALDO") ? program.home() + "/poste.conf" : conf;
        EXPECT_TRUE(program.log().contains(QString::fromUtf8(c.said).arg(named))) << program.log().toStdString();
        EXPECT_TRUE(program.log().contains(QDir::toNativeSeparators(local))) << "the local database is named";
        EXPECT_TRUE(program.log().contains("Aucune base de données n'est ouverte.")) << program.log().toStdString();
        // The server's own words, in whichever language it speaks, are never what the user reads.
        for (const char* words : {"password authentication", "authentification par mot de passe"})
            EXPECT_FALSE(program.log().contains(QString::fromUtf8(words))) << program.log().toStdString();
        EXPECT_EQ(digestOf(local), before);
        EXPECT_EQ(QDir(program.dataRoot() + "/MDB").entryList({"DataKaldo.mdb*"}, QDir::Files | QDir::Hidden),
                  QStringList{"DataKaldo.mdb"});
        QFile::setPermissions(conf, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// Settings whose section, key or driver the program does not know, in a file it can read: at start
// the program names each in French and asks before opening the local database the misspelling
// would leave it on. The session ending on that question (nobody answers: No) opens nothing: the
// local file is left byte for byte.
TEST(UnusableSettings, MisspeltEntriesNamedAtStartAndTheLocalDatabaseLeftAlone)
{
    ProgramProcess program;
    ASSERT_TRUE(program.ready());
    const QString conf = program.home() + "/.config/Kaldo/Kaldo.conf";
    const QString local = program.dataRoot() + "/MDB/DataKaldo.mdb";
    const QByteArray before = digestOf(local);
    ASSERT_FALSE(before.isEmpty());
    const struct {
        const char* name;
        QByteArray text;
        const char* said;
    } cases[] = {
        {"an unknown driver", "[BaseDeDonnees]\nPilote=PostgreSQL\nHote=10.0.0.5\nBase=kaldo\n",
         "la valeur « PostgreSQL » du réglage BaseDeDonnees/Pilote (QSQLITE ou QPSQL)"},
        {"a misspelt section", "[BaseDeDonnee]\nPilote=QPSQL\nHote=10.0.0.5\nBase=kaldo\n",
         "la section [BaseDeDonnee] (pour [BaseDeDonnees] ?)"},
        {"an unknown key", "[MiseAJour]\nHot=maj.example\n", "le réglage MiseAJour/Hot (pour MiseAJour/Hote ?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(program.home() + "/.config").removeRecursively();
        program.writeHomeFile("~/.config/Kaldo/Kaldo.conf", c.text);
        program.start();
        const bool asked = program.waitForLog("Voulez-vous ouvrir quand même la base de données locale");
        program.signal(SIGTERM);
        const bool ended = program.waitForEnd();
        if (!ended) program.process().kill();
        ASSERT_TRUE(asked) << program.log().toStdString();
        ASSERT_TRUE(ended) << program.log().toStdString();
        EXPECT_TRUE(program.log().contains("Le fichier de réglages " + conf + " contient ce que le programme ne connaît "
                                           "pas, et ne lit donc pas : " + QString::fromUtf8(c.said)))
            << program.log().toStdString();
        EXPECT_TRUE(program.log().contains(QDir::toNativeSeparators(local))) << "the local database is named";
        EXPECT_TRUE(program.log().contains("Aucune base de données n'est ouverte.")) << program.log().toStdString();
        EXPECT_EQ(digestOf(local), before);
        EXPECT_EQ(QDir(program.dataRoot() + "/MDB").entryList({"DataKaldo.mdb*"}, QDir::Files | QDir::Hidden),
                  QStringList{"DataKaldo.mdb"});
    }
}

// A Kaldo.ini beside the settings file is named at start as not read, whether Kaldo.conf is there
// or not.
TEST(UnusableSettings, AKaldoIniBesideTheSettingsIsNamed)
{
    ProgramProcess program;
    ASSERT_TRUE(program.ready());
    for (const bool withConf : {true, false}) {
        SCOPED_TRACE(withConf ? "Kaldo.conf there" : "Kaldo.conf missing");
        QDir(program.home() + "/.config").removeRecursively();
        program.writeHomeFile("~/.config/Kaldo/Kaldo.ini", "[BaseDeDonnees]\nPilote=QPSQL\n");
        if (withConf) program.writeHomeFile("~/.config/Kaldo/Kaldo.conf", "[MiseAJour]\nDelaiMs=3000\n");
        program.start();
        const bool said = program.waitForLog("Kaldo.ini n'est pas lu");
        program.signal(SIGTERM);
        if (!program.waitForEnd()) program.process().kill();
        ASSERT_TRUE(said) << program.log().toStdString();
        EXPECT_TRUE(program.log().contains("Le fichier " + program.home() + "/.config/Kaldo/Kaldo.ini n'est pas lu"))
            << program.log().toStdString();
    }
}

// A data root made by an earlier version, as a workstation starts the program on it: its map
// print template as that version shipped it is the current one once started; the invoice the
// agency changed is kept, and the start names it in a message once, not at the next start.
TEST(EarlierDataRoot, ItsShippedTemplatesAreMendedAndTheAgencysNamedOnce)
{
    ProgramProcess program;
    ASSERT_TRUE(program.ready());
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString rtm = program.dataRoot() + "/RTM/";
    const QByteArray earlier = read(TestSupport::sourceDir() + "/tests/reports/fixtures/Imp_vue_earlier.rtm");
    ASSERT_FALSE(earlier.isEmpty());
    TestSupport::writeFile(rtm + "Imp_vue.rtm", earlier);
    const QByteArray agencyInvoice = read(rtm + "facture.rtm") + "\n";
    TestSupport::writeFile(rtm + "facture.rtm", agencyInvoice);

    program.start();
    const bool said = program.waitForLog("Ces formulaires ont été modifiés");
    program.signal(SIGTERM);
    if (!program.waitForEnd()) program.process().kill();
    ASSERT_TRUE(said) << program.log().toStdString();
    EXPECT_TRUE(program.log().contains(rtm + "facture.rtm")) << program.log().toStdString();
    EXPECT_NE(read(rtm + "Imp_vue.rtm"), earlier);
    EXPECT_EQ(read(rtm + "facture.rtm"), agencyInvoice);

    program.start();
    const bool started = program.waitForLog("Kaldo Géomatique");
    program.signal(SIGTERM);
    if (!program.waitForEnd()) program.process().kill();
    EXPECT_TRUE(started) << program.log().toStdString();
    EXPECT_FALSE(program.log().contains("Ces formulaires ont été modifiés")) << program.log().toStdString();
    EXPECT_EQ(read(rtm + "facture.rtm"), agencyInvoice);
}

// A map project that holds no view, written by another tool that has no viewer or edited by hand:
// the program starts on it, as a workstation starts it, and keeps running with its map open (the
// works theme's files taken away, the start names them once the project is read), then ends as
// the session's end asks.
TEST(MapProjectWithoutView, TheProgramStartsOnIt)
{
    for (const auto& c : TestSupport::projectsWithoutView()) {
        SCOPED_TRACE(c.name);
        ProgramProcess program;
        ASSERT_TRUE(program.ready());
        const QString folder = program.dataRoot() + "/Projet";
        QString why;
        ASSERT_TRUE(c.rewrite(folder + "/Defaut.ttkgp", &why)) << why.toStdString();
        QFile project(folder + "/Defaut.ttkgp");
        ASSERT_TRUE(project.open(QIODevice::ReadOnly));
        ASSERT_FALSE(project.readAll().contains("<mapcanvas"));
        for (const QString& part : QDir(folder).entryList({"Travaux_executes.*"})) QFile::remove(folder + "/" + part);

        program.start();
        const bool opened = program.waitForLog("introuvables ou illisibles : Travaux_executes.shp");
        EXPECT_EQ(program.process().state(), QProcess::Running);
        program.signal(SIGTERM);
        const bool ended = program.waitForEnd();
        if (!ended) program.process().kill();
        ASSERT_TRUE(opened) << program.log().toStdString();
        ASSERT_TRUE(ended) << program.log().toStdString();
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << program.log().toStdString();
        EXPECT_EQ(program.process().exitCode(), 0) << program.log().toStdString();
    }
}
