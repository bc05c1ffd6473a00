// Where each statement runs while records are edited (EditRouting.h).
#include "platform/EditRouting.h"

#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/DatasetPrivate.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/EditOverlay.h"
#include "platform/EditTexts.h"
#include "platform/HeldEditState.h"
#include "platform/RecordEdit.h"
#include "platform/ServerConnection.h"
#include "platform/StoredRow.h"

using namespace HeldEditState;

namespace EditRouting {

// Within the command's transaction: the rows of its table that edits hold changed, as stored before
// its write (checkCommand compares them after it).
void watchHeld(Target& target);

namespace {

QString firstWord(const QString& sql, int* end)
{
    int i = 0;
    while (i < sql.size() && (sql.at(i).isSpace() || sql.at(i) == '(')) ++i;
    int j = i;
    while (j < sql.size() && sql.at(j).isLetter()) ++j;
    if (end) *end = j;
    return sql.mid(i, j - i).toUpper();
}

bool isRead(const QString& sql)
{
    const QString word = firstWord(sql, nullptr);
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH");
}

// A savepoint of a unit of work: it belongs where the unit's statements run.
bool isSavepoint(const QString& sql)
{
    const QString word = firstWord(sql, nullptr);
    return word == QLatin1String("SAVEPOINT") || word == QLatin1String("RELEASE") || word == QLatin1String("ROLLBACK");
}

void tag(const QSqlDatabase& edit, int id) { EditOverlay::tagWrites(edit, id); }

bool postgres(const QSqlDatabase& db) { return DatasetSql::isPostgres(db); }

// A savepoint on an edit connection: the journal's size is kept at SAVEPOINT; ROLLBACK TO undoes
// the writes since, so the journal drops them too, lest a connection lost later run them again.
void followSavepoint(const QSqlDatabase& edit, const QString& base, const QString& sql)
{
    QStringList words = sql.simplified().toUpper().split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    const QString verb = words.takeFirst();
    if (verb == QLatin1String("ROLLBACK")) {
        if (words.value(0) != QLatin1String("TO")) return;  // the whole transaction: transactionEnded
        words.removeFirst();
    }
    if (words.value(0) == QLatin1String("SAVEPOINT") && verb != QLatin1String("SAVEPOINT")) words.removeFirst();
    const QString name = words.value(0);
    if (name.isEmpty()) return;
    QVector<QPair<QString, int>>& marks = registry().savepointMarks[edit.connectionName()];
    QVector<Entry>& journal = registry().journal;
    if (verb == QLatin1String("SAVEPOINT")) {
        marks.append({name, journal.size()});
        return;
    }
    int at = marks.size() - 1;
    while (at >= 0 && marks.at(at).first != name) --at;
    if (at < 0) return;
    if (verb == QLatin1String("ROLLBACK")) {
        for (int i = journal.size() - 1; i >= marks.at(at).second && i >= 0; --i)
            if (journal.at(i).connection == base) journal.remove(i);
        marks.resize(at + 1);  // the savepoint stays, for another rollback to it
    } else {
        marks.resize(at);
    }
}

// Edit connections whose writes were run again within the transaction open there.
QSet<QString>& replayedWithin()
{
    static QSet<QString> names;
    return names;
}

// The server connection was opened again: its temporary tables went with it. The writes of the
// edits under way run again, in their order; one that no longer changes what it changed marks its
// edit, whose Save then refuses rather than store less than the user typed. A server that does not
// answer yet leaves the overlay to be made again at the next use.
void replayAfterLoss(const QSqlDatabase& edit, const QString& base)
{
    if (!edit.isOpen()) {
        ServerConnection::reopenIfLost(edit.driver());
        // The edit's writes could not be taken up again: said as of a save, which keeps them.
        if (!edit.isOpen()) throw DatasetError(ServerConnection::message(false));
    }
    EditOverlay::reset(edit);
    // Run within a transaction, the writes would go with it if it is undone: they run again then.
    if (DatasetImpl::transactionOpen(edit.connectionName())) replayedWithin().insert(edit.connectionName());
    // The rows as the edits first read them come back first: each write then finds its rows as it
    // did, whatever another workstation stored meanwhile, and the Save meets that change as it
    // would have without the loss (told with both values, the user's kept for the next Save).
    for (const Entry& entry : registry().journal)
        if (entry.connection == base && !entry.firstRead.isEmpty() && editById(entry.edit))
            EditOverlay::restoreFirstRead(edit, writeTable(entry.sql), entry.edit, entry.firstRead);
    for (const Entry& entry : registry().journal) {
        if (entry.connection != base) continue;
        Edit* e = editById(entry.edit);
        if (!e) continue;
        tag(edit, entry.edit);
        if (!EditOverlay::cover(edit, writeTable(entry.sql))) {
            e->replayFailed = true;
            continue;
        }
        QSqlQuery q(edit);
        bool ok = q.prepare(entry.sql);
        for (const QVariant& v : entry.values) q.addBindValue(DatasetSql::toDb(true, v));
        ok = ok && q.exec();
        if (!ok) {
            try {
                ServerConnection::throwIfLost(q.driver(), false, q.lastError().nativeErrorCode());
            } catch (const DatasetError&) {
                EditOverlay::markLost(edit);  // gone again: made anew at the next use
                throw;
            }
            e->replayFailed = true;  // the engine refused it: the rest goes on
            continue;
        }
        if (q.numRowsAffected() != entry.rows) e->replayFailed = true;
    }
    for (const Refused& r : registry().refused) {
        if (r.connection != base || !editById(r.edit)) continue;
        EditOverlay::Row row;
        row.table = r.table;
        row.columns = r.columns;
        row.values = {r.key};
        if (r.columns.isEmpty()) EditOverlay::discard(edit, row);
        else EditOverlay::adopt(edit, row, r.columns, r.stored);
    }
}

} // namespace

bool isWrite(const QString& sql)
{
    const QString word = firstWord(sql, nullptr);
    return word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") || word == QLatin1String("DELETE");
}

QString writeTable(const QString& sql)
{
    int at = 0;
    const QString word = firstWord(sql, &at);
    const QString rest = sql.mid(at);
    QStringList words;
    // the words after the verb up to the table: INTO, OR REPLACE, FROM
    int i = 0;
    const auto nextWord = [&]() {
        while (i < rest.size() && rest.at(i).isSpace()) ++i;
        int j = i;
        if (j < rest.size() && (rest.at(j) == '"' || rest.at(j) == '[')) {
            const QChar close = rest.at(j) == '"' ? '"' : ']';
            ++j;
            while (j < rest.size() && rest.at(j) != close) ++j;
            const QString name = rest.mid(i + 1, j - i - 1);
            i = j + 1;
            return name;
        }
        while (j < rest.size() && (rest.at(j).isLetterOrNumber() || rest.at(j) == '_' || rest.at(j) == '.')) ++j;
        const QString name = rest.mid(i, j - i);
        i = j;
        return name;
    };
    QString name = nextWord();
    while (!name.isEmpty()) {
        const QString upper = name.toUpper();
        if (upper != QLatin1String("INTO") && upper != QLatin1String("FROM") && upper != QLatin1String("OR") &&
            upper != QLatin1String("REPLACE") && upper != QLatin1String("IGNORE") && upper != QLatin1String("ONLY"))
            break;
        name = nextWord();
    }
    if (word.isEmpty() || name.isEmpty()) return {};
    return name.section('.', -1);
}

bool routes(const QSqlDatabase& db)
{
    Registry& r = registry();
    if (r.edits.isEmpty() || !EditOverlay::baseOf(db.driver()).isEmpty()) return false;
    const QString name = db.connectionName();
    const int id = currentEdit();
    const Edit* e = id > 0 && r.outside.value(name) == 0 ? editById(id) : nullptr;
    return e && (e->base == name || r.companions.value(e->base).contains(name));
}

Target route(const QSqlDatabase& db, const QString& sql)
{
    Target t;
    t.db = db;
    Registry& r = registry();
    if (r.edits.isEmpty() || !EditOverlay::baseOf(db.driver()).isEmpty()) return t;
    const QString name = db.connectionName();
    const bool write = isWrite(sql);
    if (write) t.table = writeTable(sql);
    const int id = currentEdit();
    Edit* e = id > 0 && r.outside.value(name) == 0 ? editById(id) : nullptr;
    const bool ours = e && (e->base == name || r.companions.value(e->base).contains(name));
    if (!ours) {
        // A command's write (not a Save's, which stands outside to write the edit's own rows): on a
        // table whose rows an edit holds, or of a record being edited.
        if (write && !t.table.isEmpty() && r.outside.value(name) == 0) {
            for (const Edit& other : r.edits)
                if (other.base == name && other.record) t.checkHeld = true;
            if (const QSqlDatabase edit = EditOverlay::connectionOf(name); !t.checkHeld && edit.isValid())
                t.checkHeld = EditOverlay::holdsRowsOf(edit, t.table);
            watchHeld(t);
        }
        return t;
    }
    if (!write && !isRead(sql) && !isSavepoint(sql)) return t;
    QSqlDatabase edit = EditOverlay::editConnection(db);
    // The unit's transaction begins there first: a connection the server dropped is opened again
    // and its edits' writes run again before it, so that a unit undone never undoes them.
    DatasetImpl::beforeStatement(edit);
    if (EditOverlay::lost(edit)) replayAfterLoss(edit, name);
    if (isSavepoint(sql)) followSavepoint(edit, name, sql);
    if (write) {
        // A table without a key cannot hold a pending row: what is written there goes to the database.
        if (t.table.isEmpty() || !EditOverlay::cover(edit, t.table)) return t;
        tag(edit, e->id);
        if (!postgres(edit)) t.clock = EditOverlay::writeClock(edit);
    }
    t.db = edit;
    t.routed = true;
    t.edit = e->id;
    return t;
}

int afterStatement(const Target& target, const QString& sql, const QVariantList& values, int engineCount)
{
    if (!target.routed || target.table.isEmpty()) return engineCount;
    const int rows = postgres(target.db) ? engineCount : int(EditOverlay::writeClock(target.db) - target.clock);
    if (rows > 0) {
        if (Edit* e = editById(target.edit)) e->wrote = true;
        Entry entry{target.edit, EditOverlay::baseOf(target.db.driver()), sql, values, rows, {}};
        // An insert reads no stored row; only the server loses its overlay with its connection.
        if (postgres(target.db) && firstWord(sql, nullptr) != QLatin1String("INSERT"))
            entry.firstRead = EditOverlay::takeFirstRead(target.db, target.table);
        registry().journal.append(entry);
    }
    return rows;
}

void adopted(const QString& base, int edit, const EditOverlay::Row& row, const QStringList& columns,
             const QVariantList& stored)
{
    registry().refused.append(Refused{edit, base, row.table, row.values.value(row.key), columns, stored});
}

void dropped(const QString& base, int edit, const EditOverlay::Row& row)
{
    registry().refused.append(Refused{edit, base, row.table, row.values.value(row.key), {}, {}});
}

namespace {

// The watched columns of a row as stored now; false when the row is gone.
bool readWatched(const QSqlDatabase& db, const Watched& w, QVariantList* values)
{
    return StoredRow::read(db, w.table, w.keyColumns, w.keys, w.columns, values);
}

// The rows of table the edits on db hold changed: the rows open in the records' sheets (each
// record's own, a line still being typed in one of its grids) and the rows waiting for a Save.
QVector<Watched> heldRows(const QSqlDatabase& db, const QString& table)
{
    QVector<Watched> out;
    for (const Edit& e : registry().edits) {
        if (e.base != db.connectionName() || !e.record) continue;
        QVector<QPointer<Dataset>> open = rowsOf(e);
        open.prepend(e.record);
        for (const QPointer<Dataset>& ds : open) {
            DatasetImpl::OpenRow row;
            if (!ds || !DatasetImpl::openRow(ds, table, &row)) continue;
            Watched w;
            w.table = table;
            w.keyColumns = row.keyColumns;
            w.keys = row.keys;
            w.columns = row.columns;
            w.name = row.name;
            out << w;
        }
    }
    const QSqlDatabase edit = EditOverlay::connectionOf(db.connectionName());
    if (!edit.isValid()) return out;
    const QStringList locking = RecordEdit::lockingColumns(table);
    for (const EditOverlay::Row& row : EditOverlay::held(edit, table, nullptr)) {
        Watched w;
        w.table = table;
        w.keyColumns = QStringList{row.columns.at(row.key)};
        w.keys = QVariantList{row.original.at(row.key)};
        for (int c = 0; c < row.columns.size(); ++c) {
            const bool changed = row.values.size() == row.columns.size() && !DatasetValue::same(row.values.at(c), row.original.at(c));
            if (changed || locking.contains(row.columns.at(c), Qt::CaseInsensitive)) w.columns << row.columns.at(c);
        }
        QVariantMap named;
        for (int c = 0; c < row.columns.size(); ++c) named.insert(row.columns.at(c), row.original.at(c));
        w.name = RecordEdit::rowName(table, named, row.columns.at(row.key));
        out << w;
    }
    return out;
}

} // namespace

void watchHeld(Target& target)
{
    if (!target.checkHeld || DatasetImpl::depthOf(target.db.connectionName()) == 0) return;
    RecordEdit::Outside direct(target.db);
    target.watched = heldRows(target.db, target.table);
    for (Watched& w : target.watched) w.stored = readWatched(target.db, w, &w.before);
}

void checkCommand(const Target& target)
{
    if (!target.checkHeld) return;
    RecordEdit::Outside direct(target.db);
    for (const Watched& w : target.watched) {
        QVariantList now;
        const bool stored = readWatched(target.db, w, &now);
        bool touched = stored != w.stored;
        for (int c = 0; !touched && stored && c < now.size(); ++c) touched = !DatasetValue::same(now.at(c), w.before.at(c));
        if (touched) throw DatasetError(RecordEdit::Texts::commandRefused(w.name));
    }
}

void recover(const QSqlDatabase& edit)
{
    if (EditOverlay::lost(edit)) replayAfterLoss(edit, EditOverlay::baseOf(edit.driver()));
}

bool readyToSave(const QSqlDatabase& db, QString* why)
{
    if (!DatasetSql::isPostgres(db)) return true;
    // Each one-row read opens again a connection the server dropped.
    const QSqlDatabase edit = EditOverlay::connectionOf(db.connectionName());
    const bool editIdle = edit.isValid() && !DatasetImpl::transactionOpen(edit.connectionName());
    if (!ServerConnection::ready(db, nullptr) || (editIdle && !ServerConnection::ready(edit, nullptr))) {
        if (why) *why = RecordEdit::Texts::serverAway();
        return false;
    }
    if (editIdle) recover(edit);
    return true;
}

void transactionBegun(const QSqlDatabase& conn)
{
    if (EditOverlay::baseOf(conn.driver()).isEmpty()) return;
    registry().journalMark.insert(conn.connectionName(), registry().journal.size());
}

void transactionEnded(const QSqlDatabase& conn, bool committed)
{
    EditOverlay::transactionEnded(conn, committed);
    if (replayedWithin().remove(conn.connectionName()) && !committed) EditOverlay::markLost(conn);
    const QString base = EditOverlay::baseOf(conn.driver());
    if (base.isEmpty()) return;
    const int mark = registry().journalMark.take(conn.connectionName());
    registry().savepointMarks.remove(conn.connectionName());
    if (committed) return;
    QVector<Entry>& journal = registry().journal;
    for (int i = journal.size() - 1; i >= mark && i >= 0; --i)
        if (journal.at(i).connection == base) journal.remove(i);
}

} // namespace EditRouting
