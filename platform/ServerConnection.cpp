#include "platform/ServerConnection.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <postgresql/libpq-fe.h>

namespace ServerConnection {

namespace {

QSet<QString> lostConnections; // one thread: the user interface's

// The name of the connection that owns this driver; empty when none does.
QString connectionOf(const QSqlDriver* driver)
{
    if (!driver) return {};
    for (const QString& name : QSqlDatabase::connectionNames())
        if (QSqlDatabase::database(name, false).driver() == driver) return name;
    return {};
}

bool isServer(const QSqlDriver* driver) { return driver && driver->dbmsType() == QSqlDriver::PostgreSQL; }

} // namespace

bool lost(const QSqlDriver* driver)
{
    if (!isServer(driver)) return false;
    bool gone = !driver->isOpen();
    const QVariant handle = driver->handle();
    if (!gone && handle.isValid() && qstrcmp(handle.typeName(), "PGconn*") == 0) {
        PGconn* connection = *static_cast<PGconn* const*>(handle.data());
        gone = !connection || PQstatus(connection) == CONNECTION_BAD;
    }
    if (gone) {
        const QString name = connectionOf(driver);
        if (!name.isEmpty()) lostConnections.insert(name);
    }
    return gone;
}

bool reopen(const QSqlDriver* driver)
{
    const QString name = connectionOf(driver);
    if (name.isEmpty()) return false;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    db.close();
    if (!db.open()) return false;
    lostConnections.remove(name);
    return true;
}

void reopenIfLost(const QSqlDriver* driver)
{
    if (lostConnections.isEmpty() || !isServer(driver)) return;
    if (lostConnections.contains(connectionOf(driver))) reopen(driver);
}

QString message(bool reopened)
{
    const QString cut = QStringLiteral("La connexion au serveur de base de données a été perdue : "
                                       "l'opération en cours n'a pas été enregistrée.");
    return cut + (reopened ? QStringLiteral("\nLa connexion est rétablie : recommencez l'opération (enregistrez de nouveau).")
                           : QStringLiteral("\nLe serveur ne répond pas pour l'instant. Vos modifications restent à l'écran : "
                                            "enregistrez-les de nouveau quand le serveur sera revenu, sans redémarrer le programme."));
}

} // namespace ServerConnection
