// A record's edit and what it holds (RecordEdit.h): the journal of the statements written on its
// connection since its Edit or Insert, the short transactions that replay it while the program
// works, and the one that writes it for good at its Save.
#include <QAbstractEventDispatcher>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <memory>

#include "platform/Dataset.h"
#include "platform/DatasetPrivate.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/EditJournal.h"
#include "platform/Messages.h"
#include "platform/RecordEdit.h"
#include "platform/ServerConnection.h"

namespace {

struct Entry {
    QString sql;
    QVariantList values;
    std::shared_ptr<EditJournal::RowGuard> guard;
};

// The records being edited on a connection: the first holds it, each later one keeps its part of
// the journal from its mark on. wrote: the datasets that wrote while it was the last.
struct HeldLevel {
    QPointer<Dataset> owner;
    QVector<QPointer<Dataset>> wrote;
    int mark = 0;
    QVector<std::function<void()>> onSave;  // work outside the database, done once the record is saved
};

struct HeldEdits {
    QSqlDatabase db;
    QVector<HeldLevel> levels;
    QVector<Entry> journal;
    bool replay = false;     // a transaction that replayed the journal is open
    bool replaying = false;  // the statements run now are the journal's own
    bool committing = false; // the Save's transaction is open
    QHash<QString, qlonglong> reserved;  // SQLite: keys to take for good when the replay ends
};

QHash<QString, HeldEdits>& heldEdits()
{
    static QHash<QString, HeldEdits> held;
    return held;
}

// Connections on which a command stands outside the edit (RecordEdit::Outside).
QHash<QString, int>& outsideCount()
{
    static QHash<QString, int> count;
    return count;
}

// Connections whose writes follow the edits of another's records (the quotes of a prescription's
// lines): by the record connection's name.
QHash<QString, QStringList>& companionNames()
{
    static QHash<QString, QStringList> taken;
    return taken;
}

// Opened connections only: a companion closed since (its database reopened) follows nothing.
QVector<QSqlDatabase> companions(const QString& records)
{
    QVector<QSqlDatabase> out;
    for (const QString& name : companionNames().value(records))
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen()) out << db;
        }
    return out;
}

QSet<const Dataset*>& recordsHolding()
{
    static QSet<const Dataset*> records;
    return records;
}

HeldEdits* findHeld(const QString& connection)
{
    auto it = heldEdits().find(connection);
    return it == heldEdits().end() ? nullptr : &it.value();
}

// The held edit that statements on this connection belong to now.
HeldEdits* activeHeld(const QString& connection)
{
    if (outsideCount().value(connection) > 0) return nullptr;
    return findHeld(connection);
}

HeldEdits* activeHeld(const QSqlDriver* driver)
{
    if (!driver) return nullptr;
    for (auto it = heldEdits().begin(); it != heldEdits().end(); ++it)
        if (it->db.driver() == driver) return outsideCount().value(it.key()) > 0 ? nullptr : &it.value();
    return nullptr;
}

bool postgres(const HeldEdits& h) { return DatasetSql::isPostgres(h.db); }

const QString replayBase = QStringLiteral("replay_base");

void endReplay(HeldEdits& h)
{
    if (!h.replay) return;
    h.replay = false;
    if (h.reserved.isEmpty() || postgres(h)) {
        DatasetImpl::rollbackOn(h.db);
        return;
    }
    // Everything undone but the keys the journal's inserts got, which no one else may take.
    DatasetImpl::quietly(h.db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + replayBase);
    DatasetImpl::quietly(h.db, QStringLiteral("RELEASE SAVEPOINT ") + replayBase);
    for (auto it = h.reserved.constBegin(); it != h.reserved.constEnd(); ++it) {
        QSqlQuery known(h.db);
        known.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_sequence WHERE LOWER(name) = LOWER(?)"));
        known.addBindValue(it.key());
        const bool listed = known.exec() && known.next() && known.value(0).toInt() > 0;
        known.finish();
        QSqlQuery reserve(h.db);
        if (listed) {
            reserve.prepare(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE LOWER(name) = LOWER(?) AND seq < ?"));
            reserve.addBindValue(it.value());
            reserve.addBindValue(it.key());
            reserve.addBindValue(it.value());
        } else {
            reserve.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"));
            reserve.addBindValue(it.key());
            reserve.addBindValue(it.value());
        }
        reserve.exec();
    }
    h.reserved.clear();
    QSqlDatabase conn = h.db;
    DatasetImpl::endedOn(conn);
    if (!conn.commit()) conn.rollback();
}

// The stored values of a guarded row and how they differ from what this save expected; empty
// when the row is gone. Throws when the row cannot be read.
QString describeConflict(const HeldEdits& h, const EditJournal::RowGuard& g, bool* gone)
{
    *gone = true;
    QSqlQuery read(h.db);
    read.setForwardOnly(true);
    const QString columns = g.columns.isEmpty() ? QStringLiteral("1") : g.columns.join(QStringLiteral(", "));
    // A read that fails (a lost connection) refuses the save with its own cause: the row is not
    // said deleted on a guess.
    DatasetSql::runPositional(read, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, g.table, g.keyWhere),
                              g.keyValues);
    if (!read.next()) return {};
    *gone = false;
    QStringList others;
    for (int i = 0; i < g.names.size(); ++i)
        others << QStringLiteral("%1 : « %2 » (la vôtre : « %3 »)")
                      .arg(g.names.at(i), DatasetValue::text(read.value(i)), g.mine.value(i));
    return others.join(QStringLiteral(" ; "));
}

// Runs the journal again in the open transaction. checked (the Save): a guarded row that is gone
// or changed refuses it, and the entry then writes without its guard, so that saving again keeps
// the user's values knowingly. Otherwise (a view for the program's own statements) a statement
// that no longer applies is left out.
void replayJournal(HeldEdits& h, bool checked)
{
    DatasetImpl::Restore<bool> guard(h.replaying, true);
    const bool pg = postgres(h);
    for (Entry& e : h.journal) {
        QSqlQuery query(h.db);
        const QString savepoint = QStringLiteral("journal_entry");
        if (!checked && pg) DatasetImpl::quietly(h.db, QStringLiteral("SAVEPOINT ") + savepoint);
        try {
            DatasetSql::runPositional(query, e.sql, e.values);
        } catch (const DatasetError& error) {
            if (checked) {
                if (e.guard)
                    throw DatasetError(QStringLiteral("L'enregistrement %1 de la table %2 n'a pas pu être enregistré : %3")
                                           .arg(e.guard->record, e.guard->tableName, error.text),
                                       error.code);
                throw;
            }
            if (pg) DatasetImpl::quietly(h.db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
            continue;
        }
        if (!checked && pg) DatasetImpl::quietly(h.db, QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        if (!checked || !e.guard || query.numRowsAffected() > 0) continue;
        const EditJournal::RowGuard g = *e.guard;
        bool gone = true;
        const QString others = describeConflict(h, g, &gone);
        e.sql = g.looseSql;
        e.values = g.looseValues;
        e.guard.reset();
        if (gone)
            throw DatasetError(QStringLiteral("L'enregistrement %1 de la table %2 a été supprimé par un autre poste depuis "
                                              "qu'il a été lu : rien n'a été enregistré. Enregistrez de nouveau pour garder "
                                              "le reste de vos modifications, ou annulez.")
                                   .arg(g.record, g.tableName));
        throw DatasetError(QStringLiteral("L'enregistrement %1 de la table %2 a été modifié par un autre poste depuis "
                                          "qu'il a été lu : rien n'a été enregistré. Valeurs enregistrées par l'autre "
                                          "poste : %3. Enregistrez de nouveau pour garder les vôtres, ou annulez.")
                               .arg(g.record, g.tableName, others));
    }
}

void watchIdle()
{
    // The replaying transaction ends each time the program waits for the user.
    static QPointer<QAbstractEventDispatcher> watched;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || watched == dispatcher) return;
    watched = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] { RecordEdit::settle(); });
}

void openReplayOn(HeldEdits& h)
{
    DatasetImpl::beginOn(h.db);
    h.replay = true;
    if (!postgres(h)) DatasetImpl::quietly(h.db, QStringLiteral("SAVEPOINT ") + replayBase);
    try {
        replayJournal(h, false);
    } catch (...) {
        endReplay(h);
        throw;
    }
    watchIdle();
}

// The rows these datasets hold are no longer those of the database: they read them again.
void reread(const QVector<QPointer<Dataset>>& wrote, const Dataset* record)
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

int levelOf(const HeldEdits& held, const Dataset* ds)
{
    for (int i = held.levels.size() - 1; i >= 0; --i)
        if (held.levels.at(i).owner == ds) return i;
    return -1;
}

} // namespace

// ---------------------------------------------------------------- the statement layer's hooks

bool EditJournal::isWrite(const QString& sql)
{
    int i = 0;
    while (i < sql.size() && (sql.at(i).isSpace() || sql.at(i) == '(')) ++i;
    int j = i;
    while (j < sql.size() && sql.at(j).isLetter()) ++j;
    const QString word = sql.mid(i, j - i).toUpper();
    static const QSet<QString> notWrites{"SELECT", "WITH", "SAVEPOINT", "RELEASE", "ROLLBACK", "BEGIN", "COMMIT",
                                         "END", "SET", "SHOW", "LOCK", "PRAGMA", "EXPLAIN", "VALUES", ""};
    return !notWrites.contains(word);
}

void EditJournal::beforeStatement(const QSqlDriver* driver, bool write)
{
    HeldEdits* h = activeHeld(driver);
    if (!h || h->replay || h->committing || h->replaying) return;
    if (DatasetImpl::depthOf(h->db.connectionName()) > 0) return;  // another transaction governs
    if (!write && h->journal.isEmpty()) return;
    openReplayOn(*h);
}

void EditJournal::afterWrite(const QSqlDriver* driver, const QString& sql, const QVariantList& values)
{
    HeldEdits* h = activeHeld(driver);
    if (!h || !h->replay || h->replaying || h->committing) return;
    h->journal.append(Entry{sql, values, nullptr});
}

void EditJournal::statementFailed(const QSqlDriver* driver)
{
    HeldEdits* h = activeHeld(driver);
    if (!h || !h->replay || h->replaying) return;
    if (DatasetImpl::depthOf(h->db.connectionName()) == 1) endReplay(*h);
}

void EditJournal::guardLastWrite(const QSqlDatabase& db, std::shared_ptr<RowGuard> guard)
{
    HeldEdits* h = activeHeld(db.connectionName());
    if (!h || !h->replay || h->committing || h->journal.isEmpty()) return;
    h->journal.last().guard = std::move(guard);
}

void EditJournal::reserveKey(const QSqlDatabase& db, const QString& table, const QVariant& key)
{
    HeldEdits* h = activeHeld(db.connectionName());
    if (!h || !h->replay || h->committing || postgres(*h)) return;
    const qlonglong n = key.toLongLong();
    if (n > h->reserved.value(table)) h->reserved.insert(table, n);
}

void EditJournal::replaceLastWrite(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    HeldEdits* h = activeHeld(db.connectionName());
    if (!h || !h->replay || h->committing || h->journal.isEmpty()) return;
    h->journal.last().sql = sql;
    h->journal.last().values = values;
}

// ---------------------------------------------------------------- the dataset layer's side

namespace DatasetImpl {

bool holdsEdit(const Dataset* ds) { return recordsHolding().contains(ds); }

bool holdEdit(Dataset* ds, const QSqlDatabase& db)
{
    const QString name = db.connectionName();
    if (outsideCount().value(name) > 0) return false;
    const int depth = depthOf(name);
    HeldEdits* h = findHeld(name);
    // A command's own transaction, or a unit of work, governs what it edits.
    if (!h) {
        if (depth > 0) return false;
        HeldEdits fresh;
        fresh.db = db;
        h = &heldEdits().insert(name, fresh).value();
    } else if (h->committing || depth > (h->replay ? 1 : 0)) {
        return false;
    }
    h->levels.append(HeldLevel{ds, {}, int(h->journal.size())});
    for (const QSqlDatabase& companion : companions(name)) {
        const QString other = companion.connectionName();
        HeldEdits* c = findHeld(other);
        if (!c) {
            if (depthOf(other) > 0) continue;
            HeldEdits fresh;
            fresh.db = companion;
            c = &heldEdits().insert(other, fresh).value();
            h = findHeld(name);  // the table may have moved
        }
        c->levels.append(HeldLevel{ds, {}, int(c->journal.size())});
    }
    return true;
}

bool inHeldEdit(const QSqlDatabase& db) { return activeHeld(db.connectionName()) != nullptr; }

bool openReplay(const QSqlDatabase& db)
{
    HeldEdits* h = activeHeld(db.connectionName());
    if (!h) return false;
    const int depth = depthOf(db.connectionName());
    if (h->committing) return depth > 0;
    if (h->replay) return true;
    if (depth > 0) return false;
    openReplayOn(*h);
    return true;
}

int journalSize(const QSqlDatabase& db)
{
    const HeldEdits* h = activeHeld(db.connectionName());
    return h ? h->journal.size() : 0;
}

void truncateJournal(const QSqlDatabase& db, int size)
{
    HeldEdits* h = activeHeld(db.connectionName());
    if (h && size >= 0 && size < h->journal.size()) h->journal.resize(size);
}

void wroteInHeldEdit(Dataset* ds, const QSqlDatabase& db)
{
    HeldEdits* h = activeHeld(db.connectionName());
    if (!h || h->levels.isEmpty()) return;
    QVector<QPointer<Dataset>>& wrote = h->levels.last().wrote;
    for (const QPointer<Dataset>& w : wrote)
        if (w == ds) return;
    wrote.append(ds);
}

bool heldEditWrote(const Dataset* ds, const QSqlDatabase& db)
{
    const HeldEdits* h = findHeld(db.connectionName());
    if (!h) return false;
    const int level = levelOf(*h, ds);
    for (int i = std::max(level, 0); level >= 0 && i < h->levels.size(); ++i)
        for (const QPointer<Dataset>& w : h->levels.at(i).wrote)
            if (w && w != ds) return true;
    return false;
}

bool isOutermostHeld(const Dataset* ds, const QSqlDatabase& db)
{
    const HeldEdits* h = findHeld(db.connectionName());
    return h && !h->levels.isEmpty() && h->levels.first().owner == ds;
}

void commitHeldEdit(Dataset* ds, const QSqlDatabase& db, const std::function<void()>& write)
{
    const QString name = db.connectionName();
    HeldEdits* h = findHeld(name);
    if (!h || levelOf(*h, ds) != 0) {
        write();
        return;
    }
    if (h->replay) {
        if (depthOf(name) > 1)
            throw DatasetError(QStringLiteral("Impossible d'enregistrer la fiche pendant qu'une autre opération est en "
                                              "cours : rien n'a été enregistré."));
        endReplay(*h);
    }
    QSqlDatabase conn = db;
    beginOn(conn);
    h->committing = true;
    try {
        replayJournal(*h, true);
        write();
    } catch (...) {
        // Nothing written, the journal kept: the user saves again or cancels.
        if (HeldEdits* still = findHeld(name)) still->committing = false;
        rollbackOn(conn);
        ServerConnection::throwIfLost(conn.driver());
        throw;
    }
    if (HeldEdits* still = findHeld(name)) still->committing = false;
    commitOn(conn);  // refused: nothing written, the journal kept
    QVector<std::function<void()>> onSave;
    if (HeldEdits* done = findHeld(name))
        for (const HeldLevel& l : done->levels) onSave += l.onSave;
    heldEdits().remove(name);
    for (const QSqlDatabase& companion : companions(name)) commitCompanion(ds, companion);
    for (const auto& work : onSave) {
        try {
            work();
        } catch (const DatasetError& e) {
            Messages::show(e.text);
        }
    }
}

void commitCompanion(Dataset* ds, const QSqlDatabase& companion)
{
    const QString name = companion.connectionName();
    HeldEdits* c = findHeld(name);
    if (!c || levelOf(*c, ds) != 0) return;
    // The record is saved: what its edit wrote here follows, or the user is told it did not.
    try {
        if (c->replay) endReplay(*c);
        if (!c->journal.isEmpty()) {
            QSqlDatabase conn = companion;
            beginOn(conn);
            c->committing = true;
            try {
                replayJournal(*c, true);
            } catch (...) {
                if (HeldEdits* still = findHeld(name)) still->committing = false;
                rollbackOn(conn);
                throw;
            }
            if (HeldEdits* still = findHeld(name)) still->committing = false;
            commitOn(conn);
        }
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("La fiche est enregistrée, mais pas ce que sa modification a écrit dans la base %1 : %2")
                           .arg(name, e.text));
    }
    heldEdits().remove(name);
}

void keepHeldEdit(Dataset* ds, const QSqlDatabase& db)
{
    for (const QSqlDatabase& companion : companions(db.connectionName())) keepHeldEdit(ds, companion);
    HeldEdits* h = findHeld(db.connectionName());
    if (!h) return;
    const int level = levelOf(*h, ds);
    if (level < 0) return;
    if (level == 0) {  // kept already by its Save's transaction (commitHeldEdit)
        heldEdits().remove(db.connectionName());
        return;
    }
    // What this record wrote goes on with the record under it.
    QVector<QPointer<Dataset>> wrote;
    QVector<std::function<void()>> onSave;
    for (int i = level; i < h->levels.size(); ++i) {
        wrote += h->levels.at(i).wrote;
        onSave += h->levels.at(i).onSave;
    }
    h->levels.resize(level);
    h->levels.last().wrote += wrote;
    h->levels.last().onSave += onSave;
}

void dropHeldEdit(Dataset* ds, const QSqlDatabase& db, bool rereadWriters)
{
    const QString name = db.connectionName();
    for (const QSqlDatabase& companion : companions(name)) dropHeldEdit(ds, companion, rereadWriters);
    HeldEdits* h = findHeld(name);
    if (!h) return;
    const int level = levelOf(*h, ds);
    if (level < 0) return;
    QVector<QPointer<Dataset>> wrote;
    for (int i = level; i < h->levels.size(); ++i) wrote += h->levels.at(i).wrote;
    const int mark = h->levels.at(level).mark;
    if (mark < h->journal.size()) h->journal.resize(mark);
    // The replaying transaction holds what was just dropped: the next statement replays anew. The
    // whole edit dropped ends it even under a unit of work, which then finds nothing to release.
    if (h->replay && (level == 0 || depthOf(name) == 1)) endReplay(*h);
    if (level > 0) h->levels.resize(level);
    else heldEdits().remove(name);
    if (rereadWriters) reread(wrote, ds);
}

} // namespace DatasetImpl

// ---------------------------------------------------------------- RecordEdit

void RecordEdit::holdTransaction(Dataset* record)
{
    if (!record || recordsHolding().contains(record)) return;
    recordsHolding().insert(record);
    QObject::connect(record, &QObject::destroyed, [record] { recordsHolding().remove(record); });
}

void RecordEdit::settle()
{
    for (auto it = heldEdits().begin(); it != heldEdits().end(); ++it)
        if (it->replay && DatasetImpl::depthOf(it.key()) == 1) endReplay(it.value());
}

bool RecordEdit::isHeld(const QSqlDatabase& db) { return DatasetImpl::inHeldEdit(db); }

void RecordEdit::whenSaved(const QSqlDatabase& db, const std::function<void()>& work)
{
    HeldEdits* h = activeHeld(db.connectionName());
    if (!h || h->levels.isEmpty()) {
        work();
        return;
    }
    h->levels.last().onSave.append(work);
}

void RecordEdit::takeAlong(const QSqlDatabase& companion, const QSqlDatabase& records)
{
    QStringList& list = companionNames()[records.connectionName()];
    if (!list.contains(companion.connectionName())) list.append(companion.connectionName());
}

RecordEdit::Outside::Outside(const QSqlDatabase& db)
{
    const QString name = db.connectionName();
    if (HeldEdits* h = findHeld(name)) {
        // Within a unit of the edit the command cannot stand apart: it belongs to the edit.
        if (h->committing || (h->replay && DatasetImpl::depthOf(name) > 1)) return;
        endReplay(*h);
    }
    connection_ = name;
    ++outsideCount()[name];
}

RecordEdit::Outside::~Outside()
{
    if (connection_.isEmpty()) return;
    if (--outsideCount()[connection_] <= 0) outsideCount().remove(connection_);
}
