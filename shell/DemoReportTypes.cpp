#include "shell/DemoReportTypes.h"

#include "platform/Dataset.h"
#include "shell/DemoRows.h"

namespace DemoReportTypes {

void write(const QSqlDatabase& db)
{
    try {
        // The type report of a works code proposes what its reports usually hold.
        Dataset works(db);
        works.setSql(QStringLiteral("SELECT DISTINCT CODE_INT FROM Banque_f ORDER BY CODE_INT"));
        works.open();
        int n = 0;
        for (works.first(); !works.eof() && n < 4; works.next(), ++n)
            execSql(db,
                    QStringLiteral("INSERT INTO Fiche_ty (NO_PRESC, EFF_TRAIT, EQUIP, EXECUTANT, CONFORME, RESP_BAND, DISP_D_C) "
                                   "VALUES (:code, :eff, :equip, :exec, 'Oui', 'O', :disp)"),
                    {{"code", works.field(0).asString()},
                     {"eff", QString::number(80 + 5 * n)},
                     {"equip", n % 2 ? QStringLiteral("Débroussailleuse") : QStringLiteral("Scie à chaîne")},
                     {"exec", QStringLiteral("Équipe de l'agence")},
                     {"disp", QStringLiteral("Andains")}});
        // A line of the first report that has several: executed, but not yet drawn on the map.
        QVariant id = queryValue(
            db, QStringLiteral("SELECT MAX(F.ID) FROM Banque_f F WHERE F.NO_PRESC = (SELECT MIN(G.NO_PRESC) FROM Banque_f G "
                               "GROUP BY G.NO_PRESC, G.NO_RAP HAVING COUNT(*) > 1 ORDER BY 1 LIMIT 1)"));
        if (id.isNull()) id = queryValue(db, QStringLiteral("SELECT MAX(ID) FROM Banque_f"));
        if (!id.isNull()) execSql(db, QStringLiteral("UPDATE Banque_f SET ID_ARC = NULL WHERE ID = :id"), {{"id", id}});
    } catch (const DatasetError& e) {
        throw DemoRows::Error(e.text);
    }
}

} // namespace DemoReportTypes
