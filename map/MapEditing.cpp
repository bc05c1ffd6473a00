/*
 * Geometry operations behind the drawing and editing tools. Each takes a layer plus ids or shapes,
 * reads the features as they currently stand, and gathers its whole change into one LayerEdit of
 * added features and deleted ids. applied hands that edit to LayerReplace in a single step and
 * reports the count only when the step succeeds. New pieces and remainders keep their source
 * feature's values through CopyRule::copy. Every new shape is checked with usablePolygon before
 * anything is applied, so one bad piece stops the operation with the layer untouched.
 */
#include "map/MapEditing.h"

#include <QtMath>
#include <cmath>

#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsgeometrycollection.h>
#include <qgsmultipolygon.h>
#include <qgspolygon.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayereditbuffer.h>

#include "map/CopyRule.h"
#include "map/LayerReplace.h"
#include "platform/Formats.h"

namespace MapEditing {

namespace {

// Rounded ends of roads, culverts and search discs: 9 points per quarter circle.
constexpr int QuarterSegments = 9;

// An empty edit returns a zero outcome without touching the layer. A failed replace returns
// changed 0 with whatever error text LayerReplace filled in through the pointer.
Outcome applied(QgsVectorLayer* layer, const LayerEdit& edit, int changed)
{
    Outcome outcome;
    if (edit.isEmpty()) return outcome;
    if (!LayerReplace::apply(layer, edit, &outcome.error)) return outcome;
    outcome.changed = changed;
    return outcome;
}

// Returned by each Outcome operation given a null layer, before anything is read.
Outcome noLayer()
{
    Outcome outcome;
    outcome.error = QStringLiteral("Vous devez sélectionner un thème actif");
    return outcome;
}

// Returned before applying, so the layer keeps every shape it had.
Outcome invalid(const QString& layerName)
{
    Outcome outcome;
    outcome.error = QStringLiteral("La géométrie obtenue n'est pas valide ; le thème %1 n'a pas été modifié.").arg(layerName);
    return outcome;
}

// A drawn polygon whose outline crosses itself: GEOS cannot tell what lies inside it, and its area
// reads as nothing.
Outcome crossingPolygon(const QString& layerName)
{
    Outcome outcome;
    outcome.error = QStringLiteral("Le polygone dessiné se recoupe lui-même : corrigez son contour ; le thème %1 n'a pas "
                                   "été modifié.").arg(layerName);
    return outcome;
}

// Only polygon geometries count here: a null, empty or line geometry is never reported as
// crossing, so callers still run their own emptiness checks after this one.
bool crossesItself(const QgsGeometry& drawn)
{
    return !drawn.isNull() && !drawn.isEmpty() && drawn.type() == QgsWkbTypes::PolygonGeometry && !drawn.isGeosValid();
}

// The features of the layer whose interior meets the shape, as they stand.
QgsFeatureList meeting(QgsVectorLayer* layer, const QgsGeometry& shape)
{
    // The bounding-box filter only narrows the read. interiorsMeet then drops features that merely
    // touch the shape along a border or at a corner.
    QgsFeatureList found;
    QgsFeatureRequest request;
    request.setFilterRect(shape.boundingBox());
    QgsFeatureIterator it = layer->getFeatures(request);
    QgsFeature feature;
    while (it.nextFeature(feature))
        if (feature.hasGeometry() && interiorsMeet(feature.geometry(), shape)) found << feature;
    return found;
}

// Gives nullopt for a null layer or an id the layer does not return; callers treat that as nothing
// to do.
std::optional<QgsFeature> feature(QgsVectorLayer* layer, qint64 id)
{
    QgsFeature found;
    if (!layer || !layer->getFeatures(QgsFeatureRequest(id)).nextFeature(found)) return std::nullopt;
    return found;
}

// The test every new shape must pass before it is written: present, polygonal, GEOS-valid and with
// positive area. A zero-area sliver or a bow tie fails it.
bool usablePolygon(const QgsGeometry& geometry)
{
    return !geometry.isNull() && !geometry.isEmpty() && geometry.type() == QgsWkbTypes::PolygonGeometry
           && geometry.isGeosValid() && geometry.area() > 0;
}

} // namespace

namespace {
// Empty means the shape may be kept; otherwise it names the first problem found. Vertex counts are
// checked before validity, so a ring that is too short is reported as such even though it is also
// invalid.
QString shapeProblem(const QgsGeometry& shape)
{
    // A ring cut below three vertices is dropped by the editor: the shape would be saved empty.
    const QString tooFew = QStringLiteral("le polygone doit garder au moins trois sommets");
    if (shape.isNull() || shape.isEmpty() || shape.type() != QgsWkbTypes::PolygonGeometry) return tooFew;
    // A single polygon is wrapped as a one-part multipolygon so that both kinds are checked ring
    // by ring. A triangle's ring holds 4 points (3 corners plus the closing repeat) and passes.
    const QgsMultiPolygonXY parts = shape.isMultipart() ? shape.asMultiPolygon() : QgsMultiPolygonXY{shape.asPolygon()};
    for (const QgsPolygonXY& part : parts)
        for (const QgsPolylineXY& ring : part)
            if (ring.size() < 4) return tooFew; // closed: the first vertex again at its end
    if (!shape.isGeosValid())
        return QStringLiteral("le contour du polygone se croiserait lui-même");
    return QString();
}
} // namespace

// An after-shape with no problem is accepted outright. Otherwise the edit is refused unless the
// before-shape had exactly the same problem text. A shape already crossing itself may go on being
// reshaped while it stays crossed, but a different problem, such as a ring dropping below three
// vertices, is still refused.
QString vertexEditProblem(const QgsGeometry& before, const QgsGeometry& after)
{
    const QString problem = shapeProblem(after);
    if (problem.isEmpty()) return problem;
    const QString was = shapeProblem(before);
    return was.isEmpty() || problem != was ? problem : QString();
}

bool editChangesLayer(QgsVectorLayer* layer)
{
    // A null or non-editable layer has no pending edits and answers false.
    const QgsVectorLayerEditBuffer* buffer = layer && layer->isEditable() ? layer->editBuffer() : nullptr;
    if (!buffer) return false;
    // Any added or deleted feature, changed value, or added or removed field counts at once.
    if (!buffer->addedFeatures().isEmpty() || !buffer->deletedFeatureIds().isEmpty() ||
        !buffer->changedAttributeValues().isEmpty() || !buffer->addedAttributes().isEmpty() ||
        !buffer->deletedAttributeIds().isEmpty())
        return true;
    // Only changed geometries need a closer look. Each is compared with equals against the copy
    // the data provider stores, so an outline put back to its stored vertices counts as unchanged.
    const QgsGeometryMap changed = buffer->changedGeometries();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        QgsFeature stored;
        layer->dataProvider()->getFeatures(QgsFeatureRequest(it.key())).nextFeature(stored);
        if (!stored.geometry().equals(it.value())) return true;
    }
    return false;
}

namespace {

// Turns each part of the cutting line into its vertex sequence, the form splitGeometry takes.
// Parts with fewer than two vertices cut nothing and are dropped.
QVector<QgsPointSequence> lineParts(const QgsGeometry& line)
{
    QVector<QgsPointSequence> parts;
    for (const QgsGeometry& part : line.asGeometryCollection()) {
        QgsPointSequence points;
        for (auto v = part.vertices_begin(); v != part.vertices_end(); ++v) points << *v;
        if (points.size() > 1) parts << points;
    }
    return parts;
}

// The pieces of a polygon cut by every part of the line.
QVector<QgsGeometry> pieces(const QgsGeometry& polygon, const QVector<QgsPointSequence>& line)
{
    // Every line part is applied in turn to every piece made so far, so a two-part line can make
    // more pieces than either part alone.
    QVector<QgsGeometry> result{polygon};
    for (const QgsPointSequence& part : line) {
        QVector<QgsGeometry> next;
        for (QgsGeometry piece : result) {
            QVector<QgsGeometry> added;
            QgsPointSequence testPoints;
            // splitGeometry shrinks piece in place to one side and puts the other sides into
            // added, so both are kept. A part that fails to split a piece leaves that piece as it
            // was.
            if (piece.splitGeometry(part, added, false, testPoints) == Qgis::GeometryOperationResult::Success) {
                next << piece << added;
            } else {
                next << piece;
            }
        }
        result = next;
    }
    // A cut multipart polygon yields multipart pieces: every single polygon is a shape of its own.
    QVector<QgsGeometry> single;
    for (const QgsGeometry& piece : result)
        for (const QgsGeometry& part : piece.asGeometryCollection()) single << part;
    // With fewer than two single polygons the original polygon comes back alone, which cutWithLine
    // reads as no cut.
    return single.size() > 1 ? single : QVector<QgsGeometry>{polygon};
}

} // namespace

bool interiorsMeet(const QgsGeometry& a, const QgsGeometry& b)
{
    // Used by meeting and burnTheme, so shapes that share only an edge or a corner with the given
    // shape are left alone.
    return a.intersects(b) && !a.touches(b);
}

Outcome cutWithLine(QgsVectorLayer* layer, const QgsGeometry& line)
{
    if (!layer) return noLayer();
    // A line with a loop cuts nothing the user can foresee.
    if (!line.isNull() && !line.isEmpty() && !line.isSimple()) {
        Outcome outcome;
        outcome.error = QStringLiteral("La ligne de découpe se croise elle-même : tracez-la sans boucle ; le thème %1 n'a "
                                       "pas été modifié.").arg(layer->name());
        return outcome;
    }
    const QVector<QgsPointSequence> parts = lineParts(line);
    LayerEdit edit;
    int cut = 0;
    // Only polygons whose interior the line crosses are candidates. One that yields fewer than two
    // pieces is skipped without change.
    for (const QgsFeature& polygon : meeting(layer, line)) {
        const QVector<QgsGeometry> made = pieces(polygon.geometry(), parts);
        if (made.size() < 2) continue;
        for (const QgsGeometry& piece : made) {
            // One unusable piece refuses the whole cut, including polygons already prepared,
            // because nothing has been applied yet.
            if (!usablePolygon(piece)) return invalid(layer->name());
            edit.added << CopyRule::copy(polygon, layer->fields(), piece);
        }
        edit.deleted << polygon.id();
        ++cut;
    }
    // changed counts polygons cut, not pieces: a polygon cut in three adds 3 features, deletes 1,
    // and counts once.
    return applied(layer, edit, cut);
}

Outcome merge(QgsVectorLayer* layer, const QVector<qint64>& ids)
{
    if (!layer) return noLayer();
    QVector<QgsGeometry> shapes;
    std::optional<QgsFeature> largest;
    LayerEdit edit;
    // Ids repeated in the list are read once, and missing ids or features without geometry are
    // skipped. The strict greater-than test keeps the first of equal areas as the source of
    // values.
    for (qint64 id : ids) {
        if (edit.deleted.contains(id)) continue;
        const auto found = feature(layer, id);
        if (!found || !found->hasGeometry()) continue;
        if (!largest || found->geometry().area() > largest->geometry().area()) largest = found;
        shapes << found->geometry();
        edit.deleted << id;
    }
    // Fewer than two shapes found means nothing to merge: an empty outcome with no message.
    if (shapes.size() < 2) return {};
    QgsGeometry united = QgsGeometry::unaryUnion(shapes);
    if (!usablePolygon(united)) return invalid(layer->name());
    edit.added << CopyRule::copy(*largest, layer->fields(), united);
    return applied(layer, edit, 1);
}

Outcome splitMultipart(QgsVectorLayer* layer, qint64 id)
{
    if (!layer) return noLayer();
    const auto found = feature(layer, id);
    if (!found || !found->hasGeometry()) return {};
    const QVector<QgsGeometry> parts = found->geometry().asGeometryCollection();
    // A single-part shape yields one part and is left alone. A three-part shape becomes three
    // features with its values, and changed is 3.
    if (parts.size() < 2) return {};
    LayerEdit edit;
    for (const QgsGeometry& part : parts) edit.added << CopyRule::copy(*found, layer->fields(), part);
    edit.deleted << id;
    return applied(layer, edit, parts.size());
}

Outcome fillHole(QgsVectorLayer* layer, qint64 id, const QgsPointXY& point)
{
    if (!layer) return noLayer();
    const auto found = feature(layer, id);
    if (!found || !found->hasGeometry()) return {};
    // The rings in order, each as a polygon: a part's outer ring, then its holes.
    QVector<QgsGeometry> rings;
    for (const QgsGeometry& part : found->geometry().asGeometryCollection())
        for (const QgsPolylineXY& ring : part.asPolygon()) rings << QgsGeometry::fromPolygonXY({ring});
    const QgsGeometry at = QgsGeometry::fromPointXY(point);
    // Walks back from the last ring and stops at index 1, so the first part's outer ring is never
    // tested. The first ring containing the point, counting from the end, is taken. Combining the
    // shape with that ring's polygon covers the ring's area.
    for (int i = rings.size() - 1; i >= 1; --i) {
        if (!rings.at(i).contains(at)) continue;
        const QgsGeometry filled = found->geometry().combine(rings.at(i));
        if (!usablePolygon(filled)) return invalid(layer->name());
        LayerEdit edit;
        edit.added << CopyRule::copy(*found, layer->fields(), filled);
        edit.deleted << id;
        return applied(layer, edit, 1);
    }
    // A point inside no hole changes nothing and gives no message.
    return {};
}

QgsGeometry adjacentPolygon(QgsVectorLayer* theme, const QgsGeometry& drawn)
{
    if (!theme) return drawn;
    QgsGeometry result = drawn;
    // Each theme shape whose interior meets the drawing is subtracted in turn, so the result fits
    // against its neighbours without overlapping them.
    for (const QgsFeature& shape : meeting(theme, drawn)) result = result.difference(shape.geometry());
    return result;
}

QgsGeometry roadPolygon(const QgsGeometry& line)
{
    return line.buffer(2, QuarterSegments);
}

QgsGeometry culvertPolygon(const QgsPointXY& point)
{
    return QgsGeometry::fromPointXY(point).buffer(6, QuarterSegments);
}

QString roadLabel(const QgsGeometry& polygon)
{
    return Formats::significant(polygon.length(), 5, 2) + QStringLiteral(" m");
}

QString lengthText(const QgsGeometry& polygon)
{
    // For a straight 100 m line buffered to 2 m, the perimeter is near 212.6 (two 100 m sides plus
    // two half circles of radius 2). That gives about 98.3 before formatting.
    return QStringLiteral("Longueur : ") + Formats::significant(polygon.length() / 2 - 8, 9, 2) + QStringLiteral(" m");
}

QString areaLabel(const QgsGeometry& polygon)
{
    // A bow tie's area reads as nothing: its label says what is wrong instead.
    if (crossesItself(polygon)) return QStringLiteral("contour croisé");
    // Square metres divided by 10 000: a 25 000 m² polygon gives 2.5 before formatting.
    return Formats::significant(polygon.area() / 10000, 5, 2) + QStringLiteral(" ha");
}

Outcome islet(QgsVectorLayer* layer, const QgsGeometry& isletShape)
{
    if (!layer) return noLayer();
    // The crossing test comes first so that a bow tie gets its own message rather than the general
    // invalid one.
    if (crossesItself(isletShape)) return crossingPolygon(layer->name());
    const QgsFeatureList found = meeting(layer, isletShape);
    if (found.isEmpty()) return {};
    // Only the first meeting polygon, in the layer's read order, is split; any other polygon the
    // islet overlaps is left as it is.
    const QgsFeature& polygon = found.first();
    const QgsGeometry rest = polygon.geometry().difference(isletShape);
    // An islet covering the whole polygon leaves no remainder: nothing changes and no message is
    // given.
    if (rest.isNull() || rest.isEmpty() || rest.area() <= 0) return {};
    if (!usablePolygon(isletShape) || !usablePolygon(rest)) return invalid(layer->name());
    LayerEdit edit;
    edit.added << CopyRule::copy(polygon, layer->fields(), isletShape) << CopyRule::copy(polygon, layer->fields(), rest);
    edit.deleted << polygon.id();
    return applied(layer, edit, 2);
}

Outcome addPolygon(QgsVectorLayer* layer, const QgsGeometry& polygon, const QgsAttributeMap& values)
{
    if (!layer) return noLayer();
    // Checks run in order. A crossing outline gets its own message, a null or zero-area shape
    // quietly does nothing, and any other failure of usablePolygon gives the invalid message.
    if (crossesItself(polygon)) return crossingPolygon(layer->name());
    if (polygon.isNull() || polygon.isEmpty() || polygon.area() <= 0) return {};
    if (!usablePolygon(polygon)) return invalid(layer->name());
    LayerEdit edit;
    QgsFeature added(layer->fields());
    added.setGeometry(polygon);
    // Values are keyed by field index; fields missing from the map stay unset in the new feature.
    for (auto it = values.cbegin(); it != values.cend(); ++it) added.setAttribute(it.key(), it.value());
    edit.added << added;
    return applied(layer, edit, 1);
}

Outcome burnTheme(QgsVectorLayer* lots, QgsVectorLayer* theme)
{
    if (!lots || !theme) return noLayer();
    // The lots as they become: each trimmed lot stands in for the one it came from.
    struct Lot {
        QgsFeature feature;
        bool changed = false;
    };
    // Holds each lot as it currently is. A trimmed geometry replaces the feature in place, and
    // changed marks the lot for writing.
    QList<Lot> current;
    {
        QgsFeatureIterator it = lots->getFeatures();
        QgsFeature feature;
        while (it.nextFeature(feature)) current << Lot{feature, false};
    }
    LayerEdit edit;
    QList<QgsFeature> burnt;
    QgsFeatureIterator it = theme->getFeatures();
    QgsFeature shape;
    // Theme shapes are burnt in read order, and each one then joins current, so a later theme
    // shape also trims earlier burnt shapes where they overlap.
    while (it.nextFeature(shape)) {
        if (!shape.hasGeometry()) continue;
        for (Lot& lot : current) {
            if (!lot.feature.hasGeometry() || !interiorsMeet(lot.feature.geometry(), shape.geometry())) continue;
            const QgsGeometry rest = lot.feature.geometry().difference(shape.geometry());
            // A lot lying wholly inside the shape gives an empty rest and is skipped, keeping its
            // whole geometry.
            if (rest.isNull() || rest.isEmpty()) continue;
            // A lot's id goes into the deleted list only on its first trim, however many theme
            // shapes cut it.
            if (!lot.changed) edit.deleted << lot.feature.id();
            QgsFeature trimmed = CopyRule::copy(lot.feature, lots->fields(), rest);
            lot.feature = trimmed;
            lot.changed = true;
        }
        // The burnt shape is added as a new lot without values.
        QgsFeature added(lots->fields());
        added.setGeometry(shape.geometry());
        current << Lot{added, true};
    }
    int changed = 0;
    for (const Lot& lot : current) {
        if (!lot.changed) continue;
        // Every trimmed lot and every burnt shape must pass usablePolygon, or the whole burn is
        // refused. changed counts both kinds.
        if (!usablePolygon(lot.feature.geometry())) return invalid(lots->name());
        edit.added << lot.feature;
        ++changed;
    }
    return applied(lots, edit, changed);
}

QgsGeometry themeUnion(QgsVectorLayer* theme)
{
    QVector<QgsGeometry> shapes;
    if (theme) {
        QgsFeatureIterator it = theme->getFeatures();
        QgsFeature shape;
        while (it.nextFeature(shape))
            if (shape.hasGeometry()) shapes << shape.geometry();
    }
    return shapes.isEmpty() ? QgsGeometry() : QgsGeometry::unaryUnion(shapes);
}

std::optional<int> bearing(const QgsPointXY& origin, const QgsPointXY& point)
{
    // atan(dx/dy) lies between -90 and 90. A point to the south (dy < 0) adds 180 and one to the
    // north-west adds 360. Examples: dx = -1, dy = 1 gives -45 + 360 = 315; dx = 1, dy = -1 gives
    // -45 + 180 = 135.
    const double dx = point.x() - origin.x();
    const double dy = point.y() - origin.y();
    double degrees;
    // dy = 0 cannot go through the division: due east is 90, due west 270, and the same point has
    // no bearing.
    if (dy == 0) {
        if (dx == 0) return std::nullopt;
        degrees = dx > 0 ? 90 : 270;
    } else {
        const double a = qRadiansToDegrees(std::atan(dx / dy));
        degrees = dy < 0 ? a + 180 : (dx < 0 ? a + 360 : a);
    }
    return wholeDegrees(degrees);
}

// nearbyint follows the current floating-point rounding mode; under the default mode 2.5 gives 2
// and 3.5 gives 4.
int wholeDegrees(double degrees)
{
    // Halves go to the even number (the default rounding mode).
    return static_cast<int>(std::nearbyint(degrees));
}

} // namespace MapEditing
