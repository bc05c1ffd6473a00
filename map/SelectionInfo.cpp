/*
 * Reads and writes the attributes of a shape clicked with the information tool. search collects,
 * per layer, the shapes meeting a small disc around the click, and firstShown picks one. rows
 * lists that shape's field names and shown texts, and fixedFields names the fields kept read-only.
 * capture records the shape as shown so that locate can find it again before a save, even after
 * its layer was rewritten. save converts each typed text with typedValue and writes only what
 * changed, all at once or not at all.
 */
#include "map/SelectionInfo.h"

#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsvectorlayer.h>

#include <qgsexpression.h>

#include <climits>

#include "map/LayerReplace.h"
#include "map/LayerRoles.h"
#include "map/MapEditing.h"
#include "platform/TypedInput.h"

namespace SelectionInfo {

namespace {

bool isUid(const QString& name)
{
    return name == QLatin1String("UID");
}

// A field is fixed when it is the first field, UID, or the record key field matched
// case-insensitively. An empty keyField matches nothing.
bool isFixed(const QgsFields& fields, int index, const QString& keyField)
{
    const QString name = fields.at(index).name();
    return index == 0 || isUid(name) || (!keyField.isEmpty() && name.compare(keyField, Qt::CaseInsensitive) == 0);
}

// A shape's value as the window shows it.
QString shownText(const QgsField& field, const QVariant& value)
{
    // UID always shows empty, so in save an empty text over it counts as unchanged.
    return isUid(field.name()) || value.isNull() ? QString() : value.toString();
}

// The count of decimals a numeric field holds: none for a whole number, its precision for a real
// one of a file (0 too: the file writes no decimals), any for a real one of no declared width.
int decimalsOf(const QgsField& field)
{
    if (field.type() != QVariant::Double) return 0;
    return field.length() > 0 ? field.precision() : -1;
}

} // namespace

std::optional<QVariant> typedValue(const QgsField& field, const QString& text, QString* why)
{
    // Each refusal writes its reason to why when given and returns no value. An accepted empty
    // number or date is a null QVariant of the field's type, not a refusal.
    const auto refuse = [&](const QString& reason) -> std::optional<QVariant> {
        if (why) *why = reason;
        return std::nullopt;
    };
    switch (field.type()) {
    case QVariant::String: {
        const QString value = TypedInput::text(text);
        // The length is counted in characters of the converted text; a width of 0 sets no limit.
        if (field.length() > 0 && value.size() > field.length())
            return refuse(QStringLiteral("« %1 » dépasse les %2 caractères du champ.").arg(value).arg(field.length()));
        return QVariant(value);
    }
    case QVariant::Int:
    case QVariant::LongLong:
    case QVariant::Double: {
        if (text.trimmed().isEmpty()) return QVariant(field.type());
        QString problem;
        const int decimals = decimalsOf(field);
        const std::optional<Decimal> number = TypedInput::number(text, &problem, decimals);
        if (!number) return refuse(problem);
        // The number is rewritten with the field's decimals so its length can be checked against
        // the field width. Int, LongLong and a real of no width get none, since decimals is 0 or
        // -1.
        const QString written = number->toString(qMax(decimals, 0));
        // The map library counts a real field's width without its decimal point.
        const int width = field.length() + (decimals > 0 ? 1 : 0);
        if (field.length() > 0 && written.size() > width)
            return refuse(QStringLiteral("« %1 » ne tient pas dans les %2 caractères du champ.").arg(text.trimmed()).arg(width));
        if (field.type() == QVariant::Double) return QVariant(number->toDouble());
        bool whole = false;
        // Whole-number fields parse the written text back as a 64-bit integer. A text that does
        // not parse is refused, and so is an Int value outside the 32-bit range, such as
        // 3000000000.
        const qlonglong value = written.toLongLong(&whole);
        if (!whole || (field.type() == QVariant::Int && (value < INT_MIN || value > INT_MAX)))
            return refuse(QStringLiteral("« %1 » est trop grand pour ce champ.").arg(text.trimmed()));
        return field.type() == QVariant::Int ? QVariant(int(value)) : QVariant(value);
    }
    case QVariant::Date: {
        if (text.trimmed().isEmpty()) return QVariant(QVariant::Date);
        QString problem;
        const std::optional<QDate> date = TypedInput::date(text, &problem);
        if (!date) return refuse(problem);
        return QVariant(*date);
    }
    default: {
        if (text.trimmed().isEmpty()) return QVariant(field.type());
        QVariant value(text);
        QString problem;
        // Other types are left to the field's own conversion, which changes value in place.
        if (!field.convertCompatible(value, &problem))
            return refuse(QStringLiteral("« %1 » ne convient pas à ce champ.").arg(text));
        return value;
    }
    }
}

QList<Found> search(const QList<QgsVectorLayer*>& layers, const QgsPointXY& point)
{
    // The disc has radius Radius around the point, drawn with 9 segments per quarter circle. Its
    // bounding box filters candidates first, then each candidate's geometry must truly intersect
    // the disc.
    const QgsGeometry zone = QgsGeometry::fromPointXY(point).buffer(Radius, 9);
    QList<Found> found;
    for (QgsVectorLayer* layer : layers) {
        if (!layer) continue;
        QgsFeatureRequest request;
        request.setFilterRect(zone.boundingBox()).setNoAttributes();
        Found hits{layer->name(), {}};
        QgsFeatureIterator it = layer->getFeatures(request);
        QgsFeature feature;
        while (it.nextFeature(feature))
            if (feature.hasGeometry() && feature.geometry().intersects(zone)) hits.ids << feature.id();
        // Layers without a hit are left out, so the list keeps the order of layers minus the empty
        // ones.
        if (!hits.ids.isEmpty()) found << hits;
    }
    return found;
}

std::optional<QPair<QString, qint64>> firstShown(const QList<Found>& found, const QString& clickLayer)
{
    // The list is walked from its end: the last layer with a hit that is not clickLayer wins, and
    // of its hits, the last id.
    for (auto it = found.crbegin(); it != found.crend(); ++it)
        if (it->layer.compare(clickLayer, Qt::CaseInsensitive) != 0 && !it->ids.isEmpty())
            return qMakePair(it->layer, it->ids.last());
    return std::nullopt;
}

QList<QPair<QString, QString>> rows(QgsVectorLayer* layer, qint64 id)
{
    QList<QPair<QString, QString>> result;
    QgsFeature feature;
    // A missing layer, or an id no longer in the layer, gives no rows.
    if (!layer || !layer->getFeatures(QgsFeatureRequest(id)).nextFeature(feature)) return result;
    const QgsFields fields = layer->fields();
    // One row per field in field order, with values as shownText gives them.
    for (int i = 0; i < fields.count(); ++i) result << qMakePair(fields.at(i).name(), shownText(fields.at(i), feature.attribute(i)));
    return result;
}

QStringList fixedFields(QgsVectorLayer* layer)
{
    QStringList names;
    if (!layer) return names;
    const QgsFields fields = layer->fields();
    const QString keyField = LayerRoles::keyFieldOf(fields.names());
    for (int i = 0; i < fields.count(); ++i)
        if (isFixed(fields, i, keyField)) names << fields.at(i).name();
    return names;
}

Shown capture(QgsVectorLayer* layer, qint64 id)
{
    Shown shown;
    shown.id = id;
    QgsFeature feature;
    // When the shape cannot be read, only id is set: layer, values and key stay empty, so locate
    // has no key to fall back on.
    if (!layer || !layer->getFeatures(QgsFeatureRequest(id)).nextFeature(feature)) return shown;
    shown.layer = layer->name();
    // The layer's rewrite count and all attribute values together mark the shape as it was shown;
    // locate compares both.
    shown.rewrites = LayerReplace::rewrites(layer);
    shown.values = feature.attributes().toList();
    shown.keyField = LayerRoles::keyFieldOf(layer->fields().names());
    if (!shown.keyField.isEmpty()) {
        const QVariant key = feature.attribute(shown.keyField);
        // A null or blank key stays null, so locate refuses instead of searching for it.
        if (!key.isNull() && !key.toString().trimmed().isEmpty()) shown.key = key;
    }
    return shown;
}

std::optional<qint64> locate(QgsVectorLayer* layer, const Shown& shown, QString* error)
{
    const auto refuse = [&](const QString& why) -> std::optional<qint64> {
        // Each refusal ends with the same advice to click the shape again; nothing is saved.
        if (error) *error = why + QStringLiteral(" ; rien n'a été enregistré : cliquez à nouveau la forme avec l'outil d'information.");
        return std::nullopt;
    };
    if (!layer) return refuse(QStringLiteral("Le thème %1 n'est plus sur la carte").arg(shown.layer));
    QgsFeature feature;
    // Fast path: the rewrite count is unchanged and the same id still holds the same values, so
    // the id is still the shape shown. Any difference, even one edited value, falls through to the
    // key search.
    if (LayerReplace::rewrites(layer) == shown.rewrites && layer->getFeatures(QgsFeatureRequest(shown.id)).nextFeature(feature)
        && feature.attributes().toList() == shown.values)
        return shown.id;
    // The layer was rewritten since: the shape is found again by its record's key.
    if (shown.key.isNull())
        return refuse(QStringLiteral("Le thème %1 a été modifié depuis l'affichage de la forme, qui n'a pas de clé "
                                     "pour la retrouver").arg(shown.layer));
    QgsFeatureRequest request;
    // The key search needs neither attributes nor geometry, only the ids of the matching shapes.
    request.setFilterExpression(QgsExpression::createFieldEqualityExpression(shown.keyField, shown.key));
    request.setNoAttributes().setFlags(QgsFeatureRequest::NoGeometry);
    QVector<qint64> ids;
    QgsFeatureIterator it = layer->getFeatures(request);
    while (it.nextFeature(feature)) ids << feature.id();
    // Exactly one match is required: none means the record's shape was removed, and several mean
    // the key no longer names one shape.
    if (ids.size() != 1)
        return refuse(QStringLiteral("La forme de %1 « %2 » %3 dans le thème %4 depuis sa modification")
                          .arg(shown.keyField, shown.key.toString(),
                               ids.isEmpty() ? QStringLiteral("n'existe plus") : QStringLiteral("y figure plusieurs fois"),
                               shown.layer));
    return ids.first();
}

bool save(QgsVectorLayer* layer, qint64 id, const QStringList& texts, QString* error)
{
    QgsFeature feature;
    // The id comes from locate; a shape gone since gives an error and no write.
    if (!layer || !layer->getFeatures(QgsFeatureRequest(id)).nextFeature(feature)) {
        if (error) *error = QStringLiteral("La forme à modifier n'existe plus dans le thème.");
        return false;
    }
    const QgsFields fields = layer->fields();
    const QString keyField = LayerRoles::keyFieldOf(fields.names());
    LayerEdit edit;
    // All changes to the shape gather in one edit applied at the end, so a refusal at any field
    // leaves the layer untouched.
    QgsAttributeMap& values = edit.values[id];
    // Only fields with a typed text are examined. A shorter texts list leaves the remaining fields
    // as stored, and extra texts are ignored.
    for (int i = 0; i < fields.count() && i < texts.size(); ++i) {
        const QgsField& field = fields.at(i);
        // Only what was typed is read: a value shown and left as it is stays as stored.
        if (texts.at(i) == shownText(field, feature.attribute(i))) continue;
        // This check comes after the unchanged test, so a fixed field left as shown never blocks a
        // save. The Association hint is added only for the key field; the first field and UID get
        // the plain message.
        if (isFixed(fields, i, keyField)) {
            // A text typed over a fixed field is said, never dropped unseen.
            if (error)
                *error = QStringLiteral("Le champ %1 ne se modifie pas dans cette fenêtre%2 ; rien n'a été enregistré.")
                             .arg(field.name(),
                                  isUid(field.name()) || field.name().compare(keyField, Qt::CaseInsensitive) != 0
                                      ? QString()
                                      : QStringLiteral(" : il lie la forme à sa fiche, ce que fait l'outil « Association »"));
            return false;
        }
        QString why;
        const std::optional<QVariant> value = typedValue(field, texts.at(i), &why);
        if (!value) {
            if (error) *error = QStringLiteral("Champ %1 : %2 Rien n'a été enregistré.").arg(field.name(), why);
            return false;
        }
        // A text that differs from the shown one but converts back to the stored value is not
        // written.
        if (*value != feature.attribute(i)) values.insert(i, *value);
    }
    // Nothing changed: success without touching the layer.
    if (values.isEmpty()) return true;
    return LayerReplace::apply(layer, edit, error);
}

} // namespace SelectionInfo
