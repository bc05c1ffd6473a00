/*
 * `TransferLines` holds a query result as column names plus variant rows, found by name without
 * regard to case. `TransferLoading` builds the invoice and dispatch statements and fills a
 * `TransferSelection`. For an invoice it reads the `Facture` row, then reads lines from `Banque_f`
 * or, when no invoiced line remains there, from `Banque_h`. It replaces each line's amounts with
 * `LineAmounts` values and counts the lines the joins dropped. A dispatch fills `lines` or
 * `second` by destination, and `reloadLines` re-runs the same statements in another order for the
 * prints.
 */
#include "billing/TransferSelection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "billing/LineAmounts.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"

// The first name that matches wins, which matters for the `SELECT *` dispatch queries, where
// joined tables can repeat a column name.
int TransferLines::column(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A missing column throws; a row index out of range is not checked here beyond what `rows.at`
// does.
QVariant TransferLines::value(int row, const QString& name) const
{
    const int c = column(name);
    if (c < 0) throw DatasetError(QStringLiteral("Les lignes chargées n'ont pas de colonne %1.").arg(name));
    return rows.at(row).value(c);
}

// Binds `values` to the `?` placeholders in order. The column names come from the record before
// any row is read, so an empty result still has its columns.
TransferLines TransferLines::query(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::runPositional(q, sql, values);
    TransferLines out;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i) out.columns << record.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) row << q.value(i);
        out.rows << row;
    }
    return out;
}

namespace TransferLoading {

QString defaultInvoiceOrder() { return QStringLiteral("F.No_fact,D.Nom_prod,F.No_presc,F.Code_Act"); }
QString printInvoiceOrder() { return QStringLiteral("F.No_fact,F.Code_Act,D.Nom_prod"); }

// History reads `Banque_h` with no `Etat` condition, while current lines must be `'PF'` in
// `Banque_f`. The two rate columns swap places in the select list, which by-name lookups ignore.
// `%3` ends with a space so the following `AND` stays separate. `orderBy` is inserted as text, and
// an empty one means `defaultInvoiceOrder`.
QString invoiceSql(bool history, const QString& orderBy)
{
    return QStringLiteral(
               "SELECT D.Nom_prod,D.No_prod,L.No_prop,F.No_presc,F.No_rap,F.Code_trav,F.Code_act,"
               "F.Superficie,%1,F.Tex_red_e,F.Tex_red_t,F.Tex_ben_t,F.Tex_ben_e,F.Tex_teg,L.Tenure,F.No_fact,"
               "F.Cheque_c,R.Date_exc,P.Pno_parc,P.Punite,(F.Superficie*(F.Taux_tech+F.Taux_exec)) As Stotal, "
               "((F.Superficie*(F.Taux_tech+F.Taux_exec))-(F.Tex_red_e+F.Tex_red_t)) as Total, "
               "T.Traitement,F.Classe_t, T.Groupe,P.Objr,P.Plot1,P.Plot2,P.Plot3,P.Plot4,P.Plot5,L.Reg_ecol,"
               "L.No_photo1,L.No_photo2,L.Municip, L.Unite_c, L.Rang, L.Lot, R.qual_pl,R.Eff_trait, R.Sup_reb, "
               "F.Etat,L.No_plan_g,L.Feuillet,L.Echelle,P.Date_presc,P.Type_ecol,F.Env_budget,L.date_psg,"
               "R.Executant,L.unite_a,R.Code_pre,R.type_terr,R.an_prep,R.reg_kyo,R.datum,R.long_dec,R.Lati_dec,"
               "F.Id_arc,L.Date_eche,L.Id_prop,F.Id "
               "FROM %2 F, Inf_rap R, Inf_pres P, Inf_prop L, Inf_prod D, Travaux T "
               "WHERE F.No_presc = R.No_presc AND F.no_rap = R.No_rap AND F.No_presc = P.No_presc "
               "AND P.Id_prop = L.Id_prop AND L.No_act = D.No_act AND F.Code_int = T.Code_int %3"
               "AND F.No_fact = ? ORDER BY %4")
        .arg(history ? QStringLiteral("F.Taux_tech,F.Taux_exec") : QStringLiteral("F.Taux_exec,F.Taux_tech"),
             history ? QStringLiteral("Banque_h") : QStringLiteral("Banque_f"),
             history ? QString() : QStringLiteral("AND F.Etat = 'PF' "),
             orderBy.isEmpty() ? defaultInvoiceOrder() : orderBy);
}

// Joins `Municipa` to bring each line's `agence`; the dispatch number is the only bound value.
QString administrativeDispatchSql()
{
    return QStringLiteral(
        "SELECT D.Nom_prod,L.No_prop,D.No_prod,L.Municip, L.Unite_c,L.Rang,L.Lot,T.Code_trav,P.No_envoi,"
        "T.Code_act,F.Superf_p,L.Tenure,P.No_presc, "
        "P.Date_presc,P.Pno_parc,P.Punite,T.Traitement,F.Classe_t,T.Groupe,P.Objr,P.Plot1,P.Plot2,P.Plot3,P.Plot4,"
        "P.Plot5,L.Reg_ecol,P.Type_ecol,L.No_photo1,L.No_plan_g,L.No_photo2,F.env_budget,L.date_psg,"
        "L.Feuillet,L.Echelle,M.agence,L.Unite_a,F.Code_int "
        "FROM Banque_t F, Inf_pres P, Inf_prop L, Inf_prod D, Travaux T, Municipa M "
        "WHERE F.No_presc = P.No_presc AND P.Id_prop = L.Id_prop AND L.No_act = D.No_act AND F.Code_int = T.Code_int "
        "AND L.Municip = M.Code_munic AND P.No_envoi = ? ORDER BY P.No_presc");
}

QString forestDispatchSql()
{
    return QStringLiteral("SELECT * FROM Inf_pres P, Inf_prop L, Inf_prod D "
                          "WHERE P.Id_prop = L.Id_prop AND L.No_act = D.No_act AND P.No_envoi = ? ORDER BY P.No_presc");
}

QString officeDispatchSql()
{
    return QStringLiteral("SELECT * FROM Banque_t F, Inf_pres P, Inf_prop L, Inf_prod D, Travaux T "
                          "WHERE F.No_presc = P.No_presc AND P.Id_prop = L.Id_prop AND L.No_act = D.No_act "
                          "AND F.Code_int = T.Code_int AND P.No_envoi = ? ORDER BY P.No_presc");
}

namespace {

// Binds the number to `:n` and answers the first value as an int.
int count(const QSqlDatabase& db, const QString& sql, const QString& number)
{
    return queryValue(db, sql, {{"n", number}}).toInt();
}

// An invoice's lines with each line's sub-total and total as its invoice prints them.
TransferLines invoiceLines(const QSqlDatabase& db, bool history, const QString& orderBy, const QString& number)
{
    // `invoiceSql` always selects `Stotal` and `Total`, so both indexes exist; their SQL values
    // are then replaced with the `LineAmounts` ones, the same amounts the invoice print computes.
    TransferLines lines = TransferLines::query(db, invoiceSql(history, orderBy), {number});
    const int subtotalAt = lines.column(QStringLiteral("Stotal")), totalAt = lines.column(QStringLiteral("Total"));
    for (int row = 0; row < lines.size(); ++row) {
        auto v = [&](const char* column) { return lines.value(row, QLatin1String(column)); };
        const Decimal subtotal = LineAmounts::subtotal(v("Superficie"), v("Taux_tech"), v("Taux_exec"));
        lines.rows[row][subtotalAt] = subtotal.toDouble();
        lines.rows[row][totalAt] = LineAmounts::total(subtotal, v("Tex_red_e"), v("Tex_red_t")).toDouble();
    }
    return lines;
}

} // namespace

TransferSelection invoice(const QSqlDatabase& db, qlonglong factureId)
{
    TransferSelection s;
    const TransferLines facture =
        TransferLines::query(db, QStringLiteral("SELECT NUMERO, DATE FROM Facture WHERE ID = ?"), {factureId});
    // A deleted `Facture` row leaves `s` unloaded and throws.
    if (facture.isEmpty()) throw DatasetError(QStringLiteral("Cette facture n'existe plus."));
    s.loaded = true;
    s.factureId = factureId;
    s.number = facture.text(0, "NUMERO");
    const QVariant date = facture.value(0, "DATE");
    // A date-typed value is used as is; a text value keeps its first ten characters as an ISO
    // date.
    s.factureDate = date.type() == QVariant::Date ? date.toDate()
                                                  : QDate::fromString(date.toString().left(10), Qt::ISODate);
    const int invoiced = count(db, QStringLiteral("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = :n AND ETAT = 'PF'"), s.number);
    // History is read only when `Banque_f` holds no `'PF'` line of the number.
    s.fromHistory = invoiced == 0;
    s.lines = invoiceLines(db, s.fromHistory, QString(), s.number);
    // Every line that carries the number in the table read, whatever its state, is part of the
    // invoice: one the joins drop would otherwise be left out of the transfer without a word.
    const int carried = count(db, s.fromHistory ? QStringLiteral("SELECT COUNT(*) FROM Banque_h WHERE NO_FACT = :n")
                                                : QStringLiteral("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = :n"),
                              s.number);
    // For example, 10 carried lines with 8 loaded give 2; `qMax` keeps it from going negative.
    s.droppedLines = qMax(0, carried - s.lines.size());
    if (s.fromHistory && carried == 0) // nothing archived: count what Banque_f holds in other states
        s.droppedLines = count(db, QStringLiteral("SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = :n"), s.number);
    return s;
}

bool isEmptyInvoice(const QSqlDatabase& db, const QString& number)
{
    // Both sub-selects use the same `:n`; an invoice counts as empty only when both tables have no
    // line of the number.
    return count(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM Banque_f WHERE NO_FACT = :n) + "
                                    "(SELECT COUNT(*) FROM Banque_h WHERE NO_FACT = :n)"), number) == 0;
}

QString droppedLinesMessage(const TransferSelection& s)
{
    // Zero gives an empty string, which callers can test for.
    if (s.droppedLines <= 0) return QString();
    return QStringLiteral("%1 ligne(s) de la facture %2 ne peuvent pas être affichées : leur rapport, leur "
                          "prescription, leur lot, leur propriétaire ou leur code de travaux est introuvable, ou "
                          "elles ne sont pas à l'état facturé. La facture ne pourra pas être transférée tant "
                          "qu'elles n'auront pas été corrigées.")
        .arg(s.droppedLines).arg(s.number);
}

void deleteInvoice(const QSqlDatabase& db, qlonglong factureId)
{
    // Deletes only the `Facture` row, inside `inTransaction`; this statement does not touch the
    // `Banque_f` or `Banque_h` lines.
    inTransaction(db, [&] { execSql(db, QStringLiteral("DELETE FROM Facture WHERE ID = :id"), {{"id", factureId}}); });
}

TransferSelection dispatch(const QSqlDatabase& db, const QString& noEnvoi, TransferSelection::Destination destination)
{
    TransferSelection s;
    s.loaded = true;
    s.modeEnvoi = true;
    s.number = noEnvoi;
    s.destination = destination;
    // `Administratif` fills `lines`, while `Forestier` and `Bureau` fill `second` and leave
    // `lines` empty; `shown()` picks between them the same way.
    switch (destination) {
    case TransferSelection::Destination::Administratif:
        s.lines = TransferLines::query(db, administrativeDispatchSql(), {noEnvoi});
        break;
    case TransferSelection::Destination::Forestier:
        s.second = TransferLines::query(db, forestDispatchSql(), {noEnvoi});
        break;
    case TransferSelection::Destination::Bureau:
        s.second = TransferLines::query(db, officeDispatchSql(), {noEnvoi});
        break;
    }
    return s;
}

TransferLines reloadLines(const QSqlDatabase& db, const TransferSelection& s, const QString& orderBy)
{
    // Nothing loaded gives an empty `TransferLines`.
    if (!s.loaded) return {};
    // A dispatch always re-runs the administrative query, whatever destination it was loaded for.
    if (s.modeEnvoi) return TransferLines::query(db, administrativeDispatchSql(), {s.number});
    // Reuses the stored `fromHistory` rather than choosing the table again.
    return invoiceLines(db, s.fromHistory, orderBy, s.number);
}

} // namespace TransferLoading
