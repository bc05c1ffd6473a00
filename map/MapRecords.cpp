/*
 * Turns the key carried by a clicked map shape into a RecordHandOver, using small bound queries
 * and by repositioning the catalogue's wwInf_prop and wwInf_prod datasets. Each of lot, stand,
 * prescription and works first reaches a lot key (ID_PROP). It then reopens wwInf_prop on that lot
 * through reopenLots, locates the owner by NO_ACT through locateOwner, or both, and showTree
 * reflects how far that positioning went. The methods also write the globals
 * Global_v::Item_associe and Global_v::Champ_cle_courant, each in its own way: lot sets only the
 * first, works only the second and does so even when nothing is found.
 */
#include "map/MapRecords.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "sheets/StandRecords.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"

namespace {

// Left joins keep a lot whose municipality or cadastral code matches no row (its names are then
// null). reopenLots may append an ORDER BY, so this text must end with its WHERE clause.
const QString LotsOfOneKey = QStringLiteral(
    "SELECT Inf_prop.*, Municipa.Nom_munic, U_cadast.Nom_cadas FROM Inf_prop "
    "LEFT JOIN Municipa ON Municipa.Code_munic = Inf_prop.Municip "
    "LEFT JOIN U_cadast ON U_cadast.Code_cadas = Inf_prop.Unite_c "
    "WHERE Inf_prop.Id_prop = :Pid_prop");

// The first row of a query with its values bound; empty when there is none.
QVariantList firstRow(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    QSqlQuery query(db);
    // Forward-only is enough since at most the first row is read.
    query.setForwardOnly(true);
    DatasetSql::run(query, sql, values);
    QVariantList row;
    // The list holds every column of the record in select order, so callers read values by
    // position.
    if (query.next())
        for (int i = 0; i < query.record().count(); ++i) row << query.value(i);
    return row;
}

// Out-of-range indexes and empty rows give an empty string, which lets works treat a missing line
// and a blank NO_PRESC alike.
QString text(const QVariantList& row, int index) { return row.value(index).toString().trimmed(); }

} // namespace

MapRecords::MapRecords(DatasetCatalogue& data) : data_(data) {}

bool MapRecords::reopenLots(const QString& idProp, bool ordered)
{
    Dataset* lots = data_.wwInf_prop;
    lots->close();
    lots->setSql(ordered ? LotsOfOneKey + QStringLiteral(" ORDER BY Inf_prop.NO_PROP, Inf_prop.LOT") : LotsOfOneKey);
    lots->setParam(QStringLiteral("Pid_prop"), idProp);
    lots->open();
    // Answers whether the reopened dataset has a row; the dataset stays on the new SQL and
    // parameter either way.
    return !lots->isEmpty();
}

bool MapRecords::locateOwner(const QString& noAct)
{
    Dataset* owners = data_.wwInf_prod;
    // Opened only when not already active, then searched on NO_ACT.
    if (!owners->active()) owners->open();
    return owners->locate(QStringLiteral("NO_ACT"), noAct, true);
}

RecordHandOver MapRecords::lot(const QString& idProp)
{
    RecordHandOver answer;
    // No lot row: the answer stays not found and no global is touched.
    if (!reopenLots(idProp, true)) return answer;
    answer.found = true;
    Global_v::Item_associe = true;
    // The owner comes from the NO_ACT of the current lot row, the first by NO_PROP and LOT;
    // showTree is set whether or not it is located.
    locateOwner(data_.wwInf_prop->field(QStringLiteral("NO_ACT")).asString());
    answer.showTree = true;
    answer.idProp = idProp;
    return answer;
}

RecordHandOver MapRecords::stand(const QString& idPeup)
{
    RecordHandOver answer;
    const QVariantList row = firstRow(data_.wwInf_prop->database(),
                                      QStringLiteral("SELECT ID_PROP FROM Inf_peup WHERE ID_PEUP = :k"), {{"k", idPeup}});
    if (row.isEmpty()) return answer;
    answer.found = true;
    Global_v::Item_associe = true;
    Global_v::Champ_cle_courant = QStringLiteral("ID_PEUP");
    answer.idProp = text(row, 0);
    answer.otherKey = idPeup;
    // The stand sheet shows the stands of that lot, on this one, whatever the tree can unfold.
    StandRecords::showStand(data_, idPeup);
    // showTree holds only when the lot reopens and its owner is located; otherwise the answer is
    // found with showTree false.
    if (reopenLots(answer.idProp, false))
        answer.showTree = locateOwner(data_.wwInf_prop->field(QStringLiteral("NO_ACT")).asString());
    return answer;
}

RecordHandOver MapRecords::prescription(const QString& idPresc)
{
    RecordHandOver answer;
    const QVariantList row = firstRow(data_.wwInf_prop->database(),
                                      QStringLiteral("SELECT ID_PROP FROM Inf_pres WHERE NO_PRESC = :k"), {{"k", idPresc}});
    if (row.isEmpty()) {
        // The only method that fills message; found stays false.
        answer.message = QStringLiteral("Prescription %1 introuvable!!").arg(idPresc);
        return answer;
    }
    answer.found = true;
    Global_v::Item_associe = true;
    Global_v::Champ_cle_courant = QStringLiteral("ID_PRESC");
    answer.idProp = text(row, 0);
    answer.otherKey = idPresc;
    // Here showTree only means the lot has a row; no owner is located.
    answer.showTree = reopenLots(answer.idProp, false);
    return answer;
}

RecordHandOver MapRecords::works(const QString& idTravaux)
{
    RecordHandOver answer;
    Global_v::Champ_cle_courant = QStringLiteral("ID_TRAVAUX");
    const QSqlDatabase db = data_.wwInf_prop->database();
    QVariantList line = firstRow(db, QStringLiteral("SELECT NO_PRESC, NO_RAP FROM Banque_f WHERE ID_ARC = :k"), {{"k", idTravaux}});
    // Banque_h is read only when Banque_f has no line for the key.
    if (line.isEmpty())
        line = firstRow(db, QStringLiteral("SELECT NO_PRESC, NO_RAP FROM Banque_h WHERE ID_ARC = :k"), {{"k", idTravaux}});
    const QString noPresc = text(line, 0), noRap = text(line, 1);
    if (noPresc.isEmpty()) return answer;
    // Joins the report to its prescription and that prescription to its lot, matching both the
    // prescription and the report number.
    const QVariantList lot = firstRow(
        db,
        QStringLiteral("SELECT L.NO_ACT, L.NO_PROP, L.ID_PROP FROM Inf_rap R, Inf_pres P, Inf_prop L "
                       "WHERE R.NO_PRESC = P.NO_PRESC AND P.ID_PROP = L.ID_PROP AND R.NO_PRESC = :p AND R.NO_RAP = :r"),
        {{"p", noPresc}, {"r", noRap}});
    if (lot.isEmpty()) return answer;
    answer.found = true;
    answer.idProp = text(lot, 2);
    // For example prescription "123" and report "2" give "123-2".
    answer.otherKey = noPresc + '-' + noRap;
    // wwInf_prop is not reopened here; only the owner is located, by the lot's NO_ACT.
    answer.showTree = locateOwner(text(lot, 0));
    return answer;
}

std::optional<QString> MapRecords::lotNumber(const QString& idProp)
{
    const QVariantList row = firstRow(data_.wwInf_prop->database(),
                                      QStringLiteral("SELECT LOT FROM Inf_prop WHERE ID_PROP = :k"), {{"k", idProp}});
    // No row gives nothing; a row whose LOT is null gives an empty string.
    if (row.isEmpty()) return std::nullopt;
    return row.first().toString();
}
