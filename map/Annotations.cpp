/*
 * Builds and styles the annotation point layer. createLayer makes an in-memory point layer with
 * the annotation fields, and annotation fills one feature for it. applyStyle draws each point as a
 * small black circle labelled with its No_peup text, taking size, rotation and colour from the
 * feature's own fields where the layer has them. showLabels, toggleLabels and labelsShown act on
 * the labelling of any layer. applyStyle and showLabels both start from the settings labelSettings
 * builds, so their font and placement agree.
 */
#include "map/Annotations.h"

#include <qgsfeature.h>
#include <qgsmarkersymbol.h>
#include <qgspallabeling.h>
#include <qgsproperty.h>
#include <qgssinglesymbolrenderer.h>
#include <qgstextformat.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayerlabeling.h>

namespace Annotations {

namespace {

// Label settings shared by applyStyle and showLabels: the field's value drawn over its point in
// the given font, point size and colour.
QgsPalLayerSettings labelSettings(const QString& field, const QColor& colour, int size, const QString& fontName)
{
    QgsPalLayerSettings settings;
    settings.fieldName = field;
    settings.placement = QgsPalLayerSettings::OverPoint;
    settings.quadOffset = QgsPalLayerSettings::QuadrantOver;
    settings.displayAll = true; // labels may overlap: none is dropped
    QgsTextFormat format;
    format.setFont(QFont(fontName));
    format.setSize(size);
    format.setSizeUnit(QgsUnitTypes::RenderPoints);
    format.setColor(colour);
    settings.setFormat(format);
    return settings;
}

} // namespace

QgsVectorLayer* createLayer(int epsg)
{
    // With an epsg of 0 or below the URI carries no crs part; 32188 gives "crs=EPSG:32188&",
    // placed just before the field list.
    const QString crs = epsg > 0 ? QStringLiteral("crs=EPSG:%1&").arg(epsg) : QString();
    return new QgsVectorLayer(QStringLiteral("Point?%1field=ID:string(3)&field=No_peup:string(100)"
                                             "&field=Rotation:double(3,0)&field=Size:double(3,0)&field=Color:double(8,0)")
                                  .arg(crs),
                              MemoryLayer, QStringLiteral("memory"));
}

void applyStyle(QgsVectorLayer* layer, const Look& look)
{
    if (!layer) return;
    auto* marker = QgsMarkerSymbol::createSimple({{QStringLiteral("name"), QStringLiteral("circle")},
                                                  {QStringLiteral("color"), QStringLiteral("0,0,0,255")},
                                                  {QStringLiteral("size"), QStringLiteral("1")}});
    layer->setRenderer(new QgsSingleSymbolRenderer(marker));
    QgsPalLayerSettings settings = labelSettings(QStringLiteral("No_peup"), look.fontColour, look.fontSize, look.fontName);
    QgsPropertyCollection& properties = settings.dataDefinedProperties();
    const QgsFields fields = layer->fields();
    // Each data-defined property is set only when its field exists, so a layer lacking the field
    // keeps the format's fixed value for it; a Size of 0 or less yields NULL, leaving the label at
    // the look's fontSize.
    if (fields.lookupField(QStringLiteral("Size")) >= 0)
        properties.setProperty(QgsPalLayerSettings::Size,
                               QgsProperty::fromExpression(QStringLiteral("if(\"Size\" > 0, \"Size\", NULL)")));
    if (fields.lookupField(QStringLiteral("Rotation")) >= 0)
        properties.setProperty(QgsPalLayerSettings::LabelRotation, QgsProperty::fromField(QStringLiteral("Rotation")));
    // Example: a Color of 16711680 gives color_rgb(0, 0, 255), blue, and 255 gives red; a NULL
    // Color keeps the look's fontColour.
    if (fields.lookupField(QStringLiteral("Color")) >= 0)
        // Stored as blue-green-red numbers: red in the low byte.
        properties.setProperty(QgsPalLayerSettings::Color,
                               QgsProperty::fromExpression(QStringLiteral(
                                   "if(\"Color\" IS NULL, NULL, color_rgb(\"Color\" % 256, floor(\"Color\" / 256) % 256, "
                                   "floor(\"Color\" / 65536) % 256))")));
    // The layer takes ownership of the labelling, as it did of the renderer; the repaint shows the
    // new style at once.
    layer->setLabeling(new QgsVectorLayerSimpleLabeling(settings));
    layer->setLabelsEnabled(true);
    layer->triggerRepaint();
}

QgsFeature annotation(const QgsFields& fields, const QgsPointXY& point, const QString& text, double rotation,
                      long long colour, int size)
{
    QgsFeature feature(fields);
    feature.setGeometry(QgsGeometry::fromPointXY(point));
    // A value is written only where the layer has a column of that name, so a layer without Size
    // or Color still gets the other values.
    auto set = [&](const char* name, const QVariant& value) {
        const int column = fields.lookupField(QString::fromLatin1(name));
        if (column >= 0) feature.setAttribute(column, value);
    };
    set("No_peup", text);
    set("Rotation", rotation);
    set("Color", double(colour));
    set("Size", size);
    return feature;
}

void showLabels(QgsVectorLayer* layer, const QString& field, const QColor& colour, int size, const QString& fontName)
{
    if (!layer) return;
    // Replaces whatever labelling the layer had, including the data-defined properties applyStyle
    // set.
    layer->setLabeling(new QgsVectorLayerSimpleLabeling(labelSettings(field, colour, size, fontName)));
    layer->setLabelsEnabled(true);
    layer->triggerRepaint();
}

void toggleLabels(QgsVectorLayer* layer)
{
    if (!layer) return;
    // Only the enabled flag flips; the labelling settings stay, so showing again brings back the
    // same labels.
    layer->setLabelsEnabled(!layer->labelsEnabled());
    layer->triggerRepaint();
}

bool labelsShown(const QgsVectorLayer* layer)
{
    // Labels enabled but without any labelling settings count as not shown.
    return layer && layer->labelsEnabled() && layer->labeling();
}

} // namespace Annotations
