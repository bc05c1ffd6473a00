// The themes of the map workspace: files added by kind, copies and exports of a theme, polygons
// transferred between themes, and the basic look of the role layers.
#include "map/MapWorkspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qgscoordinatereferencesystem.h>
#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsmapcanvas.h>
#include <qgsrasterlayer.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayerutils.h>

#include "map/LayerFileState.h"
#include "map/LayerFiles.h"
#include "map/MapStyles.h"
#include "map/StagedShapefile.h"
#include "shell/Global_v.h"

namespace {

// Fields that give a layer a role; a copy of a theme leaves them out so that it plays none.
const QStringList RoleKeyFields{"ID_PROP", "ID_PEUP", "ID_PRESC", "ID_TRAVAUX", "ID_PAF", "UID"};
// Record keys a transferred feature keeps under another name.
const QList<QPair<QString, QString>> KeptKeys{
    {"ID_PROP", "EX_PROP"}, {"ID_PEUP", "EX_PEUP"}, {"ID_PRESC", "EX_PRESC"}, {"ID_TRAVAUX", "EX_TRAVAUX"}};

// Writes a shapefile beside the target first, then puts its files in place of the old ones, so
// that a failed write leaves the old shapefile whole.
bool writeShapefile(QgsVectorLayer* layer, const QString& target, QgsVectorFileWriter::SaveVectorOptions options,
                    QString* error)
{
    // The options arrive by value, so setting the driver, encoding and layer name changes only
    // this call's copy; the layer name is the target's base name, e.g. "lots" for "C:/d/lots.shp".
    options.driverName = QStringLiteral("ESRI Shapefile");
    options.fileEncoding = QStringLiteral("UTF-8");
    options.layerName = QFileInfo(target).completeBaseName();
    // The writer is given the staged path, not the target; its error text goes to why, and only a
    // NoError result counts as a successful write.
    return StagedShapefile::write(target, [&](const QString& staged, QString* why) {
        return QgsVectorFileWriter::writeAsVectorFormatV3(layer, staged, layer->transformContext(), options, why)
               == QgsVectorFileWriter::NoError;
    }, error);
}

} // namespace

QStringList MapWorkspace::addTheme(const QString& dir, const QString& fileName, QString* error)
{
    const QString path = QDir(dir).filePath(fileName);
    // A non-empty refusal stops the add before any layer object exists, and its text becomes the
    // error.
    const QString refused = LayerFiles::refusal(path);
    if (!refused.isEmpty()) {
        if (error) *error = refused;
        return {};
    }
    const LayerFiles::Kind kind = LayerFiles::kindOf(fileName);
    QgsMapLayer* layer = nullptr;
    if (LayerFiles::isVector(kind)) {
        auto* vector = new QgsVectorLayer(path, fileName, QStringLiteral("ogr"));
        // Only a readable polygon shapefile gets the outline style; other vector kinds keep the
        // provider's default look.
        if (vector->isValid() && kind == LayerFiles::Kind::Shapefile
            && vector->geometryType() == QgsWkbTypes::PolygonGeometry) {
            MapStyles::PolygonStyle outline; // black outline of 2 points, no fill
            MapStyles::apply(vector, outline);
        }
        layer = vector;
    } else if (kind == LayerFiles::Kind::EsriGrid) {
        // An ESRI grid is opened through its folder rather than the chosen file, and the layer is
        // named after that folder, e.g. dir ".../mnt" gives "mnt".
        layer = new QgsRasterLayer(QDir(dir).absolutePath(), QDir(dir).dirName(), QStringLiteral("gdal"));
    } else {
        layer = new QgsRasterLayer(path, fileName, QStringLiteral("gdal"));
    }
    // Every branch above creates a layer even when the file can't be read, so validity is checked
    // once here, and an invalid layer is deleted because nothing else holds it yet.
    if (!layer->isValid()) {
        delete layer;
        if (error) *error = QStringLiteral("Le fichier %1 ne peut pas être lu comme thème.").arg(path);
        return {};
    }
    // Files without a coordinate system of their own are in the map's.
    if (!layer->crs().isValid() && epsg_ > 0)
        layer->setCrs(QgsCoordinateReferenceSystem(QStringLiteral("EPSG:%1").arg(epsg_)));
    const QString name = layer->name();
    addLayerOnTop(layer);
    // The list holds the one added layer's name; an empty list always means nothing was added.
    return {name};
}

void MapWorkspace::applyBaseConfiguration()
{
    struct Look {
        const QString* role;
        double minimumScale;
        QColor colour;
    };
    // Roles are found by the layer names held in Global_v. With scale-based visibility, the
    // minimum scale is the most zoomed-out scale at which a layer is still drawn. Lots show up to
    // 1:100000 and the other roles only up to 1:30000.
    const Look looks[] = {
        {&Global_v::Layer_lot, 100000, Qt::red},
        {&Global_v::Layer_peuplement, 30000, QColor(0, 128, 0)},
        {&Global_v::Layer_prescription, 30000, QColor(0, 255, 0)},
        {&Global_v::Layer_travaux, 30000, QColor(128, 128, 0)},
    };
    for (const Look& look : looks) {
        QgsVectorLayer* layer = vectorLayer(*look.role);
        // A role with no vector layer on the map is skipped, so this works on a map holding only
        // some roles.
        if (!layer) continue;
        layer->setScaleBasedVisibility(true);
        layer->setMinimumScale(look.minimumScale);
        // Every role starts from the default polygon style; only the outline colour differs.
        MapStyles::PolygonStyle style;
        style.outline = look.colour;
        MapStyles::apply(layer, style);
    }
    // One refresh after all styles rather than one per layer.
    canvas_->refreshAllLayers();
}

bool MapWorkspace::copyTheme(const QString& layerName, const QString& target, QString* error)
{
    QgsVectorLayer* source = vectorLayer(layerName);
    if (!source) {
        if (error) *error = QStringLiteral("Vous devez sélectionner un thème vectoriel actif.");
        return false;
    }
    // The target is checked against the files of every layer on the map and of every project, so a
    // copy never writes over a theme's own files.
    if (const QString refused = ownLayerFiles().refusal(target); !refused.isEmpty()) {
        if (error) *error = refused;
        return false;
    }
    QgsVectorFileWriter::SaveVectorOptions options;
    // With features selected only they are copied; with none selected the whole layer is.
    options.onlySelectedFeatures = source->selectedFeatureCount() > 0;
    const QgsFields fields = source->fields();
    // Role keys are matched by upper-cased name, so "id_prop" is dropped too; attributes lists the
    // kept field indices, e.g. fields NOM, ID_PROP, SURF give {0, 2}.
    for (int i = 0; i < fields.count(); ++i)
        if (!RoleKeyFields.contains(fields.at(i).name().toUpper())) options.attributes << i;
    if (!writeShapefile(source, target, options, error)) return false;
    const QString path = QFileInfo(target).absoluteFilePath();
    // Named by its file, as a theme added from its folder is.
    auto* copy = new QgsVectorLayer(path, QFileInfo(path).fileName(), QStringLiteral("ogr"));
    if (!copy->isValid()) {
        delete copy;
        if (error) *error = QStringLiteral("Le fichier %1 ne peut pas être lu comme thème.").arg(path);
        return false;
    }
    if (copy->geometryType() == QgsWkbTypes::PolygonGeometry) MapStyles::apply(copy, MapStyles::PolygonStyle());
    addLayerOnTop(copy);
    canvas_->refresh();
    return true;
}

bool MapWorkspace::exportTheme(const QString& layerName, const QString& target, QString* error)
{
    QgsVectorLayer* source = vectorLayer(layerName);
    if (!source) {
        if (error) *error = QStringLiteral("Vous devez sélectionner un thème vectoriel actif.");
        return false;
    }
    if (const QString refused = ownLayerFiles().refusal(target); !refused.isEmpty()) {
        if (error) *error = refused;
        return false;
    }
    // Default options write every feature and every field, and the result is not added to the map,
    // unlike copyTheme.
    return writeShapefile(source, target, QgsVectorFileWriter::SaveVectorOptions(), error);
}

OwnLayerFiles MapWorkspace::ownLayerFiles() const
{
    OwnLayerFiles own;
    for (QgsMapLayer* layer : layers())
        if (layer->providerType() == QLatin1String("ogr") || layer->providerType() == QLatin1String("gdal"))
            own.add(layer->name(), layer->source().section(QLatin1Char('|'), 0, 0));
    // Projects already read plus those from keptProjects when it is set; duplicates are removed so
    // that each project file is parsed once.
    QStringList projects = projectsRead_.keys();
    if (keptProjects) projects << keptProjects();
    projects.removeDuplicates();
    for (const QString& project : projects) own.addProject(project);
    return own;
}

// Returns -1 on any refusal or failure, 0 when no requested id was found, otherwise the number of
// features added to the target.
int MapWorkspace::transferFeatures(const QString& sourceName, const QString& targetName, const QList<qint64>& ids,
                                   QString* error)
{
    QgsVectorLayer* source = vectorLayer(sourceName);
    QgsVectorLayer* target = vectorLayer(targetName);
    if (!source || !target) {
        if (error) *error = QStringLiteral("Le thème source ou le thème de destination est introuvable.");
        return -1;
    }
    if (target == source) {
        if (error) *error = QStringLiteral("Le thème de destination doit être différent du thème actif.");
        return -1;
    }
    const QgsFields sourceFields = source->fields();
    const QgsFields targetFields = target->fields();
    QgsFeatureList added;
    for (qint64 id : ids) {
        QgsFeature from;
        // An id missing from the source is skipped without error.
        if (!source->getFeatures(QgsFeatureRequest(id)).nextFeature(from)) continue;
        // A polygon whose outline crosses itself has no area a reader can trust.
        if (from.geometry().type() == QgsWkbTypes::PolygonGeometry && !from.geometry().isGeosValid()) {
            if (error)
                *error = QStringLiteral("Le polygone %1 du thème %2 se recoupe lui-même : corrigez son contour ; "
                                        "rien n'a été transféré vers %3.")
                             .arg(id).arg(source->name(), target->name());
            return -1;
        }
        QgsFeature feature(targetFields);
        feature.setGeometry(from.geometry());
        // Fields match by upper-cased name; a source ID_PROP also fills a target EX_PROP, so with
        // both in the target, its ID_PROP and EX_PROP get the same value.
        for (int i = 0; i < sourceFields.count(); ++i) {
            const QString name = sourceFields.at(i).name().toUpper();
            for (int j = 0; j < targetFields.count(); ++j) {
                const QString targetName = targetFields.at(j).name().toUpper();
                bool receives = targetName == name;
                for (const auto& key : KeptKeys)
                    receives = receives || (name == key.first && targetName == key.second);
                if (receives) feature.setAttribute(j, from.attribute(i));
            }
        }
        // makeFeatureCompatible returns a list and may yield several features for one source
        // feature, so the final count can exceed the number of ids.
        added << QgsVectorLayerUtils::makeFeatureCompatible(feature, target);
    }
    if (added.isEmpty()) return 0;
    // Never into a damaged layer, nor one another workstation changed since it was read.
    const LayerFileState::Writing writing(target);
    if (!writing.ok()) {
        if (error) *error = writing.refusal();
        return -1;
    }
    // An edit session already open is reused and left open: only a session started here is
    // committed or rolled back, so pending user edits are neither saved nor discarded by this
    // call.
    const bool wasEditing = target->isEditable();
    if (!wasEditing && !target->startEditing()) {
        if (error) *error = QStringLiteral("Le thème %1 ne peut pas être modifié.").arg(target->name());
        return -1;
    }
    if (!target->addFeatures(added) || (!wasEditing && !target->commitChanges())) {
        // The commit errors are read before rollBack so that the reason is still available for the
        // message.
        const QString why = target->commitErrors().join(QStringLiteral("; "));
        if (!wasEditing) target->rollBack();
        if (error) *error = QStringLiteral("Les polygones n'ont pas pu être enregistrés dans %1 : %2").arg(target->name(), why);
        return -1;
    }
    // The target's file state is remembered only after a successful write, for the check at the
    // next transfer.
    LayerFileState::remember(target);
    target->triggerRepaint();
    return added.size();
}
