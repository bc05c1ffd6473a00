#pragma once
// Reads the rows of a result into memory for a dataset. Codes, flags and keys of parent rows repeat
// down a column, so rows share one copy of each repeated text of a column; on SQLite the rows are
// read straight from the engine's statement, a repeated text then costing no new string at all.
#include <QSqlQuery>

#include "platform/DatasetRowStore.h"

namespace DatasetImpl {

// Appends every row of query (run, forward-only, before its first row) to rows: the first
// dataCount cells of each row read, the others left empty. An engine error throws DatasetError.
void readRows(QSqlQuery& query, int dataCount, RowStore& rows);

} // namespace DatasetImpl
