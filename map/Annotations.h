#pragma once
// The annotation layer and the look of map labels: "Temp_anno.shp" when the map has one, else the
// in-memory "Temp_anno"; each annotation's size, rotation and colour are data-defined label
// properties read from its own fields, so they survive the layer being saved and reopened.
#include <QColor>
#include <QString>

class QgsFeature;
class QgsFields;
class QgsPointXY;
class QgsVectorLayer;

namespace Annotations {

inline const QString FileLayer = QStringLiteral("Temp_anno.shp");
inline const QString MemoryLayer = QStringLiteral("Temp_anno");

// The in-memory layer with ID C3, No_peup C100, Rotation F3, Size F3, Color F8 (white is
// 16777215: eight digits). Owned by the caller.
QgsVectorLayer* createLayer(int epsg);

struct Look {
    QString fontName = QStringLiteral("Arial");
    QColor fontColour = Qt::black;
    int fontSize = 10;
};
// Black markers, labels of No_peup centred on their point, never hidden by one another; size,
// rotation and colour from the annotation's fields where it has them.
void applyStyle(QgsVectorLayer* layer, const Look& look);

// One annotation: its text, rotation in degrees (clockwise), blue-green-red colour and size.
QgsFeature annotation(const QgsFields& fields, const QgsPointXY& point, const QString& text, double rotation,
                      long long colour, int size);

// Labels of a field on a layer (the plan's numbers), in a colour and size.
void showLabels(QgsVectorLayer* layer, const QString& field, const QColor& colour, int size,
                const QString& fontName = QStringLiteral("Arial"));
// Hides or shows the layer's labels ("Rendre les annotations invisible/visible").
void toggleLabels(QgsVectorLayer* layer);
bool labelsShown(const QgsVectorLayer* layer);

} // namespace Annotations
