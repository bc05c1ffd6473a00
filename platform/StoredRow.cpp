/*
 * Reads one stored row's columns by its key values through a generated SELECT, and decides and
 * words what a column's stored value means for an edit, given the value the edit read and the
 * value it writes.
 */
#include "platform/StoredRow.h"

#include <QSqlQuery>

#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/EditTexts.h"
#include "platform/RecordEdit.h"

namespace StoredRow {

bool read(const QSqlDatabase& db, const QString& table, const QStringList& keyColumns, const QVariantList& keys,
          const QStringList& columns, QVariantList* values)
{
    // The constant first column keeps the query valid when no columns are asked for and still
    // tells whether a row exists; the values therefore start at result index 1.
    QStringList selected{QStringLiteral("1")}, where;
    for (const QString& c : columns) selected << DatasetSql::quoteColumn(c);
    QVariantList bound;
    for (int i = 0; i < keyColumns.size(); ++i) {
        const QString column = DatasetSql::quoteColumn(keyColumns.at(i));
        // A null key is matched with IS NULL, since = against a null never matches in SQL; only
        // non-null keys are bound, in keyColumns order.
        if (DatasetValue::isNull(keys.value(i))) {
            where << column + QStringLiteral(" IS NULL");
        } else {
            where << column + QStringLiteral(" = ?");
            bound << keys.at(i);
        }
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::runPositional(q, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                     .arg(selected.join(QStringLiteral(", ")), DatasetSql::quoteTable(db, table),
                                          where.join(QStringLiteral(" AND "))),
                              bound);
    if (!q.next()) return false;
    values->clear();
    for (int c = 0; c < columns.size(); ++c) values->append(q.value(c + 1));
    return true;
}

Change change(const QVariant& read, const QVariant& stored, const QVariant* mine, bool locking)
{
    // An unchanged value is tested first; a locking column is reported before the edit's own value
    // is looked at, so it counts even when the other workstation stored the very value the edit
    // writes.
    if (DatasetValue::same(stored, read)) return Change::None;
    if (locking) return Change::Locking;
    if (mine && DatasetValue::same(stored, *mine)) return Change::None;
    return Change::Other;
}

QString told(Change change, const QString& caption, const QVariant& read, const QVariant& stored, const QVariant* mine,
             bool yesNo)
{
    const QString now = RecordEdit::shown(stored, yesNo);
    if (change == Change::Locking || !mine) return RecordEdit::Texts::lockedValue(caption, now, RecordEdit::shown(read, yesNo));
    return RecordEdit::Texts::otherValue(caption, now, RecordEdit::shown(*mine, yesNo));
}

} // namespace StoredRow
