#pragma once
// What the information tool and its window "Information sur la selection" work on, without a
// screen: the shapes of every layer near a click, the attribute rows of one shape, and the save
// of edited values, checked all before any is written.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

class QgsField;
class QgsPointXY;
class QgsVectorLayer;

namespace SelectionInfo {

// Search radius around the click, in map units.
constexpr double Radius = 15;

struct Found {
    QString layer;
    QVector<qint64> ids;
};
// The shapes of each layer (in the given order) that meet the disc of Radius around the point.
QList<Found> search(const QList<QgsVectorLayer*>& layers, const QgsPointXY& point);
// The shape shown first: the last one found in a layer other than the click's own point layer.
std::optional<QPair<QString, qint64>> firstShown(const QList<Found>& found, const QString& clickLayer);

// One row per field: its name and the shape's value as text ("UID" left blank).
QList<QPair<QString, QString>> rows(QgsVectorLayer* layer, qint64 id);
// The fields the window shows but never writes: the first, "UID", and the record key that ties
// the shape to its record (ID_PROP, ID_PEUP, ...), which only the association changes.
QStringList fixedFields(QgsVectorLayer* layer);

// What the window holds of the shape it shows. A shapefile's shape numbers are row numbers: once
// the layer is rewritten (a shape deleted) the number may name another shape.
struct Shown {
    QString layer;
    qint64 id = -1;
    int rewrites = 0;     // LayerReplace::rewrites when shown
    QVariantList values;  // the shape's values when shown
    QString keyField;     // the layer's role key field, empty when it has none
    QVariant key;         // the shape's key, null when empty
};
Shown capture(QgsVectorLayer* layer, qint64 id);
// The shape's number now: the same while the layer was not rewritten and the number still holds
// the shape shown; after a rewrite the shape of the same record key. nullopt with a French reason
// when the shape cannot be told for sure (no key, none or several with it).
std::optional<qint64> locate(QgsVectorLayer* layer, const Shown& shown, QString* error);

// What a text typed into the window gives the field, read as every box of the program reads it
// (TypedInput): a number with a comma or a point, to the field's decimals; a date as 2026-12-13 or
// 13/12/2026; a text as typed (a number in it with the point). A blank is null for a field other
// than text. Nothing, with the French reason in why, for a value the field cannot take or hold.
std::optional<QVariant> typedValue(const QgsField& field, const QString& text, QString* why = nullptr);

// Writes the texts (one per field, in field order) into the shape, every field but the fixed ones.
// Every value is checked against its field first: one the field cannot take, or a fixed field's
// text changed, refuses the whole save, naming the field. The layer is then saved through the
// replace step.
bool save(QgsVectorLayer* layer, qint64 id, const QStringList& texts, QString* error = nullptr);

} // namespace SelectionInfo
