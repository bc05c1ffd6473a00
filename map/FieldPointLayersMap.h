#pragma once
// The field forms' GPS points on the map: a point layer per kind of import, opened from its
// shapefile in the folder when the map does not show it yet, created there otherwise. Points come
// in WGS 84 and are stored in the map's system; nothing removes the points of an earlier import.
#include <QString>

#include "exchange/FieldPointLayers.h"

class MapWorkspace;

class FieldPointLayersMap : public FieldPoints::Writer {
public:
    // epsg: the map's system (32180 + the MTM zone); folder: where the shapefiles live.
    FieldPointLayersMap(MapWorkspace& map, const QString& folder, int epsg);
    void add(const FieldPoints::Layer& layer, const QVector<FieldPoints::Point>& points) override;

private:
    MapWorkspace& map_;
    QString folder_;
    int epsg_;
};
