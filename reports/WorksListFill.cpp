// The works lists by column groups (RT1, RT6, RT7, RT9) in Tmp_rap2: one row per works line of a
// chosen works code, its area and amount in the column of that code within its pass.
#include "billing/LineAmounts.h"
#include "platform/Dataset.h"
#include "platform/NameOrder.h"
#include "reports/CatalogueFills.h"
#include "reports/CatalogueStatements.h"
#include "reports/ReportDataSource.h"

namespace CatalogueFills {

namespace {

using ConditionText::Bound;
using ConditionText::hasItem;

// The four state groups. Each one reads its own works table with its own column list.
enum class Group { Invoiced, History, Prescribed, InProgress };

// These are the leading columns shared by every group. The trailing comma lets each group's own
// columns be appended.
const char* const IdentFields = "P.Nom_prod,L.No_prop,L.Unite_c,L.Rang,L.Lot,L.Tenure,L.Id_prop,T.code_int,";

// Invoiced and History return the same column list. That is what lets followUpStatement join them
// with UNION ALL. Prescribed and InProgress each return a different list.
QString selectLine(Group g)
{
    switch (g) {
    case Group::Invoiced:
    case Group::History:
        return QString::fromLatin1(IdentFields)
               + "T.Superficie,T.Env_budget,M.Nom_munic,T.Etat,C.No_presc,C.Punite,T.R_S,T.taux,T.R_P,T.R_D,"
                 "R.resp_ex,R.Executant,T.Id_arc";
    case Group::Prescribed:
        return QString::fromLatin1(IdentFields)
               + "T.Superf_p,T.Env_budget,M.Nom_munic,T.Etat,C.No_presc,C.Punite,T.Program,C.resp,T.s_program";
    case Group::InProgress:
        return QString::fromLatin1(IdentFields) + "T.Superf_r,T.Superf_f,T.Env_budget,M.Nom_munic,T.Etat";
    }
    return {};
}

// Invoiced and History also join the report table R. InProgress has no prescription join, so its
// lines reach the lot directly.
QString fromLine(Group g)
{
    switch (g) {
    case Group::Invoiced: return "Banque_f T, Inf_rap R, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M";
    case Group::History: return "Banque_h T, Inf_rap R, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M";
    case Group::Prescribed: return "Banque_t T, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M";
    case Group::InProgress: return "Banque_r T, Inf_prop L, Inf_prod P, Municipa M";
    }
    return {};
}

// The groups always come out in this fixed order, whatever the order of Metat. Each group appears
// at most once, even when both of its state codes were chosen.
QVector<Group> groupsOf(const QString& Metat)
{
    QVector<Group> groups;
    if (hasItem(Metat, "PE") || hasItem(Metat, "PF")) groups << Group::Invoiced;
    if (hasItem(Metat, "XX") || hasItem(Metat, "99")) groups << Group::History;
    if (hasItem(Metat, "PS")) groups << Group::Prescribed;
    if (hasItem(Metat, "EX")) groups << Group::InProgress;
    return groups;
}

// RT1 and RT6: one SELECT per state group, the invoiced and archived lines (same columns) joined
// into one statement and told apart by GRP_SRC. Groups of different columns cannot share one.
Bound followUpStatement(const FillContext& c, const QVector<Group>& groups)
{
    const bool rt6 = c.code.code == QLatin1String("RT6");
    QStringList lines;
    // For example, PF with XX gives one distinct column list and is accepted. PS with EX gives two
    // and is refused.
    for (Group g : groups)
        if (!lines.contains(selectLine(g))) lines << selectLine(g);
    if (lines.size() > 1)
        throw DatasetError(QStringLiteral("Les états choisis ne peuvent pas être réunis dans un même rapport "
                                          "(travaux prescrits, en cours et facturés ont des colonnes différentes) : "
                                          "choisissez-les dans des rapports séparés."));
    // With no group there are no column lists, so the check above passes; the empty choice is
    // caught here.
    if (groups.isEmpty())
        throw DatasetError(QStringLiteral("Aucun état de travaux n'a été choisi."));
    const bool withReport = groups.contains(Group::Invoiced) || groups.contains(Group::History);
    // RT6 joins the works line to the lot through T.id_prop. The other lists go through the
    // prescription, and also through the report when an invoiced or archived group is present.
    const QString where = rt6 ? "WHERE T.id_prop = L.Id_prop AND L.no_act = P.No_act AND L.Municip = M.Code_munic"
                          : withReport
                              ? "WHERE T.no_presc = R.no_presc AND T.no_rap = R.no_rap AND T.no_presc = C.No_presc AND "
                                "C.id_prop = L.Id_prop AND L.no_act = P.No_act AND L.Municip = M.Code_munic"
                              : "WHERE T.no_presc = C.No_presc AND C.id_prop = L.Id_prop AND L.no_act = P.No_act AND "
                                "L.Municip = M.Code_munic";
    Bound out;
    // Each group's SELECT is tagged with GRP_SRC, 'H' for History and 'F' for every other group.
    // The request's condition is appended after each SELECT's WHERE, before the next UNION ALL.
    for (Group g : groups) {
        if (!out.text.isEmpty()) out.text += QStringLiteral(" UNION ALL ");
        out.text += QStringLiteral("SELECT %1,'%2' AS GRP_SRC FROM %3 %4")
                        .arg(selectLine(g), g == Group::History ? "H" : "F", fromLine(g), where);
        out += CatalogueStatements::joined(QStringLiteral(" AND "), c.request.Mrequete, out.text, c.settings.db);
    }
    return out;
}

// Maps the order choice to a sort, always led by the numeric pass. For example, "2" gives the
// pass, then MUNICIPAL and NOM_PROD in NameOrder's order, then NO_PROP. "-1" and "0" sort by owner
// only.
QString orderOf(const QString& Mordre)
{
    const QString pass = QStringLiteral("CAST(PASSE AS INTEGER)");
    const QString m = Mordre.trimmed();
    // Names in the order French readers expect, as every list of names.
    const QString owner = QLatin1Char(',') + NameOrder::by(QStringLiteral("NOM_PROD")) + QStringLiteral(",NO_PROP");
    if (m == "-1" || m == "0") return pass + owner;
    if (m == "1") return pass + ",UNITE_C" + owner;
    if (m == "2") return pass + ',' + NameOrder::by(QStringLiteral("MUNICIPAL")) + owner;
    if (m == "3") return pass + ",NO_PRESC";
    if (m == "4") return pass + ',' + NameOrder::by(QStringLiteral("RESP")) + owner;
    return {}; // the order the rows were written in
}

// Collects the rows of one works list. perPass is the number of works columns in a pass. Mtitre is
// held by reference, so the request must outlive the writer.
struct Writer {
    WorkRows::Batch batch;
    int perPass = 15;
    const QString& Mtitre;

    Writer(int per, const QString& titles) : perPass(per), Mtitre(titles) {}

    void set(QVector<QVariant>& row, const QString& column, const QVariant& value)
    {
        const int i = batch.column(column);
        if (row.size() < batch.columns.size()) row.resize(batch.columns.size());
        row[i] = value;
    }
    // Each row starts with its pass, stored as a number string that orderOf casts back to an
    // integer.
    QVector<QVariant>& add(int pass)
    {
        QVector<QVariant>& row = batch.add();
        set(row, "Passe", QString::number(pass));
        return row;
    }
    // Fills the headings Code_traN and Code_proN, for N = 1 to perPass, from the titles of this
    // pass, so every row carries the headings of its own columns.
    void titles(int index, int pass)
    {
        QVector<QVariant>& row = batch.rows[index];
        for (int n = 1; n <= perPass; ++n) {
            const CatalogueArgs::Title t = CatalogueArgs::title(Mtitre, pass, n, perPass);
            set(row, QStringLiteral("Code_tra%1").arg(n), t.activity);
            set(row, QStringLiteral("Code_pro%1").arg(n), t.works);
        }
    }
};

// The common end of every list here: pad the rows, store them in Tmp_rap2 under the run key, and
// read them back in the chosen order.
FillResult finish(const FillContext& c, Writer& w, Bound statement)
{
    // Every row the same width: rows added before a column appeared are short.
    for (auto& row : w.batch.rows) row.resize(w.batch.columns.size());
    WorkRows::insert(c.settings.db, "Tmp_rap2", c.runKey, w.batch);
    FillResult result;
    result.statement = std::move(statement);
    result.workTable = QStringLiteral("Tmp_rap2");
    result.rows = WorkRows::takeOwn(c.settings.db, "Tmp_rap2", c.runKey, orderOf(c.request.Mordre));
    return result;
}

FillResult followUp(const FillContext& c)
{
    const QVector<Group> groups = groupsOf(c.request.Metat);
    Bound statement = followUpStatement(c, groups);
    const auto lines = WorkRows::select(c.settings.db, statement);
    const WorkRows::Rates rates = WorkRows::Rates::read(c.settings.db);
    const QString& Metat = c.request.Metat;
    // Only PE, PF or XX count as executed work, not 99. They decide whether ID_TRAVAUX is written
    // and used as the map field.
    const bool works = hasItem(Metat, "PE") || hasItem(Metat, "PF") || hasItem(Metat, "XX");
    const bool rt1 = c.code.code == QLatin1String("RT1");
    // When a programme was chosen, a prescribed line reports its programmed units (s_program)
    // instead of its prescribed area.
    const bool programmed = !ConditionText::quotedItems(c.request.Mprog).isEmpty();
    Writer w(15, c.request.Mtitre);
    const ReportTable& t = *lines;
    for (int r = 0; r < t.rowCount(); ++r) {
        // The line's place among the chosen works codes picks its pass and column; lines of any
        // other code are skipped. For example, i = 16 gives pass 1 and n = "2".
        const int i = c.worksCodes.indexOf(CatalogueArgs::codeKey(t.value(r, "code_int").toString()));
        if (i < 0) continue;
        const int pass = i / 15;
        const QString n = QString::number(i - 15 * pass + 1);
        QVector<QVariant>& row = w.add(pass);
        for (const char* f : {"Nom_prod", "No_prop", "Unite_c", "Rang", "Nom_munic", "Lot", "Tenure", "Etat"})
            w.set(row, f, t.value(r, f));
        // The order "Municipalité" sorts on MUNICIPAL.
        w.set(row, "MUNICIPAL", t.value(r, "Nom_munic"));
        w.set(row, "ID_PROP", t.value(r, "Id_prop"));
        if (works) w.set(row, "ID_TRAVAUX", t.value(r, "Id_arc"));
        if (rt1) {
            w.set(row, "No_presc", t.value(r, "No_presc"));
            w.set(row, "Punite", t.value(r, "Punite"));
        }
        const QString source = t.value(r, "GRP_SRC").toString();
        auto v = [&](const char* column) { return t.value(r, QLatin1String(column)); };
        const double area = LineAmounts::quantity(v("Superficie")).toDouble();
        // Only the branch matching the row's source writes anything. F rows take the invoiced
        // amount from their rates, and H rows the area at the stored rate.
        for (Group g : groups) {
            if (g == Group::Invoiced && source == "F") {
                w.set(row, "Sup_trav" + n, area);
                w.set(row, "Mont_tra" + n,
                      LineAmounts::invoiced(v("Superficie"), v("R_S"), v("taux"), v("R_P"), v("R_D")).toDouble());
                w.set(row, "Resp", t.value(r, "resp_ex"));
            } else if (g == Group::History && source == "H") {
                w.set(row, "Sup_trav" + n, area);
                w.set(row, "Mont_tra" + n, LineAmounts::atRate(v("Superficie"), v("taux")).toDouble());
                w.set(row, "Resp", t.value(r, "resp_ex"));
            } else if (g == Group::Prescribed) {
                w.set(row, "Program", t.value(r, "Program"));
                const auto* rate = rates.find(t.value(r, "code_int").toString(), t.value(r, "Env_budget").toString());
                // This continue only leaves the group loop. The row is kept without area or
                // amount, and it still gets its headings below.
                if (!rate) continue;
                const QVariant s = v(programmed ? "s_program" : "Superf_p");
                w.set(row, "Sup_trav" + n, LineAmounts::quantity(s).toDouble());
                w.set(row, "Mont_tra" + n, LineAmounts::atRate(s, rate->taux).toDouble());
                w.set(row, "Resp", t.value(r, "resp"));
            } else if (g == Group::InProgress) {
                const auto* rate = rates.find(t.value(r, "code_int").toString(), t.value(r, "Env_budget").toString());
                if (!rate) continue;
                const double f = LineAmounts::quantity(v("Superf_f")).toDouble();
                // A final area of zero or less is written as 0, with a zero amount.
                w.set(row, "Sup_trav" + n, f > 0 ? f : 0.0);
                w.set(row, "Mont_tra" + n, f > 0 ? LineAmounts::atRate(f, rate->taux).toDouble() : 0.0);
            }
        }
        w.titles(w.batch.rows.size() - 1, pass);
    }
    FillResult result = finish(c, w, statement);
    // Executed states map by works line. Otherwise PS maps by prescription, and any other choice
    // sets no map field.
    if (works) result.mapField = QStringLiteral("ID_TRAVAUX");
    else if (hasItem(Metat, "PS")) result.mapField = QStringLiteral("ID_PRESC");
    return result;
}

// Lists the prescribed lines with their stands (RT7), 15 works codes per pass, showing each line's
// prescribed area without an amount.
FillResult plan(const FillContext& c)
{
    // The works line's stand is read under its own name: both joined tables have an Id_peup.
    Bound statement{QStringLiteral(
                        "SELECT P.Nom_prod,L.No_prop,C.Nom_cadas,L.Rang,L.Lot,T.Code_int,T.Program,T.Superf_p,"
                        "E.No_peup,E.Nom_p,L.Date_psg,T.Id_peup AS ID_PEUP FROM Banque_t T, Inf_peup E, Inf_prop L, "
                        "Inf_prod P, Municipa M, U_cadast C WHERE T.Id_peup = E.Id_peup AND T.id_prop = L.Id_prop "
                        "AND L.no_act = P.No_act AND L.Municip = M.Code_munic AND L.Unite_c = C.Code_cadas"),
                    {}};
    statement += CatalogueStatements::joined(QStringLiteral(" AND "), c.request.Mrequete, statement.text, c.settings.db);
    const auto lines = WorkRows::select(c.settings.db, statement);
    const ReportTable& t = *lines;
    Writer w(15, c.request.Mtitre);
    for (int r = 0; r < t.rowCount(); ++r) {
        const int i = c.worksCodes.indexOf(CatalogueArgs::codeKey(t.value(r, "Code_int").toString()));
        if (i < 0) continue;
        const int pass = i / 15;
        QVector<QVariant>& row = w.add(pass);
        w.set(row, "Nom_prod", t.value(r, "Nom_prod"));
        w.set(row, "No_prop", t.value(r, "No_prop"));
        w.set(row, "Unite_c", t.value(r, "Nom_cadas"));
        w.set(row, "Rang", t.value(r, "Rang"));
        w.set(row, "Lot", t.value(r, "Lot"));
        // The stand number and stand name, joined by a space, take the place of the prescription
        // number on this list.
        w.set(row, "No_presc", t.value(r, "No_peup").toString() + ' ' + t.value(r, "Nom_p").toString());
        w.set(row, "Program", t.value(r, "Program"));
        w.set(row, "Date_paf", ReportDataSource::display(t.value(r, "Date_psg")));
        w.set(row, "ID_PEUP", t.value(r, "ID_PEUP"));
        w.set(row, "Sup_trav" + QString::number(i - 15 * pass + 1), t.value(r, "Superf_p"));
        w.titles(w.batch.rows.size() - 1, pass);
    }
    FillResult result = finish(c, w, statement);
    result.mapField = QStringLiteral("ID_PEUP");
    return result;
}

// Compares prescribed lines with what was executed (RT9), 5 works codes per pass. A second pass
// over the invoiced lines adds their areas to the row of the matching prescription line.
FillResult comparative(const FillContext& c)
{
    Bound statement{QString::fromLatin1(IdentFields)
                        + "T.Superf_p,T.Env_budget,M.Nom_munic,T.Etat,C.No_presc,C.Punite,T.Program,C.resp,T.No_ligne "
                          "FROM Banque_t T, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M WHERE T.no_presc = "
                          "C.No_presc AND C.id_prop = L.Id_prop AND L.no_act = P.No_act AND L.Municip = M.Code_munic",
                    {}};
    // The text starts with the shared columns, so SELECT is put in front once the column list is
    // complete.
    statement.text.prepend(QStringLiteral("SELECT "));
    statement += CatalogueStatements::joined(QStringLiteral(" AND "), c.request.Mrequete, statement.text, c.settings.db);
    const auto lines = WorkRows::select(c.settings.db, statement);
    const WorkRows::Rates rates = WorkRows::Rates::read(c.settings.db);
    const ReportTable& t = *lines;
    Writer w(5, c.request.Mtitre);
    QHash<QString, int> rowOf; // pass, prescription and line number → first row
    // The key is pass, prescription and line number, separated by the unit separator. The
    // prescription is trimmed and upper-cased and the line number trimmed, so small spacing or
    // case differences still match.
    auto key = [](int pass, const QVariant& presc, const QVariant& line) {
        return QString::number(pass) + '\x1f' + presc.toString().trimmed().toUpper() + '\x1f' + line.toString().trimmed();
    };
    for (int r = 0; r < t.rowCount(); ++r) {
        const int i = c.worksCodes.indexOf(CatalogueArgs::codeKey(t.value(r, "code_int").toString()));
        if (i < 0) continue;
        const int pass = i / 5;
        QVector<QVariant>& row = w.add(pass);
        for (const char* f : {"Nom_prod", "No_prop", "Unite_c", "Rang", "Nom_munic", "Lot", "Tenure", "Etat",
                              "No_presc", "No_ligne"})
            w.set(row, f, t.value(r, f));
        w.set(row, "MUNICIPAL", t.value(r, "Nom_munic"));
        w.set(row, "Sup_trav" + QString::number(i - 5 * pass + 1), t.value(r, "Superf_p"));
        // Headings are written only when a rate exists for the code and envelope; otherwise the
        // row's headings stay blank.
        if (rates.find(t.value(r, "code_int").toString(), t.value(r, "Env_budget").toString()))
            w.titles(w.batch.rows.size() - 1, pass);
        const QString k = key(pass, t.value(r, "No_presc"), t.value(r, "No_ligne"));
        // Only the first row of a key receives executed areas, even when later rows share that
        // key.
        if (!rowOf.contains(k)) rowOf.insert(k, w.batch.rows.size() - 1);
    }
    // Every executed line of a listed prescription line, whatever the condition chose.
    const auto done = WorkRows::select(
        c.settings.db, {QStringLiteral("SELECT T.No_presc,T.No_ligne,T.Code_int,T.Etat,T.Superficie FROM Banque_f T, "
                                       "Inf_rap R WHERE T.no_presc = R.no_presc AND T.no_rap = R.no_rap ORDER BY T.ID"),
                        {}});
    for (int r = 0; r < done->rowCount(); ++r) {
        const int i = c.worksCodes.indexOf(CatalogueArgs::codeKey(done->value(r, "Code_int").toString()));
        if (i < 0) continue;
        const int pass = i / 5;
        const auto found = rowOf.constFind(key(pass, done->value(r, "No_presc"), done->value(r, "No_ligne")));
        if (found == rowOf.cend()) continue;
        // State PE adds to Sup_execN, and every other state to Sup_factN. For example, two PF
        // lines of 1.5 and 2 give Sup_fact 3.5, since an empty cell counts as 0.
        const QString column = (done->value(r, "Etat").toString() != "PE" ? "Sup_fact" : "Sup_exec")
                               + QString::number(i - 5 * pass + 1);
        QVector<QVariant>& row = w.batch.rows[found.value()];
        const int index = w.batch.column(column);
        // The column may have just been added, so the row is widened before its cell is used.
        row.resize(w.batch.columns.size());
        row[index] = row[index].toDouble() + done->value(r, "Superficie").toDouble();
    }
    return finish(c, w, statement);
}

} // namespace

// RT7 and RT9 have their own fills; every other code goes to the follow-up list.
FillResult worksList(const FillContext& c)
{
    if (c.code.code == QLatin1String("RT7")) return plan(c);
    if (c.code.code == QLatin1String("RT9")) return comparative(c);
    return followUp(c);
}

} // namespace CatalogueFills
