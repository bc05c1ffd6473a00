// The works summaries (RT4 by municipality and activity, RT8 by technician and activity, RT2 by
// owner) computed by the database: each pass adds its sums to Tmp_rap1 with one INSERT … SELECT …
// GROUP BY, and the report reads the passes merged by row key. A sum that no line adds to stays
// empty; a line that adds nothing still makes its row.
#include <QRegularExpression>
#include <QSqlQuery>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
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

// One pass: the row key expressions and the sums, over a FROM … WHERE … text.
struct Pass {
    QString keyColumn;    // MUNICIPAL, RESP_EX or No_act
    Bound key;            // its expression (a column, or the all-rows text bound)
    QStringList columns;  // further columns written
    QStringList values;   // their expressions, aggregated
    Bound from;           // "FROM … WHERE …" with the condition
    QString groupBy;      // the GROUP BY list beyond the key
};

void run(const FillContext& c, const Pass& p)
{
    Bound sql{QStringLiteral("INSERT INTO Tmp_rap1 (CLE_SESSION, %1, %2) SELECT ?, ")
                  .arg(p.keyColumn, p.columns.join(", ")),
              {c.runKey}};
    sql += p.key;
    sql += QStringLiteral(", ") + p.values.join(", ") + ' ';
    sql += p.from;
    const bool keyIsColumn = p.key.values.isEmpty();
    QStringList groups;
    if (keyIsColumn) groups << p.key.text;
    if (!p.groupBy.isEmpty()) groups << p.groupBy;
    if (!groups.isEmpty()) sql += QStringLiteral(" GROUP BY ") + groups.join(", ");
    QSqlQuery q(c.settings.db);
    DatasetSql::runPositional(q, sql.text, sql.values);
}

Bound bound(const QString& text, const QSqlDatabase& db) { return ConditionText::bind(text, db); }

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

QString sumIf(const QString& condition, const QString& value)
{
    return QStringLiteral("SUM(CASE WHEN %1 THEN %2 END)").arg(condition, value);
}

// Activity rows (RT4, RT8): the key and the catalogue's columns of the works code.
Pass activityPass(const QString& keyColumn, const Bound& key, const QString& codeAct, const QString& codeInt,
                  Bound from)
{
    Pass p;
    p.keyColumn = keyColumn;
    p.key = key;
    p.columns = QStringList{"CODE_ACT", "CODE_INT", "TRAITEMENT", "GROUPE"};
    p.values = QStringList{codeAct, "MIN(" + codeInt + ")", "MIN(D.TRAITEMENT)", "MIN(D.GROUPE)"};
    p.from = std::move(from);
    p.groupBy = codeAct;
    return p;
}

// When a summary row is made, as a number to sort by: the lines of a pass are met in the order
// they were written (their ID), each line making its own key's row first, then the all-rows row
// of its activity; the rows a later pass makes come after every row of the earlier ones.
QString madeAt(int pass, const char* id, bool ownKey)
{
    return QStringLiteral("(%1 + 2 * MIN(%2) + %3)").arg(pass == 0 ? QStringLiteral("0") : QStringLiteral("1e15"),
                                                        QLatin1String(id), ownKey ? QStringLiteral("0") : QStringLiteral("1"));
}

void addSums(Pass& p, const QStringList& columns, const QStringList& values)
{
    p.columns += columns;
    p.values += values;
}

// The rows of the request merged by row key, with the budgets of the chosen envelopes. allRows: the
// key of the activities' all-rows lines (RT4, RT8), whose sums the TOUT_ columns repeat and the
// other rows leave empty: the list's totals add those alone, the other rows being parts of them.
// allFirst: that line printed first in its activity.
std::shared_ptr<ReportTable> merged(const FillContext& c, const QString& keyColumn, const QString& order,
                                    bool budgets, const QString& allRows, bool allFirst)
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
        sql += QStringLiteral(" ORDER BY CASE WHEN G.%1 = ? THEN 0 ELSE 1 END, ").arg(keyColumn);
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
    const QString amount = WorkRows::invoicedAmountSql("T");
    const Bound all{QStringLiteral("?"), {AllMunicipalities}};
    const Bound municipality{QStringLiteral("M.NOM_MUNIC"), {}};

    Bound first{QStringLiteral("FROM %1 T LEFT JOIN TRAVAUX D ON D.CODE_INT = T.CODE_INT, Inf_rap R, Inf_pres C, "
                               "Inf_prop L, Inf_prod P, Municipa M WHERE T.No_presc = R.No_presc AND T.No_rap = "
                               "R.No_rap AND T.no_presc = C.No_presc AND C.id_prop = L.Id_prop AND L.no_act = P.No_act "
                               "AND L.Municip = M.Code_munic")
                    .arg(historyGroup(Metat) ? "Banque_h" : "Banque_f"),
                {}};
    first += CatalogueStatements::joined(" AND ", c.request.Mrequete, first.text, db);
    for (const Bound& key : {municipality, all}) {
        // The state tests are bound: the sums' values come before those of FROM … WHERE.
        Bound sql{QStringLiteral("INSERT INTO Tmp_rap1 (CLE_SESSION, MUNICIPAL, CODE_ACT, CODE_INT, TRAITEMENT, GROUPE, "
                                 "SUP_FACT, MONT_FACT, SUP_EXEC, MONT_EXEC, SUP_TOTAL, MONT_TOTAL, MONT_PART) SELECT ?, "),
                  {c.runKey}};
        sql += key;
        sql += QStringLiteral(", T.CODE_ACT, MIN(T.CODE_INT), MIN(D.TRAITEMENT), MIN(D.GROUPE), ");
        const QString notExecuted = QStringLiteral("COALESCE(T.ETAT, \"\") <> \"PE\"");
        sql += bound(QStringLiteral("%1, %2, %3, %4, SUM(T.SUPERFICIE), SUM(%5), SUM(%5) ")
                         .arg(sumIf(notExecuted, "T.SUPERFICIE"), sumIf(notExecuted, amount),
                              sumIf("T.ETAT = \"PE\"", "T.SUPERFICIE"), sumIf("T.ETAT = \"PE\"", amount), amount),
                     db);
        sql += first;
        sql += QStringLiteral(" GROUP BY ") + (key.values.isEmpty() ? QStringLiteral("M.NOM_MUNIC, ") : QString())
               + QStringLiteral("T.CODE_ACT");
        QSqlQuery query(db);
        DatasetSql::runPositional(query, sql.text, sql.values);
    }
    const bool more = hasItem(Metat, "PS") || hasItem(Metat, "PE") || hasItem(Metat, "PF");
    if (more) {
        Bound progress{QStringLiteral("FROM Banque_r T, Inf_prop L, Inf_prod P, Municipa M, Travaux D, Taux X WHERE "
                                      "T.id_prop = L.Id_prop AND L.no_act = P.No_act AND L.Municip = M.Code_munic AND "
                                      "T.Code_int = D.Code_int AND T.Code_int = X.Code_int AND T.Env_budget = "
                                      "X.Env_budget AND "),
                       {}};
        progress += passCondition(c, progress, stateIn("EX"));
        // A municipality row only gains the areas above 0; the all-municipalities row gains them all.
        const QString f = QStringLiteral("COALESCE(T.SUPERF_F, 0)");
        const QString m = f + QStringLiteral(" * X.TAUX_AR");
        for (const Bound& key : {municipality, all}) {
            const bool each = key.values.isEmpty();
            Pass p = activityPass("MUNICIPAL", key, "D.CODE_ACT", "T.CODE_INT", progress);
            const QString s = each ? sumIf(f + " > 0", f) : "SUM(" + f + ")";
            const QString a = each ? sumIf(f + " > 0", m) : "SUM(" + m + ")";
            addSums(p, {"SUP_COURS", "MONT_COURS", "SUP_TOTAL", "MONT_TOTAL"}, {s, a, s, a});
            run(c, p);
        }
        Bound prescribed{QStringLiteral("FROM Banque_t T, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M, Travaux D, "
                                        "Taux X WHERE T.no_presc = C.No_presc AND C.id_prop = L.Id_prop AND L.no_act = "
                                        "P.No_act AND L.Municip = M.Code_munic AND T.Code_int = D.Code_int AND "
                                        "T.Code_int = X.Code_int AND T.Env_budget = X.Env_budget AND "),
                         {}};
        prescribed += passCondition(c, prescribed, prescribedClause(c));
        const QString sp = QStringLiteral("COALESCE(T.S_PROGRAM, 0)");
        for (const Bound& key : {municipality, all}) {
            Pass p = activityPass("MUNICIPAL", key, "D.CODE_ACT", "T.CODE_INT", prescribed);
            const QString a = sumIf(sp + " > 0", sp + " * X.TAUX_AR");
            addSums(p, {"SUP_PROG", "MONT_PROG", "MONT_PART"}, {sumIf(sp + " > 0", sp), a, a});
            run(c, p);
        }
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
    const QString amount = WorkRows::invoicedAmountSql("T");
    const Bound all{QStringLiteral("?"), {AllTechnicians}};
    Bound first{QStringLiteral("FROM Banque_f T LEFT JOIN TRAVAUX D ON D.CODE_INT = T.CODE_INT, Inf_rap R, Inf_pres C, "
                               "Inf_prop L, Inf_prod P, Municipa M WHERE T.No_presc = R.No_presc AND T.No_rap = "
                               "R.No_rap AND T.no_presc = C.No_presc AND C.id_prop = L.Id_prop AND L.no_act = P.No_act "
                               "AND L.Municip = M.Code_munic")};
    first += CatalogueStatements::joined(" AND ", c.request.Mrequete, first.text, db);
    for (const Bound& key : {Bound{QStringLiteral("R.RESP_EX"), {}}, all}) {
        // The state tests are bound: the sums come first among the values, so they are built first.
        Bound sql{QStringLiteral("INSERT INTO Tmp_rap1 (CLE_SESSION, RESP_EX, CODE_ACT, CODE_INT, TRAITEMENT, GROUPE, "
                                 "ORDRE, SUP_FACT, MONT_FACT, SUP_EXEC, MONT_EXEC, SUP_TOTAL, MONT_TOTAL, MONT_PART) "
                                 "SELECT ?, "),
                  {c.runKey}};
        sql += key;
        sql += QStringLiteral(", T.CODE_ACT, MIN(T.CODE_INT), MIN(D.TRAITEMENT), MIN(D.GROUPE), %1, ")
                   .arg(madeAt(0, "T.ID", key.values.isEmpty()));
        const QString worked = QStringLiteral("T.ETAT IN (\"PE\", \"PF\")");
        sql += bound(QStringLiteral("%1, %2, %3, %4, %5, %6, %6 ")
                         .arg(sumIf("T.ETAT = \"PF\"", "T.SUPERFICIE"), sumIf("T.ETAT = \"PF\"", amount),
                              sumIf("T.ETAT = \"PE\"", "T.SUPERFICIE"), sumIf("T.ETAT = \"PE\"", amount),
                              sumIf(worked, "T.SUPERFICIE"), sumIf(worked, amount)),
                     db);
        sql += first;
        sql += QStringLiteral(" GROUP BY ") + (key.values.isEmpty() ? QStringLiteral("R.RESP_EX, ") : QString())
               + QStringLiteral("T.CODE_ACT");
        QSqlQuery q(db);
        DatasetSql::runPositional(q, sql.text, sql.values);
    }
    Bound prescribed{QStringLiteral("FROM Banque_t T, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M, Travaux D, Taux X "
                                    "WHERE T.no_presc = C.No_presc AND C.id_prop = L.Id_prop AND L.no_act = P.No_act "
                                    "AND L.Municip = M.Code_munic AND T.Code_int = D.Code_int AND T.Code_int = "
                                    "X.Code_int AND T.Env_budget = X.Env_budget AND "),
                     {}};
    prescribed += passCondition(c, prescribed, prescribedClause(c));
    const QString sp = QStringLiteral("COALESCE(T.S_PROGRAM, 0)");
    for (const Bound& key : {Bound{QStringLiteral("C.RESP"), {}}, all}) {
        Pass p = activityPass("RESP_EX", key, "D.CODE_ACT", "T.CODE_INT", prescribed);
        const QString a = sumIf(sp + " > 0", sp + " * X.TAUX_AR");
        addSums(p, {"SUP_PROG", "MONT_PROG", "MONT_PART"}, {sumIf(sp + " > 0", sp), a, a});
        addSums(p, {"ORDRE"}, {madeAt(1, "T.ID", key.values.isEmpty())});
        run(c, p);
    }
    FillResult result;
    result.statement = first;
    result.workTable = QStringLiteral("Tmp_rap1");
    // Printed in the order the rows were made, as the lines met them.
    result.rows = merged(c, "RESP_EX", "G.ORDRE", true, AllTechnicians, false);
    return result;
}

FillResult byOwner(const FillContext& c)
{
    const QSqlDatabase& db = c.settings.db;
    const QString& Metat = c.request.Metat;
    const QString amount = WorkRows::invoicedAmountSql("T");
    Bound first{QStringLiteral("FROM %1 T, Inf_pres C, Inf_prop L, Inf_prod P WHERE T.no_presc = C.No_presc AND "
                               "C.id_prop = L.Id_prop AND L.no_act = P.No_act")
                    .arg(historyGroup(Metat) ? "Banque_h" : "Banque_f"),
                {}};
    first += CatalogueStatements::joined(" AND ", c.request.Mrequete, first.text, db);
    Bound sql{QStringLiteral("INSERT INTO Tmp_rap1 (CLE_SESSION, No_act, Nom_prod, Mont_fact, Mont_exec, Mont_total) "
                             "SELECT ?, L.No_act, MIN(P.Nom_prod), "),
              {c.runKey}};
    sql += bound(QStringLiteral("%1, %2, SUM(%3) ")
                     .arg(sumIf("COALESCE(T.ETAT, \"\") <> \"PE\"", amount), sumIf("T.ETAT = \"PE\"", amount), amount),
                 db);
    sql += first;
    sql += QStringLiteral(" GROUP BY L.No_act");
    QSqlQuery q(db);
    DatasetSql::runPositional(q, sql.text, sql.values);
    if (hasItem(Metat, "PE") || hasItem(Metat, "PF")) {
        Pass p;
        p.keyColumn = QStringLiteral("No_act");
        p.key = Bound{QStringLiteral("L.No_act"), {}};
        p.columns = QStringList{"Nom_prod", "Mont_cours", "Mont_total"};
        const QString m = QStringLiteral("SUM(COALESCE(T.SUPERF_F, 0) * X.TAUX_AR)");
        p.values = QStringList{"MIN(P.Nom_prod)", m, m};
        p.from = Bound{QStringLiteral("FROM Banque_r T, Inf_prop L, Inf_prod P, Municipa M, Travaux D, Taux X WHERE "
                                      "T.id_prop = L.Id_prop AND L.no_act = P.No_act AND L.Municip = M.Code_munic AND "
                                      "T.Code_int = D.Code_int AND T.Code_int = X.Code_int AND T.Env_budget = "
                                      "X.Env_budget AND "),
                       {}};
        p.from += passCondition(c, p.from, stateIn("EX"));
        run(c, p);
    }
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
