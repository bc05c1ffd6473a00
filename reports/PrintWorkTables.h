#pragma once
// The print jobs' work tables and the maintenance command that empties them all. The emptying is
// one transaction: either every table is empty afterwards or none was touched, so a failure never
// leaves half the jobs' rows behind.
#include <QSqlDatabase>
#include <QStringList>

namespace PrintWorkTables {

// The ten tables, in the order they are emptied.
const QStringList& tables();

// Deletes every row of every table (every job's rows: that is the command). Throws DatasetError
// with the database's message when one DELETE fails; nothing is emptied then.
void emptyAll(const QSqlDatabase& db);

} // namespace PrintWorkTables
