/*
 * Reads the agence rows whose CHEMIN_DBF equals the tenure, ordered by CODE then ID, and keeps the
 * CODE of the last row read: with matches A and B, B is returned.
 */
#include "shell/TenureAgency.h"

#include <QSqlQuery>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"

namespace TenureAgency {

QString code(const QSqlDatabase& main, const QString& tenure)
{
    QSqlQuery q(main);
    q.setForwardOnly(true);
    DatasetSql::run(q, QStringLiteral("SELECT CODE FROM agence WHERE CHEMIN_DBF = :tenure ORDER BY CODE, ID"),
                    {{QStringLiteral("tenure"), tenure}});
    QString found;
    while (q.next()) found = q.value(0).toString();
    return found;
}

} // namespace TenureAgency
