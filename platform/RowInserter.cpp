/*
 * Prepares one INSERT with a positional placeholder per column in the constructor. add then binds
 * each row's values by position, runs the statement and counts the rows that went in. The database
 * kind is read once at construction and decides how every value is converted.
 */
#include "platform/RowInserter.h"

#include <QSqlError>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"

RowInserter::RowInserter(const QSqlDatabase& db, const QString& table, const QStringList& columns)
    : query_(db), table_(table), columns_(columns), postgres_(DatasetSql::isPostgres(db))
{
    // Names go into the SQL text as they are, since only values pass through placeholders. A
    // rejected name throws before anything is prepared.
    if (!DatasetSql::isPlainName(table))
        throw DatasetError(QStringLiteral("Nom de table invalide : %1").arg(table));
    QStringList marks;
    for (const QString& column : columns) {
        if (!DatasetSql::isPlainName(column))
            throw DatasetError(QStringLiteral("Nom de colonne invalide : %1").arg(column));
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (!query_.prepare(sql))
        throw DatasetError(QStringLiteral("Table %1 : %2").arg(table, query_.lastError().text()));
}

void RowInserter::add(const QVariantList& values)
{
    // A count mismatch throws before binding, so no row with shifted or missing values is run.
    if (values.size() != columns_.size())
        throw DatasetError(QStringLiteral("Table %1 : %2 valeurs pour %3 colonnes.")
                               .arg(table_)
                               .arg(values.size())
                               .arg(columns_.size()));
    for (int i = 0; i < values.size(); ++i) query_.bindValue(i, DatasetSql::toDb(postgres_, values[i]));
    if (!query_.exec()) throw DatasetError(QStringLiteral("Table %1 : %2").arg(table_, query_.lastError().text()));
    ++count_;
}
