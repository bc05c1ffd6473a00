// A record's Save (RecordEdit.h): its pending rows and its own row written to the database in one
// transaction, each only where what the edit read is still stored.
#include <QSet>
#include <QSqlQuery>

#include "platform/DatasetPrivate.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/EditOverlay.h"
#include "platform/EditRouting.h"
#include "platform/EditTexts.h"
#include "platform/HeldEditState.h"
#include "platform/Messages.h"
#include "platform/RecordEdit.h"
#include "platform/StoredRow.h"

using namespace HeldEditState;

namespace {

// What another workstation did to a row since the edit read it.
struct Conflict {
    EditOverlay::Row row;
    RecordEdit::Texts::SaveConflict told; // the row as the user knows it, and what differs
    QStringList adopted;     // columns whose stored values saving again knowingly keeps over
    QVariantList stored;
};

struct ConflictsFound {};

using Datasets = QVector<QPointer<Dataset>>;

// Whether a column holds yes/no values: as the catalogue declares it, or as the edit's datasets
// know it (the server keeps yes/no as whole numbers).
bool isYesNo(const EditOverlay::Row& row, int column, const Datasets& datasets)
{
    if (row.yesNo.value(column)) return true;
    for (const QPointer<Dataset>& ds : datasets) {
        if (!ds || ds->updateTable().compare(row.table, Qt::CaseInsensitive) != 0) continue;
        const int i = ds->fieldIndex(row.columns.at(column));
        if (i >= 0) return ds->isBooleanField(i);
    }
    return false;
}

QVariantMap named(const EditOverlay::Row& row, const QVariantList& values)
{
    QVariantMap out;
    for (int i = 0; i < row.columns.size() && i < values.size(); ++i) out.insert(row.columns.at(i), values.at(i));
    return out;
}

QString condition(bool pg, const QString& column)
{
    return DatasetSql::quoteColumn(column) + (pg ? QStringLiteral(" IS NOT DISTINCT FROM ?") : QStringLiteral(" IS ?"));
}

// The row as stored now, in the row's column order; false when it is gone.
bool readStored(const QSqlDatabase& db, const EditOverlay::Row& row, QVariantList* stored)
{
    return StoredRow::read(db, row.table, {row.columns.at(row.key)}, {row.values.value(row.key, row.original.value(row.key))},
                           row.columns, stored);
}

// A table's insert of the rows added, made once per Save: its statement is written and prepared
// for the first row only (a wide table's column list costs as much as the row itself).
struct Insert {
    QString sql;
    QSqlQuery query;
};

// Writes one pending row where what was read is still stored; a row that cannot be written so is
// described in found instead.
// inserts: one per table, by the table's name as the edit holds it.
void applyRow(const QSqlDatabase& db, const EditOverlay::Row& row, QVector<Conflict>* found, QHash<QString, Insert>* inserts,
              const Datasets& datasets)
{
    if (row.state == 'I') {
        auto insert = inserts->find(row.table);
        if (insert == inserts->end()) {
            QStringList cols, marks;
            for (const QString& c : row.columns) {
                cols << DatasetSql::quoteColumn(c);
                marks << QStringLiteral("?");
            }
            insert = inserts->insert(row.table, {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                     .arg(DatasetSql::quoteTable(db, row.table), cols.join(", "), marks.join(", ")),
                                                 QSqlQuery(db)});
        }
        DatasetSql::runPositional(insert->query, insert->sql, row.values);
        return;
    }
    const bool pg = DatasetSql::isPostgres(db);
    const QString table = DatasetSql::quoteTable(db, row.table);
    const QString key = DatasetSql::quoteColumn(row.columns.at(row.key));
    const QStringList locking = RecordEdit::lockingColumns(row.table);
    QSqlQuery q(db);
    QVector<int> changed, guarded;
    for (int i = 0; i < row.columns.size(); ++i) {
        const bool differs = row.state == 'U' && !DatasetValue::same(row.values.at(i), row.original.value(i));
        if (differs) changed << i;
        if ((differs || locking.contains(row.columns.at(i), Qt::CaseInsensitive)) && i != row.key) guarded << i;
    }
    if (row.original.isEmpty()) guarded.clear();  // never read from the database: nothing to find again
    if (row.state == 'U' && changed.isEmpty()) return;
    QStringList where{key + QStringLiteral(" = ?")};
    QVariantList bound;
    QString sql;
    if (row.state == 'U') {
        QStringList sets;
        for (int i : changed) {
            sets << DatasetSql::quoteColumn(row.columns.at(i)) + QStringLiteral(" = ?");
            bound << row.values.at(i);
        }
        sql = QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(", "));
    } else {
        sql = QStringLiteral("DELETE FROM %1").arg(table);
    }
    bound << row.original.value(row.key, row.values.value(row.key));
    for (int i : guarded) {
        where << condition(pg, row.columns.at(i));
        bound << row.original.at(i);
    }
    DatasetSql::runPositional(q, sql + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")), bound);
    if (DatasetSql::rowsAffected(q) > 0) return;

    Conflict c;
    c.row = row;
    c.told.name = RecordEdit::rowName(row.table, named(row, row.original.isEmpty() ? row.values : row.original),
                                      row.columns.at(row.key));
    QVariantList stored;
    if (!readStored(db, row, &stored)) {
        if (row.state == 'D') return;  // deleted here and there: done
        c.told.gone = true;
        found->append(c);
        return;
    }
    for (int i : guarded) {
        const QVariant* mine = row.state == 'U' ? &row.values.at(i) : nullptr;
        const StoredRow::Change change = StoredRow::change(row.original.at(i), stored.at(i), mine,
                                                           locking.contains(row.columns.at(i), Qt::CaseInsensitive));
        if (change == StoredRow::Change::None) continue;
        c.told.locked = c.told.locked || change == StoredRow::Change::Locking;
        c.told.values << StoredRow::told(change, RecordEdit::caption(row.table, row.columns.at(i)), row.original.at(i),
                                         stored.at(i), mine, isYesNo(row, i, datasets));
        c.adopted << row.columns.at(i);
        c.stored << stored.at(i);
    }
    if (c.told.values.isEmpty()) {
        // Stored under another form of the same values: written without the guard.
        QVariantList loose = bound.mid(0, bound.size() - guarded.size());
        DatasetSql::runPositional(q, sql + QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?"), loose);
        return;
    }
    found->append(c);
}

QString message(const QVector<Conflict>& found)
{
    QList<RecordEdit::Texts::SaveConflict> rows;
    for (const Conflict& c : found) rows << c.told;
    return RecordEdit::Texts::conflicts(rows);
}

// Writes an edit's pending rows of one connection in a transaction of their own (run: also in it,
// after them). Refuses with every conflict told; the ones that saving again may go over are
// adopted meanwhile, so that the next Save keeps the user's values knowingly.
void writePending(const QString& base, int id, const Datasets& datasets, const std::function<void()>& before,
                  const std::function<void()>& after, QSet<QString>* updated = nullptr)
{
    QSqlDatabase db = QSqlDatabase::database(base, false);
    QSqlDatabase edit = EditOverlay::connectionOf(base);
    if (edit.isValid()) EditRouting::recover(edit);
    QVector<EditOverlay::Row> rows;
    if (edit.isValid()) {
        try {
            rows = EditOverlay::pending(edit, id);
        } catch (const DatasetError&) {
            // The server connection was lost and is open again: the edit's writes run anew first.
            if (!EditOverlay::lost(edit)) throw;
            EditRouting::recover(edit);
            rows = EditOverlay::pending(edit, id);
        }
    }
    // Writes that could not run again would store less than the user typed.
    if (const Edit* e = editById(id); e && e->replayFailed) throw DatasetError(RecordEdit::Texts::notReplayed());
    QVector<Conflict> found;
    RecordEdit::Outside direct(db);
    try {
        inTransaction(db, [&] {
            if (before) before();
            QHash<QString, Insert> inserts;
            for (const EditOverlay::Row& row : rows) applyRow(db, row, &found, &inserts, datasets);
            if (!found.isEmpty()) throw ConflictsFound{};
            if (after) after();
        });
    } catch (const ConflictsFound&) {
        for (const Conflict& c : found) {
            if (c.told.locked) continue;
            if (c.told.gone) {
                EditOverlay::discard(edit, c.row);
                EditRouting::dropped(base, id, c.row);
            } else {
                EditOverlay::adopt(edit, c.row, c.adopted, c.stored);
                EditRouting::adopted(base, id, c.row, c.adopted, c.stored);
            }
        }
        throw DatasetError(message(found));
    }
    if (edit.isValid()) EditOverlay::forget(edit, id, &rows);
    if (updated)
        for (const EditOverlay::Row& row : rows)
            if (row.state == 'U') updated->insert(row.table.toLower());
}

} // namespace

namespace DatasetImpl {

void saveEdit(Dataset* record, const std::function<void()>& check, const std::function<void()>& write)
{
    Edit* e = editOf(record);
    if (!e) {
        write();
        return;
    }
    if (e->replayFailed)
        throw DatasetError(RecordEdit::Texts::notReplayed());
    const int id = e->id;
    const QString base = e->base;
    QSet<QString> updated;
    const Datasets datasets = rowsOf(*e);
    writePending(base, id, datasets, check, write, &updated);
    // The record is saved: what its edit wrote in a database taken along follows, or the user is
    // told it did not.
    for (const QString& companion : registry().companions.value(base)) {
        if (!QSqlDatabase::contains(companion) || !QSqlDatabase::database(companion, false).isOpen()) continue;
        try {
            writePending(companion, id, datasets, {}, {});
        } catch (const DatasetError& error) {
            Messages::show(QStringLiteral("La fiche est enregistrée, mais pas ce que sa modification a écrit dans la base %1 : %2")
                               .arg(companion, error.text));
            if (QSqlDatabase edit = EditOverlay::connectionOf(companion); edit.isValid()) EditOverlay::forget(edit, id);
        }
    }
    Edit done = *editById(id);
    endEdit(id);
    for (const auto& work : done.onSave) {
        try {
            work();
        } catch (const DatasetError& error) {
            Messages::show(error.text);
        }
    }
    // The rows as stored now, another workstation's merged changes included.
    // The rows as stored now, another workstation's changes to the lines updated merged in; the
    // rows added show already what is stored.
    QVector<QPointer<Dataset>> merged;
    for (const QPointer<Dataset>& ds : rowsOf(done))
        if (ds && updated.contains(ds->updateTable().toLower())) merged << ds;
    reread(merged, record, RecordEdit::Texts::savedThen);
}

} // namespace DatasetImpl
