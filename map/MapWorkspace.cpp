#include "map/MapWorkspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>

#include <qgscoordinatereferencesystem.h>
#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgslayertree.h>
#include <qgslayertreemapcanvasbridge.h>
#include <qgslayertreemodel.h>
#include <qgslayertreeview.h>
#include <qgsmapcanvas.h>
#include <qgsmaprendererparalleljob.h>
#include <qgsproject.h>
#include <qgsrasterlayer.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayerutils.h>

#include "map/LayerFiles.h"
#include "map/MapStyles.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"

namespace {

// Fields that give a layer a role; a copy of a theme leaves them out so that it plays none.
const QStringList RoleKeyFields{"ID_PROP", "ID_PEUP", "ID_PRESC", "ID_TRAVAUX", "ID_PAF", "UID"};
// Record keys a transferred feature keeps under another name.
const QList<QPair<QString, QString>> KeptKeys{
    {"ID_PROP", "EX_PROP"}, {"ID_PEUP", "EX_PEUP"}, {"ID_PRESC", "EX_PRESC"}, {"ID_TRAVAUX", "EX_TRAVAUX"}};

bool isWorkingLayer(const QgsMapLayer* layer)
{
    return layer->type() == QgsMapLayerType::VectorLayer && layer->providerType() == QLatin1String("memory");
}

QStringList shapefileParts(const QString& shp)
{
    const QFileInfo info(shp);
    QStringList parts;
    for (const char* ext : {"shp", "shx", "dbf", "prj", "cpg", "qpj", "sbn", "sbx"})
        parts << info.dir().filePath(info.completeBaseName() + '.' + QLatin1String(ext));
    return parts;
}

// Writes a shapefile beside the target first, then puts its files in place of the old ones, so
// that a failed write leaves the old shapefile whole.
bool writeShapefile(QgsVectorLayer* layer, const QString& target, QgsVectorFileWriter::SaveVectorOptions options,
                    QString* error)
{
    const QFileInfo info(target);
    QTemporaryDir staging(info.dir().filePath(QStringLiteral(".kaldo-XXXXXX")));
    if (!staging.isValid()) {
        if (error) *error = QStringLiteral("Impossible d'écrire dans le répertoire %1").arg(info.absolutePath());
        return false;
    }
    const QString staged = staging.filePath(info.completeBaseName() + QStringLiteral(".shp"));
    options.driverName = QStringLiteral("ESRI Shapefile");
    options.fileEncoding = QStringLiteral("UTF-8");
    options.layerName = info.completeBaseName();
    QString message;
    const auto result = QgsVectorFileWriter::writeAsVectorFormatV3(layer, staged, layer->transformContext(),
                                                                   options, &message);
    if (result != QgsVectorFileWriter::NoError) {
        if (error) *error = QStringLiteral("Impossible de créer le fichier %1 : %2").arg(target, message);
        return false;
    }
    const QStringList targets = shapefileParts(info.absoluteFilePath());
    const QStringList sources = shapefileParts(staged);
    for (int i = 0; i < targets.size(); ++i) {
        if (!QFile::exists(sources.at(i))) {
            QFile::remove(targets.at(i));
            continue;
        }
        QFile::remove(targets.at(i));
        if (!QFile::rename(sources.at(i), targets.at(i))) {
            if (error) *error = QStringLiteral("Impossible de remplacer le fichier %1").arg(targets.at(i));
            return false;
        }
    }
    return true;
}

} // namespace

MapWorkspace::MapWorkspace(QObject* parent) : QObject(parent)
{
    project_ = new QgsProject(this);
    project_->setFilePathStorage(Qgis::FilePathType::Relative);
    canvas_ = new QgsMapCanvas;
    canvas_->setObjectName(QStringLiteral("theMapCanvas"));
    canvas_->setProject(project_);
    canvas_->setCanvasColor(Qt::white);
    bridge_ = new QgsLayerTreeMapCanvasBridge(project_->layerTreeRoot(), canvas_, this);
    bridge_->setAutoSetupOnFirstLayer(false);
    auto* model = new QgsLayerTreeModel(project_->layerTreeRoot(), this);
    model->setFlag(QgsLayerTreeModel::AllowNodeReorder);
    model->setFlag(QgsLayerTreeModel::AllowNodeChangeVisibility);
    model->setFlag(QgsLayerTreeModel::ShowLegendAsTree);
    legend_ = new QgsLayerTreeView;
    legend_->setObjectName(QStringLiteral("GIS_ControlLegend1"));
    legend_->setModel(model);
    legend_->hide();
    canvasGuard_ = canvas_;
    legendGuard_ = legend_;
    connect(legend_, &QgsLayerTreeView::currentLayerChanged, this, [this](QgsMapLayer* layer) {
        canvas_->setCurrentLayer(layer);
        Global_v::Theme_actif = layer ? layer->name() : QString();
        emit selectedLayerChanged(Global_v::Theme_actif);
    });
    // The view (extent, coordinate system) travels in the project file.
    connect(project_, &QgsProject::readProject, this, [this](const QDomDocument& doc) {
        extentRead_ = !doc.elementsByTagName(QStringLiteral("mapcanvas")).isEmpty();
        canvas_->readProject(doc);
    });
    connect(project_, &QgsProject::writeProject, canvas_, &QgsMapCanvas::writeProject);
}

MapWorkspace::~MapWorkspace()
{
    delete legendGuard_.data();
    delete canvasGuard_.data();
}

void MapWorkspace::setMapEpsg(int epsg)
{
    epsg_ = epsg;
    if (epsg <= 0) return;
    const QgsCoordinateReferenceSystem crs(QStringLiteral("EPSG:%1").arg(epsg));
    project_->setCrs(crs);
    canvas_->setDestinationCrs(crs);
}

bool MapWorkspace::openProject(const QString& file, QString* error)
{
    extentRead_ = false;
    if (!QFileInfo::exists(file)) {
        if (error) *error = QStringLiteral("Le projet cartographique %1 est introuvable.").arg(file);
        return false;
    }
    if (!project_->read(file)) {
        if (error) *error = QStringLiteral("Le projet cartographique %1 ne peut pas être lu : %2").arg(file, project_->error());
        return false;
    }
    project_->setFilePathStorage(Qgis::FilePathType::Relative);
    setMapEpsg(epsg_);
    if (!extentRead_ || canvas_->extent().isEmpty()) zoomToFullExtent();
    QStringList missing;
    for (QgsMapLayer* layer : layers())
        if (!layer->isValid()) missing << layer->name();
    if (!missing.isEmpty()) {
        if (error) *error = QStringLiteral("Les couches suivantes du projet sont introuvables ou illisibles : %1")
                                .arg(missing.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

int MapWorkspace::removeWorkingLayers()
{
    QList<QgsMapLayer*> working;
    for (QgsMapLayer* layer : layers())
        if (isWorkingLayer(layer)) working << layer;
    for (QgsMapLayer* layer : working) {
        const QString name = layer->name();
        project_->removeMapLayer(layer);
        emit layerRemoved(name);
    }
    return working.size();
}

MapWorkspace::SaveOutcome MapWorkspace::saveProject(const QString& file, QString* error)
{
    removeWorkingLayers();
    if (layers().isEmpty()) return SaveOutcome::NoLayer;
    // Written beside the final file so that relative paths come out the same.
    const QFileInfo info(file);
    const QString staged = info.dir().filePath(QStringLiteral(".%1.tmp").arg(info.fileName()));
    project_->setFilePathStorage(Qgis::FilePathType::Relative);
    const bool written = project_->write(staged);
    project_->setFileName(info.absoluteFilePath());
    if (!written) {
        QFile::remove(staged);
        if (error) *error = QStringLiteral("Le projet cartographique %1 ne peut pas être enregistré : %2")
                                .arg(file, project_->error());
        return SaveOutcome::Failed;
    }
    QFile::remove(file);
    if (!QFile::rename(staged, file)) {
        if (error) *error = QStringLiteral("Le projet cartographique %1 ne peut pas être remplacé ; "
                                           "la nouvelle version est dans %2").arg(file, staged);
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Saved;
}

QList<QgsMapLayer*> MapWorkspace::layers() const
{
    QList<QgsMapLayer*> ordered = project_->layerTreeRoot()->layerOrder();
    std::reverse(ordered.begin(), ordered.end());
    return ordered;
}

QgsMapLayer* MapWorkspace::layerByName(const QString& name) const
{
    if (name.isEmpty()) return nullptr;
    for (QgsMapLayer* layer : project_->layerTreeRoot()->layerOrder())
        if (layer->name().compare(name, Qt::CaseInsensitive) == 0) return layer;
    return nullptr;
}

QgsVectorLayer* MapWorkspace::vectorLayer(const QString& name) const
{
    return qobject_cast<QgsVectorLayer*>(layerByName(name));
}

LayerRoles::Result MapWorkspace::scanRoles() const
{
    QList<LayerRoles::LayerInfo> infos;
    for (QgsMapLayer* layer : layers()) {
        LayerRoles::LayerInfo info;
        info.name = layer->name();
        info.raster = layer->type() == QgsMapLayerType::RasterLayer;
        const QgsLayerTreeLayer* node = project_->layerTreeRoot()->findLayer(layer);
        info.visible = node && node->isVisible();
        if (const auto* vector = qobject_cast<QgsVectorLayer*>(layer))
            for (const QgsField& field : vector->fields()) info.fields << field.name();
        infos << info;
    }
    return LayerRoles::scan(infos);
}

LayerRoles::Result MapWorkspace::findLayers()
{
    const LayerRoles::Result result = scanRoles();
    LayerRoles::apply(result);
    for (const QString& message : result.messages) Messages::show(message);
    return result;
}

void MapWorkspace::fillTransferMenu(QMenu* menu)
{
    if (!menu) return;
    menu->clear();
    for (QgsMapLayer* layer : layers()) {
        const QString name = layer->name();
        QAction* item = menu->addAction(name);
        connect(item, &QAction::triggered, this, [this, name] { emit transferRequested(name); });
    }
}

QStringList MapWorkspace::addTheme(const QString& dir, const QString& fileName, QString* error)
{
    const QString path = QDir(dir).filePath(fileName);
    const QString refused = LayerFiles::refusal(path);
    if (!refused.isEmpty()) {
        if (error) *error = refused;
        return {};
    }
    const LayerFiles::Kind kind = LayerFiles::kindOf(fileName);
    QgsMapLayer* layer = nullptr;
    if (LayerFiles::isVector(kind)) {
        auto* vector = new QgsVectorLayer(path, fileName, QStringLiteral("ogr"));
        if (vector->isValid() && kind == LayerFiles::Kind::Shapefile
            && vector->geometryType() == QgsWkbTypes::PolygonGeometry) {
            MapStyles::PolygonStyle outline; // black outline of 2 points, no fill
            MapStyles::apply(vector, outline);
        }
        layer = vector;
    } else if (kind == LayerFiles::Kind::EsriGrid) {
        layer = new QgsRasterLayer(QDir(dir).absolutePath(), QDir(dir).dirName(), QStringLiteral("gdal"));
    } else {
        layer = new QgsRasterLayer(path, fileName, QStringLiteral("gdal"));
    }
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
    return {name};
}

void MapWorkspace::addLayerOnTop(QgsMapLayer* layer)
{
    project_->addMapLayer(layer, false);
    project_->layerTreeRoot()->insertLayer(0, layer);
}

bool MapWorkspace::removeLayer(const QString& name)
{
    QgsMapLayer* layer = layerByName(name);
    if (!layer) return false;
    const QString removed = layer->name();
    if (legend_->currentLayer() == layer) legend_->setCurrentLayer(nullptr);
    if (canvas_->currentLayer() == layer) canvas_->setCurrentLayer(nullptr);
    project_->removeMapLayer(layer);
    if (Global_v::Theme_actif.compare(removed, Qt::CaseInsensitive) == 0) Global_v::Theme_actif.clear();
    canvas_->refresh();
    emit layerRemoved(removed);
    return true;
}

QList<qint64> MapWorkspace::selectedFeatureIds(const QString& name, int max) const
{
    QList<qint64> ids;
    if (const QgsVectorLayer* layer = vectorLayer(name)) {
        QList<qint64> all = layer->selectedFeatureIds().values();
        std::sort(all.begin(), all.end());
        ids = all.mid(0, max);
    }
    return ids;
}

void MapWorkspace::clearSelection(const QString& name)
{
    if (QgsVectorLayer* layer = vectorLayer(name)) layer->removeSelection();
}

void MapWorkspace::applyBaseConfiguration()
{
    struct Look {
        const QString* role;
        double minimumScale;
        QColor colour;
    };
    const Look looks[] = {
        {&Global_v::Layer_lot, 100000, Qt::red},
        {&Global_v::Layer_peuplement, 30000, QColor(0, 128, 0)},
        {&Global_v::Layer_prescription, 30000, QColor(0, 255, 0)},
        {&Global_v::Layer_travaux, 30000, QColor(128, 128, 0)},
    };
    for (const Look& look : looks) {
        QgsVectorLayer* layer = vectorLayer(*look.role);
        if (!layer) continue;
        layer->setScaleBasedVisibility(true);
        layer->setMinimumScale(look.minimumScale);
        MapStyles::PolygonStyle style;
        style.outline = look.colour;
        MapStyles::apply(layer, style);
    }
    canvas_->refreshAllLayers();
}

void MapWorkspace::refresh() { canvas_->refresh(); }

QWidget* MapWorkspace::canvasWidget() const { return canvas_; }
QWidget* MapWorkspace::legendWidget() const { return legend_; }

void MapWorkspace::selectLayer(const QString& name)
{
    QgsMapLayer* layer = layerByName(name);
    legend_->setCurrentLayer(layer);
    canvas_->setCurrentLayer(layer);
    if (!Global_v::Layer_travaux.isEmpty() && name == Global_v::Layer_travaux)
        if (QgsVectorLayer* parcels = vectorLayer(Global_v::Layer_prescription)) parcels->removeSelection();
}

QString MapWorkspace::selectedLayerName() const
{
    const QgsMapLayer* layer = legend_->currentLayer();
    return layer ? layer->name() : QString();
}

bool MapWorkspace::copyTheme(const QString& layerName, const QString& target, QString* error)
{
    QgsVectorLayer* source = vectorLayer(layerName);
    if (!source) {
        if (error) *error = QStringLiteral("Vous devez sélectionner un thème vectoriel actif.");
        return false;
    }
    QgsVectorFileWriter::SaveVectorOptions options;
    options.onlySelectedFeatures = source->selectedFeatureCount() > 0;
    const QgsFields fields = source->fields();
    for (int i = 0; i < fields.count(); ++i)
        if (!RoleKeyFields.contains(fields.at(i).name().toUpper())) options.attributes << i;
    if (!writeShapefile(source, target, options, error)) return false;
    const QString path = QFileInfo(target).absoluteFilePath();
    auto* copy = new QgsVectorLayer(path, path, QStringLiteral("ogr"));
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
    return writeShapefile(source, target, QgsVectorFileWriter::SaveVectorOptions(), error);
}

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
        if (!source->getFeatures(QgsFeatureRequest(id)).nextFeature(from)) continue;
        QgsFeature feature(targetFields);
        feature.setGeometry(from.geometry());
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
        added << QgsVectorLayerUtils::makeFeatureCompatible(feature, target);
    }
    if (added.isEmpty()) return 0;
    const bool wasEditing = target->isEditable();
    if (!wasEditing && !target->startEditing()) {
        if (error) *error = QStringLiteral("Le thème %1 ne peut pas être modifié.").arg(target->name());
        return -1;
    }
    if (!target->addFeatures(added) || (!wasEditing && !target->commitChanges())) {
        const QString why = target->commitErrors().join(QStringLiteral("; "));
        if (!wasEditing) target->rollBack();
        if (error) *error = QStringLiteral("Les polygones n'ont pas pu être enregistrés dans %1 : %2").arg(target->name(), why);
        return -1;
    }
    target->triggerRepaint();
    return added.size();
}

QImage MapWorkspace::render(const QSize& size) const
{
    bridge_->setCanvasLayers(); // the viewer takes layer changes late, on its next event
    QgsMapSettings settings = canvas_->mapSettings();
    settings.setOutputSize(size);
    settings.setBackgroundColor(Qt::white);
    QgsRectangle extent = canvas_->extent();
    if (extent.isEmpty()) extent = canvas_->fullExtent();
    settings.setExtent(extent);
    QgsMapRendererParallelJob job(settings);
    job.start();
    job.waitForFinished();
    return job.renderedImage();
}

void MapWorkspace::zoomToFullExtent()
{
    bridge_->setCanvasLayers();
    canvas_->zoomToFullExtent();
}
