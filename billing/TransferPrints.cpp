/*
 * Builds the `Print` records for the transfer window's four reports. Each record holds a row
 * table, values repeated on every row, and a template path or a layout built into the program.
 * `invoice` re-reads the selection's lines in print order and recomputes each line's amounts with
 * `LineAmounts`. It adds `REDUCTIONS` and `BENEFICIAIRE` columns and chains the summed totals with
 * the agency's letter values. `dispatch` copies five columns from the shown dataset. `errors`
 * stages the rejections through `Tmp_rap2` under one session key, and `forestMessages` makes one
 * row per memo line.
 */
#include "billing/TransferPrints.h"

#include <QDate>
#include <QFileInfo>

#include "billing/LineAmounts.h"
#include "platform/Dataset.h"
#include "platform/Decimal.h"
#include "platform/Formats.h"
#include "platform/Paths.h"
#include "reports/LetterValues.h"
#include "reports/ReportDataSource.h"

namespace TransferPrints {

namespace {

// Values that are the same on every row: the invoice's number, date and sums, a title.
class SameOnEveryRow : public ReportExtraValues {
public:
    explicit SameOnEveryRow(QVariantMap values) : values_(std::move(values)) {}
    // Ignores the row index, since every row gets the same value, and scans the map comparing
    // names without case, so "numero_facture" finds `NUMERO_FACTURE`. `found` must not be null: it
    // is written on both paths, false with an invalid `QVariant` when nothing matches.
    QVariant value(int, const QString& name, bool* found) const override
    {
        for (auto it = values_.cbegin(); it != values_.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                *found = true;
                return *it;
            }
        *found = false;
        return {};
    }
    QStringList names() const override { return values_.keys(); }

private:
    QVariantMap values_;
};

// A template picked in the list is returned unchanged; an empty choice falls back to
// `<dataRoot>/RTM/<fileName>` passed through `Paths::resolve`.
QString templateIn(const QString& dataRoot, const QString& chosen, const char* fileName)
{
    if (!chosen.isEmpty()) return chosen;
    return Paths::resolve(Paths::join({dataRoot, QStringLiteral("RTM"), QString::fromLatin1(fileName)}));
}

// The comparison is exact and case-sensitive, so "p", "" or any unknown code falls through to the
// delivery agent.
QString payeeName(const QString& chequeC)
{
    if (chequeC == QLatin1String("P")) return QStringLiteral("Propriétaire");
    if (chequeC == QLatin1String("C")) return QStringLiteral("Conjoint");
    return QStringLiteral("Agent livreur"); // "A", or no payee: the transfer sends "A" too
}

// Copies each `QVariantList` row into the `QVector` form `ReportTable` takes, keeping
// `lines.columns` as the headers.
std::shared_ptr<ReportTable> tableOf(const TransferLines& lines)
{
    QVector<QVector<QVariant>> rows;
    for (const QVariantList& r : lines.rows) rows << r.toVector();
    return std::make_shared<ReportTable>(lines.columns, rows);
}

} // namespace

Print invoice(const QSqlDatabase& db, const TransferSelection& s, Document document, const QString& dataRoot,
              const QString& chosenTemplate)
{
    // Only a loaded invoice prints here; in dispatch mode or with nothing loaded it throws before
    // touching the database.
    if (!s.loaded || s.modeEnvoi) throw DatasetError(QStringLiteral("Choisissez d'abord une facture à imprimer."));
    // Re-read in `printInvoiceOrder` rather than taking `s.lines`, so the rows come grouped by
    // activity code before the producer's name.
    TransferLines lines = TransferLoading::reloadLines(db, s, TransferLoading::printInvoiceOrder());
    Decimal stotal, total;
    // Goes through `TransferLines::value`, which throws `DatasetError` when the reloaded query
    // lacks the named column.
    auto cell = [&](int row, const char* column) { return lines.value(row, QLatin1String(column)); };
    // Each line's amounts to the cent as it prints them, the sums adding those; the two reductions
    // together (Stotal less them is Total), and whom its cheque pays: a line paid to the owner or
    // the spouse says so.
    const int subtotalAt = lines.column(QStringLiteral("Stotal")), totalAt = lines.column(QStringLiteral("Total"));
    const int areaAt = lines.column(QStringLiteral("Superficie"));
    // The two new columns go after the query's last one: with 60 columns, `REDUCTIONS` is at index
    // 60 and `BENEFICIAIRE` at 61.
    const int reductions = lines.columns.size(), payee = reductions + 1;
    lines.columns << QStringLiteral("REDUCTIONS") << QStringLiteral("BENEFICIAIRE");
    for (int row = 0; row < lines.size(); ++row) {
        const Decimal lineSubtotal =
            LineAmounts::subtotal(cell(row, "Superficie"), cell(row, "Taux_tech"), cell(row, "Taux_exec"));
        const Decimal lineTotal = LineAmounts::total(lineSubtotal, cell(row, "Tex_red_e"), cell(row, "Tex_red_t"));
        // The sums add the `Decimal` line amounts, not the doubles stored in the rows, so
        // `SOMME_STOTAL` and `SOMME_TOTAL` equal the sum of the printed lines.
        stotal += lineSubtotal;
        total += lineTotal;
        QVariantList& values = lines.rows[row];
        while (values.size() <= payee) values.append(QVariant());
        if (areaAt >= 0) values[areaAt] = LineAmounts::quantity(values[areaAt]).toDouble();
        // Overwrites the SQL-computed `Stotal` and `Total` with the `LineAmounts` values, so each
        // printed line agrees with the sums.
        values[subtotalAt] = lineSubtotal.toDouble();
        values[totalAt] = lineTotal.toDouble();
        // For example, a subtotal of 120.00 and a total of 95.50 give `REDUCTIONS` 24.50.
        values[reductions] = (lineSubtotal - lineTotal).toDouble();
        values[payee] = payeeName(lines.text(row, QStringLiteral("Cheque_c")));
    }
    Print p;
    // Only `Reclamation` selects reclamat.rtm; `Transmission` uses facture.rtm.
    const bool claim = document == Document::Reclamation;
    p.templatePath = templateIn(dataRoot, chosenTemplate, claim ? "reclamat.rtm" : "facture.rtm");
    // The template's bare file name, which is what the window shows when the file cannot be
    // loaded.
    p.name = QFileInfo(p.templatePath).fileName();
    p.rows = tableOf(lines);
    // The sums go in already formatted as currency text and the date through `Formats::date`, so
    // the template prints them as given.
    const auto invoiceValues = std::make_shared<SameOnEveryRow>(QVariantMap{
        {QStringLiteral("NUMERO_FACTURE"), s.number},
        {QStringLiteral("DATE_FACTURE"), Formats::date(s.factureDate)},
        {QStringLiteral("SOMME_STOTAL"), Formats::currency(stotal)},
        {QStringLiteral("SOMME_TOTAL"), Formats::currency(total)}});
    // Who sends it: the agency's identification from the constants, as on its letters.
    p.extra = std::make_shared<ChainedValues>(QVector<std::shared_ptr<const ReportExtraValues>>{
        invoiceValues, LetterValues::read(db, QDate::currentDate())});
    return p;
}

Print dispatch(const TransferSelection& s, const QString& dataRoot, const QString& chosenTemplate)
{
    // Requires a loaded dispatch; an invoice selection or an empty one throws.
    if (!s.loaded || !s.modeEnvoi) throw DatasetError(QStringLiteral("Choisissez d'abord un envoi à imprimer."));
    // `shown()` gives the administrative `lines` or the other destinations' `second`, the same
    // rows the grid displays.
    const TransferLines& lines = s.shown();
    // The columns each destination's query gives for the list's five columns.
    const bool forest = s.destination == TransferSelection::Destination::Forestier;
    // Each position matches a header below. For `Forestier`, `CODE_ACT` and `TRAITEMENT` have no
    // source and print empty, and the area comes from `Superficie` instead of `Superf_p`.
    const QStringList sources = {QStringLiteral("No_presc"), QStringLiteral("Nom_prod"),
                                 forest ? QString() : QStringLiteral("Code_act"),
                                 forest ? QString() : QStringLiteral("Traitement"),
                                 forest ? QStringLiteral("Superficie") : QStringLiteral("Superf_p")};
    QVector<QVector<QVariant>> rows;
    for (int row = 0; row < lines.size(); ++row) {
        QVector<QVariant> values;
        for (const QString& source : sources)
            values << (source.isEmpty() || !lines.has(source) ? QVariant() : lines.value(row, source));
        rows << values;
    }
    Print p;
    p.templatePath = templateIn(dataRoot, chosenTemplate, "Envoi_presc.rtm");
    p.name = QFileInfo(p.templatePath).fileName();
    p.rows = std::make_shared<ReportTable>(
        QStringList{"NO_PRESC", "NOM_PROD", "CODE_ACT", "TRAITEMENT", "SUPERFICIE"}, rows);
    p.extra = std::make_shared<SameOnEveryRow>(QVariantMap{{QStringLiteral("TITRE"), s.number}});
    return p;
}

Print errors(const QSqlDatabase& db, const QString& sessionKey, const QVector<Rejection>& rejections, const QDateTime& now)
{
    Print p;
    // The rows are inserted, read back and deleted within the one `inTransaction` call, keyed by
    // `sessionKey`, so the report sees only this session's rows.
    inTransaction(db, [&] {
        for (const Rejection& r : rejections)
            execSql(db, QStringLiteral("INSERT INTO Tmp_rap2 (CLE_SESSION, No_presc, Resp, Nom_prod) VALUES (:k, :p, :o, :m)"),
                    {{"k", sessionKey}, {"p", r.noPresc}, {"o", r.nomProd}, {"m", r.message}});
        // Selected before the delete below, ordered by `ID`, so `p.rows` is filled before the
        // staging rows go.
        p.rows = ReportTable::select(db, QStringLiteral("SELECT No_presc, Resp, Nom_prod FROM Tmp_rap2 WHERE CLE_SESSION = :k "
                                                        "ORDER BY ID"), {{"k", sessionKey}});
        execSql(db, QStringLiteral("DELETE FROM Tmp_rap2 WHERE CLE_SESSION = :k"), {{"k", sessionKey}});
    });
    // No `templatePath` is set, so the shipped layout is the one used.
    p.builtIn = QStringLiteral(":/billing/Liste_erreurs.rtm");
    p.name = QStringLiteral("Liste des erreurs");
    p.landscapeLetter = true;
    p.extra = std::make_shared<SameOnEveryRow>(
        QVariantMap{{QStringLiteral("DATE_HEURE"), now.toString(QStringLiteral("yyyy-MM-dd HH:mm"))}});
    return p;
}

Print forestMessages(const QStringList& memo)
{
    Print p;
    QVector<QVector<QVariant>> rows;
    rows.reserve(memo.size());
    // One single-cell row per memo line; an empty memo gives a table with headers and no rows.
    for (const QString& line : memo) rows.append({line});
    p.rows = std::make_shared<ReportTable>(QStringList{QStringLiteral("LIGNE")}, rows);
    p.builtIn = QStringLiteral(":/billing/Messages_forestiers.rtm");
    p.name = QStringLiteral("Validation des données forestières");
    return p;
}

} // namespace TransferPrints
