#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "platform/DbConnection.h"

namespace TestSupport {

QString sourceDir()
{
    const QByteArray env = qgetenv("KALDO_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(KALDO_SOURCE_DIR) : QString::fromLocal8Bit(env);
}

static QString uniqueName(const char* prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

SqliteDb::SqliteDb() : name_(uniqueName("test_sqlite_"))
{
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
    if (host.isEmpty()) return;
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
    db.setHostName(QString::fromLocal8Bit(host));
    db.setPort(qEnvironmentVariableIntValue("KALDO_TEST_PG_PORT") ?: 5432);
    db.setUserName(qEnvironmentVariable("KALDO_TEST_PG_USER"));
    db.setPassword(qEnvironmentVariable("KALDO_TEST_PG_PASSWORD"));
    db.setDatabaseName(qEnvironmentVariable("KALDO_TEST_PG_DB"));
    if (!db.open()) return;
    schema_ = uniqueName("t_").toLower();
    QSqlQuery q(db);
    if (!q.exec("CREATE SCHEMA " + schema_) || !q.exec("SET search_path TO " + schema_)) return;
    valid_ = true;
}

PostgresDb::~PostgresDb()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen() && !schema_.isEmpty()) QSqlQuery(db).exec("DROP SCHEMA " + schema_ + " CASCADE");
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase PostgresDb::db() const { return QSqlDatabase::database(name_, false); }

QString writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    return path;
}

} // namespace TestSupport
