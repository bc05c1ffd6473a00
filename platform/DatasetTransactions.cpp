// Transactions on the program's connections: all-or-nothing units of work. A unit is kept by base
// connection; its statements may run on that connection or on its edit connection (the rows of a
// record being edited, EditOverlay.h). Its transaction begins on the edit connection at its first
// statement there, and ends on both together: the database's first, so that a refused commit
// undoes the pending rows it wrote too.
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

#include "platform/Dataset.h"
#include "platform/DatasetPrivate.h"
#include "platform/DatasetSql.h"
#include "platform/EditOverlay.h"
#include "platform/EditRouting.h"
#include "platform/HeldEditState.h"
#include "platform/ServerConnection.h"

namespace {

// Open units by base connection name; one thread uses the connections: the user interface's.
QHash<QString, int>& unitDepth()
{
    static QHash<QString, int> depth;
    return depth;
}

// Connections on which a unit's transaction has begun.
QSet<QString>& begun()
{
    static QSet<QString> open;
    return open;
}

QString baseName(const QSqlDatabase& db)
{
    const QString base = EditOverlay::baseOf(db.driver());
    return base.isEmpty() ? db.connectionName() : base;
}

QSqlDatabase editOf(const QString& base) { return EditOverlay::connectionOf(base); }

} // namespace

namespace DatasetImpl {

int depthOf(const QString& connection) { return unitDepth().value(connection); }
bool transactionOpen(const QString& connection) { return begun().contains(connection); }

void quietly(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    query.exec(sql);
}

void beginOn(QSqlDatabase conn)
{
    // On SQLite a transaction that reads before it writes could not take the write lock once
    // another workstation wrote meanwhile (its snapshot is stale: waiting would not help, the
    // engine refuses at once). It takes the lock at its start instead, waiting its turn. An edit
    // connection writes only its temporary tables: it never takes the database's write lock.
    const QSqlDriver* driver = conn.driver();
    ServerConnection::reopenIfLost(driver);
    QSqlQuery begin(conn);
    const bool sqlite = conn.driverName() == QLatin1String("QSQLITE");
    const bool edit = !EditOverlay::baseOf(driver).isEmpty();
    // An edit connection opened again since its last use gets its edits' writes back outside the
    // transaction: undoing the transaction never undoes them.
    if (edit) EditRouting::recover(conn);
    bool ok = sqlite ? begin.exec(edit ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")) : conn.transaction();
    if (!ok && !sqlite) {
        // Nothing ran yet: a server connection dropped since the last statement (the server
        // restarted) is opened again and the transaction begun on it, as any other.
        bool reopened = false;
        try {
            reopened = ServerConnection::reopenAfterFailedRead(driver, conn.lastError().nativeErrorCode());
        } catch (const DatasetError&) {
            throw DatasetError(ServerConnection::message(false));
        }
        if (reopened && edit) EditRouting::recover(conn);
        ok = reopened && conn.transaction();
    }
    if (!ok) {
        ServerConnection::throwIfLost(driver);
        throw DatasetSql::refusal(sqlite ? begin.lastError() : conn.lastError(),
                                  QStringLiteral("Impossible de commencer une transaction : "));
    }
    begun().insert(conn.connectionName());
    ServerConnection::setInTransaction(driver, true);
    EditRouting::transactionBegun(conn);
}

void endedOn(const QSqlDatabase& conn)
{
    begun().remove(conn.connectionName());
    ServerConnection::setInTransaction(conn.driver(), false);
}

void rollbackOn(QSqlDatabase conn)
{
    if (!begun().contains(conn.connectionName())) return;
    endedOn(conn);
    conn.rollback();
    EditRouting::transactionEnded(conn, false);
}

void commitOn(QSqlDatabase conn)
{
    if (!begun().contains(conn.connectionName())) return;
    endedOn(conn);
    if (!conn.commit()) {
        ServerConnection::throwIfLost(conn.driver(), true);
        const QSqlError error = conn.lastError();
        conn.rollback();
        EditRouting::transactionEnded(conn, false);
        throw DatasetSql::refusal(error, QStringLiteral("Impossible d'enregistrer les modifications : "));
    }
    EditRouting::transactionEnded(conn, true);
}

void beforeStatement(const QSqlDatabase& conn)
{
    if (begun().contains(conn.connectionName())) return;
    if (unitDepth().value(baseName(conn)) > 0) beginOn(conn);
}

} // namespace DatasetImpl

using namespace DatasetImpl;

void inTransaction(const QSqlDatabase& db, const std::function<void()>& fn)
{
    const QString base = baseName(db);
    if (unitDepth().value(base) > 0) {
        fn();
        return;
    }
    QSqlDatabase main = QSqlDatabase::database(base, false);
    // The database's transaction begins at once (statements run straight on the connection join
    // it), unless the unit belongs to a record's edit: its statements then go to the edit connection,
    // and the database's transaction begins only if one goes there.
    if (!EditRouting::routes(db)) beginOn(main);
    unitDepth()[base] = 1;
    const auto end = [&](bool keep) {
        unitDepth().remove(base);
        QSqlDatabase edit = editOf(base);
        if (!keep) {
            rollbackOn(main);
            if (edit.isValid()) rollbackOn(edit);
            return;
        }
        // SQLite: the edit connection's reads hold the file until its transaction ends, and the
        // database's commit would wait for them; the pending rows it wrote are the edit's alone.
        if (edit.isValid() && !DatasetSql::isPostgres(main)) commitOn(edit);
        try {
            commitOn(main);
        } catch (...) {
            if (edit.isValid()) rollbackOn(edit);
            throw;
        }
        if (edit.isValid()) commitOn(edit);
    };
    const auto closeIdle = [] { HeldEditState::closeIdleEditConnections(); };
    try {
        fn();
    } catch (const DatasetError& error) {
        end(false);
        closeIdle();
        ServerConnection::throwIfLost(main.driver());  // the whole transaction died with the connection
        throw DatasetSql::namingHolders(main, error);
    } catch (...) {
        end(false);
        closeIdle();
        ServerConnection::throwIfLost(main.driver());
        throw;
    }
    try {
        end(true);
    } catch (...) {
        closeIdle();
        throw;
    }
    closeIdle();
}

bool isContention(const DatasetError& error)
{
    // Server (SQLSTATE, five characters): deadlock detected, serialization failure. SQLite (a number
    // of at most four digits, the extended code in its high bits): busy or locked once its wait ran out.
    const QString code = error.code.trimmed();
    if (code == QLatin1String("40P01") || code == QLatin1String("40001")) return true;
    bool number = false;
    const int sqlite = code.size() < 5 ? code.toInt(&number) : 0;
    return number && ((sqlite & 0xFF) == 5 || (sqlite & 0xFF) == 6);
}

namespace {
std::atomic<int> retries{0};
} // namespace

int contentionRetries()
{
    return retries.load();
}

void inRetriedTransaction(const QSqlDatabase& db, const std::function<void()>& fn)
{
    if (unitDepth().value(baseName(db)) > 0) {
        inTransaction(db, fn);
        return;
    }
    constexpr int Attempts = 6;
    for (int attempt = 1;; ++attempt) {
        try {
            inTransaction(db, fn);
            return;
        } catch (const DatasetError& e) {
            if (!isContention(e) || attempt == Attempts) throw; // the refusal says it in French
            // The workstations that met wait unequal times, so that they do not meet again at once.
            QThread::msleep(quint32(QRandomGenerator::global()->bounded(10, 40) * attempt));
            ++retries;
        }
    }
}
