#pragma once
// The provincial validation database of an agency: <provincial folder>/valid/Sigga_valid.mdb, a
// SQLite file holding a local copy of the province's reference tables. The refresh replaces each
// table by the like-named dBASE file of <provincial folder>/valid/dbf. Text columns compare
// without regard to case, as the readers look rows up.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace ValidationDatabase {

// The tables the program reads, in creation order.
QStringList tableNames();

// <folder>/valid/Sigga_valid.mdb, its folder and file names matched without regard to case.
QString databasePath(const QString& provincialFolder);
// A provincial folder holds Presc.dbf (any letter case).
bool isProvincialFolder(const QString& provincialFolder);

// Creates the missing tables (and their indexes) in db; false with a French message.
bool createTables(const QSqlDatabase& db, QString* error = nullptr);

// Opens the agency's database as connection `connectionName` (closing that connection first);
// throws DatasetError with a French message when the file is missing or unreadable.
QSqlDatabase open(const QString& connectionName, const QString& provincialFolder);

// Replaces every table that has a file <dbfFolder>/<table>.dbf by that file's rows, all tables in
// one transaction. Answers the number of tables replaced, or -1 with a French message.
int refreshFromDbf(const QSqlDatabase& db, const QString& dbfFolder, QString* error = nullptr);

} // namespace ValidationDatabase
