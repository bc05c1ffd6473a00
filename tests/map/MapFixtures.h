#pragma once
// Small map files made by the tests: polygon shapefiles with text fields, a one-band GeoTIFF.
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace MapFixtures {

struct Polygon {
    QRectF rect;          // map units (metres of the MTM zone)
    QStringList values;   // one per field
};

// Writes <folder>/<name> as a polygon shapefile in EPSG:32188 with text fields.
QString shapefile(const QString& folder, const QString& name, const QStringList& fields,
                  const QList<Polygon>& polygons = {{QRectF(300000, 5000000, 100, 100), {}}});

// The same from shapes given as WKT (multipart shapes, holes); fields are text of width 20.
struct Shape {
    QString wkt;
    QStringList values;
};
QString shapefileOf(const QString& folder, const QString& name, const QStringList& fields, const QList<Shape>& shapes);

// Writes a small grey GeoTIFF over the given area.
QString geotiff(const QString& folder, const QString& name, const QRectF& area = QRectF(300000, 5000000, 200, 200));

} // namespace MapFixtures
