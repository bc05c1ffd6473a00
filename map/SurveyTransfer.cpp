/*
 * Turns a survey's shapes into polygons of a works layer or into a temporary shapefile, and
 * buffers the points or lines of a layer into a target layer. toWorks and buffers build features
 * and hand them to addAndSave, which converts them to the target's fields and refuses a layer
 * LayerFileState will not let it write. addAndSave also commits the edit unless the layer was
 * already in edit mode. toTemporaryFile instead writes a fresh Temp_poly_s.shp through
 * StagedShapefile, so a failed write keeps the previous file. Each returns a Result whose message
 * is meant for the user.
 */
#include "map/SurveyTransfer.h"

#include <QDir>
#include <memory>

#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsgeometry.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayerutils.h>

#include "map/CopyRule.h"
#include "map/LayerFileState.h"
#include "map/StagedShapefile.h"

namespace SurveyTransfer {

namespace {

// Fields that give a layer a role: a temporary copy plays none.
const QStringList RecordKeys{"ID_PROP", "ID_PEUP", "ID_PRESC", "ID_TRAVAUX", "ID_PAF"};

// Adds features to target and saves it. On success it sets r->ok and r->added; on refusal or
// failure it sets only r->message. A layer already in edit mode is neither committed nor rolled
// back, so its edits stay with whoever opened them.
bool addAndSave(QgsVectorLayer* target, QgsFeatureList features, Result* r)
{
    // Only the first feature returned by makeFeatureCompatible is kept; when it returns none, f
    // stays as built.
    for (QgsFeature& f : features) f = QgsVectorLayerUtils::makeFeatureCompatible(f, target).value(0, f);
    // Never into a damaged layer, nor one another workstation changed since it was read.
    const LayerFileState::Writing writing(target);
    if (!writing.ok()) {
        r->message = writing.refusal();
        return false;
    }
    const bool wasEditing = target->isEditable();
    if (!wasEditing && !target->startEditing()) {
        r->message = QStringLiteral("Le thème %1 ne peut pas être modifié.").arg(target->name());
        return false;
    }
    // A failed add skips the commit. In either failure, an edit session this function opened is
    // rolled back, so the layer keeps none of the new features.
    if (!target->addFeatures(features) || (!wasEditing && !target->commitChanges())) {
        const QString why = target->commitErrors().join(QStringLiteral("; "));
        if (!wasEditing) target->rollBack();
        r->message = QStringLiteral("Les polygones n'ont pas pu être enregistrés dans %1 : %2").arg(target->name(), why);
        return false;
    }
    // remember is reached only after the features were added and, when this function opened the
    // edit, committed.
    LayerFileState::remember(target);
    target->triggerRepaint();
    r->ok = true;
    r->added = features.size();
    return true;
}

} // namespace

// With fid >= 0, that feature is read from source. If it is not found, or source is null, from
// stays invalid; its null geometry then ends in the "neither polygon nor line" result.
Result toWorks(QgsVectorLayer* source, qint64 fid, const QgsGeometry& drawn, QgsVectorLayer* target, const QString& keyField)
{
    Result r;
    QgsFeature from;
    if (fid >= 0 && source) source->getFeatures(QgsFeatureRequest(fid)).nextFeature(from);
    const QgsGeometry shape = fid >= 0 ? from.geometry() : drawn;
    QgsGeometry polygon;
    if (shape.type() == QgsWkbTypes::PolygonGeometry) polygon = shape;
    else if (shape.type() == QgsWkbTypes::LineGeometry && shape.length() > 0) polygon = shape.buffer(2, 8);
    // Nothing was made here, yet ok is true: this is reported as an outcome, not an error.
    if (polygon.isNull() || polygon.isEmpty()) {
        r.ok = true;
        r.message = QStringLiteral("Le relevé n'est ni un polygone ni une ligne : aucun polygone n'a été créé.");
        return r;
    }
    // A self-intersecting polygon leaves ok false, and nothing is written to target.
    if (!polygon.isGeosValid()) {
        r.message = QStringLiteral("Le polygone se recoupe lui-même : corrigez son contour ; il n'a pas été transféré "
                                   "vers %1.").arg(target->name());
        return r;
    }
    const QgsFields targetFields = target->fields();
    QgsFeature feature(targetFields);
    feature.setGeometry(polygon);
    // A drawn shape (fid < 0) has no source feature, so the new feature keeps every target field
    // null.
    if (from.isValid()) {
        // The shared copy rule, less the source's first field and the target's key: the new
        // polygon belongs to no record until it is associated.
        QgsAttributes values = CopyRule::attributes(from, targetFields);
        // Names are compared upper-cased, so a source first field "uid" clears the target's "UID",
        // and keyField "id_travaux" clears "ID_TRAVAUX".
        const QString sourceFirst = source->fields().count() ? source->fields().at(0).name().toUpper() : QString();
        for (int j = 0; j < targetFields.count(); ++j) {
            const QString name = targetFields.at(j).name().toUpper();
            if (name == sourceFirst || name == keyField.toUpper()) values[j] = QVariant();
        }
        feature.setAttributes(values);
    }
    addAndSave(target, {feature}, &r);
    return r;
}

// Fields whose upper-cased name is a record key are dropped. kept maps each new field position to
// its source position. For example, source fields ID_PROP, NOM, SURF give fields NOM, SURF and
// kept 1, 2.
Result toTemporaryFile(const QString& folder, QgsVectorLayer* source, const QgsGeometry& drawn, const QList<qint64>& ids)
{
    Result r;
    QgsFields fields;
    QList<int> kept;
    for (int i = 0; i < source->fields().count(); ++i) {
        if (RecordKeys.contains(source->fields().at(i).name().toUpper())) continue;
        fields.append(source->fields().at(i));
        kept << i;
    }
    QgsFeatureList features;
    // A drawn geometry takes precedence over ids and gets null attributes.
    if (!drawn.isNull()) {
        QgsFeature f(fields);
        f.setGeometry(drawn);
        features << f;
    } else {
        // In the order of the selection list (at most 101 shapes).
        for (qint64 id : ids) {
            QgsFeature from;
            // An id that no longer names a feature is skipped, so added can be smaller than
            // ids.size().
            if (!source->getFeatures(QgsFeatureRequest(id)).nextFeature(from)) continue;
            QgsFeature f(fields);
            f.setGeometry(from.geometry());
            for (int k = 0; k < kept.size(); ++k) f.setAttribute(k, from.attribute(kept.at(k)));
            features << f;
        }
    }
    const QString path = QDir(folder).filePath(TemporaryFileName);
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = QStringLiteral("ESRI Shapefile");
    options.fileEncoding = QStringLiteral("UTF-8");
    options.layerName = QStringLiteral("Temp_poly_s");
    // The writer runs against the staged path and writes MultiPolygon in the source's CRS.
    // StagedShapefile puts the staged files in place only when the lambda returns true.
    r.ok = StagedShapefile::write(path, [&](const QString& staged, QString* why) {
        QString newFile, newLayer;
        std::unique_ptr<QgsVectorFileWriter> writer(QgsVectorFileWriter::create(
            staged, fields, QgsWkbTypes::MultiPolygon, source->crs(), source->transformContext(), options,
            QgsFeatureSink::SinkFlags(), &newFile, &newLayer));
        if (writer->hasError() != QgsVectorFileWriter::NoError || !writer->addFeatures(features)) {
            *why = writer->errorMessage();
            return false;
        }
        return true;
    }, &r.message);
    // On failure, r.message already holds the reason StagedShapefile::write gave.
    if (r.ok) {
        r.added = features.size();
        r.message = QStringLiteral("Fichier ") + QDir::toNativeSeparators(QDir(folder).absolutePath() + '/')
                    + TemporaryFileName + QStringLiteral(" créé");
    }
    return r;
}

// kind sets the geometry type source must have. Any other type is refused with ok false before a
// single feature is read.
Result buffers(QgsVectorLayer* source, FileKind kind, const QString& sourceKey, double distance, QgsVectorLayer* target,
               const QString& targetKey)
{
    Result r;
    const QgsWkbTypes::GeometryType wanted = kind == FileKind::Points ? QgsWkbTypes::PointGeometry : QgsWkbTypes::LineGeometry;
    if (source->geometryType() != wanted) {
        const auto kindName = [](QgsWkbTypes::GeometryType type) {
            switch (type) {
            case QgsWkbTypes::PointGeometry: return QStringLiteral("de points");
            case QgsWkbTypes::LineGeometry: return QStringLiteral("de lignes");
            case QgsWkbTypes::PolygonGeometry: return QStringLiteral("de polygones");
            default: return QStringLiteral("sans géométrie");
            }
        };
        r.message = QStringLiteral("Le thème actif %1 est un thème %2 : cette commande convertit un fichier %3. "
                                   "Choisissez un thème %3 dans la barre de thèmes ; rien n'a été ajouté au thème %4.")
                        .arg(source->name(), kindName(source->geometryType()), kindName(wanted), target->name());
        return r;
    }
    // lookupField gives -1 for a missing field. The key is then not copied, but the buffers are
    // still made.
    const int from = source->fields().lookupField(sourceKey);
    const int to = target->fields().lookupField(targetKey);
    QgsFeatureList made;
    QgsFeatureIterator it = source->getFeatures();
    QgsFeature feature;
    while (it.nextFeature(feature)) {
        // Buffers use 8 segments per quarter circle. A feature whose buffer is null or empty, such
        // as one without geometry, is skipped.
        const QgsGeometry buffer = feature.geometry().buffer(distance, 8);
        if (buffer.isNull() || buffer.isEmpty()) continue;
        QgsFeature polygon(target->fields());
        polygon.setGeometry(buffer);
        // The key is stored as text whatever its source type; an integer 42 becomes "42".
        if (from >= 0 && to >= 0) polygon.setAttribute(to, feature.attribute(from).toString());
        made << polygon;
    }
    // A source with nothing to buffer gives ok true and leaves target untouched.
    if (made.isEmpty()) {
        r.ok = true;
        r.message = QStringLiteral("Le thème %1 n'a aucun élément à convertir : rien n'a été ajouté au thème %2.")
                        .arg(source->name(), target->name());
        return r;
    }
    // The count in the message is r.added, which addAndSave set to made.size(). On failure the
    // message stays addAndSave's.
    if (addAndSave(target, made, &r))
        r.message = QStringLiteral("%1 polygone(s) ajouté(s) au thème %2 : tampon de %3 m autour des éléments du thème %4.")
                        .arg(r.added)
                        .arg(target->name(), QString::number(distance), source->name());
    return r;
}

} // namespace SurveyTransfer
