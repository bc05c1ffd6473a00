/*
 * Replaces every row of a table with the live records of a dBASE file, copying only the columns
 * whose names both share. The table name is matched against the database's own table list and
 * quoted by the driver, and the insert is prepared once and bound once per record. Everything runs
 * in one transaction. Any error becomes -1, with a French message naming the file and the table.
 */
#include "platform/DbfCopy.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "platform/Dataset.h"
#include "platform/DbfReader.h"

namespace DbfCopy {

int copyDbfIntoTable(const QString& dbfPath, const QSqlDatabase& db, const QString& table, QString* error)
{
    // Stores the message only when the caller passed an error pointer, and answers -1 so that each
    // failure is a single return.
    auto fail = [error](const QString& message) {
        if (error) *error = message;
        return -1;
    };
    DbfReader dbf;
    if (!dbf.open(dbfPath)) return fail(dbf.error());

    // The table's own spelling, so that names from the caller never reach the SQL text unchecked.
    QString target;
    // The comparison ignores case. If several tables differ only in case, the last one listed
    // wins.
    for (const QString& name : db.tables(QSql::Tables))
        if (name.compare(table, Qt::CaseInsensitive) == 0) target = name;
    if (target.isEmpty()) return fail(QStringLiteral("La table %1 est introuvable dans la base de données.").arg(table));

    const QSqlRecord columns = db.record(target);
    QStringList names;
    QVector<int> sources;
    // A table column the file lacks is left out of the insert, so it stays null. For example, with
    // table columns A, B, C and file fields C, A, names becomes A, C and sources holds the file
    // indexes of A and C.
    for (int c = 0; c < columns.count(); ++c) {
        const int source = dbf.fieldIndex(columns.fieldName(c));
        if (source < 0) continue;
        names << db.driver()->escapeIdentifier(columns.fieldName(c), QSqlDriver::FieldName);
        sources << source;
    }
    if (names.isEmpty())
        return fail(QStringLiteral("Le fichier %1 n'a aucune colonne de la table %2.").arg(dbf.path(), target));

    const QString quotedTable = db.driver()->escapeIdentifier(target, QSqlDriver::TableName);
    QStringList marks;
    for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    int copied = 0;
    try {
        // A DatasetError thrown inside this block ends the copy: the catch below turns it into -1,
        // and the deletion is part of the same transaction.
        inTransaction(db, [&] {
            execSql(db, QStringLiteral("DELETE FROM %1").arg(quotedTable));
            QSqlQuery insert(db);
            if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(quotedTable, names.join(", "), marks.join(", "))))
                throw DatasetError(insert.lastError().text());
            QString readError;
            const bool read = dbf.forEachRow([&](const QVariantList& row) {
                // Placeholder i takes the file field at sources[i], which is the order in which
                // names were built.
                for (int i = 0; i < sources.size(); ++i) insert.bindValue(i, row.at(sources[i]));
                if (!insert.exec()) {
                    readError = insert.lastError().text();
                    return false;
                }
                ++copied;
                return true;
            });
            if (!read) throw DatasetError(dbf.error());
            if (!readError.isEmpty()) throw DatasetError(readError);
        });
    } catch (const DatasetError& e) {
        return fail(QStringLiteral("La copie de %1 dans la table %2 a échoué : %3").arg(dbf.path(), target, e.text));
    }
    // Counts only the inserts that succeeded.
    return copied;
}

} // namespace DbfCopy
