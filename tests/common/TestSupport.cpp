/*
 * Gives the tests a source-tree lookup, scratch SQLite and PostgreSQL databases, a private
 * PostgreSQL server, settings that point the program at server databases, file and permission
 * utilities, and project rewrites. Each database class registers a Qt SQL connection under a
 * unique name in its constructor, then closes and removes it in its destructor. PostgresDb
 * isolates a test in a fresh schema. ServerSettings does so with fresh databases and its own
 * KALDO_SETTINGS file, and OwnPostgresServer with a whole server driven through pg_ctl.
 * databaseDump turns any of these databases into sorted text, so a test can compare contents
 * before and after a command.
 */
#include "TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Settings.h"

namespace TestSupport {

QString sourceDir()
{
    // A KALDO_SOURCE_DIR value in the environment overrides the path compiled in through the macro
    // of the same name.
    const QByteArray env = qgetenv("KALDO_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(KALDO_SOURCE_DIR) : QString::fromLocal8Bit(env);
}

QMap<QString, QString> databaseDump(const QSqlDatabase& db)
{
    QMap<QString, QString> dump;
    QStringList tables;
    // On PostgreSQL, only the base tables of the current schema are listed; PostgresDb sets that
    // schema through search_path, so other tests' schemas stay out. Other drivers use Qt's table
    // list.
    if (db.driverName() == QLatin1String("QPSQL")) {
        QSqlQuery names(db);
        names.exec("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                   "AND table_type = 'BASE TABLE'");
        while (names.next()) tables << names.value(0).toString();
    } else {
        tables = db.tables(QSql::Tables);
    }
    for (const QString& table : tables) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // A table that cannot be read gets the error text in place of rows, keyed by its name as
        // given rather than lowercased.
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table))) {
            dump.insert(table, q.lastError().text());
            continue;
        }
        QStringList rows;
        const int columns = q.record().count();  // read once: a record is built on each call
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < columns; ++i)
                values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        // Keys are lowercased so that table names match whichever case the engine reports.
        dump.insert(table.toLower(), rows.join(QLatin1Char('\n')));
    }
    return dump;
}

static QString uniqueName(const char* prefix)
{
    // Id128 writes the UUID as 32 hex digits without braces or dashes, so the name can serve as an
    // SQL identifier after its letter prefix.
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

SqliteDb::SqliteDb() : name_(uniqueName("test_sqlite_"))
{
    // Each object owns a named connection to test.db in its own temporary folder, and the file is
    // created when the connection opens.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
    db.setDatabaseName(path());
    db.open();
    DbConnection::addTextFunctions(db); // as the program opens its files
}

SqliteDb::~SqliteDb()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase SqliteDb::db() const { return QSqlDatabase::database(name_, false); }
QString SqliteDb::path() const { return dir_.filePath("test.db"); }

PostgresDb::PostgresDb() : name_(uniqueName("test_pg_"))
{
    const QByteArray host = qgetenv("KALDO_TEST_PG_HOST");
    // Without KALDO_TEST_PG_HOST no connection is registered, and valid_ stays false.
    if (host.isEmpty()) return;
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
    db.setHostName(QString::fromLocal8Bit(host));
    // An unset or non-numeric port reads as 0, and ?: then falls back to 5432.
    db.setPort(qEnvironmentVariableIntValue("KALDO_TEST_PG_PORT") ?: 5432);
    db.setUserName(qEnvironmentVariable("KALDO_TEST_PG_USER"));
    db.setPassword(qEnvironmentVariable("KALDO_TEST_PG_PASSWORD"));
    db.setDatabaseName(qEnvironmentVariable("KALDO_TEST_PG_DB"));
    if (!db.open()) return;
    // Lowercased because PostgreSQL folds unquoted identifiers to lower case, so the stored name
    // matches what the server holds.
    schema_ = uniqueName("t_").toLower();
    QSqlQuery q(db);
    // search_path sends unqualified table names into this schema. If either statement fails,
    // valid_ stays false but schema_ is set, so the destructor still tries the drop.
    if (!q.exec("CREATE SCHEMA " + schema_) || !q.exec("SET search_path TO " + schema_)) return;
    valid_ = true;
}

PostgresDb::~PostgresDb()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        // CASCADE drops the schema together with every table the test created in it.
        if (db.isOpen() && !schema_.isEmpty()) QSqlQuery(db).exec("DROP SCHEMA " + schema_ + " CASCADE");
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase PostgresDb::db() const { return QSqlDatabase::database(name_, false); }

namespace {

// Runs a shell command as the postgres user when the tests run as root (the server refuses root).
bool asServerUser(const QString& command, QString* output = nullptr)
{
    QProcess p;
    // Output and errors share one channel, so *output holds both in the order they were written.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // As root, the command goes through su to the postgres account with bash as its shell;
    // otherwise it runs directly as the current user.
    if (::geteuid() == 0)
        p.start(QStringLiteral("su"), {QStringLiteral("postgres"), QStringLiteral("-s"), QStringLiteral("/bin/bash"),
                                       QStringLiteral("-c"), command});
    else
        p.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), command});
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// Single quotes keep the shell from splitting paths at spaces.
QString quoted(const QString& path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

} // namespace

OwnPostgresServer::OwnPostgresServer()
{
    // Returns at once when the shared server is not configured or the temporary folder could not
    // be made; valid_ then stays false.
    if (qEnvironmentVariableIsEmpty("KALDO_TEST_PG_HOST") || !dir_.isValid()) return;
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Version folders sort numerically, so 9 sorts before 16 and the last entry is the highest
    // version.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    if (versions.isEmpty()) return;
    bin_ = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
    // The shared start-up script makes the folder the server's, initialises it and takes the first
    // free port from the one given: one far from the shared server's, different for each process.
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The pid spreads processes over ports 20000 to 39999. For example, pid 123456 gives 20000 +
    // 3456 = 23456.
    env.insert(QStringLiteral("KALDO_TEST_PG_PORT"), QString::number(20000 + QCoreApplication::applicationPid() % 20000));
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/start-test-postgres.sh"), dir_.path()});
    // Allows two minutes for initialising and starting. bin_ is already set on failure, so the
    // destructor still stops a server whose data folder exists.
    if (!script.waitForFinished(120000) || script.exitCode() != 0) return;
    const QString printed = QString::fromLocal8Bit(script.readAllStandardOutput());
    const QRegularExpression portSetting(QStringLiteral("KALDO_TEST_PG_PORT=(\\d+)"));
    // Scans the script's output for KALDO_TEST_PG_PORT=<digits>. No match gives an empty capture,
    // toInt returns 0, and valid_ ends up false.
    port_ = portSetting.match(printed).captured(1).toInt();
    valid_ = port_ > 0;
}

OwnPostgresServer::~OwnPostgresServer()
{
    // Stops the server only when a data folder was initialised (PG_VERSION present); immediate
    // mode skips a clean shutdown.
    if (!bin_.isEmpty() && QFileInfo::exists(dir_.filePath(QStringLiteral("data/PG_VERSION"))))
        asServerUser(quoted(bin_ + QStringLiteral("/pg_ctl")) + QStringLiteral(" -D ") + quoted(dir_.filePath("data")) +
                     QStringLiteral(" -m immediate stop"));
}

QSqlDatabase OwnPostgresServer::connect(const QString& connectionName) const
{
    // Registers a new connection under the caller's name, and the caller must remove it. A failed
    // open is seen only through the returned object.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port_);
    db.setUserName(QStringLiteral("postgres"));
    db.setDatabaseName(QStringLiteral("kaldo_test"));
    db.open();
    return db;
}

bool OwnPostgresServer::control(const QString& action)
{
    // -w makes pg_ctl wait until the action completes, so a test can connect as soon as start or
    // restart returns. Fast mode disconnects clients instead of waiting for them.
    QString command = quoted(bin_ + QStringLiteral("/pg_ctl")) + QStringLiteral(" -D ") +
                      quoted(dir_.filePath(QStringLiteral("data"))) + QStringLiteral(" -w -m fast ");
    if (action != QLatin1String("stop"))
        command += QStringLiteral("-l %1 -o \"-p %2 -k %3 -h 127.0.0.1 -c fsync=off\" ")
                       .arg(quoted(dir_.filePath(QStringLiteral("server.log"))))
                       .arg(port_)
                       .arg(quoted(dir_.path()));
    return asServerUser(command + action);
}

// All three refuse, returning false, when the server never came up.
bool OwnPostgresServer::stop() { return valid_ && control(QStringLiteral("stop")); }
bool OwnPostgresServer::start() { return valid_ && control(QStringLiteral("start")); }
bool OwnPostgresServer::restart() { return valid_ && control(QStringLiteral("restart")); }

ServerSettings::ServerSettings(const PostgresDb& admin, const QStringList& databases)
    : admin_(admin.db()), previous_(qgetenv("KALDO_SETTINGS"))
{
    for (const QString& tag : databases) {
        // Names carry the process id, so separate test processes do not collide. For example, tag
        // main in process 4242 gives kaldo_main_4242.
        const QString name = QStringLiteral("kaldo_%1_%2").arg(tag).arg(QCoreApplication::applicationPid());
        // Dropped first in case a database of that name is already there.
        execSql(admin_, "DROP DATABASE IF EXISTS " + name);
        execSql(admin_, "CREATE DATABASE " + name);
        names_ << name;
    }
    // Pointed at this object's file before the values below are written, so those values land
    // there; the old value is kept in previous_.
    qputenv("KALDO_SETTINGS", dir_.filePath("Kaldo.conf").toUtf8());
    Settings::setValue(Settings::DbDriver, "QPSQL");
    Settings::setValue(Settings::DbHost, qEnvironmentVariable("KALDO_TEST_PG_HOST"));
    Settings::setValue(Settings::DbPort, qEnvironmentVariable("KALDO_TEST_PG_PORT"));
    Settings::setValue(Settings::DbUser, qEnvironmentVariable("KALDO_TEST_PG_USER"));
    Settings::setValue(Settings::DbPassword, qEnvironmentVariable("KALDO_TEST_PG_PASSWORD"));
}

ServerSettings::~ServerSettings()
{
    qputenv("KALDO_SETTINGS", previous_);
    for (const QString& name : names_) {
        // Connections to a database would make DROP DATABASE fail, so every backend on it is
        // terminated first, the program's own included.
        QSqlQuery(admin_).exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'");
        QSqlQuery(admin_).exec("DROP DATABASE IF EXISTS " + name);
    }
}

QString writeFile(const QString& path, const QByteArray& content)
{
    // Missing parent folders are created. If the file cannot be opened, nothing is written but the
    // path is still returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    return path;
}

bool rewriteProjectWithPython(const QString& file, QString* why, bool* unavailable)
{
    // The system's interpreter: the binding is a Debian package.
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString script = QStringLiteral(
        "import sys\n"
        "try:\n"
        "    from qgis.core import QgsApplication, QgsProject\n"
        "except ImportError:\n"
        "    sys.exit(3)\n"
        "app = QgsApplication([], False)\n"
        "app.initQgis()\n"
        "project = QgsProject.instance()\n"
        "ok = project.read(sys.argv[1]) and project.write(sys.argv[1])\n"
        "print(project.error())\n"
        "project.clear()\n"
        "app.exitQgis()\n"
        "sys.exit(0 if ok else 1)\n");
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // offscreen lets QgsApplication start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(env);
    run.start(python, {QStringLiteral("-c"), script, file});
    const bool finished = run.waitForFinished(120000);
    // Exit code 3 is the script's own signal that the qgis import failed. A failure to start
    // python3 also counts as unavailable, while a timeout does not.
    if (unavailable) *unavailable = !finished ? false : run.exitCode() == 3 || run.error() == QProcess::FailedToStart;
    if (finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0) {
        // After success, a file of the same name with a trailing ~ is removed, so a later folder
        // listing shows only the rewritten project.
        QFile::remove(file + QLatin1Char('~'));
        return true;
    }
    // The merged output holds the printed project.error() or the import failure, followed by
    // QProcess's own error text.
    if (why) *why = QStringLiteral("python3-qgis: ") + QString::fromUtf8(run.readAll()) + run.errorString();
    return false;
}

QVector<ProjectWithoutView> projectsWithoutView()
{
    return {
        {"its view taken out", [](const QString& file, QString*) { return dropViewFromProject(file); }},
        {"written by the map library's Python binding",
         [](const QString& file, QString* why) { return rewriteProjectWithPython(file, why); }},
    };
}

bool dropViewFromProject(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    // The pattern is non-greedy and lets dots match newlines, so each <mapcanvas> element goes
    // only up to its own closing tag, along with the whitespace after it. remove takes every
    // match.
    const QRegularExpression view(QStringLiteral("<mapcanvas\\b.*?</mapcanvas>\\s*"),
                                  QRegularExpression::DotMatchesEverythingOption);
    // Returns false when the file has no such element, meaning nothing was changed.
    if (!text.contains(view)) return false;
    text.remove(view);
    writeFile(file, text.toUtf8());
    return true;
}

QMap<QString, QByteArray> folderFiles(const QString& folder, const QStringList& nameFilters)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    // Hidden files are included, and an empty filter list matches every file. Subfolders are not
    // read.
    for (const QString& name : dir.entryList(nameFilters, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
        // A file that cannot be opened is recorded with empty content.
        file.open(QIODevice::ReadOnly);
        files.insert(name, file.readAll());
    }
    return files;
}

// umask returns the mask it replaces, which the destructor puts back. The mask is process-wide, so
// it applies to every thread while the object lives.
ScopedUmask::ScopedUmask(unsigned mask) : previous_(::umask(mode_t(mask))) {}

ScopedUmask::~ScopedUmask() { ::umask(mode_t(previous_)); }

int fileMode(const QString& path)
{
    struct stat s;
    // Masks off the file-type bits, keeping permissions plus the setuid, setgid and sticky bits.
    // For example, a regular file with mode 0100644 gives 0644.
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? int(s.st_mode & 07777) : -1;
}

bool setFileMode(const QString& path, int mode) { return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0; }

bool isUserControl(const QWidget* w)
{
    // Labels and group boxes count only when they show text. Any button, line or text editor,
    // combo or spin box, item view or tab bar counts regardless of its content.
    if (auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty();
    if (auto* group = qobject_cast<const QGroupBox*>(w)) return !group->title().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QTabBar*>(w);
}

} // namespace TestSupport
