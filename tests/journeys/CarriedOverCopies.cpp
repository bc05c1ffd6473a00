/*
 * Keeps template databases named after a hash of a stamp, and clones them into working databases
 * on later starts. The expected order is: kept gives the names, copy is tried first, and keep runs
 * after a full carry-over so that later starts can copy. keep also drops the templates of every
 * other stamp and builds each copy under a temporary name before renaming it.
 */
#include "CarriedOverCopies.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSqlQuery>
#include <QVariant>

namespace CarriedOverCopies {

namespace {

// Every kept database starts with this prefix, and keep drops any database with it whose stamp
// part differs from the current one.
const QString Prefix = QStringLiteral("kaldo_tpl_");

bool run(const QSqlDatabase& admin, const QString& sql)
{
    QSqlQuery q(admin);
    return q.exec(sql);
}

// No session may stay on a database being copied.
void leave(const QSqlDatabase& admin, const QString& database)
{
    // PostgreSQL refuses to use a database as a template while other sessions are connected to it,
    // so those sessions are ended first; the caller's own session is spared.
    run(admin, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1' "
                              "AND pid <> pg_backend_pid()")
                   .arg(database));
}

} // namespace

QStringList kept(const QString& stamp, int databases)
{
    // The stamp part is the first 16 hex digits of the stamp's MD5. With databases = 2 the names
    // are Prefix + hash + "_0" and Prefix + hash + "_1".
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(stamp.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
    QStringList names;
    for (int i = 0; i < databases; ++i) names << QStringLiteral("%1%2_%3").arg(Prefix, hash).arg(i);
    return names;
}

bool copy(const QSqlDatabase& admin, const QStringList& from, const QStringList& to)
{
    // Every template must exist before any target is dropped, so a false result here leaves the
    // targets untouched.
    for (const QString& name : from) {
        QSqlQuery q(admin);
        q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
        q.addBindValue(name);
        if (!q.exec() || !q.next()) return false;
    }
    for (int i = 0; i < to.size(); ++i) {
        // The target is dropped first because CREATE DATABASE fails when the name is already
        // taken.
        run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(to[i]));
        if (!run(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(to[i], from[i]))) {
            // Put back the empty databases the carry-over expects.
            for (const QString& name : to) {
                run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
                run(admin, QStringLiteral("CREATE DATABASE %1").arg(name));
            }
            return false;
        }
    }
    return true;
}

void keep(const QSqlDatabase& admin, const QStringList& from, const QStringList& as)
{
    QStringList older;
    {
        QSqlQuery q(admin);
        // Comparing Prefix plus the 16-digit hash keeps every name of the current stamp, including
        // another process's "_m<pid>" copies still being made.
        if (q.exec(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE '%1%%'").arg(Prefix)))
            while (q.next())
                if (!q.value(0).toString().startsWith(as.value(0).left(Prefix.size() + 16))) older << q.value(0).toString();
    }
    for (const QString& name : older) run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    // Made under a name of this process's, then renamed: another start may keep the same at once.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (int i = 0; i < from.size(); ++i) {
        // The copy is made as "<name>_m<pid>" and renamed afterwards; if the rename fails, for
        // example because the name was taken meanwhile, the half-kept copy is dropped. If the
        // create fails, nothing is left behind.
        const QString making = as[i] + QStringLiteral("_m") + pid;
        leave(admin, from[i]);
        if (run(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(making, from[i])) &&
            !run(admin, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(making, as[i])))
            run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(making));
    }
}

} // namespace CarriedOverCopies
