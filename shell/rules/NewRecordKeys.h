#pragma once
// The rows a new record's grids and pages write under its key before its first Save (a report's
// works lines, plants and text; an owner's calls, certificates, lots and remarks; a lot's remarks
// and visits) belong to the record, not to the key it had when they were typed: when the Save
// gives it another number (the one shown was taken by another workstation meanwhile) or a key typed
// or completed after them (a lot's property number), they are stored under that key with it, and
// nothing is left under the former one, nor added to the record that took it.
//
//   onNewRecord:          NewRecordKeys::started(report, "NO_RAP", number);
//   a row's afterPost:    NewRecordKeys::written(report, lines);
//   beforeWrite:          (the number changed) NewRecordKeys::follow(report, {{lines, "NO_RAP"}, …});
//   afterPost/afterCancel: NewRecordKeys::forget(report);
#include <QList>
#include <QString>
#include <QVariant>

class Dataset;

namespace NewRecordKeys {

struct Rows {
    Dataset* rows = nullptr;
    QString keyColumn;    // the column of rows holding the record's key
    QString recordField;  // the record's field it holds; empty: the key field given to started()
};

// The record's insert starts with this key.
void started(const Dataset& record, const QString& keyField, const QVariant& key);
// A row of rows was written (inserted or changed) while the record is being inserted: it is the
// record's (found again by the key column of its table, "ID" or, for lots, "ID_PROP").
void written(const Dataset& record, Dataset& rows);
// Within the record's write: the rows written since its insert started take the keys it has now
// (only rows holding another value are written).
void follow(Dataset& record, const QList<Rows>& rows);
// The keys (their table's "ID" or "ID_PROP") of the rows of rows written since the record's
// insert started: the record's own.
QVariantList writtenIds(const Dataset& record, const Dataset& rows);
// The key the record's insert started with (invalid when none is followed).
QVariant startKey(const Dataset& record);
// The record saved or dropped.
void forget(const Dataset& record);

} // namespace NewRecordKeys
