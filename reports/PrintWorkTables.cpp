/*
 * Lists the ten print work tables and deletes all their rows inside one transaction, one DELETE
 * per table in list order, with each name quoted for the database.
 */
#include "reports/PrintWorkTables.h"

#include <QSqlQuery>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"

namespace PrintWorkTables {

const QStringList& tables()
{
    // A function-local static, built on the first call and returned by reference afterwards.
    static const QStringList names{"Paf_pres1", "Paf_pres2", "Paf_exec", "Paf_exec2", "Paf_prod",
                                   "Paf_prop",  "Paf_peup",  "Paf_trav", "Paf_ann",   "Paf_text"};
    return names;
}

void emptyAll(const QSqlDatabase& db)
{
    inTransaction(db, [&] {
        for (const QString& table : tables()) {
            QSqlQuery q(db);
            DatasetSql::runPositional(q, QStringLiteral("DELETE FROM %1").arg(DatasetSql::quoteTable(db, table)), {});
        }
    });
}

} // namespace PrintWorkTables
