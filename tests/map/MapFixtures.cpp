/*
 * Builds throwaway map files for the tests: polygon shapefiles from rectangles or from WKT, and a
 * small georeferenced GeoTIFF. The two shapefile builders fill an in-memory layer that has string
 * fields, then save it with the ESRI Shapefile driver and return the path for the caller to open.
 * The raster builder calls GDAL directly. It gives the file a pixel transform and a projection
 * taken from the same EPSG code the shapefiles use.
 */
#include "MapFixtures.h"

#include <QDir>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <qgsgeometry.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

namespace MapFixtures {

QString shapefile(const QString& folder, const QString& name, const QStringList& fields, const QList<Polygon>& polygons)
{
    // Each field becomes a string of at most 20 characters. For example, fields
    // {"ID_PEUP","GR_ESS"} give
    // "Polygon?crs=EPSG:32188&field=ID_PEUP:string(20)&field=GR_ESS:string(20)".
    QString uri = QStringLiteral("Polygon?crs=EPSG:32188");
    for (const QString& field : fields) uri += QStringLiteral("&field=%1:string(20)").arg(field);
    QgsVectorLayer memory(uri, QStringLiteral("fixture"), QStringLiteral("memory"));
    QgsFeatureList features;
    for (const Polygon& p : polygons) {
        QgsFeature feature(memory.fields());
        feature.setGeometry(QgsGeometry::fromRect(QgsRectangle(p.rect)));
        // Values beyond the field count are dropped, and missing ones stay null.
        for (int i = 0; i < p.values.size() && i < fields.size(); ++i) feature.setAttribute(i, p.values.at(i));
        features << feature;
    }
    memory.dataProvider()->addFeatures(features);
    const QString path = QDir(folder).filePath(name);
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = QStringLiteral("ESRI Shapefile");
    QString error;
    // The write error is not checked; the path is returned whether or not the file was written.
    QgsVectorFileWriter::writeAsVectorFormatV3(&memory, path, memory.transformContext(), options, &error);
    return path;
}

QString shapefileOf(const QString& folder, const QString& name, const QStringList& fields, const QList<Shape>& shapes)
{
    // The layer is declared MultiPolygon so that multipart WKT, such as two-part shapes, fits it.
    QString uri = QStringLiteral("MultiPolygon?crs=EPSG:32188");
    for (const QString& field : fields) uri += QStringLiteral("&field=%1:string(20)").arg(field);
    QgsVectorLayer memory(uri, QStringLiteral("fixture"), QStringLiteral("memory"));
    QgsFeatureList features;
    for (const Shape& shape : shapes) {
        QgsFeature feature(memory.fields());
        feature.setGeometry(QgsGeometry::fromWkt(shape.wkt));
        for (int i = 0; i < shape.values.size() && i < fields.size(); ++i) feature.setAttribute(i, shape.values.at(i));
        features << feature;
    }
    memory.dataProvider()->addFeatures(features);
    const QString path = QDir(folder).filePath(name);
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = QStringLiteral("ESRI Shapefile");
    QString error;
    QgsVectorFileWriter::writeAsVectorFormatV3(&memory, path, memory.transformContext(), options, &error);
    return path;
}

QString geotiff(const QString& folder, const QString& name, const QRectF& area)
{
    const QString path = QDir(folder).filePath(name);
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    // The raster is 20 × 20 pixels with a single byte band, so each pixel spans a twentieth of the
    // area in each direction.
    GDALDatasetH dataset = GDALCreate(driver, path.toUtf8().constData(), 20, 20, 1, GDT_Byte, nullptr);
    // The origin is at left() and bottom(), the larger y of the QRectF. The negative pixel height
    // makes rows run toward smaller y. For example, area (0,0,100,100) gives 5 m pixels starting
    // at (0,100).
    double transform[6] = {area.left(), area.width() / 20, 0, area.bottom(), 0, -area.height() / 20};
    GDALSetGeoTransform(dataset, transform);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 32188);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    GDALSetProjection(dataset, wkt);
    // The WKT string is allocated by GDAL and freed with CPLFree; the SRS handle is destroyed
    // next.
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    // Every pixel is set to 128.
    GDALFillRaster(GDALGetRasterBand(dataset, 1), 128, 0);
    // GDALClose writes the dataset out and releases it.
    GDALClose(dataset);
    return path;
}

} // namespace MapFixtures
