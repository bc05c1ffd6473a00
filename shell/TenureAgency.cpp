#include "shell/TenureAgency.h"

#include <QSqlError>
#include <QSqlQuery>

#include "platform/Dataset.h"

namespace TenureAgency {

QString code(const QSqlDatabase& main, const QString& tenure)
{
    QSqlQuery q(main);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CODE FROM agence WHERE CHEMIN_DBF = :tenure ORDER BY CODE, ID"));
    q.bindValue(QStringLiteral(":tenure"), tenure);
    if (!q.exec()) throw DatasetError(q.lastError().text());
    QString found;
    while (q.next()) found = q.value(0).toString();
    return found;
}

} // namespace TenureAgency
