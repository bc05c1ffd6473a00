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
#include "platform/HeldEditState.h"
#include "platform/RecordEdit.h"
#include "platform/ServerConnection.h"

using namespace HeldEditState;

namespace EditRouting {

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

// The server connection was opened again: its temporary tables went with it. The writes of the
// edits under way run again, in their order; one that no longer changes what it changed marks its
// edit, whose Save then refuses rather than store less than the user typed. A server that does not
// answer yet leaves the overlay to be made again at the next use.
void replayAfterLoss(const QSqlDatabase& edit, const QString& base)
{
    if (!edit.isOpen()) {
        ServerConnection::reopenIfLost(edit.driver());
        if (!edit.isOpen()) throw DatasetError(ServerConnection::readMessage());
    }
    EditOverlay::reset(edit);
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
            if (!t.checkHeld && QSqlDatabase::contains(name + QStringLiteral("#fiche")))
                t.checkHeld = EditOverlay::holdsRowsOf(QSqlDatabase::database(name + QStringLiteral("#fiche"), false), t.table);
        }
        return t;
    }
    if (!write && !isRead(sql) && !isSavepoint(sql)) return t;
    QSqlDatabase edit = EditOverlay::editConnection(db);
    if (EditOverlay::lost(edit)) replayAfterLoss(edit, name);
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
        registry().journal.append(Entry{target.edit, EditOverlay::baseOf(target.db.driver()), sql, values, rows});
    }
    return rows;
}

void checkCommand(const Target& target)
{
    if (!target.checkHeld) return;
    // The rows open in the records' sheets first: each record's own, and a line still being typed
    // in one of its grids.
    for (const Edit& e : registry().edits) {
        if (e.base != target.db.connectionName() || !e.record) continue;
        RecordEdit::Outside direct(target.db);
        QVector<QPointer<Dataset>> open = rowsOf(e);
        open.prepend(e.record);
        for (const QPointer<Dataset>& ds : open) {
            RecordEdit::RowName name;
            if (ds && DatasetImpl::commandTouched(ds, target.table, &name))
                throw DatasetError(QStringLiteral("Rien n'a été fait : %1 est en cours de modification sur ce poste. Enregistrez "
                                                  "ou annulez d'abord la fiche qui %2 modifie, puis recommencez.")
                                       .arg(name.text, name.feminine ? QStringLiteral("la") : QStringLiteral("le")));
        }
    }
    if (!QSqlDatabase::contains(target.db.connectionName() + QStringLiteral("#fiche"))) return;
    const QSqlDatabase edit = QSqlDatabase::database(target.db.connectionName() + QStringLiteral("#fiche"), false);
    QVector<int> edits;
    const QVector<EditOverlay::Row> rows = EditOverlay::held(edit, target.table, &edits);
    const QStringList locking = RecordEdit::lockingColumns(target.table);
    for (int i = 0; i < rows.size(); ++i) {
        const EditOverlay::Row& row = rows.at(i);
        QStringList compared;
        for (int c = 0; c < row.columns.size(); ++c) {
            const bool changed = row.values.size() == row.columns.size() && !DatasetValue::same(row.values.at(c), row.original.at(c));
            if (changed || locking.contains(row.columns.at(c), Qt::CaseInsensitive)) compared << row.columns.at(c);
        }
        QStringList quotedColumns;
        for (const QString& c : compared) quotedColumns << DatasetSql::quoteColumn(c);
        QSqlQuery read(target.db);
        read.setForwardOnly(true);
        DatasetSql::runPositional(read, QStringLiteral("SELECT 1%1 FROM %2 WHERE %3 = ?")
                                            .arg(quotedColumns.isEmpty() ? QString() : ", " + quotedColumns.join(", "),
                                                 DatasetSql::quoteTable(target.db, target.table),
                                                 DatasetSql::quoteColumn(row.columns.at(row.key))),
                                  {row.original.at(row.key)});
        bool touched = !read.next();
        for (int c = 0; !touched && c < compared.size(); ++c)
            touched = !DatasetValue::same(read.value(c + 1), row.original.at(row.columns.indexOf(compared.at(c))));
        if (!touched) continue;
        QVariantMap named;
        for (int c = 0; c < row.columns.size(); ++c) named.insert(row.columns.at(c), row.original.at(c));
        const RecordEdit::RowName name = RecordEdit::rowName(target.table, named, row.columns.at(row.key));
        throw DatasetError(QStringLiteral("Rien n'a été fait : %1 est en cours de modification sur ce poste. Enregistrez ou "
                                          "annulez d'abord la fiche qui %2 modifie, puis recommencez.")
                               .arg(name.text, name.feminine ? QStringLiteral("la") : QStringLiteral("le")));
    }
}

void recover(const QSqlDatabase& edit)
{
    if (EditOverlay::lost(edit)) replayAfterLoss(edit, EditOverlay::baseOf(edit.driver()));
}

void transactionBegun(const QSqlDatabase& conn)
{
    if (EditOverlay::baseOf(conn.driver()).isEmpty()) return;
    registry().journalMark.insert(conn.connectionName(), registry().journal.size());
}

void transactionEnded(const QSqlDatabase& conn, bool committed)
{
    EditOverlay::transactionEnded(conn, committed);
    const QString base = EditOverlay::baseOf(conn.driver());
    if (base.isEmpty()) return;
    const int mark = registry().journalMark.take(conn.connectionName());
    if (committed) return;
    QVector<Entry>& journal = registry().journal;
    for (int i = journal.size() - 1; i >= mark && i >= 0; --i)
        if (journal.at(i).connection == base) journal.remove(i);
}

} // namespace EditRouting
