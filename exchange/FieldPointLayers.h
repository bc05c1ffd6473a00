#pragma once
// The GPS points of a field form (sheets pe_xy and gr_xy) go to point layers of the map, one
// pair per kind of import. The imports only see this interface, so that their database work runs
// and is tested without the map library; the map gives the real writer.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace FieldPoints {

// A point layer: its name (also its shapefile's name in the per-user folder) and its text
// fields with their widths.
struct Layer {
    QString name;
    QVector<QPair<QString, int>> fields;
};

// A point in WGS 84 (x the longitude) with the values of the layer's fields, in their order.
struct Point {
    double longitude = 0;
    double latitude = 0;
    QStringList values;
};

class Writer {
public:
    virtual ~Writer() = default;
    // Adds the points to the layer (opened when its file exists, created otherwise) and saves it;
    // throws DatasetError with a French message when the layer cannot be opened, created or saved.
    virtual void add(const Layer& layer, const QVector<Point>& points) = 0;
};

// The prescription import's layers.
inline Layer prescriptionPlots()
{
    return {QStringLiteral("parcelles_KIZEO_presc"), {{QStringLiteral("NO_PRESC"), 20}, {QStringLiteral("NO_PE"), 10}}};
}
inline Layer prescriptionClusters()
{
    return {QStringLiteral("grapes_KIZEO_presc"), {{QStringLiteral("NO_PRESC"), 20}, {QStringLiteral("NO_GR"), 10}}};
}

} // namespace FieldPoints
