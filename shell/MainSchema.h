#pragma once
// The main database's tables (SchemaDefinition): created when the database is new, upgraded by
// numbered steps otherwise, on SQLite and on PostgreSQL alike. Running it again changes nothing.
//
// The structure follows the definition: a table, column or index added there is added to existing
// databases at the next start, and a table that has no primary key gets its key. Numbered steps
// (recorded in Version_schema, one transaction each) carry the changes that the definition alone
// cannot express, such as moving data.
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace MainSchema {

// Creates or upgrades the schema; false with a French message in error when a step failed (the
// steps done before it stay, each step being one transaction).
bool ensure(const QSqlDatabase& db, QString* error = nullptr);

// Creates the optional sector table, whose presence switches prescription numbering to sector
// counters; nothing when it exists. False with a French message in error.
bool createSecteur(const QSqlDatabase& db, QString* error = nullptr);

// Makes the whole structure on an empty database inside the transaction the caller holds (a
// carry-over onto a server commits or drops it as a whole): what ensure makes, every step
// recorded, and the optional tables named in optionalTables. Throws DatasetError.
void createInOpenTransaction(const QSqlDatabase& db, const QStringList& optionalTables);

// The database's own tables (on PostgreSQL, those of the connection's current schema), in the
// case the engine reports; and whether one exists, its name compared without regard to case.
QStringList tableNames(const QSqlDatabase& db);
bool tableExists(const QSqlDatabase& db, const QString& table);
// Whether the index exists (in the connection's current schema), its name compared without regard
// to case: "CREATE INDEX IF NOT EXISTS" tells the server's log of every index already there.
bool indexExists(const QSqlDatabase& db, const QString& index);
// The same tables, each with its columns, all in upper case. Throws DatasetError.
QHash<QString, QSet<QString>> tableColumns(const QSqlDatabase& db);

// The highest step recorded, 0 for a database this program never upgraded.
int version(const QSqlDatabase& db);
// The highest step this program knows.
int latestVersion();

inline const QString VersionTable = QStringLiteral("Version_schema");

} // namespace MainSchema
