#pragma once
// How the map settings (Config_gis.ini) dress the polygons the map draws: the property frame,
// the prescribed and executed polygons of printed maps and the management-plan polygons.
// The style itself is plain data; symbolFor() turns it into a map symbol.
#include <QColor>
#include <optional>

#include "map/ConfigGis.h"

class QgsFillSymbol;
class QgsVectorLayer;

namespace MapStyles {

struct PolygonStyle {
    QColor outline = Qt::black;
    double outlineWidthPt = 2;     // settings widths are points
    QColor fill;                   // invalid: no fill
    Qt::BrushStyle pattern = Qt::SolidPattern;
};

// Property frame; nothing when the frame is switched off. A zero outline colour stands for the
// plain frame: black, 3 points, no fill. A zero fill colour means no fill.
std::optional<PolygonStyle> propertyFrame(const ConfigGis& settings);

enum class PrintedLayer { Prescription, Travaux, Other };
// Polygons of printed maps, hatched backward-diagonally. When no prescribed colour is set
// (zero) every polygon is black with a 10-point outline; otherwise the prescription and works
// layers take their own colours and any other layer keeps a plain black outline.
PolygonStyle printedPolygon(const ConfigGis& settings, PrintedLayer layer);
// Label colour of the areas written on printed polygons.
QColor printedLabelColour(const ConfigGis& settings);

// Management-plan polygons: solid fill when a fill colour is set, none otherwise.
PolygonStyle planPolygon(const ConfigGis& settings);

// Export files put on the map: green fill (ARGB FF008000), black outline.
PolygonStyle exportPolygons();

// The imported GPS layers: tracks drawn as black lines 25 twips wide (1.25 points), waypoints as
// green markers.
void applyGpsTracks(QgsVectorLayer* layer);
void applyGpsWaypoints(QgsVectorLayer* layer);

// The style as a map symbol (owned by the caller) and applied to a layer as its single symbol.
QgsFillSymbol* symbolFor(const PolygonStyle& style);
void apply(QgsVectorLayer* layer, const PolygonStyle& style);

} // namespace MapStyles
