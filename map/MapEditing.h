#pragma once
// The geometry work of the drawing and editing tools, without a screen: cutting with a line,
// merging picked shapes, splitting a multipart shape, filling a hole, the adjacent polygon, the
// road and culvert shapes, islets and the property limits. Each operation takes its layer, its
// feature ids and its geometries explicitly, reads the shapes as they stand in the layer, and
// changes the layer through one replace step (LayerReplace): on a failure nothing changed and
// the message says why.
#include <QString>
#include <QVector>
#include <optional>

#include <qgsattributes.h>
#include <qgsgeometry.h>
#include <qgspointxy.h>

class QgsVectorLayer;

namespace MapEditing {

// What an operation did: the number of shapes changed (0: nothing to do), or a failure.
struct Outcome {
    int changed = 0;
    QString error;          // empty unless it failed
    bool ok() const { return error.isEmpty(); }
};

// Whether the interiors of two shapes meet (relation "T": touching borders are not enough).
bool interiorsMeet(const QgsGeometry& a, const QgsGeometry& b);

// Every polygon of the layer whose interior the line crosses is cut along it; two pieces or more
// replace it, each with its values (copy rule). changed: polygons cut.
Outcome cutWithLine(QgsVectorLayer* layer, const QgsGeometry& line);

// The union of the shapes as they stand replaces them, with the values of the largest (the first
// of equal areas). Fewer than two existing shapes, or a union that is not a valid polygon, change
// nothing (the latter with a message).
Outcome merge(QgsVectorLayer* layer, const QVector<qint64>& ids);

// The parts of one shape replace it, each with its values.
Outcome splitMultipart(QgsVectorLayer* layer, qint64 id);

// The last hole of the shape that contains the point is filled; the filled shape replaces it.
Outcome fillHole(QgsVectorLayer* layer, qint64 id, const QgsPointXY& point);

// Why a vertex edit from before to after is refused ("" when it is not): fewer than three
// vertices left in a ring, or an outline that crosses itself. A shape that was already invalid in
// its file may still be reshaped, but never emptied.
QString vertexEditProblem(const QgsGeometry& before, const QgsGeometry& after);

// Whether the layer's pending edits change anything its stored shapes hold: shapes added or
// deleted, values changed, or an outline whose vertices differ from the stored one's. A vertex
// dragged away and put back (a refused move) changes nothing.
bool editChangesLayer(QgsVectorLayer* layer);

// The drawn polygon minus every shape of the theme its interior meets.
QgsGeometry adjacentPolygon(QgsVectorLayer* theme, const QgsGeometry& drawn);

// A road drawn as a line, as a polygon 2 map units on each side (rounded ends); a culvert, a disc
// of 6 map units around its point.
QgsGeometry roadPolygon(const QgsGeometry& line);
QgsGeometry culvertPolygon(const QgsPointXY& point);
// The road polygon's label: its perimeter, "<n> m"; and the menu's "Longueur : <n> m"
// (perimeter / 2 − 8, as the agency has always measured it).
QString roadLabel(const QgsGeometry& polygon);
QString lengthText(const QgsGeometry& polygon);
// The label of a drawn polygon: its area, "<n> ha"; "contour croisé" for one whose outline
// crosses itself.
QString areaLabel(const QgsGeometry& polygon);

// Islet: the first polygon of the layer whose interior meets the islet gives way to the islet and
// the remainder, both with its values. Nothing when none meets it or the remainder is empty.
Outcome islet(QgsVectorLayer* layer, const QgsGeometry& isletShape);

// Adds one polygon with the values given by field index, the others empty (a drawn property, a
// merged theme). Nothing for a shape without area.
Outcome addPolygon(QgsVectorLayer* layer, const QgsGeometry& polygon, const QgsAttributeMap& values = {});

// Burns every shape of the theme into the lots: each lot it meets loses the overlap (the rest
// keeps the lot's values), then the shape is added to the lots.
Outcome burnTheme(QgsVectorLayer* lots, QgsVectorLayer* theme);
// The union of every shape of the theme (empty when it has none).
QgsGeometry themeUnion(QgsVectorLayer* theme);

// Bearing in whole degrees clockwise from north, from the origin to the point; none when they
// are the same point.
std::optional<int> bearing(const QgsPointXY& origin, const QgsPointXY& point);
// Degrees to the nearest whole number, an exact half to the even one.
int wholeDegrees(double degrees);

} // namespace MapEditing
