// The detail by invoice (RT5, Tmp_rap1), the parcel history (HP1, Tmp_rap3) and the plants by plant
// type (RP1, Rap_pl1).
#include <QSqlQuery>

#include "billing/LineAmounts.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/NameOrder.h"
#include "reports/CatalogueFills.h"
#include "reports/CatalogueStatements.h"
#include "reports/ReportDataSource.h"

namespace CatalogueFills {

namespace {

using ConditionText::Bound;
using ConditionText::hasItem;

// Writes value under column in row. The row is widened to the batch's current column count first,
// so the index of a column that first appeared after this row was added still falls inside it.
void put(WorkRows::Batch& batch, QVector<QVariant>& row, const QString& column, const QVariant& value)
{
    const int i = batch.column(column);
    if (row.size() < batch.columns.size()) row.resize(batch.columns.size());
    row[i] = value;
}

// Pads every row to the final column count so all rows have the same width before insertion. Rows
// written before a later column appeared are shorter until this runs.
void squareUp(WorkRows::Batch& batch)
{
    for (auto& row : batch.rows) row.resize(batch.columns.size());
}

// Passe is written as a string, so it is cast to sort numerically; as text, "10" would sort before
// "2".
const QString PassOrder = QStringLiteral("CAST(Passe AS INTEGER)");

} // namespace

FillResult byInvoice(const FillContext& c)
{
    const QString& Metat = c.request.Metat;
    // Either history state, XX or 99, reads the archived lines (Banque_h); otherwise the current
    // ones (Banque_f) are read.
    const bool history = hasItem(Metat, "XX") || hasItem(Metat, "99");
    Bound statement{QStringLiteral("SELECT T.*,M.* FROM %1 T, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M WHERE "
                                   "T.no_presc = C.No_presc AND C.id_prop = L.Id_prop AND L.no_act = P.No_act AND "
                                   "L.Municip = M.Code_munic")
                        .arg(history ? "Banque_h" : "Banque_f"),
                    {}};
    // The request's own condition follows the fixed joins, joined with " AND "; any values it
    // binds are added to the statement's values.
    statement += CatalogueStatements::joined(" AND ", c.request.Mrequete, statement.text, c.settings.db);
    statement += QStringLiteral(" ORDER BY T.ID");
    const auto lines = WorkRows::select(c.settings.db, statement);
    const WorkRows::Catalogue catalogue = WorkRows::Catalogue::read(c.settings.db);
    QStringList invoices;
    QVector<int> passes;
    WorkRows::Batch batch;
    // Each works line becomes one row. The invoices list keeps invoices in order of first
    // appearance, so each invoice number keeps one index for the whole run.
    for (int r = 0; r < lines->rowCount(); ++r) {
        const QString invoice = lines->value(r, "No_fact").toString();
        int i = invoices.indexOf(invoice);
        if (i < 0) {
            invoices << invoice;
            i = invoices.size() - 1;
        }
        // The invoice index picks the pass and the column within it, 15 invoices per pass. For
        // example, the 17th distinct invoice has i = 16, so it goes to pass 1 and column Mont_f_2.
        const int pass = i / 15;
        // The catalogue entry of the line's works code supplies the treatment and activity written
        // on the row.
        const WorkRows::Catalogue::Works works = catalogue.find(lines->value(r, "Code_int").toString());
        QVector<QVariant>& row = batch.add();
        put(batch, row, "Traitement", works.treatment);
        put(batch, row, "Code_Act", works.activity);
        put(batch, row, "Passe", QString::number(pass));
        put(batch, row, "Mont_f_" + QString::number(i - 15 * pass + 1),
            LineAmounts::invoiced(lines->value(r, "Superficie"), lines->value(r, "R_S"), lines->value(r, "Taux"),
                                  lines->value(r, "R_P"), lines->value(r, "R_D"))
                .toDouble());
        // passes runs in step with batch.rows, one entry per row added, so the heading loop below
        // can find each row's pass by its index.
        passes << pass;
    }
    // The invoice numbers heading the columns of each row's pass.
    for (int r = 0; r < batch.rows.size(); ++r)
        for (int n = 1; n <= 15; ++n) {
            // A row of pass p is headed by invoices 15p to 15p+14. Positions past the last invoice
            // get a null value, so the last pass may have empty headings.
            const int at = passes[r] * 15 + n - 1;
            put(batch, batch.rows[r], "No_fact" + QString::number(n), at < invoices.size() ? invoices[at] : QVariant());
        }
    squareUp(batch);
    // The rows are stored under this run's key, then read back below, ordered by pass, through
    // takeOwn.
    WorkRows::insert(c.settings.db, "Tmp_rap1", c.runKey, batch);
    FillResult result;
    result.statement = statement;
    result.workTable = QStringLiteral("Tmp_rap1");
    result.rows = WorkRows::takeOwn(c.settings.db, "Tmp_rap1", c.runKey, PassOrder);
    return result;
}

// Gathers the works lines of the lots in this session's multiple selection, from both the archived
// and current tables, into one batch for Tmp_rap3.
FillResult history(const FillContext& c)
{
    // The lots of this run's multiple selection: the archived lines, then the current ones.
    WorkRows::Batch batch;
    // Only the first statement, the Banque_h one, is kept as the result's statement, although both
    // tables are read.
    Bound first;
    for (const char* table : {"Banque_h", "Banque_f"}) {
        Bound statement{QStringLiteral("SELECT H.*,P.Nom_prod,L.No_prop,U.Nom_cadas,L.Rang,L.Lot,M.Nom_munic,"
                                       "C.Pno_parc,C.Punite FROM Sel_mult S, Inf_pres C, Inf_prop L, Inf_prod P, "
                                       "Municipa M, U_cadast U, %1 H WHERE S.Id_prop = C.id_prop AND C.ID_PROP = "
                                       "L.ID_PROP AND L.no_act = P.No_act AND L.Municip = M.Code_munic AND L.Unite_c = "
                                       "U.Code_cadas AND C.No_presc = H.No_presc AND S.CLE_SESSION = ? ORDER BY H.ID")
                            .arg(table),
                        {c.settings.selectionKey}};
        if (first.text.isEmpty()) first = statement;
        const auto lines = WorkRows::select(c.settings.db, statement);
        for (int r = 0; r < lines->rowCount(); ++r) {
            QVector<QVariant>& row = batch.add();
            auto v = [&](const char* name) { return lines->value(r, name); };
            for (const char* f : {"Nom_prod", "No_prop", "Rang", "Lot", "Nom_munic", "No_presc", "Code_act",
                                  "Code_trav", "Etat"})
                put(batch, row, f, v(f));
            // Several columns are renamed on the way: the cadastral unit's name goes under
            // Unite_c, and the parcel's Pno_parc and Punite go under No_parc and Sup_parc.
            put(batch, row, "Unite_c", v("Nom_cadas"));
            put(batch, row, "No_parc", v("Pno_parc"));
            put(batch, row, "Sup_parc", v("Punite"));
            // The executed area and the amount both come from Superficie, through LineAmounts; the
            // amount is taken at the stored Taux.
            put(batch, row, "Sup_exec", LineAmounts::quantity(v("Superficie")).toDouble());
            // The rate the amount is made from, as it is stored.
            put(batch, row, "Taux", v("Taux"));
            put(batch, row, "Montant", LineAmounts::atRate(v("Superficie"), v("Taux")).toDouble());
        }
    }
    squareUp(batch);
    WorkRows::insert(c.settings.db, "Tmp_rap3", c.runKey, batch);
    FillResult result;
    result.statement = first;
    result.workTable = QStringLiteral("Tmp_rap3");
    // Rows are read back sorted by producer name, in NameOrder's order, then by lot, parcel,
    // prescription and activity.
    result.rows = WorkRows::takeOwn(c.settings.db, "Tmp_rap3", c.runKey, NameOrder::by(QStringLiteral("Nom_prod")) + QStringLiteral(",No_prop,No_parc,No_presc,Code_act"));
    return result;
}

// Lists the plant requests whose prescription has at least one works line matching the chosen
// states, envelopes, programmes and works. Each species gets a quantity column Nb_plantN, 20
// species per pass.
FillResult plants(const FillContext& c)
{
    const QSqlDatabase& db = c.settings.db;
    const CatalogueRequest& q = c.request;
    // The owner's municipality is read under its own name: the lot has a Municip too.
    Bound statement{QStringLiteral("SELECT D.No_presc,D.Type_plant,D.Essence,D.Quantite_p,P.Nom_prod,P.Adresse,"
                                   "P.Code_post,P.Tel_res,P.Municip AS VILLE_PROD,L.No_prop,L.Unite_c,L.Rang,L.Lot FROM "
                                   "Demande D, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M WHERE D.No_presc = "
                                   "C.No_presc AND C.ID_PROP = L.ID_PROP AND L.no_act = P.No_act AND L.Municip = "
                                   "M.Code_munic"),
                    {}};
    statement += CatalogueStatements::joined(" AND ", q.Mrequete, statement.text, db);
    statement += QStringLiteral(" ORDER BY D.ID");

    // The works lines that make a request count: its prescription's lines in the chosen states,
    // envelopes, programmes and works.
    QString table;
    Bound count;
    // The state choice is checked in this order. PS counts prescribed lines in state PS. PE or PF
    // counts invoiced lines in state PF. XX or 99 counts archived lines in any state. With none of
    // these, the report stops before any query runs.
    if (hasItem(q.Metat, "PS")) {
        table = "Banque_t";
        count = ConditionText::inList(" AND Etat", {"PS"});
    } else if (hasItem(q.Metat, "PE") || hasItem(q.Metat, "PF")) {
        table = "Banque_f";
        count = ConditionText::inList(" AND Etat", {"PF"});
    } else if (hasItem(q.Metat, "XX") || hasItem(q.Metat, "99")) {
        table = "Banque_h";
    } else {
        throw DatasetError(QStringLiteral("Aucun état de travaux n'a été choisi."));
    }
    // Each chosen list is turned into its quoted items, with one empty item added at the end.
    auto closedList = [](const QString& list) { return ConditionText::quotedItems(list) << QString(); };
    // An empty choice adds no condition, so it leaves that column unrestricted.
    auto restrict = [&](const QString& list, const char* column) {
        if (list.isEmpty()) return;
        count += QStringLiteral(" AND ");
        count += ConditionText::inList(QString::fromLatin1(column), closedList(list));
    };
    restrict(q.Menv_b, "Env_budget");
    // Only the prescribed lines carry a programme.
    if (table == QLatin1String("Banque_t")) restrict(q.Mprog, "Program");
    restrict(q.Mtravaux, "Code_int");
    // The prescription number is bound to the first placeholder, and count.values fill the
    // placeholders of count.text, in order. For example, with state PS and no other choice, the
    // statement is a COUNT over Banque_t for that prescription in state PS.
    const QString countSql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE No_presc = ?%2").arg(table, count.text);

    const auto requests = WorkRows::select(db, statement);
    QStringList species;
    WorkRows::Batch batch;
    // One query object is reused for every request's count.
    QSqlQuery counter(db);
    for (int r = 0; r < requests->rowCount(); ++r) {
        auto v = [&](const char* name) { return requests->value(r, name); };
        DatasetSql::runPositional(counter, countSql, QVariantList{v("No_presc")} + count.values);
        // A request is dropped when its count fails or is zero. Its species then gets no index, so
        // the species columns list only the species of kept requests.
        if (!counter.next() || counter.value(0).toInt() <= 0) continue;
        const QString essence = v("Essence").toString();
        int i = species.indexOf(essence);
        if (i < 0) {
            species << essence;
            i = species.size() - 1;
        }
        // For example, the 21st distinct species has i = 20, so it goes to pass 1, column
        // Nb_plant1.
        const int pass = i / 20;
        QVector<QVariant>& row = batch.add();
        for (const char* f : {"Type_plant", "Nom_prod", "No_prop", "Unite_c", "Rang", "Lot", "Adresse", "Code_post",
                              "No_presc", "Tel_res"})
            put(batch, row, f, v(f));
        put(batch, row, "Ville", v("VILLE_PROD"));
        put(batch, row, "Passe", QString::number(pass));
        put(batch, row, "Nb_plant" + QString::number(i - 20 * pass + 1), v("Quantite_p"));
    }
    // Each row's pass is headed by the species of its own columns.
    const int passIndex = batch.column("Passe");
    for (auto& row : batch.rows)
        for (int n = 1; n <= 20; ++n) {
            const int at = row.value(passIndex).toInt() * 20 + n - 1;
            put(batch, row, "ESS" + QString::number(n), at < species.size() ? species[at] : QVariant());
        }
    squareUp(batch);
    WorkRows::insert(db, "Rap_pl1", c.runKey, batch);
    FillResult result;
    result.statement = statement;
    result.workTable = QStringLiteral("Rap_pl1");
    // Rows are read back by pass, plant type, producer name, then cadastral unit, range, lot and
    // prescription.
    result.rows = WorkRows::takeOwn(db, "Rap_pl1", c.runKey, PassOrder + ",Type_plant," + NameOrder::by(QStringLiteral("NOM_PROD")) +
                                     QStringLiteral(",UNITE_C,RANG,LOT,NO_PRESC"));
    return result;
}

} // namespace CatalogueFills
