/*
 * Finds a lot's agency in the main database. The tenure picks the programme code, and the
 * municipality's AGENCE text gives the agency code. find returns the first matching Agence row as
 * an Agency record. municipalityAgence supplies the AGENCE text that find expects.
 */
#include "shell/AgencyOfLot.h"

#include <QSqlQuery>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"

namespace AgencyOfLot {

QString programmeCode(const QString& tenure)
{
    // E.g. "412" gives "AI"; "312" or an empty tenure gives "AR".
    return tenure.startsWith(QLatin1Char('4')) ? QStringLiteral("AI") : QStringLiteral("AR");
}

QString municipalityAgence(const QSqlDatabase& main, const QString& codeMunic)
{
    return queryValue(main, QStringLiteral("SELECT AGENCE FROM Municipa WHERE UPPER(CODE_MUNIC) = UPPER(:code)"),
                      {{QStringLiteral("code"), codeMunic}})
        .toString();
}

Agency find(const QSqlDatabase& main, const QString& tenure, const QString& municipalityAgence)
{
    Agency agency;
    QSqlQuery q(main);
    q.setForwardOnly(true);
    DatasetSql::run(q,
                    QStringLiteral("SELECT CODE, PROGRAMME, CHEMIN_MRN, NO_AGENCE, REGION_ADM, CONS_FOR, NOM_AGENCE "
                                   "FROM Agence WHERE CODE = :code AND PROGRAMME = :programme ORDER BY CODE"),
                    {{QStringLiteral("code"), municipalityAgence.left(2)},
                     {QStringLiteral("programme"), programmeCode(tenure)}});
    // With no matching row, found stays false and every text field stays empty.
    if (!q.next()) return agency;
    agency.found = true;
    agency.code = q.value(0).toString();
    agency.programme = q.value(1).toString();
    agency.cheminMrn = q.value(2).toString();
    agency.noAgence = q.value(3).toString();
    agency.regionAdm = q.value(4).toString();
    agency.consFor = q.value(5).toString();
    agency.name = q.value(6).toString();
    return agency;
}

} // namespace AgencyOfLot
