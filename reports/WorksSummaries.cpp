// The works summaries (RT4 by municipality and activity, RT8 by technician and activity, RT2 by
// owner). Each pass reads its works lines and adds them here to the rows of its keys, every line's
// amount rounded once to the cent: a row's sum, and the list's total, add the cents of the lines.
// The rows go to Tmp_rap1 and the report reads the passes merged by row key. A sum that no line
// adds to stays empty; a line that adds nothing still makes its row.
#include <QRegularExpression>
#include <QSqlQuery>
#include <optional>

#include "billing/LineAmounts.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Decimal.h"
#include "platform/NameOrder.h"
#include "reports/CatalogueFills.h"
#include "reports/CatalogueStatements.h"
#include "reports/ConditionParser.h"
#include "reports/ReportDataSource.h"

namespace CatalogueFills {

namespace {

using ConditionText::Bound;
using ConditionText::hasItem;

const QString AllMunicipalities = QStringLiteral("-Toutes les municipalités");
const QString AllTechnicians = QStringLiteral("-Tous les techniciens");

// The summary rows of one request, in the order they are made: each keyed by its key column's value
// and its activity, with the smallest of each of its first columns (works code, treatment, group,
// order made) and its sums.
class SummaryRows {
public:
    SummaryRows(QString keyColumn, bool byActivity, QStringList firstColumns)
        : keyColumn_(std::move(keyColumn)), byActivity_(byActivity), firstColumns_(std::move(firstColumns)) {}

    struct Row {
        QVariant key, activity;
        QVariantList firsts;
        QHash<QString, Decimal> sums; // a column no line added to stays empty
    };

    // The row of (key, activity), made when new; each first column keeps its smallest value.
    Row& at(const QVariant& key, const QVariant& activity, const QVariantList& firsts)
    {
        const QString id = text(key) + QChar(0x1f) + (byActivity_ ? text(activity) : QString());
        auto found = index_.constFind(id);
        if (found == index_.cend()) {
            rows_.append(Row{key, activity, firsts, {}});
            found = index_.insert(id, rows_.size() - 1);
        }
        Row& row = rows_[found.value()];
        for (int i = 0; i < firsts.size() && i < row.firsts.size(); ++i)
            if (!firsts[i].isNull() && (row.firsts[i].isNull() || smaller(firsts[i], row.firsts[i])))
                row.firsts[i] = firsts[i];
        return row;
    }

    static void add(Row& row, const QString& column, const std::optional<Decimal>& value)
    {
        if (value) row.sums[column] += *value;
    }

    void write(const FillContext& c) const
    {
        WorkRows::Batch batch;
        for (const Row& r : rows_) {
            QVector<QVariant>& out = batch.add();
            auto set = [&](const QString& column, const QVariant& value) {
                const int i = batch.column(column);
                if (out.size() < batch.columns.size()) out.resize(batch.columns.size());
                out[i] = value;
            };
            set(keyColumn_, r.key);
            if (byActivity_) set(QStringLiteral("CODE_ACT"), r.activity);
            for (int i = 0; i < firstColumns_.size(); ++i) set(firstColumns_[i], r.firsts.value(i));
            for (auto it = r.sums.cbegin(); it != r.sums.cend(); ++it) set(it.key(), it.value().toDouble());
        }
        for (auto& row : batch.rows) row.resize(batch.columns.size());
        WorkRows::insert(c.settings.db, QStringLiteral("Tmp_rap1"), c.runKey, batch);
    }

private:
    static QString text(const QVariant& v) { return v.isNull() ? QStringLiteral("\x01") : QStringLiteral("=") + v.toString(); }
    static bool smaller(const QVariant& a, const QVariant& b)
    {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        if (a.type() != QVariant::String && b.type() != QVariant::String && okA && okB) return x < y;
        return a.toString() < b.toString();
    }

    QString keyColumn_;
    bool byActivity_;
    QStringList firstColumns_;
    QVector<Row> rows_;
    QHash<QString, int> index_;
};

// A works line's values as the passes read them.
struct Line {
    const ReportTable& t;
    int r;
    QVariant operator()(const char* column) const { return t.value(r, QLatin1String(column)); }
    // A quantity as stored and printed, to the thousandth; nothing when empty.
    std::optional<Decimal> area(const char* column) const
    {
        const QVariant v = (*this)(column);
        if (!Decimal::fromVariant(v)) return std::nullopt;
        return LineAmounts::quantity(v);
    }
    // The executed line's amount, as its invoice prints it.
    Decimal invoiced() const
    {
        const Line& l = *this;
        return LineAmounts::invoiced(l("SUPERFICIE"), l("R_S"), l("TAUX"), l("R_P"), l("R_D"));
    }
    // area at the line's rate Taux_ar, to the cent; nothing without a rate.
    std::optional<Decimal> atRate(const Decimal& area) const
    {
        const QVariant rate = (*this)("TAUX_AR");
        if (rate.isNull()) return std::nullopt;
        return LineAmounts::atRate(area.toString(), rate);
    }
};

// Reads the lines of "SELECT <columns> <from>".
std::shared_ptr<ReportTable> linesOf(const FillContext& c, const QString& columns, const Bound& from)
{
    Bound sql{QStringLiteral("SELECT ") + columns + QLatin1Char(' '), {}};
    sql += from;
    return WorkRows::select(c.settings.db, sql);
}

// The works lines of a table with their report, prescription, lot, owner and municipality, for
// the activity summaries' first pass ("FROM … WHERE …", to be followed by the condition).
QString activityLinesFrom(const char* table)
{
    return QStringLiteral("FROM %1 T LEFT JOIN TRAVAUX D ON D.CODE_INT = T.CODE_INT, Inf_rap R, Inf_pres C, "
                          "Inf_prop L, Inf_prod P, Municipa M WHERE T.No_presc = R.No_presc AND T.No_rap = "
                          "R.No_rap AND T.no_presc = C.No_presc AND C.id_prop = L.Id_prop AND L.no_act = P.No_act "
                          "AND L.Municip = M.Code_munic")
        .arg(QLatin1String(table));
}

// What a line of the activity summaries' first pass is read with, after its row's key.
const char* const ActivityLineColumns = "T.CODE_ACT AS CODE_ACT, T.CODE_INT AS CODE_INT, D.TRAITEMENT AS TRAITEMENT, "
                                        "D.GROUPE AS GROUPE, T.ETAT AS ETAT, T.SUPERFICIE AS SUPERFICIE, T.R_S AS R_S, "
                                        "T.TAUX AS TAUX, T.R_P AS R_P, T.R_D AS R_D";

// The condition with the pass's own state clause in place of the dialog's, read against the tables
// of the pass's FROM part (which ends with its own AND).
Bound passCondition(const FillContext& c, const Bound& from, const Bound& clause)
{
    static const QRegularExpression closingAnd(QStringLiteral("\\bAND\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QString own = ConditionText::replaceStateClause(c.request.Mrequete, QString());
    own.remove(closingAnd);
    Bound out = ConditionParser::parse(own, ConditionParser::tablesOf(from.text), c.settings.db);
    if (!out.text.isEmpty()) out += QStringLiteral(" AND ");
    out += clause;
    return out;
}

Bound stateIn(const QString& state) { return ConditionText::inList(QStringLiteral("T.Etat"), {state}); }

Bound prescribedClause(const FillContext& c)
{
    Bound out = stateIn("PS");
    out += QStringLiteral(" AND ");
    out += ConditionText::inList(QStringLiteral("T.Program"), ConditionText::quotedItems(c.request.Mprog) << QString());
    return out;
}

// The condition of the executed and invoiced lines: they carry no programme, the prescribed pass
// alone is chosen by it.
QString linesCondition(const FillContext& c) { return ConditionText::withoutProgrammeClauses(c.request.Mrequete); }

const QStringList ActivityFirsts{"CODE_INT", "TRAITEMENT", "GROUPE"};

// The activity columns of a line: its works code, treatment and group.
QVariantList activityOf(const Line& l) { return {l("CODE_INT"), l("TRAITEMENT"), l("GROUPE")}; }

// Works in progress (Banque_r) of the condition, at their envelope's rate.
Bound inProgressFrom(const FillContext& c)
{
    Bound progress{QStringLiteral("FROM Banque_r T, Inf_prop L, Inf_prod P, Municipa M, Travaux D, Taux X WHERE "
                                  "T.id_prop = L.Id_prop AND L.no_act = P.No_act AND L.Municip = M.Code_munic AND "
                                  "T.Code_int = D.Code_int AND T.Code_int = X.Code_int AND T.Env_budget = "
                                  "X.Env_budget AND "),
                   {}};
    progress += passCondition(c, progress, stateIn("EX"));
    return progress;
}

// Prescribed works (Banque_t) of the condition and the chosen programmes, at their envelope's rate.
Bound prescribedFrom(const FillContext& c)
{
    Bound prescribed{QStringLiteral("FROM Banque_t T, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M, Travaux D, "
                                    "Taux X WHERE T.no_presc = C.No_presc AND C.id_prop = L.Id_prop AND L.no_act = "
                                    "P.No_act AND L.Municip = M.Code_munic AND T.Code_int = D.Code_int AND "
                                    "T.Code_int = X.Code_int AND T.Env_budget = X.Env_budget AND "),
                     {}};
    prescribed += passCondition(c, prescribed, prescribedClause(c));
    return prescribed;
}

// The rows of the request merged by row key, with the budgets of the chosen envelopes. allRows: the
// key of the activities' all-rows lines (RT4, RT8), whose sums the TOUT_ columns repeat and the
// other rows leave empty: the list's totals add those alone, the other rows being parts of them.
// allFirst: that line printed first, within each value of headed when given.
std::shared_ptr<ReportTable> merged(const FillContext& c, const QString& keyColumn, const QString& order,
                                    bool budgets, const QString& allRows, bool allFirst, const QString& headed = QString())
{
    const QStringList sums{"SUP_FACT", "MONT_FACT", "SUP_EXEC", "MONT_EXEC", "SUP_COURS", "MONT_COURS",
                           "SUP_PROG",  "MONT_PROG", "SUP_TOTAL", "MONT_TOTAL", "MONT_PART"};
    QStringList select{"W." + keyColumn + " AS " + keyColumn};
    const bool activity = keyColumn != QLatin1String("No_act");
    // RT4 and RT8 share their template: each gives the other's key column, empty.
    if (activity)
        select << QStringLiteral("MIN(W.%1) AS %1").arg(keyColumn == QLatin1String("MUNICIPAL") ? "RESP_EX" : "MUNICIPAL");
    if (activity)
        select << "W.CODE_ACT AS CODE_ACT" << "MIN(W.CODE_INT) AS CODE_INT" << "MIN(W.TRAITEMENT) AS TRAITEMENT"
               << "MIN(W.GROUPE) AS GROUPE";
    else
        select << "MIN(W.Nom_prod) AS Nom_prod" << "SUM(W.Mont_fact) AS Mont_fact" << "SUM(W.Mont_exec) AS Mont_exec"
               << "SUM(W.Mont_cours) AS Mont_cours" << "SUM(W.Mont_total) AS Mont_total";
    if (activity) {
        for (const QString& s : sums) select << "SUM(W." + s + ") AS " + s;
        select << QStringLiteral("MIN(W.ORDRE) AS ORDRE");
    }
    Bound inner{QStringLiteral("SELECT %1 FROM Tmp_rap1 W WHERE W.CLE_SESSION = ? GROUP BY W.%2%3")
                    .arg(select.join(", "), keyColumn, activity ? ", W.CODE_ACT" : ""),
                {c.runKey}};
    const QString budget = budgets ? QStringLiteral("B.BUDGET") : QStringLiteral("NULL");
    Bound sql{QStringLiteral("SELECT G.*")};
    if (activity) sql.text += QStringLiteral(", %1 AS Mont_budg").arg(budget);
    if (!allRows.isEmpty()) {
        const QString only = QStringLiteral(", CASE WHEN G.%1 = ? THEN %2 END AS TOUT_%3");
        for (const QString& s : sums) sql += Bound{only.arg(keyColumn, "G." + s, s), {allRows}};
        sql += Bound{only.arg(keyColumn, budget, QStringLiteral("Mont_budg")), {allRows}};
    }
    sql += QStringLiteral(" FROM (");
    sql += inner;
    sql += QStringLiteral(") G");
    if (budgets) {
        sql += QStringLiteral(" LEFT JOIN (SELECT X.CODE_INT, SUM(X.BUDGET_AR) AS BUDGET FROM Taux X WHERE ");
        sql += ConditionText::inList("X.ENV_BUDGET", ConditionText::quotedItems(c.request.Menv_b));
        sql += QStringLiteral(" GROUP BY X.CODE_INT) B ON B.CODE_INT = G.CODE_INT");
    }
    // The all-rows line first, whatever the database's collation makes of its leading dash.
    if (allFirst) {
        sql += QStringLiteral(" ORDER BY %1CASE WHEN G.%2 = ? THEN 0 ELSE 1 END, ")
                   .arg(headed.isEmpty() ? QString() : headed + QStringLiteral(", "), keyColumn);
        sql.values << allRows;
    } else {
        sql += QStringLiteral(" ORDER BY ");
    }
    sql += order;
    auto rows = WorkRows::select(c.settings.db, sql);
    execSql(c.settings.db, "DELETE FROM Tmp_rap1 WHERE CLE_SESSION = :key", {{"key", c.runKey}});
    return rows;
}

bool historyGroup(const QString& Metat) { return hasItem(Metat, "XX") || hasItem(Metat, "99"); }

FillResult byActivity(const FillContext& c)
{
    const QSqlDatabase& db = c.settings.db;
    const QString& Metat = c.request.Metat;
    SummaryRows rows(QStringLiteral("MUNICIPAL"), true, ActivityFirsts);

    Bound first{activityLinesFrom(historyGroup(Metat) ? "Banque_h" : "Banque_f"), {}};
    first += CatalogueStatements::joined(" AND ", linesCondition(c), first.text, db);
    {
        const auto t = linesOf(c, QStringLiteral("M.NOM_MUNIC AS KEY_ROW, ") + QLatin1String(ActivityLineColumns), first);
        for (int r = 0; r < t->rowCount(); ++r) {
            const Line l{*t, r};
            const bool executed = l("ETAT").toString() == QLatin1String("PE");
            const auto area = l.area("SUPERFICIE");
            const Decimal amount = l.invoiced();
            for (const QVariant& key : {l("KEY_ROW"), QVariant(AllMunicipalities)}) {
                auto& row = rows.at(key, l("CODE_ACT"), activityOf(l));
                SummaryRows::add(row, executed ? "SUP_EXEC" : "SUP_FACT", area);
                SummaryRows::add(row, executed ? "MONT_EXEC" : "MONT_FACT", amount);
                SummaryRows::add(row, "SUP_TOTAL", area);
                SummaryRows::add(row, "MONT_TOTAL", amount);
                SummaryRows::add(row, "MONT_PART", amount);
            }
        }
    }
    const bool more = hasItem(Metat, "PS") || hasItem(Metat, "PE") || hasItem(Metat, "PF");
    if (more) {
        const QString columns = QStringLiteral("M.NOM_MUNIC AS KEY_ROW, D.CODE_ACT AS CODE_ACT, T.CODE_INT AS CODE_INT, "
                                               "D.TRAITEMENT AS TRAITEMENT, D.GROUPE AS GROUPE, X.TAUX_AR AS TAUX_AR, ");
        // A municipality row only gains the areas above 0; the all-municipalities row gains them all.
        const auto progress = linesOf(c, columns + QStringLiteral("T.SUPERF_F AS AREA"), inProgressFrom(c));
        for (int r = 0; r < progress->rowCount(); ++r) {
            const Line l{*progress, r};
            const Decimal f = l.area("AREA").value_or(Decimal());
            const auto amount = l.atRate(f);
            for (const QVariant& key : {l("KEY_ROW"), QVariant(AllMunicipalities)}) {
                auto& row = rows.at(key, l("CODE_ACT"), activityOf(l));
                if (key.toString() != AllMunicipalities && !(Decimal() < f)) continue;
                for (const char* column : {"SUP_COURS", "SUP_TOTAL"}) SummaryRows::add(row, column, f);
                for (const char* column : {"MONT_COURS", "MONT_TOTAL"}) SummaryRows::add(row, column, amount);
            }
        }
        const auto prescribed = linesOf(c, columns + QStringLiteral("T.S_PROGRAM AS AREA"), prescribedFrom(c));
        for (int r = 0; r < prescribed->rowCount(); ++r) {
            const Line l{*prescribed, r};
            const Decimal sp = l.area("AREA").value_or(Decimal());
            const auto amount = l.atRate(sp);
            for (const QVariant& key : {l("KEY_ROW"), QVariant(AllMunicipalities)}) {
                auto& row = rows.at(key, l("CODE_ACT"), activityOf(l));
                if (!(Decimal() < sp)) continue;
                SummaryRows::add(row, "SUP_PROG", sp);
                for (const char* column : {"MONT_PROG", "MONT_PART"}) SummaryRows::add(row, column, amount);
            }
        }
    }
    rows.write(c);
    if (more) {
        // An activity budgeted in a chosen envelope gets its all-municipalities row, even unused.
        Bound budgetRows{QStringLiteral("INSERT INTO Tmp_rap1 (CLE_SESSION, MUNICIPAL, CODE_ACT, CODE_INT, TRAITEMENT, "
                                        "GROUPE) SELECT ?, ?, D.CODE_ACT, MIN(D.CODE_INT), MIN(D.TRAITEMENT), "
                                        "MIN(D.GROUPE) FROM Taux X, TRAVAUX D WHERE X.CODE_INT = D.CODE_INT AND "
                                        "X.BUDGET_AR <> 0 AND "),
                         {c.runKey, AllMunicipalities}};
        budgetRows += ConditionText::inList("X.ENV_BUDGET", ConditionText::quotedItems(c.request.Menv_b));
        budgetRows += Bound{QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Tmp_rap1 W WHERE W.CLE_SESSION = ? AND "
                                           "W.MUNICIPAL = ? AND W.CODE_ACT = D.CODE_ACT) GROUP BY D.CODE_ACT"),
                            {c.runKey, AllMunicipalities}};
        QSqlQuery q(db);
        DatasetSql::runPositional(q, budgetRows.text, budgetRows.values);
    }
    FillResult result;
    result.statement = first;
    result.workTable = QStringLiteral("Tmp_rap1");
    result.rows = merged(c, "MUNICIPAL", NameOrder::by(QStringLiteral("G.MUNICIPAL")) + QStringLiteral(", G.CODE_ACT"), more,
                         AllMunicipalities, true);
    return result;
}

FillResult byTechnician(const FillContext& c)
{
    const QSqlDatabase& db = c.settings.db;
    SummaryRows rows(QStringLiteral("RESP_EX"), true, ActivityFirsts);
    Bound first{activityLinesFrom("Banque_f"), {}};
    first += CatalogueStatements::joined(" AND ", linesCondition(c), first.text, db);
    const auto t = linesOf(c, QStringLiteral("R.RESP_EX AS KEY_ROW, ") + QLatin1String(ActivityLineColumns), first);
    for (int r = 0; r < t->rowCount(); ++r) {
        const Line l{*t, r};
        const QString state = l("ETAT").toString();
        const bool invoiced = state == QLatin1String("PF"), executed = state == QLatin1String("PE");
        const auto area = l.area("SUPERFICIE");
        const Decimal amount = l.invoiced();
        for (const bool own : {true, false}) {
            auto& row = rows.at(own ? l("KEY_ROW") : QVariant(AllTechnicians), l("CODE_ACT"),
                                activityOf(l));
            // Any other state makes its rows and adds nothing.
            if (!invoiced && !executed) continue;
            SummaryRows::add(row, invoiced ? "SUP_FACT" : "SUP_EXEC", area);
            SummaryRows::add(row, invoiced ? "MONT_FACT" : "MONT_EXEC", amount);
            SummaryRows::add(row, "SUP_TOTAL", area);
            for (const char* column : {"MONT_TOTAL", "MONT_PART"}) SummaryRows::add(row, column, amount);
        }
    }
    const auto prescribed = linesOf(c, QStringLiteral("C.RESP AS KEY_ROW, D.CODE_ACT AS CODE_ACT, T.CODE_INT AS CODE_INT, "
                                                      "D.TRAITEMENT AS TRAITEMENT, D.GROUPE AS GROUPE, "
                                                      "X.TAUX_AR AS TAUX_AR, T.S_PROGRAM AS AREA"),
                                    prescribedFrom(c));
    for (int r = 0; r < prescribed->rowCount(); ++r) {
        const Line l{*prescribed, r};
        const Decimal sp = l.area("AREA").value_or(Decimal());
        const auto amount = l.atRate(sp);
        for (const bool own : {true, false}) {
            auto& row = rows.at(own ? l("KEY_ROW") : QVariant(AllTechnicians), l("CODE_ACT"),
                                activityOf(l));
            if (!(Decimal() < sp)) continue;
            SummaryRows::add(row, "SUP_PROG", sp);
            for (const char* column : {"MONT_PROG", "MONT_PART"}) SummaryRows::add(row, column, amount);
        }
    }
    rows.write(c);
    FillResult result;
    result.statement = first;
    result.workTable = QStringLiteral("Tmp_rap1");
    // By activity, its all-technicians row heading its technicians' rows.
    result.rows = merged(c, "RESP_EX", NameOrder::by(QStringLiteral("G.RESP_EX")), true, AllTechnicians, true,
                         QStringLiteral("G.CODE_ACT"));
    return result;
}

FillResult byOwner(const FillContext& c)
{
    const QSqlDatabase& db = c.settings.db;
    const QString& Metat = c.request.Metat;
    SummaryRows rows(QStringLiteral("No_act"), false, {QStringLiteral("Nom_prod")});
    Bound first{QStringLiteral("FROM %1 T, Inf_pres C, Inf_prop L, Inf_prod P WHERE T.no_presc = C.No_presc AND "
                               "C.id_prop = L.Id_prop AND L.no_act = P.No_act")
                    .arg(historyGroup(Metat) ? "Banque_h" : "Banque_f"),
                {}};
    first += CatalogueStatements::joined(" AND ", linesCondition(c), first.text, db);
    const auto t = linesOf(c, QStringLiteral("L.No_act AS KEY_ROW, P.Nom_prod AS NOM_PROD, T.ETAT AS ETAT, "
                                             "T.SUPERFICIE AS SUPERFICIE, T.R_S AS R_S, T.TAUX AS TAUX, T.R_P AS R_P, "
                                             "T.R_D AS R_D"),
                           first);
    for (int r = 0; r < t->rowCount(); ++r) {
        const Line l{*t, r};
        auto& row = rows.at(l("KEY_ROW"), {}, {l("NOM_PROD")});
        const Decimal amount = l.invoiced();
        SummaryRows::add(row, l("ETAT").toString() == QLatin1String("PE") ? "Mont_exec" : "Mont_fact", amount);
        SummaryRows::add(row, "Mont_total", amount);
    }
    if (hasItem(Metat, "PE") || hasItem(Metat, "PF")) {
        const auto progress = linesOf(c, QStringLiteral("L.No_act AS KEY_ROW, P.Nom_prod AS NOM_PROD, X.TAUX_AR AS TAUX_AR, "
                                                        "T.SUPERF_F AS AREA"),
                                      inProgressFrom(c));
        for (int r = 0; r < progress->rowCount(); ++r) {
            const Line l{*progress, r};
            auto& row = rows.at(l("KEY_ROW"), {}, {l("NOM_PROD")});
            const auto amount = l.atRate(l.area("AREA").value_or(Decimal()));
            for (const char* column : {"Mont_cours", "Mont_total"}) SummaryRows::add(row, column, amount);
        }
    }
    rows.write(c);
    FillResult result;
    result.statement = first;
    result.workTable = QStringLiteral("Tmp_rap1");
    result.rows = merged(c, "No_act", NameOrder::by(QStringLiteral("G.Nom_prod")) + QStringLiteral(", G.No_act"), false,
                         QString(), false);
    return result;
}

} // namespace

FillResult summary(const FillContext& c)
{
    if (c.code.code == QLatin1String("RT8")) return byTechnician(c);
    if (c.code.code == QLatin1String("RT2")) return byOwner(c);
    return byActivity(c);
}

} // namespace CatalogueFills
