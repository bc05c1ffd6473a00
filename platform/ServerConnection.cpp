#include "platform/ServerConnection.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"

namespace ServerConnection {

namespace {

// One thread uses the database connections: the user interface's.
QSet<QString> lostConnections;
QSet<const QSqlDriver*> inTransactionOn;
QHash<QString, int> reopened;

bool isServer(const QSqlDriver* driver) { return driver && driver->dbmsType() == QSqlDriver::PostgreSQL; }

// The name of the connection that owns this driver; empty when none does.
QString connectionOf(const QSqlDriver* driver)
{
    for (const QString& name : QSqlDatabase::connectionNames())
        if (QSqlDatabase::database(name, false).driver() == driver) return name;
    return {};
}

// The server driver reports itself closed once its connection is gone (the engine's own
// connection status), whatever the error a statement got: its error type is not reliable. A
// statement sent whole may get the server's farewell before the driver sees the connection closed:
// its code then tells (57P01 to 57P03: the server shut down or restarts; 08…: the connection
// failed).
bool gone(const QSqlDriver* driver, const QString& code = QString())
{
    if (!isServer(driver)) return false;
    return !driver->isOpen() || code.startsWith(QLatin1String("57P")) || code.startsWith(QLatin1String("08"));
}

bool reopen(const QString& name)
{
    if (name.isEmpty()) return false;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    db.close();
    ++reopened[name];
    if (!db.open()) return false;
    lostConnections.remove(name);
    return true;
}

} // namespace

void reopenIfLost(const QSqlDriver* driver)
{
    if (lostConnections.isEmpty() || !isServer(driver) || inTransactionOn.contains(driver)) return;
    const QString name = connectionOf(driver);
    if (!lostConnections.contains(name)) return;
    if (driver->isOpen())
        lostConnections.remove(name);  // opened again by its owner meanwhile
    else
        reopen(name);
}

void throwIfLost(const QSqlDriver* driver, bool atCommit, const QString& code)
{
    if (!gone(driver, code)) return;
    const QString name = connectionOf(driver);
    if (!name.isEmpty()) lostConnections.insert(name);
    if (inTransactionOn.contains(driver))  // inTransaction reopens once the transaction has ended
        throw DatasetError(message(false, atCommit).section('\n', 0, 0));
    throw DatasetError(message(reopen(name), atCommit));
}

bool reopenAfterFailedRead(const QSqlDriver* driver, const QString& code)
{
    if (!gone(driver, code) || inTransactionOn.contains(driver)) return false;
    const QString name = connectionOf(driver);
    if (name.isEmpty()) return false;
    lostConnections.insert(name);
    if (reopen(name)) return true;
    throw DatasetError(readMessage());
}

bool ready(const QSqlDatabase& db, QString* why)
{
    if (!isServer(db.driver())) {
        if (db.isOpen()) return true;
        if (why) *why = QStringLiteral("La base de données principale n'est pas ouverte.");
        return false;
    }
    if (!db.driver()->isOpen() && !inTransactionOn.contains(db.driver())) {
        QSqlDatabase conn = db;
        conn.close();
        ++reopened[db.connectionName()];
        if (!conn.open()) {
            if (why) *why = readMessage();
            return false;
        }
        lostConnections.remove(db.connectionName());
    }
    try {
        QSqlQuery probe(db);
        DatasetSql::runPositional(probe, QStringLiteral("SELECT 1"), {});
    } catch (const DatasetError& e) {
        if (why) *why = e.text;
        return false;
    }
    return true;
}

int openings(const QString& connection) { return reopened.value(connection); }

void setInTransaction(const QSqlDriver* driver, bool open)
{
    if (open)
        inTransactionOn.insert(driver);
    else
        inTransactionOn.remove(driver);
}

QString message(bool reopened, bool atCommit)
{
    const QString cut =
        atCommit ? QStringLiteral("La connexion au serveur de base de données a été perdue au moment d'enregistrer : "
                                  "l'enregistrement a pu aboutir ou non. Vérifiez-le avant de recommencer.")
                 : QStringLiteral("La connexion au serveur de base de données a été perdue : "
                                  "l'opération en cours n'a pas été enregistrée.");
    return cut + (reopened ? QStringLiteral("\nLa connexion est rétablie : vous pouvez enregistrer de nouveau.")
                           : QStringLiteral("\nLe serveur ne répond pas pour l'instant. Vos modifications restent à "
                                            "l'écran : enregistrez-les de nouveau quand le serveur sera revenu, "
                                            "sans redémarrer le programme."));
}

QString readMessage()
{
    return QStringLiteral("La connexion au serveur de base de données a été perdue et le serveur ne répond pas pour "
                          "l'instant : les données n'ont pas pu être lues. Recommencez quand le serveur sera revenu, "
                          "sans redémarrer le programme.");
}

} // namespace ServerConnection
