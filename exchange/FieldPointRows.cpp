/*
 * Reads a GPS point sheet into a Layer, checking every row before the import writes anything.
 * Later it hands each layer to the map's writer. read takes the layer's fields from the sources,
 * refuses missing columns, skips rows without both coordinates, and fills each point's values
 * source by source. writeEach reports a layer that cannot be written under its sheet's name and
 * goes on with the rest.
 */
#include "exchange/FieldPointRows.h"

#include "exchange/FieldWorkbook.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"

namespace FieldPointRows {

namespace {

double coordinate(const FieldWorkbook::Sheet& sheet, int row, const QString& column, double limit)
{
    const QString text = sheet.text(row, column).trimmed();
    bool ok = false;
    // Single precision, as the field forms give them (about seven significant digits).
    const float value = text.toFloat(&ok);
    // The bound is on the absolute value: with a limit of 180, -180 passes and -180.5 is refused.
    // Text that does not parse is refused the same way.
    if (!ok || qAbs(double(value)) > limit)
        throw DatasetError(FieldWorkbook::valueError(column, FieldWorkbook::Sheet::workbookRow(row), text,
                                                     QStringLiteral("coordonnée invalide")));
    return double(value);
}

} // namespace

Layer read(const FieldWorkbook::Workbook& workbook, const QString& sheetName, const QString& range, const QString& layerName,
           const QVector<Source>& sources)
{
    const FieldWorkbook::Sheet sheet = workbook.read(sheetName, range);
    Layer layer;
    layer.name = layerName;
    layer.sheet = sheetName;
    // The fields are set before the empty-sheet return, so an empty sheet still gives a layer with
    // its fields and no points.
    for (const Source& s : sources) layer.fields << s.field;
    // A sheet without data rows has nothing to import, whatever its columns.
    if (sheet.rows.isEmpty()) return layer;
    for (const QString& column : {QStringLiteral("longitude"), QStringLiteral("latitude")})
        if (!sheet.has(column))
            throw DatasetError(QStringLiteral("La colonne %1 est absente de la feuille %2.").arg(column, sheetName));
    for (const Source& s : sources)
        if (s.required && !sheet.has(s.column))
            throw DatasetError(QStringLiteral("La colonne %1 est absente de la feuille %2.").arg(s.column, sheetName));
    for (int row = 0; row < sheet.rows.size(); ++row) {
        // A row with only one coordinate filled in is skipped silently, just like a row with
        // neither.
        if (sheet.text(row, "longitude").trimmed().isEmpty() || sheet.text(row, "latitude").trimmed().isEmpty()) continue;
        Point point;
        point.longitude = coordinate(sheet, row, "longitude", 180);
        point.latitude = coordinate(sheet, row, "latitude", 90);
        for (const Source& s : sources) {
            QString value;
            // A fixed value when no column is named, else the row's text. An optional column that
            // is missing leaves a null QString, so the field stays unset.
            if (s.column.isEmpty())
                value = s.fixed;
            else if (sheet.has(s.column))
                value = sheet.text(row, s.column);
            // Fixed values are held to the width as well: with a width of 10, an 11-character
            // value is refused.
            if (value.size() > s.field.width)
                throw DatasetError(FieldWorkbook::valueError(s.column, FieldWorkbook::Sheet::workbookRow(row), value,
                                                             QStringLiteral("plus de %1 caractères").arg(s.field.width)));
            point.values << value;
        }
        layer.points << point;
    }
    return layer;
}

void writeEach(const std::function<void(const Layer&)>& write, const QVector<const Layer*>& layers)
{
    if (!write) return;
    for (const Layer* layer : layers) {
        try {
            write(*layer);
        } catch (const DatasetError& e) {
            // The failure is shown and the loop moves on to the next layer. Exceptions other than
            // DatasetError still propagate.
            Messages::show(FieldWorkbook::sheetError(layer->sheet, e.text));
        }
    }
}

} // namespace FieldPointRows
