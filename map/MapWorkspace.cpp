#include "map/MapWorkspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <functional>
#include <QTemporaryFile>

#include <qgsrectangle.h>
#include <qgscoordinatereferencesystem.h>
#include <qgslayertree.h>
#include <qgslayertreemapcanvasbridge.h>
#include <qgslayertreemodel.h>
#include <qgslayertreeview.h>
#include <qgsmapcanvas.h>
#include <qgsmaprendererparalleljob.h>
#include <qgsproject.h>
#include <qgsproviderregistry.h>
#include <qgsvectorlayer.h>

#include "map/LayerFileState.h"
#include "map/LayerFiles.h"
#include "map/LegendWidth.h"
#include "map/ProjectFolders.h"
#include "map/ProjectMerge.h"
#include "platform/ErrorText.h"
#include "platform/FilePermissions.h"
#include "platform/FileSetSwap.h"
#include "platform/Formats.h"
#include "platform/Questions.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"

namespace {

bool isWorkingLayer(const QgsMapLayer* layer)
{
    return layer->type() == QgsMapLayerType::VectorLayer && layer->providerType() == QLatin1String("memory");
}

// The theme bar's model. A theme dragged in it is put back as a copy of its entry that the map
// library ties to its layer through the application-wide project, which is not this workspace's:
// the copy is tied here to the workspace's own layers, or the theme would drop out of the legend,
// the viewer and every lookup by name.
class ThemeBarModel : public QgsLayerTreeModel {
public:
    ThemeBarModel(QgsProject* project, std::function<void()> moved, QObject* parent)
        : QgsLayerTreeModel(project->layerTreeRoot(), parent), project_(project), moved_(std::move(moved))
    {
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override
    {
        const bool dropped = QgsLayerTreeModel::dropMimeData(data, action, row, column, parent);
        if (dropped) {
            rootGroup()->resolveReferences(project_);
            moved_();
        }
        return dropped;
    }

private:
    QgsProject* project_;
    std::function<void()> moved_;
};

} // namespace

MapWorkspace::MapWorkspace(QObject* parent) : QObject(parent)
{
    project_ = new QgsProject(this);
    project_->setFilePathStorage(Qgis::FilePathType::Relative);
    canvas_ = new QgsMapCanvas;
    canvas_->setObjectName(QStringLiteral("theMapCanvas"));
    canvas_->setProject(project_);
    canvas_->setCanvasColor(Qt::white);
    // Selected shapes stand out in yellow.
    canvas_->setSelectionColor(QColor(255, 255, 0));
    bridge_ = new QgsLayerTreeMapCanvasBridge(project_->layerTreeRoot(), canvas_, this);
    bridge_->setAutoSetupOnFirstLayer(false);
    auto* model = new ThemeBarModel(project_, [this] { bridge_->setCanvasLayers(); }, this);
    model->setFlag(QgsLayerTreeModel::AllowNodeReorder);
    model->setFlag(QgsLayerTreeModel::AllowNodeChangeVisibility);
    model->setFlag(QgsLayerTreeModel::ShowLegendAsTree);
    legend_ = new QgsLayerTreeView;
    legend_->setObjectName(QStringLiteral("GIS_ControlLegend1"));
    legend_->setModel(model);
    LegendWidth::keepNamesWhole(legend_);
    legend_->hide();
    canvasGuard_ = canvas_;
    legendGuard_ = legend_;
    connect(legend_, &QgsLayerTreeView::currentLayerChanged, this, [this](QgsMapLayer* layer) {
        canvas_->setCurrentLayer(layer);
        Global_v::Theme_actif = layer ? layer->name() : QString();
        emit selectedLayerChanged(Global_v::Theme_actif);
    });
    // The view (extent, coordinate system) travels in the project file. A project written without
    // a viewer (by a script, another tool) holds none: the viewer is then not asked to read it, as
    // it would look for the project's default view through a sender this relay does not give it;
    // openProject shows the whole map instead.
    connect(project_, &QgsProject::readProject, this, [this](const QDomDocument& doc) {
        extentRead_ = !doc.elementsByTagName(QStringLiteral("mapcanvas")).isEmpty();
        if (extentRead_) canvas_->readProject(doc);
    });
    connect(project_, &QgsProject::writeProject, canvas_, &QgsMapCanvas::writeProject);
    // Every file layer, read from the project or added since, in the code page its table
    // declares, read-only when damaged, the state of its files noted for its rewrites.
    connect(project_, &QgsProject::layersAdded, this, [](const QList<QgsMapLayer*>& added) {
        for (QgsMapLayer* layer : added)
            if (auto* vector = qobject_cast<QgsVectorLayer*>(layer)) LayerFileState::opened(vector);
    });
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
    // Reading the project drops every layer on the map, with whatever edit is pending in them.
    if (keepsLayer && QFileInfo::exists(file))
        for (QgsMapLayer* layer : layers())
            if (!keepsLayer(layer)) {
                if (error)
                    *error = QStringLiteral("Le projet cartographique n'a pas été relu : le thème %1 et sa modification "
                                            "en cours restent affichés.").arg(layer->name());
                return false;
            }
    extentRead_ = false;
    recovered_ = ProjectFolders::recoverInterruptedWrites(file, {Paths::userFolder()});
    // Kept as read before the library reads it: another workstation's save made meanwhile is then
    // merged, never written over.
    ProjectRead read;
    QString notRead;
    SharedFile::read(file, &read.bytes, &read.stamp, &notRead);
    projectsRead_.insert(QFileInfo(file).absoluteFilePath(), read);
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
    // A saved view that shows none of the layers (its zone changed since, or it was saved far
    // away) would open on an empty map: it opens on the whole map instead.
    bridge_->setCanvasLayers();
    if (!extentRead_ || canvas_->extent().isEmpty() || !canvas_->extent().intersects(canvas_->fullExtent()))
        zoomToFullExtent();
    // A damaged layer opens valid but incomplete: it is named as damaged with its reason, and shown
    // read-only (LayerFileState); one that cannot be opened at all, with what keeps it from being read.
    QStringList missing, damaged;
    for (QgsMapLayer* layer : layers()) {
        if (!layer->isValid()) {
            const QString why = unreadable(layer);
            missing << (why.isEmpty() ? layer->name() : QStringLiteral("%1 (%2)").arg(layer->name(), why));
        } else if (!damage(layer).isEmpty()) {
            // A layer half-way through another program's replacement is named as such.
            damaged << QStringLiteral("%1 (%2)").arg(layer->name(), unreadable(layer));
        }
    }
    QStringList said;
    if (!missing.isEmpty())
        said << QStringLiteral("Les couches suivantes du projet sont introuvables ou illisibles : %1.")
                    .arg(missing.join(QStringLiteral(", ")));
    if (!damaged.isEmpty())
        said << QStringLiteral("Les couches suivantes du projet sont endommagées : %1. Elles sont affichées en lecture "
                               "seule : aucun outil ne les modifie.")
                    .arg(damaged.join(QStringLiteral(", ")));
    if (said.isEmpty()) return true;
    if (error) *error = said.join(QLatin1Char(' '));
    return false;
}

QString MapWorkspace::unreadable(const QgsMapLayer* layer)
{
    if (!layer || layer->providerType() != QLatin1String("ogr")) return {};
    const QString path =
        QgsProviderRegistry::instance()->decodeUri(layer->providerType(), layer->source()).value(QStringLiteral("path")).toString();
    if (LayerFiles::kindOf(path) != LayerFiles::Kind::Shapefile) return {};
    const QFileInfo shp(path);
    const QString swap = FileSetSwap::interrupted(shp.absolutePath(), shp.completeBaseName());
    if (!swap.isEmpty()) return swap;
    if (!shp.exists()) return QStringLiteral("fichier %1 introuvable").arg(shp.fileName());
    const QString base = shp.dir().filePath(shp.completeBaseName());
    if (!QFileInfo::exists(base + QStringLiteral(".shx")) && !QFileInfo::exists(base + QStringLiteral(".SHX")))
        return QStringLiteral("son index %1.shx est absent").arg(shp.completeBaseName());
    const QString damaged = LayerFiles::damage(path);
    if (!damaged.isEmpty()) return damaged;
    return QStringLiteral("le fichier %1 n'est pas un fichier SHP lisible").arg(shp.fileName());
}

QString MapWorkspace::damage(const QgsMapLayer* layer)
{
    if (!layer || layer->providerType() != QLatin1String("ogr")) return {};
    const QString path =
        QgsProviderRegistry::instance()->decodeUri(layer->providerType(), layer->source()).value(QStringLiteral("path")).toString();
    return LayerFiles::kindOf(path) == LayerFiles::Kind::Shapefile ? LayerFiles::damage(path) : QString();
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

bool MapWorkspace::writeProject(const QString& file, QByteArray* bytes, QString* why)
{
    project_->setFilePathStorage(Qgis::FilePathType::Relative);
    // Written beside the final file so that relative paths come out the same.
    const QFileInfo info(file);
    QTemporaryFile staged(info.dir().filePath(QStringLiteral(".%1.carte-XXXXXX").arg(info.fileName())));
    if (!staged.open()) {
        *why = fileErrorText(staged);
        return false;
    }
    staged.close();
    const bool written = project_->write(staged.fileName());
    // The library keeps a copy of a file it writes over ("…~").
    QFile::remove(staged.fileName() + QLatin1Char('~'));
    project_->setFileName(info.absoluteFilePath());
    if (!written) {
        *why = project_->error();
        return false;
    }
    QString unreadable;
    SharedFile::Stamp stamp;
    if (!SharedFile::read(staged.fileName(), bytes, &stamp, &unreadable)) {
        *why = unreadable;
        return false;
    }
    return true;
}

MapWorkspace::SaveOutcome MapWorkspace::saveProject(const QString& file, QString* error)
{
    removeWorkingLayers();
    if (layers().isEmpty()) return SaveOutcome::NoLayer;
    const QString key = QFileInfo(file).absoluteFilePath();
    const auto failed = [error](const QString& why) {
        if (error) *error = QStringLiteral("Le projet cartographique n'a pas été enregistré. %1").arg(why);
        return SaveOutcome::Failed;
    };
    const auto notKept = [error](const QString& why) {
        if (error)
            *error = QStringLiteral("Le projet cartographique n'a pas été enregistré (thèmes, styles et vue de la "
                                    "carte de ce poste). %1").arg(why);
        return SaveOutcome::Failed;
    };
    QByteArray ours;
    QString why;
    if (!writeProject(file, &ours, &why)) return failed(why);
    // Another workstation may save again while this one's user answers: merged again, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ProjectRead now;
        if (!SharedFile::read(file, &now.bytes, &now.stamp, &why) && !why.isEmpty()) return failed(why);
        // A file this workspace never read (another folder's project) is replaced as it is now.
        const ProjectRead base = projectsRead_.value(key, now);
        QByteArray written = ours;
        // Expected in place at the replacement: what was merged, or, for a file deleted
        // meanwhile, the one read (the save is then refused rather than recreating it).
        SharedFile::Stamp expected = base.stamp.exists && !now.stamp.exists ? base.stamp : now.stamp;
        if (now.stamp.exists && (!base.stamp.exists || now.bytes != base.bytes)) {
            const ProjectMerge merge(base.stamp.exists ? base.bytes : QByteArray(), now.bytes, ours);
            // One that cannot be read holds nothing anyone could open: it is replaced.
            if (merge.readable()) {
                if (merge.oursUnchanged()) {
                    projectsRead_.insert(key, ProjectRead{now.stamp, ours});
                    return SaveOutcome::Saved;
                }
                const QStringList conflicts = merge.conflicts();
                bool keepOurs = false;
                if (!conflicts.isEmpty())
                    keepOurs = Questions::yes(Questions::Id::KeepOursInProject,
                                              {QDir::toNativeSeparators(file), Formats::messageDateTime(now.stamp.modified),
                                               conflicts.join(QStringLiteral(" ;\n- "))});
                written = merge.merged(keepOurs);
            }
        }
        switch (SharedFile::save(file, written, &expected, &why)) {
        case SharedFile::Outcome::Saved:
            // What this workspace's project now stems from: its own version, whatever was merged in.
            projectsRead_.insert(key, ProjectRead{expected, ours});
            return SaveOutcome::Saved;
        case SharedFile::Outcome::ChangedElsewhere:
            if (base.stamp.exists && !now.stamp.exists) return notKept(why);
            continue;
        case SharedFile::Outcome::Failed: return failed(why);
        }
    }
    return notKept(why);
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

void MapWorkspace::addLayerOnTop(QgsMapLayer* layer)
{
    project_->addMapLayer(layer, false);
    project_->layerTreeRoot()->insertLayer(0, layer);
}

void MapWorkspace::addLayerBeneath(QgsMapLayer* layer, const QStringList& names)
{
    project_->addMapLayer(layer, false);
    QgsLayerTreeGroup* root = project_->layerTreeRoot();
    int below = 0;
    const QList<QgsLayerTreeNode*> children = root->children();
    for (int i = 0; i < children.size(); ++i)
        if (auto* node = qobject_cast<QgsLayerTreeLayer*>(children.at(i)))
            if (node->layer() && names.contains(node->layer()->name(), Qt::CaseInsensitive)) below = i + 1;
    root->insertLayer(below, layer);
}

bool MapWorkspace::removeLayer(const QString& name) { return removeLayer(layerByName(name)); }

bool MapWorkspace::makeRoomFor(const QString& name)
{
    return removeLayer(name) || !layerByName(name);
}

bool MapWorkspace::removeLayer(QgsMapLayer* layer)
{
    if (!layer || !project_->mapLayer(layer->id())) return false;
    if (keepsLayer && !keepsLayer(layer)) return false;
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

QgsMapSettings MapWorkspace::viewSettings() const
{
    bridge_->setCanvasLayers();
    return canvas_->mapSettings();
}

QgsRectangle MapWorkspace::fullExtent() const
{
    bridge_->setCanvasLayers();
    return canvas_->fullExtent();
}

void MapWorkspace::setLayerVisible(const QString& name, bool visible)
{
    if (QgsMapLayer* layer = layerByName(name))
        if (QgsLayerTreeLayer* node = project_->layerTreeRoot()->findLayer(layer)) node->setItemVisibilityChecked(visible);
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
