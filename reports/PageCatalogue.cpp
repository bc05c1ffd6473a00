#include "reports/PageCatalogue.h"

#include <QStringList>

#include "platform/NameOrder.h"

namespace PageCatalogue {
namespace {

const QString ModelSuffixes = QStringLiteral("bcdef"); // models 1 to 5; model 0 has none

WorkTable table(const char* name, const char* order = "")
{
    return WorkTable{QString::fromLatin1(name), QString::fromLatin1(order), QString()};
}

// A list page of the plan: every property of the run under its own heading, its stands (and their
// works in the order written) by stand number.
WorkTable byProperty(const char* name)
{
    return WorkTable{QString::fromLatin1(name), QStringLiteral("ID"), QStringLiteral("NO_PEUP")};
}

// Management-plan template by the first two digits; empty for the "none" rows.
QString planTemplate(QChar first, QChar second, int page)
{
    const int model = second.digitValue();
    if (first != '9') {
        if (model == 0) return QStringLiteral("paf_%1.rtm").arg(page);
        if (model >= 1 && model <= 5) return QStringLiteral("paf_%1%2.rtm").arg(page).arg(ModelSuffixes[model - 1]);
        if (model == 9) return QStringLiteral("enr_prop.rtm");
        return {};
    }
    if (model == 0) return QStringLiteral("paf_t.rtm");
    if (model >= 1 && model <= 5) return QStringLiteral("paf_t_%1.rtm").arg(ModelSuffixes[model - 1]);
    return {};
}

void setPlanTables(PageChoice& choice, const QString& digits)
{
    if (digits == "01") choice.main = table("Paf_prod");
    else if (digits == "02") choice.main = table("Paf_prop");
    else if (digits == "03" || digits == "06" || digits == "07") choice.main = table("Paf_text");
    else if (digits == "04") choice.main = byProperty("Paf_peup");
    else if (digits == "05") choice.main = byProperty("Paf_trav");
    else if (digits == "08" || digits == "09" || digits == "10" || digits == "11")
        choice.main = byProperty("Paf_ann");
    else if (digits == "99") {
        choice.main = table("Paf_prop");
        choice.ownersList = true;
    } else if (digits == "00") {
        choice.main = table("Paf_prod");
        choice.companions = {table("Paf_prod"), table("Paf_prop"), table("Paf_text"),
                             table("Paf_peup", "NO_PEUP"), table("Paf_trav", "NO_PEUP,ID"),
                             table("Paf_text"), table("Paf_text"), table("Paf_ann", "NO_PEUP,ID"),
                             table("Paf_ann", "NO_PEUP,ID"), table("Paf_ann", "NO_PEUP,ID"),
                             table("Paf_ann", "NO_PEUP,ID")};
    }
}

} // namespace

QString PageChoice::pageDigits() const
{
    return code > 100 ? QString::number(code).mid(2, 2) : QString();
}

PageChoice choose(int code)
{
    PageChoice choice;
    choice.code = code;
    if (code == -1) {
        choice.ignored = true;
        return choice;
    }
    if (code > 100) {
        const QString text = QString::number(code);
        const QString digits = choice.pageDigits();
        choice.templateName = planTemplate(text[0], text[1], digits.toInt());
        setPlanTables(choice, digits);
        return choice;
    }
    if (code >= 30 && code <= 38) {
        const int agency = (code - 30) % 3; // 30/33/36 agency "01", 31/34/37 "02", 32/35/38 "03"
        const QChar letter = QChar('a' + agency);
        // A batch writes several documents under one key: they print in the order written.
        if (code <= 32) {
            choice.templateName = QStringLiteral("Pres_1%1.rtm").arg(letter);
            choice.main = table("Paf_pres1", "ID");
            choice.second = table("Paf_pres2", "ID");
        } else {
            choice.templateName = QStringLiteral("Exec_1%1.rtm").arg(letter);
            choice.main = table("Paf_exec", "ID");
            choice.second = table("Paf_exec2", "ID");
        }
    }
    return choice;
}

QString statement(const WorkTable& table)
{
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE RGUID = :guid").arg(table.table);
    if (!table.order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + table.order;
    return sql;
}

QString ownersListStatement()
{
    // DISTINCT orders only by columns it lists: the owner's name in French order is one of them.
    return QStringLiteral(
        "SELECT DISTINCT P.*, L.*, M.*, C.*, A.*, L.Lot AS Lot_1, P.Municip AS Municip, "
        "P.NOM_PROD " NAME_ORDER_COLLATE " AS NOM_PROD_ORDRE "
        "FROM Sel_mult S "
        "INNER JOIN Inf_prod P ON S.No_act = P.No_act "
        "INNER JOIN Inf_prop L ON S.No_act = L.No_act AND S.No_prop = L.No_prop "
        "INNER JOIN Municipa M ON L.Municip = M.Code_munic "
        "INNER JOIN U_cadast C ON L.Unite_c = C.Code_cadas "
        "INNER JOIN Agence A ON S.Agence = A.Code "
        "WHERE S.CLE_SESSION = :Cle_session AND A.CHEMIN_DBF = L.TENURE "
        "ORDER BY NOM_PROD_ORDRE, L.No_PROP, L.Unite_c, L.Rang, L.lot");
}

QString companionPipelineName(int index)
{
    // The eleventh companion has always been bound as DBPipeline_c_101 by the templates.
    return index == 10 ? QStringLiteral("DBPipeline_c_101") : QStringLiteral("DBPipeline_c_%1").arg(index + 1);
}

} // namespace PageCatalogue
