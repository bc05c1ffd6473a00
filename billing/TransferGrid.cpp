/*
 * Turns the loaded transfer lines and the database into what the transfer window shows, with no
 * widget state of its own. A fixed column table is filtered against the loaded query to give the
 * grid's columns, and cells are formatted by their column's field. Rejection rows are mapped back
 * to loaded lines, and the current line and the history return are read from the selection. The
 * start-up choices come from the data folders and three queries.
 */
#include "billing/TransferGrid.h"

#include <QDir>

#include "billing/LineAmounts.h"
#include "platform/NameOrder.h"
#include "reports/ReportDataSource.h"

namespace TransferGrid {

namespace {

// The grid's columns and their widths in characters, with the titles the user reads.
const struct {
    const char* field;
    int chars;
    const char* title;
} GridColumns[] = {
    {"Nom_prod", 50, "Propriétaire"},          {"No_prod", 12, "No.producteur"},
    {"No_prop", 2, "No.prop."},                {"No_presc", 13, "No.presc."},
    {"No_rap", 1, "No.rapport"},               {"Code_trav", 8, "Code de travail"},
    {"Code_act", 4, "Code activité"},          {"Superficie", 10, "Superficie"},
    {"Taux_tech", 10, "Taux T"},               {"Taux_exec", 10, "Taux E"},
    {"Tex_red_e", 10, "Red E"},                {"Tex_red_t", 10, "Red T"},
    {"Tenure", 3, "Tenure"},                   {"No_fact", 10, "No.facture"},
    {"Cheque_c", 1, "Bénéficiaire"},           {"Date_exc", 10, "Date d'exécution"},
    {"Pno_parc", 3, "Strate"},                 {"Punite", 10, "Superficie de la strate"},
    {"Stotal", 10, "Sous-total"},              {"Total", 10, "Total"},
    {"Traitement", 45, "Traitement"},          {"Classe_t", 1, "Classe de terrain"},
    {"Groupe", 2, "Groupe"},                   {"Objr", 20, "Objectif"},
    {"Plot1", 15, "Lot prescrit 1"},           {"Plot2", 15, "Lot prescrit 2"},
    {"Plot3", 15, "Lot prescrit 3"},           {"Plot4", 15, "Lot prescrit 4"},
    {"Plot5", 15, "Lot prescrit 5"},           {"Reg_ecol", 10, "Sous-région écologique"},
    {"No_photo1", 19, "No.photo 1"},           {"No_photo2", 19, "No.photo 2"},
    {"Municip", 5, "Municipalité"},            {"Unite_c", 4, "Cadastre"},
    {"Rang", 24, "Rang"},                      {"Lot", 15, "Lot"},
    {"qual_pl", 10, "Qualité de plantation"},  {"Eff_trait", 3, "Efficacité du traitement"},
    {"Sup_reb", 10, "Superficie reboisée"},    {"Etat", 2, "État"},
    {"No_plan_g", 17, "No.plan d'aménagement"}, {"Feuillet", 19, "Feuillet"},
    {"Echelle", 10, "Échelle"},                {"Date_presc", 10, "Date de prescription"},
    {"Type_ecol", 10, "Type écologique"},      {"Env_budget", 10, "Env.budgetaire"},
    {"date_psg", 10, "Date d'échéance du PAF"}, {"Executant", 20, "Exécutant"},
    {"unite_a", 3, "Unité d'aménagement"},     {"Agence", 20, "Agence"}};

} // namespace

// Walks GridColumns in the table's order and keeps a column only when the loaded query has that
// field. It stores the query's index so cells are read by position; a query without Agence, for
// example, simply shows no Agence column.
QVector<Column> lineColumns(const TransferLines& lines)
{
    QVector<Column> shown;
    for (const auto& c : GridColumns) {
        const int at = lines.column(QString::fromLatin1(c.field));
        if (at >= 0) shown.append({QString::fromLatin1(c.field), c.chars, QString::fromUtf8(c.title), at});
    }
    return shown;
}

QString cellText(const QVariant& value) { return ReportDataSource::display(value).toString(); }

QString cellText(const Column& column, const QVariant& value)
{
    // Values that are not numbers keep the general text. Field names match in any case, so a Total
    // of 12.5 shows as 12.50 whether the column is named Total or TOTAL.
    const auto number = Decimal::fromVariant(value);
    if (!number) return cellText(value);
    static const QStringList amounts = {"Stotal", "Total", "Tex_red_e", "Tex_red_t"};
    if (amounts.contains(column.field, Qt::CaseInsensitive)) return number->toString(2);
    // The quantity is passed as its raw value so LineAmounts picks its own decimals.
    if (column.field.compare(QLatin1String("Superficie"), Qt::CaseInsensitive) == 0)
        return LineAmounts::quantityText(value);
    return cellText(value);
}

QStringList rejectionCells(const Rejection& r)
{
    return {QString::number(r.record), r.noPresc, r.message, r.nomProd};
}

int lineOfRejection(const QVector<Rejection>& listed, int row, int lineCount)
{
    const int record = row >= 0 && row < listed.size() ? listed[row].record : 1;
    return qBound(0, record - 1, qMax(0, lineCount - 1));
}

InvoiceCorrections::CurrentLine currentLine(const TransferLines& lines, int row)
{
    InvoiceCorrections::CurrentLine l;
    // A row outside the lines gives a default-constructed line.
    if (row < 0 || row >= lines.size()) return l;
    auto text = [&](const char* column) {
        // A column the query lacks reads as empty text, so a missing Id becomes 0 through
        // toLongLong.
        return lines.has(QLatin1String(column)) ? lines.text(row, QLatin1String(column)) : QString();
    };
    l.id = text("Id").toLongLong();
    l.noPresc = text("No_presc");
    l.noRap = text("No_rap");
    l.codeAct = text("Code_act");
    l.codeInt = text("Code_int");
    l.plot1 = text("Plot1");
    l.uniteC = text("Unite_c");
    l.rang = text("Rang");
    return l;
}

InvoiceCorrections::HistoryReturn historyReturn(const TransferSelection& selection, const QString& agencyCode,
                                                const QDate& today)
{
    InvoiceCorrections::HistoryReturn in;
    in.agencyCode = agencyCode;
    in.factureId = selection.factureId;
    in.linesFromHistory = selection.fromHistory;
    // Line IDs follow the loaded row order.
    for (int row = 0; row < selection.lines.size(); ++row)
        in.lineIds << selection.lines.value(row, QStringLiteral("Id")).toLongLong();
    in.today = today;
    return in;
}

QString invoiceLabel(const QString& number, const QVariant& date)
{
    return QStringLiteral("%1    %2").arg(number, cellText(date));
}

Choices choices(const QSqlDatabase& db, const QString& dataRoot)
{
    Choices c;
    // Templates of the data root come first, then those of its RTM subfolder, each folder sorted
    // by name; only files matching *.rtm count.
    for (const QString& folder : {dataRoot, QDir(dataRoot).filePath(QStringLiteral("RTM"))})
        for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.rtm")}, QDir::Files, QDir::Name))
            c.templates << f.absoluteFilePath();
    const TransferLines envelopes = TransferLines::query(
        db,
        QStringLiteral("SELECT DESCRIPTION FROM Liste_choix_dict WHERE Dictionnaire = ? "
                       "ORDER BY DESCRIPTION " NAME_ORDER_COLLATE),
        {QStringLiteral("ENV_BUDG")});
    for (int i = 0; i < envelopes.size(); ++i) c.envelopes << envelopes.text(i, QStringLiteral("DESCRIPTION"));
    const TransferLines factures =
        TransferLines::query(db, QStringLiteral("SELECT ID, NUMERO, DATE FROM Facture ORDER BY DATE DESC, NUMERO DESC"), {});
    // IDs and labels are appended in step, so index i of invoiceIds is the invoice labelled at
    // index i of invoiceLabels.
    for (int i = 0; i < factures.size(); ++i) {
        c.invoiceIds << factures.value(i, QStringLiteral("ID")).toLongLong();
        c.invoiceLabels << invoiceLabel(factures.text(i, QStringLiteral("NUMERO")), factures.value(i, QStringLiteral("DATE")));
    }
    // DISTINCT lists each dispatch number once, and lines without one are left out.
    const TransferLines dispatches = TransferLines::query(
        db, QStringLiteral("SELECT DISTINCT No_envoi FROM inf_pres WHERE No_envoi IS NOT NULL ORDER BY No_envoi DESC"), {});
    for (int i = 0; i < dispatches.size(); ++i) c.dispatches << dispatches.text(i, QStringLiteral("No_envoi"));
    return c;
}

} // namespace TransferGrid
