// Transactions on the program's connections: all-or-nothing units of work. While a record's edit
// holds the connection (HeldEdits.cpp), a unit of work runs within the transaction that replays
// the edit's journal and belongs to the edit.
#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

#include "platform/Dataset.h"
#include "platform/DatasetPrivate.h"
#include "platform/DatasetSql.h"
#include "platform/ServerConnection.h"

namespace {

// Open transactions by connection name; one thread uses the connections: the user interface's.
// 1 while a transaction is open, one more for each unit of work nested in it.
QHash<QString, int>& transactionDepth()
{
    static QHash<QString, int> depth;
    return depth;
}

} // namespace

namespace DatasetImpl {

int depthOf(const QString& connection) { return transactionDepth().value(connection); }

void quietly(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    query.exec(sql);
}

void beginOn(QSqlDatabase conn)
{
    // On SQLite a transaction that reads before it writes could not take the write lock once
    // another workstation wrote meanwhile (its snapshot is stale: waiting would not help, the
    // engine refuses at once). It takes the lock at its start instead, waiting its turn.
    const QSqlDriver* driver = conn.driver();
    ServerConnection::reopenIfLost(driver);
    QSqlQuery begin(conn);
    const bool sqlite = conn.driverName() == QLatin1String("QSQLITE");
    bool begun = sqlite ? begin.exec(QStringLiteral("BEGIN IMMEDIATE")) : conn.transaction();
    if (!begun && !sqlite) {
        // Nothing ran yet: a server connection dropped since the last statement (the server
        // restarted) is opened again and the transaction begun on it, as any other.
        bool reopened = false;
        try {
            reopened = ServerConnection::reopenAfterFailedRead(driver, conn.lastError().nativeErrorCode());
        } catch (const DatasetError&) {
            throw DatasetError(ServerConnection::message(false));
        }
        begun = reopened && conn.transaction();
    }
    if (!begun) {
        ServerConnection::throwIfLost(driver);
        throw DatasetSql::refusal(sqlite ? begin.lastError() : conn.lastError(),
                                  QStringLiteral("Impossible de commencer une transaction : "));
    }
    transactionDepth()[conn.connectionName()] = 1;
    ServerConnection::setInTransaction(driver, true);
}

void endedOn(const QSqlDatabase& conn)
{
    transactionDepth().remove(conn.connectionName());
    ServerConnection::setInTransaction(conn.driver(), false);
}

void rollbackOn(QSqlDatabase conn)
{
    endedOn(conn);
    conn.rollback();
}

void commitOn(QSqlDatabase conn)
{
    endedOn(conn);
    if (!conn.commit()) {
        ServerConnection::throwIfLost(conn.driver(), true);
        const QSqlError error = conn.lastError();
        conn.rollback();
        throw DatasetSql::refusal(error, QStringLiteral("Impossible d'enregistrer les modifications : "));
    }
}

// A unit of work inside a transaction that replays a record's edit: undone alone when it fails, so
// that the edit goes on (on the server a failed statement would otherwise spoil the whole
// transaction), and what it added to the edit's journal with it.
static void inUnit(const QSqlDatabase& db, const std::function<void()>& fn)
{
    const QString name = db.connectionName();
    const QString savepoint = QStringLiteral("unit_") + QString::number(transactionDepth().value(name));
    const int mark = journalSize(db);
    execSql(db, QStringLiteral("SAVEPOINT ") + savepoint);
    ++transactionDepth()[name];
    // The transaction may have ended inside fn (a lost connection, the record's edit ended).
    const auto leave = [&] {
        if (!transactionDepth().contains(name)) return false;
        --transactionDepth()[name];
        return true;
    };
    try {
        fn();
    } catch (...) {
        if (leave()) {
            quietly(db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
            quietly(db, QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        }
        truncateJournal(db, mark);
        throw;
    }
    if (leave()) execSql(db, QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
}

} // namespace DatasetImpl

using namespace DatasetImpl;

void inTransaction(const QSqlDatabase& db, const std::function<void()>& fn)
{
    const QString name = db.connectionName();
    // Within a record's edit: a unit of the transaction that replays it.
    if (openReplay(db)) {
        inUnit(db, fn);
        return;
    }
    if (transactionDepth().value(name) > 0) {
        fn();
        return;
    }
    QSqlDatabase conn = db;
    beginOn(conn);
    const QSqlDriver* driver = conn.driver();
    try {
        fn();
    } catch (...) {
        rollbackOn(conn);
        ServerConnection::throwIfLost(driver);  // the whole transaction died with the connection
        throw;
    }
    commitOn(conn);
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
    if (transactionDepth().value(db.connectionName()) > 0 || inHeldEdit(db)) {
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
