/*
 * Prepares one positional insert per table in the constructor and runs it once for each added row,
 * counting only the rows the engine accepts.
 */
#include "shell/DemoRows.h"

#include <QSqlError>

DemoRows::DemoRows(const QSqlDatabase& db, const QString& table, const QStringList& columns)
    : query_(db), table_(table), columns_(columns.size())
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    // Table and column names are pasted into the statement text; only the values are bound, by
    // position.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(", "), marks.join(", "));
    if (!query_.prepare(sql))
        throw Error(QStringLiteral("Table %1 : %2").arg(table, query_.lastError().text()));
}

void DemoRows::add(const QVariantList& values)
{
    // A row with the wrong number of values throws before anything is bound or sent.
    if (values.size() != columns_)
        throw Error(QStringLiteral("Table %1 : %2 valeurs pour %3 colonnes.").arg(table_).arg(values.size()).arg(columns_));
    for (int i = 0; i < values.size(); ++i) query_.bindValue(i, values[i]);
    if (!query_.exec()) throw Error(QStringLiteral("Table %1 : %2").arg(table_, query_.lastError().text()));
    // count_ rises only after a successful exec.
    ++count_;
}
