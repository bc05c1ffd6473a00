/*
 * Converts ConfigGis settings into PolygonStyle values and turns those values into QGIS
 * single-symbol renderers. Settings colours are BGR integers passed through Colors::fromBgr, and
 * zero stands for "not set". symbolFor builds one simple fill symbol layer with widths in points.
 * apply and the two GPS functions replace a layer's renderer and request a repaint, so they can be
 * called again at any time and do nothing on a null layer.
 */
#include "map/MapStyles.h"

#include <qgsfillsymbol.h>
#include <qgsfillsymbollayer.h>
#include <qgslinesymbol.h>
#include <qgsmarkersymbol.h>
#include <qgssinglesymbolrenderer.h>
#include <qgsunittypes.h>
#include <qgsvectorlayer.h>

#include "platform/Colors.h"

namespace MapStyles {

std::optional<PolygonStyle> propertyFrame(const ConfigGis& s)
{
    if (!s.cadreActif) return std::nullopt;
    PolygonStyle style;
    // A zero colour ignores cadreLargeur and cadreFond: black, 3 points and no fill.
    if (s.cadreCouleur == 0) {
        style.outline = Qt::black;
        style.outlineWidthPt = 3;
        return style;
    }
    style.outline = Colors::fromBgr(s.cadreCouleur);
    style.outlineWidthPt = s.cadreLargeur;
    // Without a fill colour the fill stays invalid, so symbolFor draws no interior.
    if (s.cadreFond != 0) style.fill = Colors::fromBgr(s.cadreFond);
    return style;
}

PolygonStyle printedPolygon(const ConfigGis& s, PrintedLayer layer)
{
    PolygonStyle style;
    // The pattern only shows where a fill colour is valid, because symbolFor uses NoBrush
    // otherwise.
    style.pattern = Qt::BDiagPattern;
    // The zero test is on the prescription colour alone, so the works colours are ignored when it
    // is zero.
    if (s.prescritCouleur == 0) {
        style.outline = Qt::black;
        style.fill = Qt::black;
        style.outlineWidthPt = 10;
        return style;
    }
    // The result keeps the default black outline of 2 points and an invalid fill, so only the
    // outline is drawn.
    if (layer == PrintedLayer::Other) return style; // no colour of its own: the plain outline
    const bool prescription = layer == PrintedLayer::Prescription;
    style.outline = Colors::fromBgr(prescription ? s.prescritCouleur : s.executeCouleur);
    style.outlineWidthPt = prescription ? s.prescritLargeur : s.executeLargeur;
    style.fill = Colors::fromBgr(prescription ? s.prescritHachure : s.executeHachure);
    return style;
}

QColor printedLabelColour(const ConfigGis& s)
{
    // Black in the same zero case as printedPolygon, so labels match the all-black polygons.
    return s.prescritCouleur == 0 ? QColor(Qt::black) : Colors::fromBgr(s.superfCouleur);
}

PolygonStyle planPolygon(const ConfigGis& s)
{
    PolygonStyle style;
    style.outline = Colors::fromBgr(s.pafCouleur);
    style.outlineWidthPt = s.pafLargeur;
    if (s.pafFond != 0) style.fill = Colors::fromBgr(s.pafFond);
    return style;
}

PolygonStyle exportPolygons()
{
    PolygonStyle style;
    style.outline = Qt::black;
    style.outlineWidthPt = 0.5;
    style.fill = QColor(0, 128, 0);
    return style;
}

void applyGpsTracks(QgsVectorLayer* layer)
{
    if (!layer) return;
    auto* line = new QgsLineSymbol();
    line->setColor(Qt::black);
    // 25 / 20 = 1.25 points; in points the width does not change with the map scale.
    line->setWidth(25.0 / 20); // twips to points
    line->setOutputUnit(QgsUnitTypes::RenderPoints);
    layer->setRenderer(new QgsSingleSymbolRenderer(line));
    layer->triggerRepaint();
}

void applyGpsWaypoints(QgsVectorLayer* layer)
{
    if (!layer) return;
    QgsMarkerSymbol* marker = QgsMarkerSymbol::createSimple({{QStringLiteral("name"), QStringLiteral("circle")},
                                                             {QStringLiteral("color"), QStringLiteral("0,128,0")},
                                                             {QStringLiteral("outline_color"), QStringLiteral("0,0,0")},
                                                             {QStringLiteral("size"), QStringLiteral("2.5")}});
    // The renderer takes ownership of the marker symbol.
    layer->setRenderer(new QgsSingleSymbolRenderer(marker));
    layer->triggerRepaint();
}

QgsFillSymbol* symbolFor(const PolygonStyle& style)
{
    auto* fill = new QgsSimpleFillSymbolLayer();
    fill->setStrokeColor(style.outline);
    fill->setStrokeWidth(style.outlineWidthPt);
    fill->setStrokeWidthUnit(QgsUnitTypes::RenderPoints);
    // The fill colour and pattern are applied only for a valid fill; otherwise the interior stays
    // transparent.
    if (style.fill.isValid()) {
        fill->setFillColor(style.fill);
        fill->setBrushStyle(style.pattern);
    } else {
        fill->setBrushStyle(Qt::NoBrush);
    }
    // The fill symbol takes ownership of the symbol layer; the caller owns the returned symbol.
    return new QgsFillSymbol(QgsSymbolLayerList() << fill);
}

void apply(QgsVectorLayer* layer, const PolygonStyle& style)
{
    if (!layer) return;
    layer->setRenderer(new QgsSingleSymbolRenderer(symbolFor(style)));
    layer->triggerRepaint();
}

} // namespace MapStyles
