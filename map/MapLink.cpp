/*
 * Links records to the map's shapes by key. It finds, flashes and selects the features whose key
 * field holds a record's key, writes values and renamed keys back to the layer files, picks the
 * shape nearest a point, and draws a property frame from its lots. Key searches go through keys_,
 * whose per-layer key and box indexes prepareSearches asks to prefetch; matching instead reads the
 * layer directly with an expression. Every write passes through saveChanges, which checks the file
 * state, opens or reuses the edit session, commits, and rolls back on any failure. Found shapes
 * are left in the shared MapToolState as Activeshp, and searched layers as Select_lyr, for the
 * other tools.
 */
#include "map/MapLink.h"

#include <qgsexpression.h>
#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsmapcanvas.h>
#include <qgsproject.h>
#include <qgsvectordataprovider.h>
#include <qgsspatialindex.h>
#include <qgsvectorlayer.h>

#include "map/ConfigGis.h"
#include "map/LayerFileState.h"
#include "map/MapStyles.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "platform/Decimal.h"
#include "platform/Formats.h"
#include "shell/Global_v.h"

MapLink::MapLink(MapWorkspace& workspace, MapToolState& state) : workspace_(workspace), state_(state) {}

QString MapLink::keyFilter(const QString& field, const QString& key)
{
    // QGIS builds the quoted field = value expression, so a key containing quotes stays one
    // literal.
    return QgsExpression::createFieldEqualityExpression(field, key);
}

// A missing layer or field gives an empty list rather than an expression error. Results are sorted
// by feature id, so a caller's first match is the lowest id whatever order the provider returns.
QList<QgsFeature> MapLink::matching(QgsVectorLayer* layer, const QString& field, const QString& key)
{
    QList<QgsFeature> found;
    if (!layer || layer->fields().lookupField(field) < 0) return found;
    QgsFeatureRequest request(QgsExpression(keyFilter(field, key)));
    QgsFeatureIterator it = layer->getFeatures(request);
    QgsFeature feature;
    while (it.nextFeature(feature)) found << feature;
    std::sort(found.begin(), found.end(), [](const QgsFeature& a, const QgsFeature& b) { return a.id() < b.id(); });
    return found;
}

// Gives the same result as matching, but the ids come from keys_'s index for the field, and only
// those ids are read from the layer.
QList<QgsFeature> MapLink::indexed(QgsVectorLayer* layer, const QString& field, const QString& key)
{
    QList<QgsFeature> found;
    if (!layer || layer->fields().lookupField(field) < 0) return found;
    const QVector<qint64> ids = keys_.index(layer, field).ids(key);
    if (ids.isEmpty()) return found;
    QgsFeatureIterator it = layer->getFeatures(QgsFeatureRequest().setFilterFids(QgsFeatureIds(ids.cbegin(), ids.cend())));
    QgsFeature feature;
    while (it.nextFeature(feature)) found << feature;
    std::sort(found.begin(), found.end(), [](const QgsFeature& a, const QgsFeature& b) { return a.id() < b.id(); });
    return found;
}

QgsVectorLayer* MapLink::vector(const QString& name) const { return workspace_.vectorLayer(name); }

QString MapLink::hectares(double squareMetres) { return Formats::significant(squareMetres / 10000.0, 5, 2); }

// Gives the area exactly as the text shows it, so a stored value equals the displayed one. If that
// text fails to parse as a Decimal, the unrounded hectares are used.
double MapLink::roundedHectares(double squareMetres)
{
    const std::optional<Decimal> shown = Decimal::parse(hectares(squareMetres));
    return shown ? shown->toDouble() : squareMetres / 10000.0;
}

QString MapLink::areaText(double squareMetres)
{
    return QStringLiteral("Superficie : ") + hectares(squareMetres) + QStringLiteral(" ha");
}

// Zooms in to SearchScale only when the map is further out; a closer view keeps its scale.
void MapLink::centreOn(const QgsPointXY& point)
{
    QgsMapCanvas* canvas = workspace_.canvas();
    canvas->setCenter(point);
    if (canvas->scale() > SearchScale) canvas->zoomScale(SearchScale);
    canvas->refresh();
}

QString MapLink::FindTheFeature(const QString& Pos_layer, const QString& Mcle_s, const QString& Mchamp, bool Unique_sel)
{
    // An empty key does nothing, not even clearing the selection.
    if (Mcle_s.isEmpty()) return QString();
    // With Unique_sel the previous active shape is cleared first; without it, that shape stays
    // active when no feature is found.
    if (Unique_sel) state_.Activeshp.reset();
    QgsVectorLayer* layer = vector(Pos_layer);
    // Select_lyr is set even when the layer is missing, in which case it becomes null.
    state_.Select_lyr = layer;
    if (!layer) return QString();
    layer->removeSelection();
    // The lot's selection is filled on the top layer: it would hide the stand, parcel or works
    // polygon selected inside it.
    if (QgsVectorLayer* lots = vector(Global_v::Layer_lot); lots && lots != layer) lots->removeSelection();
    QString status;
    QgsPointXY centre;
    const QList<QgsFeature> found = indexed(layer, Mchamp, Mcle_s);
    QgsFeatureIds ids;
    // Each found feature becomes Activeshp in turn, so the last one (highest id) stays active, and
    // the map centres on its centroid.
    for (const QgsFeature& feature : found) {
        state_.Activeshp = MapToolState::Shape{layer->name(), feature.id(), feature.geometry()};
        ids.insert(feature.id());
        centre = feature.geometry().centroid().asPoint();
        if (feature.geometry().type() == QgsWkbTypes::PolygonGeometry) {
            const double area = feature.geometry().area();
            // Superficie_trouvee is a running total in hectares across calls: the status shows
            // this polygon plus what was found before, and then the total grows. With 1.2 ha
            // already found and a 5 000 m² polygon, the status shows 1.7 ha and the total becomes
            // 1.7.
            status = areaText(area + Global_v::Superficie_trouvee * 10000.0);
            Global_v::Superficie_trouvee += area / 10000.0;
        }
    }
    // Replaces the layer's selection; with no match the selection stays cleared.
    layer->selectByIds(ids);
    if (!found.isEmpty()) centreOn(centre);
    return status;
}

void MapLink::prepareSearches()
{
    const QPair<QString, QString> searched[] = {{Global_v::Layer_lot, QStringLiteral("ID_PROP")},
                                                {Global_v::Layer_peuplement, QStringLiteral("ID_PEUP")},
                                                {Global_v::Layer_prescription, QStringLiteral("ID_PRESC")},
                                                {Global_v::Layer_travaux, QStringLiteral("ID_TRAVAUX")}};
    // Only the four record layers, each with its key field, are prepared; a layer name left empty
    // is skipped.
    for (const auto& [layer, field] : searched)
        if (!layer.isEmpty()) {
            keys_.prefetch(vector(layer), field);
            keys_.prefetchBoxes(vector(layer));
        }
}

void MapLink::FlashTheFeature(const QString& Pos_layer, const QString& Mcle_s, const QString& Mchamp)
{
    QgsVectorLayer* layer = vector(Pos_layer);
    state_.Select_lyr = layer;
    if (!layer) return;
    QgsFeatureIds ids;
    for (const QgsFeature& feature : indexed(layer, Mchamp, Mcle_s)) ids.insert(feature.id());
    // Flashes the matches once, from opaque red to transparent, without touching the selection; no
    // match flashes nothing.
    if (!ids.isEmpty()) workspace_.canvas()->flashFeatureIds(layer, ids, QColor(255, 0, 0, 255), QColor(255, 0, 0, 0), 1);
}

bool MapLink::writable(QgsVectorLayer* layer)
{
    // Writable means not read-only and a provider able to change attribute values; geometry
    // capabilities are not checked.
    return layer && !layer->readOnly() && layer->dataProvider() &&
           (layer->dataProvider()->capabilities() & QgsVectorDataProvider::ChangeAttributeValues);
}

namespace {

QString notWritable(const QgsVectorLayer* layer, const QString& why = QString())
{
    QString text = QStringLiteral("La couche %1 ne peut pas être modifiée ; elle garde ses valeurs.").arg(layer->name());
    if (!why.isEmpty()) text += QStringLiteral("\n") + why;
    return text;
}

// Changes attribute values in the layer's edit buffer and saves them; on any failure the buffer
// is dropped so that the file and the map keep the former values.
bool saveChanges(QgsVectorLayer* layer, const std::function<bool(QString*)>& change, QString* error)
{
    // A damaged layer is never written; one another workstation changed since it was read is read
    // again, and the values go nowhere (its shape numbers may name other shapes now).
    if (!layer) return false;
    // The Writing check is held for the whole save and, when it refuses, its reason is appended to
    // the message.
    const LayerFileState::Writing writing(layer);
    if (!writing.ok()) {
        if (error) *error = notWritable(layer, writing.refusal());
        return false;
    }
    if (!MapLink::writable(layer)) {
        if (error) *error = notWritable(layer);
        return false;
    }
    // An edit session the user already had open is reused and left open. commitChanges and
    // rollBack receive !wasEditing, so they end the session only when this function started it.
    const bool wasEditing = layer->isEditable();
    if (!wasEditing && !layer->startEditing()) {
        if (error) *error = notWritable(layer);
        return false;
    }
    QString why;
    // A failed change discards everything set in this call, so no partial values remain in the
    // buffer.
    if (!change(&why)) {
        layer->rollBack(!wasEditing);
        if (error) *error = notWritable(layer, why);
        return false;
    }
    if (!layer->commitChanges(!wasEditing)) {
        // Commit errors are read before the rollback, which would clear them, so the message says
        // what the provider refused.
        why = layer->commitErrors().join(QLatin1Char('\n'));
        layer->rollBack(!wasEditing);
        if (error) *error = notWritable(layer, why);
        return false;
    }
    // Only a successful commit is recorded with LayerFileState.
    LayerFileState::remember(layer);
    return true;
}

} // namespace

bool MapLink::writeFields(QgsVectorLayer* layer, qint64 id, const QList<QPair<QString, QString>>& values, QString* error)
{
    if (!layer) return false;
    // All values go into one save. An absent field stops it with a message naming that field, and
    // any refused change rolls back the values already set in this call.
    return saveChanges(layer, [&](QString* why) {
        for (const auto& value : values) {
            const int index = layer->fields().lookupField(value.first);
            if (index < 0) {
                *why = QStringLiteral("Le champ %1 est absent.").arg(value.first);
                return false;
            }
            if (!layer->changeAttributeValue(id, index, value.second)) return false;
        }
        return true;
    }, error);
}

QList<QPair<QString, QString>> MapLink::lotKeys(QgsVectorLayer* layer, const QSqlDatabase& db, const QString& idProp)
{
    QList<QPair<QString, QString>> keys;
    if (!layer) return keys;
    // NO_ACT then NO_PROP, each only when the layer has that field. The field name comes from this
    // fixed list into the SQL text, while the key goes in as the bound parameter :k.
    for (const char* name : {"NO_ACT", "NO_PROP"}) {
        const QString field = QLatin1String(name);
        if (layer->fields().lookupField(field) < 0) continue;
        // An empty idProp pairs each field with an empty value without running a query.
        keys.append({field, idProp.isEmpty() ? QString()
                                             : queryValue(db, QStringLiteral("SELECT %1 FROM Inf_prop WHERE ID_PROP = :k").arg(field),
                                                          {{"k", idProp}})
                                                   .toString()
                                                   .trimmed()});
    }
    return keys;
}

// Keyed by field index, the form addPolygon takes. Only the first of each pair is read, names the
// layer lacks are left out, and a missing feature gives an empty map.
QgsAttributeMap MapLink::valuesOf(QgsVectorLayer* layer, qint64 id, const QList<QPair<QString, QString>>& fields)
{
    QgsAttributeMap values;
    QgsFeature feature;
    if (!layer || !layer->getFeatures(QgsFeatureRequest(id)).nextFeature(feature)) return values;
    for (const auto& field : fields) {
        const int index = layer->fields().lookupField(field.first);
        if (index >= 0) values.insert(index, feature.attribute(index));
    }
    return values;
}

bool MapLink::Modif_cle(const QString& Pos_layer, const QString& Ancienne_cle, const QString& Nouvelle_cle,
                        const QString& Mchamp, QString* error)
{
    QgsVectorLayer* layer = vector(Pos_layer);
    state_.Select_lyr = layer;
    // A missing layer, or no feature holding the old key, counts as success: there is nothing to
    // rename.
    if (!layer) return true;
    const QList<QgsFeature> found = matching(layer, Mchamp, Ancienne_cle);
    if (found.isEmpty()) return true;
    // The index cannot be -1 here, because matching returns nothing when the field is absent.
    const int index = layer->fields().lookupField(Mchamp);
    // Every match is renamed in one save, so either all of them change or none does.
    return saveChanges(layer, [&](QString*) {
        for (const QgsFeature& feature : found)
            if (!layer->changeAttributeValue(feature.id(), index, Nouvelle_cle)) return false;
        return true;
    }, error);
}

namespace {

// The nearest of the features the request gives, within tolerance of the point.
std::optional<MapToolState::Shape> nearestOf(QgsVectorLayer* layer, QgsFeatureRequest& request, const QgsPointXY& point,
                                             double tolerance)
{
    // Only geometries are needed to measure distance.
    request.setNoAttributes();
    const QgsGeometry target = QgsGeometry::fromPointXY(point);
    std::optional<MapToolState::Shape> best;
    // Starting at the tolerance means a feature further away is never picked, while one exactly at
    // the tolerance is still accepted.
    double bestDistance = tolerance;
    QgsFeatureIterator it = layer->getFeatures(request);
    QgsFeature feature;
    while (it.nextFeature(feature)) {
        if (!feature.hasGeometry()) continue;
        const double distance = feature.geometry().distance(target);
        // QgsGeometry::distance gives a negative value on failure, and such features are skipped.
        if (distance < 0 || distance > bestDistance) continue;
        // Equal distances (the point inside two shapes): the first in the layer's order wins.
        if (best && distance == bestDistance && feature.id() > best->id) continue;
        bestDistance = distance;
        best = MapToolState::Shape{layer->name(), feature.id(), feature.geometry()};
    }
    return best;
}

QgsRectangle around(const QgsPointXY& point, double tolerance)
{
    // A square of side twice the tolerance, centred on the point.
    return QgsRectangle(point.x() - tolerance, point.y() - tolerance, point.x() + tolerance, point.y() + tolerance);
}

} // namespace

std::optional<MapToolState::Shape> MapLink::nearest(QgsVectorLayer* layer, const QgsPointXY& point, double tolerance)
{
    if (!layer) return std::nullopt;
    QgsFeatureRequest request;
    // The box filter lets the provider skip far features. The distance is still measured exactly,
    // so a feature reaching only a corner of the box beyond the tolerance is not picked.
    request.setFilterRect(around(point, tolerance));
    return nearestOf(layer, request, point, tolerance);
}

std::optional<MapToolState::Shape> MapLink::pick(QgsVectorLayer* layer, const QgsPointXY& point, double tolerance)
{
    if (!layer) return std::nullopt;
    // Uses the prefetched box index when keys_ has one and reads only the candidate ids; without
    // it, falls back to nearest's rectangle request.
    const std::shared_ptr<const QgsSpatialIndex> boxes = keys_.boxes(layer);
    if (!boxes) return nearest(layer, point, tolerance);
    const QList<QgsFeatureId> candidates = boxes->intersects(around(point, tolerance));
    // No box around the point means nothing is near: the layer is not read at all.
    if (candidates.isEmpty()) return std::nullopt;
    QgsFeatureRequest request;
    request.setFilterFids(QgsFeatureIds(candidates.cbegin(), candidates.cend()));
    return nearestOf(layer, request, point, tolerance);
}

std::optional<MapToolState::Shape> MapLink::shape(QgsVectorLayer* layer, qint64 id)
{
    if (!layer) return std::nullopt;
    QgsFeature feature;
    if (!layer->getFeatures(QgsFeatureRequest(id)).nextFeature(feature)) return std::nullopt;
    return MapToolState::Shape{layer->name(), feature.id(), feature.geometry()};
}

QString MapLink::fieldText(QgsVectorLayer* layer, qint64 id, const QString& field)
{
    if (!layer) return QString();
    const int index = layer->fields().lookupField(field);
    if (index < 0) return QString();
    QgsFeature feature;
    QgsFeatureRequest request(id);
    // setSubsetOfAttributes after setNoAttributes restores just the one index wanted; no geometry
    // is read.
    request.setNoAttributes().setFlags(QgsFeatureRequest::NoGeometry);
    request.setSubsetOfAttributes(QgsAttributeList{index});
    if (!layer->getFeatures(request).nextFeature(feature)) return QString();
    const QVariant value = feature.attribute(index);
    // A null value, a missing field and a missing feature all give an empty string.
    return value.isNull() ? QString() : value.toString();
}

bool MapLink::ShowPropriete(const QStringList& lotKeys, const ConfigGis& settings, bool centre)
{
    // The property layer is rebuilt on each call. Any earlier one is removed, and a fresh memory
    // layer in the map's EPSG (no CRS when that is 0 or less) is added and selected.
    workspace_.removeLayer(PropertyLayer);
    const int epsg = workspace_.mapEpsg();
    auto* outline = new QgsVectorLayer(
        epsg > 0 ? QStringLiteral("Polygon?crs=EPSG:%1").arg(epsg) : QStringLiteral("Polygon"), PropertyLayer,
        QStringLiteral("memory"));
    // Beneath the record layers: the lot's stands, parcels and works, and the one selected, stay
    // in sight over the frame.
    workspace_.addLayerBeneath(outline, {Global_v::Layer_lot, Global_v::Layer_peuplement, Global_v::Layer_prescription,
                                         Global_v::Layer_travaux});
    workspace_.selectLayer(PropertyLayer);
    workspace_.findLayers();

    bool drawn = false;
    if (QgsVectorLayer* lots = vector(Global_v::Layer_lot)) {
        QVector<QgsGeometry> parts;
        // Every lot whose ID_PROP is one of the keys adds its geometry; the parts are united into
        // a single frame feature.
        for (const QString& key : lotKeys)
            for (const QgsFeature& feature : matching(lots, QStringLiteral("ID_PROP"), key))
                if (feature.hasGeometry()) parts << feature.geometry();
        const QgsGeometry united = parts.isEmpty() ? QgsGeometry() : QgsGeometry::unaryUnion(parts);
        // Filled when the agency's settings give a fill colour, an outline otherwise; beneath the
        // record layers either way.
        const auto frame = MapStyles::propertyFrame(settings);
        // With no matching lot, or no frame style from the settings, the empty layer stays in the
        // map and false is returned.
        if (!united.isEmpty() && frame) {
            QgsFeature feature(outline->fields());
            feature.setGeometry(united);
            outline->dataProvider()->addFeature(feature);
            outline->updateExtents();
            MapStyles::apply(outline, *frame);
            drawn = true;
        }
        // Centred on the property whether or not its frame is drawn.
        if (!united.isEmpty() && centre) workspace_.canvas()->setCenter(united.centroid().asPoint());
    }
    // The scale limit and the refresh apply even when there is no lots layer.
    QgsMapCanvas* canvas = workspace_.canvas();
    if (canvas->scale() > SearchScale) canvas->zoomScale(SearchScale);
    canvas->refresh();
    return drawn;
}

// Gives one line per lot meeting the active shape, in id order, with the shared area in hectares.
// lotOf turns an ID_PROP into a lot number. Without a number the ID_PROP is shown, and for a lot
// with no ID_PROP its UID (0 when the field is absent). Each line ends with a carriage return.
QString MapLink::areaByLot(const std::function<std::optional<QString>(const QString&)>& lotOf) const
{
    QgsVectorLayer* lots = vector(Global_v::Layer_lot);
    if (!state_.Activeshp || !lots) return QString();
    const QgsGeometry& shape = state_.Activeshp->geometry;
    QgsFeatureRequest request;
    request.setFilterRect(shape.boundingBox());
    const int idProp = lots->fields().lookupField(QStringLiteral("ID_PROP"));
    const int uid = lots->fields().lookupField(QStringLiteral("UID"));
    QList<QgsFeature> met;
    QgsFeatureIterator it = lots->getFeatures(request);
    QgsFeature feature;
    while (it.nextFeature(feature))
        if (feature.hasGeometry() && feature.geometry().intersects(shape)) met << feature;
    std::sort(met.begin(), met.end(), [](const QgsFeature& a, const QgsFeature& b) { return a.id() < b.id(); });
    QString text;
    for (const QgsFeature& lot : met) {
        const QgsGeometry common = lot.geometry().intersection(shape);
        if (common.isEmpty()) continue;
        const QString area = Formats::significant(common.area() / 10000.0, 8, 2);
        const QString key = idProp >= 0 && !lot.attribute(idProp).isNull() ? lot.attribute(idProp).toString() : QString();
        const std::optional<QString> number = key.isEmpty() ? std::nullopt : lotOf(key);
        if (number)
            text += QStringLiteral("Lot     : ") + *number + QStringLiteral(" : ") + area + '\r';
        else if (!key.isEmpty())
            text += QStringLiteral("Id prop : ") + key + QStringLiteral(" : ") + area + '\r';
        else
            text += QStringLiteral("Uid     :  ") + QString::number(uid >= 0 ? lot.attribute(uid).toLongLong() : 0) +
                    QStringLiteral(" : ") + area + '\r';
    }
    return text;
}

bool MapLink::findReformedLot(const QString& lotNumber)
{
    // Refreshes the layer list before looking the reformed lots layer up by name.
    workspace_.findLayers();
    QgsVectorLayer* layer = vector(Global_v::Layer_lot_reforme);
    if (!layer) return false;
    const QList<QgsFeature> found = matching(layer, QStringLiteral("NO_LOT"), lotNumber);
    if (found.isEmpty()) return false;
    // Only the lowest-id lot with that NO_LOT is taken, made the active shape, selected alone and
    // centred on. Unlike FindTheFeature, this leaves Select_lyr and the other layers' selections
    // as they were.
    const QgsFeature& first = found.first();
    state_.Activeshp = MapToolState::Shape{layer->name(), first.id(), first.geometry()};
    layer->selectByIds(QgsFeatureIds{first.id()});
    centreOn(first.geometry().centroid().asPoint());
    return true;
}
