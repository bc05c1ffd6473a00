#include "billing/GeomaticTransfer.h"

#include <QDir>
#include <QHash>

#include "billing/AdministrativeTransfer.h"
#include "map/ExportFieldSets.h"
#include "map/ExportLayer.h"
#include "map/LinkChecks.h"
#include "platform/Dataset.h"
#include "platform/Paths.h"

bool GeomaticTransfer::usable(const TransferSelection& selection, QString* error) const
{
    QString why;
    if (!selection.loaded || selection.modeEnvoi)
        why = QStringLiteral("Les commandes géomatiques travaillent sur une facture : choisissez d'abord une facture.");
    else if (selection.lines.isEmpty())
        why = QStringLiteral("La facture %1 n'a aucune ligne à valider ou à exporter.").arg(selection.number);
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
    for (int i = 0; i < lines.size(); ++i) {
        const auto found = contract.constFind(lines.text(i, QStringLiteral("Code_act")).toUpper());
        if (found == contract.constEnd() || found.value() != QLatin1String("O")) continue;
        const QString idArc = lines.text(i, QStringLiteral("Id_arc"));
        QString message;
        if (idArc.isEmpty()) message = QStringLiteral("Lien géomatique vide");
        else if (!checks.Check_link(idArc, QStringLiteral("C"), nullptr, {})) message = QStringLiteral("Lien géomatique incorrect");
        if (!message.isEmpty())
            rows->append({i + 1, lines.text(i, QStringLiteral("No_presc")), message, lines.text(i, QStringLiteral("No_rap"))});
    }
    return true;
}

GeomaticTransfer::Outcome GeomaticTransfer::exportPolygons(const TransferSelection& selection, const QString& folder,
                                                           int epsg) const
{
    Outcome o;
    if (!usable(selection, &o.message)) return o;
    QString id;
    if (!Paths::safeFileName(selection.number, QStringLiteral("le numéro de la facture"), &id, &o.message)) return o;
    ExportLayer layer(folder, id, ExportFieldSets::works(QStringLiteral("BSL")), epsg);
    LinkChecks checks(works_, nullptr);
    const TransferLines& lines = selection.lines;
    for (int i = 0; i < lines.size(); ++i) {
        const QString idArc = lines.text(i, QStringLiteral("Id_arc"));
        const LinkRecords::Bsl row{lines.text(i, QStringLiteral("No_presc")),
                                   AdministrativeTransfer::reportDateCode(lines.value(i, QStringLiteral("Date_exc")),
                                                                          lines.text(i, QStringLiteral("No_rap"))),
                                   lines.text(i, QStringLiteral("Code_act")), idArc};
        checks.Check_link(idArc, QStringLiteral("A"), &layer, row);
    }
    o.path = layer.path();
    o.layerName = layer.fileName();
    o.polygons = layer.count();
    if (!layer.save(&o.message)) return o;
    o.written = true;
    QString shown = Paths::native(QDir(folder).absolutePath());
    if (!shown.endsWith(QDir::separator())) shown += QDir::separator();
    o.message = QStringLiteral("Transfert terminé, vos fichiers sont dans ") + shown;
    return o;
}
