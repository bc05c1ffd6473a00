#pragma once
// The GPS point sheets of a field-form workbook (pe_xy: plots, gr_xy: plot clusters) as rows of a
// point layer, read and checked before an import changes anything; the layer itself is written by
// the map once the import is committed. Coordinates are WGS 84 longitude and latitude, kept to
// single precision as the field forms give them.
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace FieldWorkbook {
class Workbook;
}

namespace FieldPointRows {

struct Field {
    QString name;  // the layer's field
    int width = 10;
};

struct Point {
    double longitude = 0;
    double latitude = 0;
    QStringList values;  // one per field of the layer; a null text leaves the field unset
};

struct Layer {
    QString name;   // also the shapefile's name
    QString sheet;  // the sheet it came from, for messages
    QVector<Field> fields;
    QVector<Point> points;
};

// Where a field's value comes from: a fixed value, or a column of the row (required or not: an
// optional column that is missing leaves the field unset).
struct Source {
    Field field;
    QString fixed;
    QString column;
    bool required = false;
};

// The rows of sheet (range) whose "longitude" and "latitude" are both non-empty. Throws
// DatasetError with a French message when the sheet, a coordinate column or a required column is
// missing, or a coordinate is not a number or out of range.
Layer read(const FieldWorkbook::Workbook& workbook, const QString& sheet, const QString& range, const QString& layerName,
           const QVector<Source>& sources);

// Hands each layer to write once the import is committed (nothing without a writer). A layer that
// cannot be written is told with its sheet and does not stop the others: the import stands.
void writeEach(const std::function<void(const Layer&)>& write, const QVector<const Layer*>& layers);

} // namespace FieldPointRows
