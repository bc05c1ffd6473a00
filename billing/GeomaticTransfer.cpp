/*
 * Checks and exports the geomatic links of a loaded invoice's lines. usable refuses dispatch mode
 * and empty invoices before any work starts. validate maps each activity code to its contract flag
 * from Travaux, then checks, in LinkChecks mode "C", the Id_arc of each line whose flag is "O".
 * exportPolygons passes every line to LinkChecks in mode "A" with an ExportLayer, then saves the
 * layer. LineColumn resolves the column positions once per run.
 */
#include "billing/GeomaticTransfer.h"

#include <QDir>
#include <QHash>

#include "billing/AdministrativeTransfer.h"
#include "map/ExportFieldSets.h"
#include "map/ExportLayer.h"
#include "map/LinkChecks.h"
#include "platform/Dataset.h"
#include "platform/Paths.h"

namespace {

// A column of the loaded lines, found once per run rather than by name on every line (a name
// lookup compares it with each of the query's columns).
struct LineColumn {
    const TransferLines& lines;
    int at;
    // Columns are built after usable has passed, so row 0 exists, and a missing column fails
    // before any line is processed.
    LineColumn(const TransferLines& l, const QString& name) : lines(l), at(l.column(name))
    {
        if (at < 0) l.value(0, name); // throws the French message of a missing column
    }
    // Reads by stored position, with no name lookup.
    QVariant value(int row) const { return lines.rows.at(row).value(at); }
    QString text(int row) const { return value(row).toString(); }
};

} // namespace

bool GeomaticTransfer::usable(const TransferSelection& selection, QString* error) const
{
    QString why;
    if (!selection.loaded || selection.modeEnvoi)
        why = QStringLiteral("Les commandes géomatiques travaillent sur une facture : choisissez d'abord une facture.");
    else if (selection.lines.isEmpty())
        why = QStringLiteral("La facture %1 n'a aucune ligne à valider ou à exporter.").arg(selection.number);
    // error may be null. why stays empty when the selection is usable.
    if (error) *error = why;
    return why.isEmpty();
}

bool GeomaticTransfer::validate(const TransferSelection& selection, QVector<Rejection>* rows, QString* error) const
{
    if (!usable(selection, error)) return false;
    // The works catalogue by activity code, the first row of a code as a locate finds it.
    QHash<QString, QString> contract;
    const TransferLines works =
        TransferLines::query(main_, QStringLiteral("SELECT CODE_ACT, CONTRAT_I FROM Travaux ORDER BY CODE_INT"), {});
    for (int i = 0; i < works.size(); ++i) {
        const QString code = works.text(i, QStringLiteral("CODE_ACT")).toUpper();
        if (!contract.contains(code)) contract.insert(code, works.text(i, QStringLiteral("CONTRAT_I")));
    }
    LinkChecks checks(works_, nullptr);
    const TransferLines& lines = selection.lines;
    const LineColumn codeAct(lines, QStringLiteral("Code_act")), idArcs(lines, QStringLiteral("Id_arc")),
        noPresc(lines, QStringLiteral("No_presc")), noRap(lines, QStringLiteral("No_rap"));
    for (int i = 0; i < lines.size(); ++i) {
        const auto found = contract.constFind(codeAct.text(i).toUpper());
        // A line is skipped when its code is not in the catalogue or its flag is anything other
        // than exactly "O".
        if (found == contract.constEnd() || found.value() != QLatin1String("O")) continue;
        const QString idArc = idArcs.text(i);
        QString message;
        // An empty link is reported without calling Check_link.
        if (idArc.isEmpty()) message = QStringLiteral("Lien géomatique vide");
        else if (!checks.Check_link(idArc, QStringLiteral("C"), nullptr, {})) message = QStringLiteral("Lien géomatique incorrect");
        // The position is 1-based, so line index 0 is reported as 1; rows already in the vector
        // are kept.
        if (!message.isEmpty()) rows->append({i + 1, noPresc.text(i), message, noRap.text(i)});
    }
    return true;
}

GeomaticTransfer::Outcome GeomaticTransfer::exportPolygons(const TransferSelection& selection, const QString& folder,
                                                           int epsg) const
{
    Outcome o;
    if (!usable(selection, &o.message)) return o;
    QString id;
    // On failure, message holds the reason and written stays false.
    if (!Paths::safeFileName(selection.number, QStringLiteral("le numéro de la facture"), &id, &o.message)) return o;
    ExportLayer layer(folder, id, ExportFieldSets::works(QStringLiteral("BSL")), epsg);
    LinkChecks checks(works_, nullptr);
    const TransferLines& lines = selection.lines;
    const LineColumn idArcs(lines, QStringLiteral("Id_arc")), noPresc(lines, QStringLiteral("No_presc")),
        dateExc(lines, QStringLiteral("Date_exc")), noRap(lines, QStringLiteral("No_rap")),
        codeAct(lines, QStringLiteral("Code_act"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString idArc = idArcs.text(i);
        const LinkRecords::Bsl row{noPresc.text(i), AdministrativeTransfer::reportDateCode(dateExc.value(i), noRap.text(i)),
                                   codeAct.text(i), idArc};
        // Every line is passed, whatever its contract flag; the return value is not used.
        checks.Check_link(idArc, QStringLiteral("A"), &layer, row);
    }
    // Recorded before save, so the caller has the path, name and count even when saving fails.
    o.path = layer.path();
    o.layerName = layer.fileName();
    o.polygons = layer.count();
    if (!layer.save(&o.message)) return o;
    o.written = true;
    // Absolute, with native separators and a trailing separator added when it is missing.
    QString shown = Paths::native(QDir(folder).absolutePath());
    if (!shown.endsWith(QDir::separator())) shown += QDir::separator();
    o.message = QStringLiteral("Transfert terminé, vos fichiers sont dans ") + shown;
    return o;
}
