#pragma once
// Saving a record's pending child rows together with it: all of them and the record's own
// checks in one transaction, or none.
#include <QList>
#include <QSqlDatabase>
#include <functional>

class Dataset;

namespace PendingRows {

// Posts the pending row of each child dataset (those being edited or inserted), then runs check,
// in one transaction. When a post is refused or check throws, nothing of it stays in the
// database, the children are put back as they were (their pending rows pending again, with the
// values typed) and the exception goes on. A refused post throws SilentAbort.
void postTogether(const QSqlDatabase& db, const QList<Dataset*>& children, const std::function<void()>& check = {});
// The record's edit abandoned: the pending row of each child dataset goes with it.
void cancelTogether(const QList<Dataset*>& children);
// A row appended in a grid (Down on its last row, Insert) and left with nothing typed in it is
// dropped at the record's save, as leaving it does: never stored blank.
void dropUntyped(const QList<Dataset*>& children);
// Those of rows whose writes go with record's edit now (rows shared by a lot and its owner go with
// the lot's edit when both are edited): what its Save takes along.
QList<Dataset*> goingWith(const Dataset& record, const QList<Dataset*>& rows);

} // namespace PendingRows
