#include "map/LayerReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <memory>

#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayereditbuffer.h>

#include "map/LayerFileState.h"
#include "map/LayerRewrites.h"
#include "map/LayerTexts.h"
#include "map/StagedShapefile.h"
#include "platform/FileSetSwap.h"
#include "platform/ShapefileCodePage.h"

namespace LayerReplace {

namespace {

QString sourceFile(const QgsVectorLayer* layer)
{
    return layer->dataProvider()->dataSourceUri().section(QLatin1Char('|'), 0, 0);
}

// The layer's own pending edits, under those of the operation.
LayerEdit withPending(QgsVectorLayer* layer, const LayerEdit& edit)
{
    LayerEdit all;
    if (QgsVectorLayerEditBuffer* buffer = layer->isEditable() ? layer->editBuffer() : nullptr) {
        for (QgsFeatureId id : buffer->deletedFeatureIds()) all.deleted.insert(id);
        for (const QgsFeature& added : buffer->addedFeatures()) all.added << added;
        const QgsGeometryMap geometries = buffer->changedGeometries();
        for (auto it = geometries.cbegin(); it != geometries.cend(); ++it)
            if (it.key() >= 0) all.geometries.insert(it.key(), it.value());
        const QgsChangedAttributesMap values = buffer->changedAttributeValues();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key() >= 0) all.values.insert(it.key(), it.value());
    }
    all.deleted.unite(edit.deleted);
    all.added << edit.added;
    for (auto it = edit.geometries.cbegin(); it != edit.geometries.cend(); ++it) all.geometries.insert(it.key(), it.value());
    for (auto it = edit.values.cbegin(); it != edit.values.cend(); ++it) {
        QgsAttributeMap& values = all.values[it.key()];
        for (auto v = it.value().cbegin(); v != it.value().cend(); ++v) values.insert(v.key(), v.value());
    }
    return all;
}

QgsFeature sized(QgsFeature feature, int count)
{
    QgsAttributes values = feature.attributes();
    values.resize(count);
    feature.setAttributes(values);
    return feature;
}

bool applyInPlace(QgsVectorLayer* layer, const LayerEdit& edit, QString* error)
{
    if (layer->isEditable() && !layer->commitChanges()) {
        if (error) *error = QStringLiteral("Les modifications du thème %1 n'ont pas pu être appliquées.").arg(layer->name());
        return false;
    }
    QgsVectorDataProvider* provider = layer->dataProvider();
    QgsGeometryMap geometries;
    for (auto it = edit.geometries.cbegin(); it != edit.geometries.cend(); ++it)
        if (!edit.deleted.contains(it.key())) geometries.insert(it.key(), it.value());
    QgsChangedAttributesMap values;
    for (auto it = edit.values.cbegin(); it != edit.values.cend(); ++it)
        if (!edit.deleted.contains(it.key())) values.insert(it.key(), it.value());
    QgsFeatureList added;
    for (const QgsFeature& feature : edit.added) added << sized(feature, layer->fields().count());
    QgsFeatureIds deleted(edit.deleted.cbegin(), edit.deleted.cend());
    const bool done = (geometries.isEmpty() || provider->changeGeometryValues(geometries))
                      && (values.isEmpty() || provider->changeAttributeValues(values))
                      && (deleted.isEmpty() || provider->deleteFeatures(deleted))
                      && (added.isEmpty() || provider->addFeatures(added));
    layer->updateExtents();
    layer->triggerRepaint();
    if (!done && error) *error = QStringLiteral("Le thème %1 n'a pas pu être modifié.").arg(layer->name());
    return done;
}

} // namespace

int rewrites(const QgsVectorLayer* layer) { return LayerFileState::rewrites(layer); }

bool isFileLayer(const QgsVectorLayer* layer)
{
    return layer && layer->providerType() == QLatin1String("ogr")
           && sourceFile(layer).endsWith(QLatin1String(".shp"), Qt::CaseInsensitive);
}

QStringList shapefileParts(const QString& shp) { return StagedShapefile::parts(shp); }

namespace {

// encoding: the code page the table declares and holds its texts in (a Qt codec name).
std::unique_ptr<QgsVectorFileWriter> stagedWriter(const QString& staged, const QgsFields& fields, QgsWkbTypes::Type type,
                                                  const QgsCoordinateReferenceSystem& crs,
                                                  const QgsCoordinateTransformContext& context,
                                                  const QString& encoding = QStringLiteral("UTF-8"))
{
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = QStringLiteral("ESRI Shapefile");
    options.fileEncoding = encoding;
    options.layerName = QFileInfo(staged).completeBaseName();
    return std::unique_ptr<QgsVectorFileWriter>(
        QgsVectorFileWriter::create(staged, fields, QgsWkbTypes::multiType(type), crs, context, options));
}

// A layer rewritten keeps the code page of its table (LayerTexts), whatever its project entry
// says: a Windows-1252 table read or written as UTF-8 comes out garbled. The layer is read in that
// code page first. A table whose texts tell none (plain ASCII) keeps the one the layer reads it
// with, else is written in UTF-8, declared.
QString encodingOf(QgsVectorLayer* layer, const QString& shp)
{
    const QString encoding = LayerTexts::readInItsCodePage(layer, shp);
    if (encoding.isEmpty() || encoding.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0
        || !QTextCodec::codecForName(encoding.toLatin1()))
        return QStringLiteral("UTF-8");
    return encoding;
}

// The names of a shapefile's parts, inside its folder, its indexes of fields included.
QStringList partNames(const QString& shp)
{
    QStringList names;
    for (const QString& part : shapefileParts(shp) + StagedShapefile::fieldIndexesBeside(shp)) names << QFileInfo(part).fileName();
    return names;
}

} // namespace

bool create(const QString& shp, const QgsFields& fields, QgsWkbTypes::Type type, const QgsCoordinateReferenceSystem& crs,
            const QgsFeatureList& features, QString* error)
{
    const QFileInfo info(shp);
    return FileSetSwap::replace(info.absolutePath(), info.completeBaseName(), partNames(info.absoluteFilePath()),
                                [&](const QString& folder, QString* why) {
        const QString staged = QDir(folder).filePath(info.completeBaseName() + QStringLiteral(".shp"));
        auto writer = stagedWriter(staged, fields, type, crs, QgsCoordinateTransformContext());
        bool written = writer && writer->hasError() == QgsVectorFileWriter::NoError;
        for (const QgsFeature& feature : features) {
            if (!written) break;
            QgsFeature copy = sized(feature, fields.count());
            written = writer->addFeature(copy);
        }
        if (!written)
            *why = QStringLiteral("Impossible de créer le fichier %1 : %2").arg(shp, writer ? writer->errorMessage() : QString());
        return written;
    }, error);
}

bool apply(QgsVectorLayer* layer, const LayerEdit& operation, QString* error)
{
    if (!layer || !layer->isValid()) {
        if (error) *error = QStringLiteral("Le thème à modifier est introuvable.");
        return false;
    }
    // An in-memory layer settles its own pending edits by committing them.
    if (!isFileLayer(layer)) return applyInPlace(layer, operation, error);
    // No other workstation's rewrite lands between the check of the files and the swap.
    const LayerFileState::Writing writing(layer);
    if (!writing.ok()) {
        if (error) *error = writing.refusal();
        return false;
    }
    const QFileInfo info(QFileInfo(sourceFile(layer)).absoluteFilePath());
    const QString encoding = encodingOf(layer, info.absoluteFilePath());
    const LayerEdit edit = withPending(layer, operation);
    // Every text comes out of the rewrite as typed or as it was stored, its field as wide as it was.
    QTextCodec* codec = QTextCodec::codecForName(encoding.toLatin1());
    const QString unwritable = LayerTexts::unwritableText(layer, edit, codec);
    LayerTexts::Keeper stored;
    if (!unwritable.isEmpty() || !stored.prepare(layer, info.absoluteFilePath(), codec, edit, error)) {
        if (error && !unwritable.isEmpty()) *error = unwritable;
        return false;
    }
    const QString table = QDir(info.absolutePath()).filePath(info.completeBaseName() + QStringLiteral(".dbf"));
    // A spatial index another tool made is made again for the new shapes; the other indexes go.
    const bool indexed = StagedShapefile::hasSpatialIndex(info.absoluteFilePath());

    const QgsFields fields = layer->fields();
    LayerFileState::Check meanwhile = LayerFileState::Check::Writable;
    const bool replaced = FileSetSwap::replace(info.absolutePath(), info.completeBaseName(),
                                               partNames(info.absoluteFilePath()), [&](const QString& folder, QString* why) {
        const QString staged = QDir(folder).filePath(info.completeBaseName() + QStringLiteral(".shp"));
        auto writer = stagedWriter(staged, fields, layer->wkbType(), layer->crs(), layer->transformContext(), encoding);
        bool written = writer && writer->hasError() == QgsVectorFileWriter::NoError;
        QgsFeatureIterator it = layer->dataProvider()->getFeatures(QgsFeatureRequest());
        QgsFeature feature;
        int row = 0;
        while (written && it.nextFeature(feature)) {
            if (edit.deleted.contains(feature.id())) continue;
            stored.carry(feature, row++);
            const auto geometry = edit.geometries.constFind(feature.id());
            if (geometry != edit.geometries.cend()) feature.setGeometry(*geometry);
            const auto values = edit.values.constFind(feature.id());
            if (values != edit.values.cend())
                for (auto v = values->cbegin(); v != values->cend(); ++v) feature.setAttribute(v.key(), v.value());
            written = writer->addFeature(feature);
        }
        for (const QgsFeature& added : edit.added) {
            if (!written) break;
            QgsFeature copy = sized(added, fields.count());
            written = writer->addFeature(copy);
        }
        if (!written) {
            *why = QStringLiteral("Le thème %1 n'a pas pu être écrit : %2")
                       .arg(layer->name(), writer ? writer->errorMessage() : QString());
            return false;
        }
        writer.reset(); // the table whole on disk
        const QString stagedTable = QDir(folder).filePath(info.completeBaseName() + QStringLiteral(".dbf"));
        *why = LayerTexts::widened(layer->name(), table, stagedTable);
        if (!why->isEmpty() || !stored.putBack(stagedTable, why)) return false;
        QString reason;
        if (indexed && !StagedShapefile::buildSpatialIndex(staged, &reason)) {
            *why = QStringLiteral("Le thème %1 n'a pas été modifié : %2.").arg(layer->name(), reason);
            return false;
        }
        // The table's header as it was read: its language byte tells the code page to the tools
        // that read no .cpg.
        if (!ShapefileCodePage::keepLanguageByte(table, stagedTable, &reason)) {
            *why = QStringLiteral("Le thème %1 n'a pas été modifié : %2.").arg(layer->name(), reason);
            return false;
        }
        return true;
    }, error, [&](QString* why) {
        // Just before the new files become the ones kept, however long the writing took: the lock
        // is still this program's, and no other program's rewrite landed meanwhile (it wins: this
        // one is not swapped in over it).
        if (!writing.stillHeld(why)) return false;
        meanwhile = LayerFileState::check(layer, why);
        return meanwhile == LayerFileState::Check::Writable;
    }, [&](QString* why) {
        // A holder stopped after its commit (a suspended machine, a hung share) whose lock another
        // program took over meanwhile puts back what it moved instead of going on over the other's.
        return writing.stillHeld(why);
    });
    if (meanwhile == LayerFileState::Check::ChangedElsewhere) LayerFileState::rereadChanged(layer, error);
    if (!replaced) return false;
    LayerFileState::countRewrite(layer);
    if (layer->isEditable()) layer->rollBack();
    layer->dataProvider()->reloadData();
    LayerFileState::remember(layer);
    layer->updateExtents(true);
    layer->triggerRepaint();
    emit LayerRewrites::instance().rewritten(layer->name());
    return true;
}

} // namespace LayerReplace
