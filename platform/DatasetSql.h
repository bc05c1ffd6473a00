#pragma once
// SQL plumbing shared by the dataset layer and the one-statement helpers: named parameters turned
// into bound positional ones, values converted to what each engine stores, names quoted, and the
// engine's errors turned into DatasetError.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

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

// Prepares and runs sql with its named parameters taken from values; a missing parameter or an
// engine error throws DatasetError. The query is left positioned before the first row.
void run(QSqlQuery& query, const QString& sql, const QVariantMap& values);
// Runs sql whose "?" take values in order.
void runPositional(QSqlQuery& query, const QString& sql, const QVariantList& values);

// A table or column name quoted for the engine. PostgreSQL folds unquoted names to lower case, so a
// plain table name is quoted in lower case there; column names are those the engine reported.
QString quoteTable(const QSqlDatabase& db, const QString& table);
QString quoteColumn(const QString& column);

// The first table named after the first FROM of the statement (not inside parentheses of a
// sub-query), without brackets or quotes; empty when there is none.
QString firstFromTable(const QString& sql);

// Letters, digits and underscores, not starting with a digit.
bool isPlainName(const QString& name);

} // namespace DatasetSql
