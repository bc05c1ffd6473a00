#pragma once
// SQL plumbing shared by the dataset layer and the one-statement helpers: named parameters turned
// into bound positional ones, values converted to what each engine stores, names quoted, and the
// engine's errors turned into DatasetError.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "platform/Dataset.h"

namespace DatasetSql {

// SQL text with ":Name" replaced by "?" (outside quoted literals and names; "::" casts left alone),
// and the parameter names in the order of the "?".
struct Statement {
    QString text;
    QStringList names;
};
Statement positional(const QString& sql);

bool isPostgres(const QSqlDatabase& db);

// A value as the engine stores it: Booleans as 1/0; on SQLite, dates as "yyyy-MM-dd" text and
// date-times as "yyyy-MM-dd hh:mm:ss" (the time left out at midnight).
QVariant toDb(const QSqlDatabase& db, const QVariant& value);
QVariant toDb(bool postgres, const QVariant& value);

// The value of a named parameter, the name compared without regard to case.
bool findParam(const QVariantMap& values, const QString& name, QVariant* value);

// The error of a statement or transaction the engine refused, with the engine's code: its text
// after prefix, or a French message when the engine refused only because other workstations
// were changing the same rows at the same moment (isContention).
DatasetError refusal(const QSqlError& error,
                     const QString& prefix = QStringLiteral("Erreur de la base de données : "));

// Prepares and runs sql with its named parameters taken from values; a missing parameter or an
// engine error throws DatasetError. The query is left positioned before the first row.
void run(QSqlQuery& query, const QString& sql, const QVariantMap& values);
// Runs sql whose "?" take values in order. A statement that belongs to a record's edit runs on its
// edit connection: query then works on that connection (RecordEdit.h).
void runPositional(QSqlQuery& query, const QString& sql, const QVariantList& values);
// A refusal for another workstation's lock, once the transaction it cut has ended: the message
// names the workstations whose sessions hold the row waited for (their sessions carry their names).
DatasetError namingHolders(const QSqlDatabase& db, const DatasetError& error);
// The rows the last write run through query changed.
int rowsAffected(const QSqlQuery& query);

// A table or column name quoted for the engine. PostgreSQL folds unquoted names to lower case, so a
// plain table name is quoted in lower case there; column names are those the engine reported.
QString quoteTable(const QSqlDatabase& db, const QString& table);
QString quoteColumn(const QString& column);

// The first table named after the first FROM of the statement (not inside parentheses of a
// sub-query), without brackets or quotes; empty when there is none.
QString firstFromTable(const QString& sql);

// The columns of a table as the engine reports them, its plain name folded to lower case on
// PostgreSQL; empty when there is no such table. A server connection lost meanwhile is opened
// again first; DatasetError with the French message when the server does not answer.
QSqlRecord columns(const QSqlDatabase& db, const QString& table);

// Letters, digits and underscores, not starting with a digit.
bool isPlainName(const QString& name);
// Whether a column's type as SQLite keeps it declared holds yes/no values.
bool isYesNoType(const QString& declared);

} // namespace DatasetSql
