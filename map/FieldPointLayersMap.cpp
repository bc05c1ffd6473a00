/*
 * Puts a batch of GPS points, given in WGS 84 degrees, into a point layer of the map named after
 * the target layer. The layer is taken from the map when it shows it. Otherwise it is opened from
 * its shapefile in the folder, which is first created with one text field per target field when it
 * is absent, and put on top of the map. Each point is transformed into the layer's system and
 * matched to the layer's fields by name. All features are then added in one LayerReplace::apply
 * call, and any failure throws DatasetError with a French reason.
 */
#include "map/FieldPointLayersMap.h"

#include <QDir>
#include <QFileInfo>
#include <qgscoordinatetransform.h>
#include <qgsexception.h>
#include <qgsgeometry.h>
#include <qgsproject.h>
#include <qgsvectorlayer.h>

#include "map/LayerReplace.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"

FieldPointLayersMap::FieldPointLayersMap(MapWorkspace& map, const QString& folder, int epsg)
    : map_(map), folder_(folder), epsg_(epsg)
{
}

void FieldPointLayersMap::add(const FieldPoints::Layer& target, const QVector<FieldPoints::Point>& points)
{
    // The map's system is checked before anything is created, so no shapefile is made with an
    // unknown system; epsg 32188, for example, is looked up as "EPSG:32188".
    const QgsCoordinateReferenceSystem mapCrs(QStringLiteral("EPSG:%1").arg(epsg_));
    if (!mapCrs.isValid())
        throw DatasetError(QStringLiteral("Le système de coordonnées EPSG:%1 de la carte n'est pas connu.").arg(epsg_));
    QString error;
    QgsVectorLayer* layer = map_.vectorLayer(target.name);
    if (!layer) {
        const QString shp = QDir(folder_).filePath(target.name + QStringLiteral(".shp"));
        if (!QFileInfo::exists(shp)) {
            QgsFields fields;
            // Every field is a text field of the target's width, so values are stored as their
            // text whatever their type.
            for (const auto& [name, width] : target.fields) fields.append(QgsField(name, QVariant::String, QString(), width));
            QDir().mkpath(folder_);
            if (!LayerReplace::create(shp, fields, QgsWkbTypes::Point, mapCrs, {}, &error)) throw DatasetError(error);
        }
        auto* opened = new QgsVectorLayer(shp, target.name, QStringLiteral("ogr"));
        if (!opened->isValid()) {
            delete opened;
            throw DatasetError(QStringLiteral("La couche %1 ne peut pas être ouverte.").arg(shp));
        }
        // A shapefile whose system cannot be read is given the map's, so the transform below still
        // has a target system.
        if (!opened->crs().isValid()) opened->setCrs(mapCrs);
        map_.addLayerOnTop(opened);
        // The layer is looked up again by name so the check below also covers a layer the map does
        // not list under target.name.
        layer = map_.vectorLayer(target.name);
    }
    if (!layer) throw DatasetError(QStringLiteral("La couche %1 n'est pas sur la carte.").arg(target.name));

    // x is the longitude: the transform is told so whatever the system's own axis order.
    const QgsCoordinateTransform transform(QgsCoordinateReferenceSystem(QStringLiteral("EPSG:4326")), layer->crs(),
                                           map_.project() ? map_.project()->transformContext()
                                                          : QgsCoordinateTransformContext());
    // Features are only collected here and applied once after the loop, so a point that cannot be
    // transformed throws before any feature is added.
    LayerEdit edit;
    const QgsFields fields = layer->fields();
    for (const FieldPoints::Point& p : points) {
        QgsPointXY xy;
        try {
            xy = transform.transform(QgsPointXY(p.longitude, p.latitude));
        } catch (const QgsCsException& e) {
            throw DatasetError(QStringLiteral("Le point (%1, %2) ne peut pas être placé sur la carte : %3")
                                   .arg(p.longitude).arg(p.latitude).arg(e.what()));
        }
        QgsFeature feature(fields);
        feature.setGeometry(QgsGeometry::fromPointXY(xy));
        // Values pair with target.fields by position; extra values or extra fields are ignored,
        // and a field the layer lacks (lookupField gives -1) is skipped.
        for (int i = 0; i < target.fields.size() && i < p.values.size(); ++i) {
            const int index = fields.lookupField(target.fields[i].first);
            if (index >= 0) feature.setAttribute(index, p.values[i]);
        }
        edit.added << feature;
    }
    if (!LayerReplace::apply(layer, edit, &error)) throw DatasetError(error);
}
