/*
 * Turns a report's rows into the map's result layer. keyColumn names the row column holding a
 * field's key. build picks the shape layer for the field, recreates the result, adds the shapes
 * for each row's key and saves.
 */
#include "reports/MapResult.h"

#include "reports/ReportDataSource.h"

namespace MapResult {

QString keyColumn(const QString& Champ)
{
    if (Champ == QLatin1String("ID_PROP")) return QStringLiteral("ID_PROP");
    if (Champ == QLatin1String("ID_PEUP")) return QStringLiteral("ID_PEUP");
    if (Champ == QLatin1String("ID_PRESC")) return QStringLiteral("NO_PRESC");
    if (Champ == QLatin1String("ID_TRAVAUX")) return QStringLiteral("ID_TRAVAUX");
    return {};
}

void build(const ReportTable& rows, const QString& Champ, const Layers& layers, MapResultLayer& layer)
{
    const QString column = keyColumn(Champ);
    if (column.isEmpty()) return;
    // Only the four fields that keyColumn accepts get this far, so the last branch means
    // ID_TRAVAUX.
    const QString shapes = Champ == QLatin1String("ID_PROP")    ? layers.lot
                           : Champ == QLatin1String("ID_PEUP")  ? layers.stand
                           : Champ == QLatin1String("ID_PRESC") ? layers.prescription
                                                                : layers.works;
    layer.CreateNewResultat(Champ);
    const int index = rows.fieldIndex(column);
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QString id = rows.value(row, index).toString().trimmed();
        // Blank keys are skipped; a key repeated over several rows is added once per row.
        if (!id.isEmpty()) layer.AddPolyToResultat(Champ, id, shapes);
    }
    layer.SaveResultat();
}

} // namespace MapResult
