/*
 * Tracks, for each record dataset being inserted, the child rows written under it, so they can be
 * rekeyed when the record's save changes its key. started opens an entry for the record's address.
 * written appends each child row, found again by its ID or ID_PROP column. follow rewrites those
 * rows' key column to the record's current value. forget drops the entry. The entries live in one
 * process-wide hash and last until forget is called for the record.
 */
#include "shell/rules/NewRecordKeys.h"

#include <QHash>

#include "platform/Dataset.h"
#include "platform/DatasetValue.h"

namespace NewRecordKeys {

namespace {

struct Row {
    QString table, idColumn;
    QVariant id;
    const Dataset* rows;
};

struct Insert {
    QString keyField;
    QVariant key;
    QList<Row> written;
};

QHash<const Dataset*, Insert>& inserts()
{
    // Keyed by the record dataset's address, not by its key, so an entry survives the key
    // changing.
    static QHash<const Dataset*, Insert> all;
    return all;
}

// The column that finds a row of rows again: its integer key, or a lot's own.
QString idColumnOf(const Dataset& rows)
{
    for (const char* column : {"ID", "ID_PROP"})
        if (rows.hasField(QLatin1String(column))) return QLatin1String(column);
    return {};
}

} // namespace

void started(const Dataset& record, const QString& keyField, const QVariant& key)
{
    // Calling started again for the same record replaces its entry, with an empty list of written
    // rows.
    inserts().insert(&record, Insert{keyField, key, {}});
}

void written(const Dataset& record, Dataset& rows)
{
    auto it = inserts().find(&record);
    // Writes are noted only while the record is in insert state; rows written after that are not
    // followed.
    if (it == inserts().end() || record.state() != Dataset::State::Insert) return;
    const QString idColumn = idColumnOf(rows);
    const QVariant id = idColumn.isEmpty() ? QVariant() : rows.value(idColumn);
    if (DatasetValue::isNull(id)) return;
    for (const Row& row : it->written)
        if (row.rows == &rows && DatasetValue::same(row.id, id)) return;
    it->written << Row{rows.updateTable(), idColumn, id, &rows};
}

void follow(Dataset& record, const QList<Rows>& rows)
{
    auto it = inserts().find(&record);
    if (it == inserts().end() || record.state() != Dataset::State::Insert) return;
    const QSqlDatabase db = record.database();
    for (const Rows& companion : rows) {
        // Each companion may follow a different field of the record; an empty recordField falls
        // back to the key field given to started.
        const QVariant key = record.value(companion.recordField.isEmpty() ? it->keyField : companion.recordField);
        for (const Row& row : it->written) {
            if (row.rows != companion.rows) continue;
            // Table and column names come from the program, never from what is typed.
            execSql(db,
                    QStringLiteral("UPDATE %1 SET %2 = :now WHERE %3 = :id AND (%2 IS NULL OR %2 <> :was)")
                        .arg(row.table, companion.keyColumn, row.idColumn),
                    {{QStringLiteral("now"), key}, {QStringLiteral("was"), key}, {QStringLiteral("id"), row.id}});
        }
    }
}

QVariantList writtenIds(const Dataset& record, const Dataset& rows)
{
    QVariantList ids;
    const auto it = inserts().constFind(&record);
    if (it == inserts().constEnd()) return ids;
    for (const Row& row : it->written)
        if (row.rows == &rows) ids << row.id;
    return ids;
}

QVariant startKey(const Dataset& record)
{
    const auto it = inserts().constFind(&record);
    return it == inserts().constEnd() ? QVariant() : it->key;
}

void forget(const Dataset& record) { inserts().remove(&record); }

} // namespace NewRecordKeys
