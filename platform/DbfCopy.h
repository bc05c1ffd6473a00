#pragma once
// Replacing the rows of a database table by those of a dBASE file: the refresh of the provincial
// validation database and the tests that build it.
#include <QSqlDatabase>
#include <QString>

namespace DbfCopy {

// Deletes every row of table and inserts every live record of the dBASE file, copying the columns
// that both have (names compared without regard to case); the others stay null. All or nothing:
// one transaction. Answers the number of rows copied, or -1 with a French message in error.
int copyDbfIntoTable(const QString& dbfPath, const QSqlDatabase& db, const QString& table,
                     QString* error = nullptr);

} // namespace DbfCopy
