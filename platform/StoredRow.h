#pragma once
// A row as stored now, and what another workstation's change to one of its columns since an edit
// read it means for that edit: the one reader and the one rule of the dataset's own writes, of a
// record's Save and of the commands checked against the rows an edit holds.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace StoredRow {

// columns of table's row whose keyColumns hold keys (a null key: a null column), read through the
// dataset layer (so within a record's edit as that edit reads); false when no such row is stored.
bool read(const QSqlDatabase& db, const QString& table, const QStringList& keyColumns, const QVariantList& keys,
          const QStringList& columns, QVariantList* values);

// What a column stored now differs by from what the edit read.
enum class Change {
    None,     // nothing to tell: the same value, or the edit's own value saved by the other workstation
    Other,    // another's value: saving again knowingly keeps the user's
    Locking,  // a locking column (a line invoiced, a prescription dispatched): refused for good
};
// read: as the edit read it; stored: as stored now; mine: the value the edit writes, or nullptr when
// it writes none there (a column only watched, a row deleted). A locking column is never skipped:
// a refusal shows its stored value in the row, which must refuse again.
Change change(const QVariant& read, const QVariant& stored, const QVariant* mine, bool locking);
// The column as a refusal tells it: the stored value beside the user's, or beside the one read
// when the column locks the row or the edit writes none there.
QString told(Change change, const QString& caption, const QVariant& read, const QVariant& stored, const QVariant* mine,
             bool yesNo);

} // namespace StoredRow
