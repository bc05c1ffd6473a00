// Transactions on the program's connections: all-or-nothing units of work, and the transaction a
// record's edit holds from its Edit or Insert to its Save or Cancel.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

#include "platform/Dataset.h"
#include "platform/DatasetPrivate.h"
#include "platform/DatasetSql.h"
#include "platform/Messages.h"
#include "platform/RecordEdit.h"
#include "platform/ServerConnection.h"

namespace {

// Open transactions by connection name; one thread uses the connections: the user interface's.
// 1 while a transaction is open, one more for each unit of work nested in a record's edit.
QHash<QString, int>& transactionDepth()
{
    static QHash<QString, int> depth;
    return depth;
}

// The records being edited on a connection that holds their edit's transaction: the first began
// it, each later one a savepoint inside it. wrote: the datasets that wrote while it was the last.
struct HeldLevel {
    QPointer<Dataset> owner;
    QVector<QPointer<Dataset>> wrote;
};
struct HeldEdits {
    QSqlDatabase db;
    QVector<HeldLevel> levels;
};

QHash<QString, HeldEdits>& heldEdits()
{
    static QHash<QString, HeldEdits> held;
    return held;
}

QString levelSavepoint(int level) { return QStringLiteral("record_edit_") + QString::number(level); }

// A statement whose failure leaves nothing to do but go on (ending what already ended).
void quietly(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    query.exec(sql);
}

void begin(QSqlDatabase conn)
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

void ended(const QSqlDatabase& conn)
{
    transactionDepth().remove(conn.connectionName());
    ServerConnection::setInTransaction(conn.driver(), false);
}

void commit(QSqlDatabase conn)
{
    ended(conn);
    if (!conn.commit()) {
        ServerConnection::throwIfLost(conn.driver(), true);
        const QSqlError error = conn.lastError();
        conn.rollback();
        throw DatasetSql::refusal(error, QStringLiteral("Impossible d'enregistrer les modifications : "));
    }
}

// A unit of work inside a record's edit: undone alone when it fails, so that the edit goes on (on
// the server a failed statement would otherwise spoil the whole transaction).
void inUnit(const QSqlDatabase& db, const std::function<void()>& fn)
{
    const QString name = db.connectionName();
    const QString savepoint = QStringLiteral("unit_") + QString::number(transactionDepth().value(name));
    execSql(db, QStringLiteral("SAVEPOINT ") + savepoint);
    ++transactionDepth()[name];
    const auto leave = [&] {
        // The record's edit may have ended inside fn (its transaction with it).
        if (transactionDepth().contains(name)) --transactionDepth()[name];
        return heldEdits().contains(name);
    };
    try {
        fn();
    } catch (...) {
        if (leave()) {
            quietly(db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
            quietly(db, QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        }
        throw;
    }
    if (leave()) execSql(db, QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
}

} // namespace

void inTransaction(const QSqlDatabase& db, const std::function<void()>& fn)
{
    const QString name = db.connectionName();
    if (transactionDepth().value(name) > 0) {
        if (heldEdits().contains(name)) inUnit(db, fn);
        else fn();
        return;
    }
    QSqlDatabase conn = db;
    begin(conn);
    const QSqlDriver* driver = conn.driver();
    try {
        fn();
    } catch (...) {
        ended(conn);
        conn.rollback();
        ServerConnection::throwIfLost(driver);  // the whole transaction died with the connection
        throw;
    }
    commit(conn);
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
    if (transactionDepth().value(db.connectionName()) > 0) {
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

// ---------------------------------------------------------------- a record's edit

namespace {

QSet<const Dataset*>& recordsHolding()
{
    static QSet<const Dataset*> records;
    return records;
}

} // namespace

void RecordEdit::holdTransaction(Dataset* record)
{
    if (!record || recordsHolding().contains(record)) return;
    recordsHolding().insert(record);
    QObject::connect(record, &QObject::destroyed, [record] { recordsHolding().remove(record); });
}

namespace DatasetImpl {

bool holdsEdit(const Dataset* ds) { return recordsHolding().contains(ds); }

// The rows these datasets hold are no longer those of the database: they read them again.
static void reread(const QVector<QPointer<Dataset>>& wrote, const Dataset* record)
{
    for (const QPointer<Dataset>& w : wrote) {
        if (!w || w == record || !w->active()) continue;
        try {
            if (w->isEditing()) w->cancel();
            w->refresh();
        } catch (const DatasetError& e) {
            Messages::show(e.text);
        }
    }
}

bool holdEdit(Dataset* ds, const QSqlDatabase& db)
{
    const QString name = db.connectionName();
    const int depth = transactionDepth().value(name);
    auto it = heldEdits().find(name);
    // A command's own transaction governs what it edits.
    if (it == heldEdits().end() ? depth > 0 : depth > 1) return false;
    if (it == heldEdits().end()) {
        begin(db);
        it = heldEdits().insert(name, HeldEdits{db, {}});
    } else {
        execSql(db, QStringLiteral("SAVEPOINT ") + levelSavepoint(it->levels.size()));
    }
    it->levels.append(HeldLevel{ds, {}});
    return true;
}

bool inHeldEdit(const QSqlDatabase& db) { return heldEdits().contains(db.connectionName()); }

void wroteInHeldEdit(Dataset* ds, const QSqlDatabase& db)
{
    auto it = heldEdits().find(db.connectionName());
    if (it == heldEdits().end() || it->levels.isEmpty()) return;
    QVector<QPointer<Dataset>>& wrote = it->levels.last().wrote;
    for (const QPointer<Dataset>& w : wrote)
        if (w == ds) return;
    wrote.append(ds);
}

static int levelOf(const HeldEdits& held, const Dataset* ds)
{
    for (int i = held.levels.size() - 1; i >= 0; --i)
        if (held.levels.at(i).owner == ds) return i;
    return -1;
}

bool heldEditWrote(const Dataset* ds, const QSqlDatabase& db)
{
    const auto it = heldEdits().constFind(db.connectionName());
    if (it == heldEdits().constEnd()) return false;
    const int level = levelOf(*it, ds);
    for (int i = std::max(level, 0); level >= 0 && i < it->levels.size(); ++i)
        for (const QPointer<Dataset>& w : it->levels.at(i).wrote)
            if (w && w != ds) return true;
    return false;
}

void keepHeldEdit(Dataset* ds, const QSqlDatabase& db)
{
    auto it = heldEdits().find(db.connectionName());
    if (it == heldEdits().end()) return;
    const int level = levelOf(*it, ds);
    if (level < 0) return;
    if (level > 0) {
        // What this record wrote goes on with the record under it.
        QVector<QPointer<Dataset>> wrote;
        for (int i = level; i < it->levels.size(); ++i) wrote += it->levels.at(i).wrote;
        it->levels.resize(level);
        it->levels.last().wrote += wrote;
        execSql(db, QStringLiteral("RELEASE SAVEPOINT ") + levelSavepoint(level));
        return;
    }
    QVector<QPointer<Dataset>> wrote;
    for (const HeldLevel& l : it->levels) wrote += l.wrote;
    heldEdits().erase(it);
    try {
        commit(db);
    } catch (...) {
        reread(wrote, ds);
        throw;
    }
}

void dropHeldEdit(Dataset* ds, const QSqlDatabase& db, bool rereadWriters)
{
    auto it = heldEdits().find(db.connectionName());
    if (it == heldEdits().end()) return;
    const int level = levelOf(*it, ds);
    if (level < 0) return;
    QVector<QPointer<Dataset>> wrote;
    for (int i = level; i < it->levels.size(); ++i) wrote += it->levels.at(i).wrote;
    if (level > 0) {
        it->levels.resize(level);
        quietly(db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + levelSavepoint(level));
        quietly(db, QStringLiteral("RELEASE SAVEPOINT ") + levelSavepoint(level));
    } else {
        heldEdits().erase(it);
        QSqlDatabase conn = db;
        ended(conn);
        conn.rollback();
    }
    if (rereadWriters) reread(wrote, ds);
}

} // namespace DatasetImpl
