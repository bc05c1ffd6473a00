#pragma once
// The map workspace: the viewer, its legend (the theme bar), the map project and the layer set
// with its roles. Runs without a screen once GisApplication has started the map library. The
// header stays free of the library's headers; include them where a layer is worked on.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <functional>

#include "map/LayerRoles.h"
#include "map/OwnLayerFiles.h"
#include "platform/SharedFile.h"

class QImage;
class QMenu;
class QWidget;
class QgsLayerTreeMapCanvasBridge;
class QgsLayerTreeView;
class QgsMapCanvas;
class QgsMapLayer;
class QgsMapSettings;
class QgsProject;
class QgsRectangle;
class QgsVectorLayer;

class MapWorkspace : public QObject {
    Q_OBJECT
    QStringList recovered_;
public:
    // The viewer and legend are created without a parent: the caller lays them out.
    explicit MapWorkspace(QObject* parent = nullptr);
    ~MapWorkspace() override;

    QgsMapCanvas* canvas() const { return canvas_; }
    QgsLayerTreeView* legend() const { return legend_; }
    QWidget* canvasWidget() const;
    QWidget* legendWidget() const;
    QgsProject* project() const { return project_; }

    // The map's coordinate system as an EPSG code (32180 + MTM zone); 0 keeps the project's.
    void setMapEpsg(int epsg);
    int mapEpsg() const { return epsg_; }

    // Opens a project file in place of every layer. False with a French message when the file
    // cannot be read; layers whose files are missing, or whose shapefile is damaged (named with
    // the reason), are listed in the message and kept (they come back once their files do). Layer rewrites that a
    // crash interrupted are first finished or undone in the folders of the project's layers and in
    // the per-user folder: recoveredWrites() then says what was put right.
    bool openProject(const QString& file, QString* error = nullptr);
    const QStringList& recoveredWrites() const { return recovered_; }
    // Why a shapefile layer cannot be read whole (LayerFiles::damage), or empty.
    static QString damage(const QgsMapLayer* layer);
    // Why a shapefile layer the map library could not open (or opened damaged) is missing or
    // unreadable: a replacement of its files interrupted or under way in another program (its
    // workstation), a file missing, a damage; empty for other layers.
    static QString unreadable(const QgsMapLayer* layer);

    enum class SaveOutcome { Saved, NoLayer, Failed };
    // Drops the working layers, then writes the project with paths relative to the file. A new
    // file replaces the old one only once it is complete; with no layer left nothing is written.
    // A project another workstation saved since this one read it is merged with this one's
    // (ProjectMerge): what each changed is kept; where both changed the same thing differently the
    // user is asked once, naming them (Non keeps the other workstation's). Nothing is written when
    // this workstation changed nothing but its view. A file deleted meanwhile is not recreated
    // (Failed, the message naming it).
    SaveOutcome saveProject(const QString& file, QString* error = nullptr);
    // Removes every in-memory layer (the map tools' working layers: their features would not
    // survive in the project file). Answers how many.
    int removeWorkingLayers();

    // Layers in drawing order, bottom first.
    QList<QgsMapLayer*> layers() const;
    // Looked up without regard to case; null when no layer bears the name.
    QgsMapLayer* layerByName(const QString& name) const;
    QgsVectorLayer* vectorLayer(const QString& name) const;

    LayerRoles::Result scanRoles() const;
    // The role scan: roles and Raster_actif into the program-wide state, duplicate roles shown.
    LayerRoles::Result findLayers();
    // One item per layer, captions the layer names; a click emits transferRequested.
    void fillTransferMenu(QMenu* menu);

    // Adds the file Dir/Fichier on top of the map: shapefiles, DXF and DGN drawings as vector
    // layers, TIFF, JPEG and JPEG 2000 images and ESRI grids (named after their folder) as
    // rasters. Answers the names added; error says why nothing was added.
    QStringList addTheme(const QString& dir, const QString& fileName, QString* error = nullptr);
    // Puts a layer on top of the map; the workspace's project owns it from then on.
    void addLayerOnTop(QgsMapLayer* layer);
    // Puts a layer just beneath the lowest of the given layers (on top when none is on the map),
    // so that they and their selections are drawn over it.
    void addLayerBeneath(QgsMapLayer* layer, const QStringList& names);
    // Removes the layer from the map (its files stay). Nothing keeps pointing at it afterwards:
    // legend and viewer forget it, Theme_actif no longer names it and layerRemoved tells the
    // tools.
    bool removeLayer(const QString& name);
    bool removeLayer(QgsMapLayer* layer);
    // The layer of that name, if any, leaves the map so that a new one may take its place: false
    // when it stays (the user kept its pending edit, see keepsLayer).
    bool makeRoomFor(const QString& name);
    // Asked before a layer leaves the map, removed or dropped by a project read: true when it may
    // go. Set by the window whose tools keep pending edits in layers (they are settled then, as the
    // user answers); unset, every layer may go.
    std::function<bool(QgsMapLayer*)> keepsLayer;
    // The extent of every layer on the map, the layers added last included.
    QgsRectangle fullExtent() const;

    // The legend's selected layer. Choosing one in the legend sets Theme_actif to its name
    // (empty when none is chosen). Selecting the works layer clears the parcels' selection.
    void selectLayer(const QString& name);
    QString selectedLayerName() const;
    // Selected features of a layer, at most max of them; and clearing that selection.
    QList<qint64> selectedFeatureIds(const QString& name, int max) const;
    void clearSelection(const QString& name);

    // The map project files whose layers are kept from being written over, besides the layers on
    // the map and those of the projects this workspace read or saved (the data root's project,
    // for one).
    std::function<QStringList()> keptProjects;
    // The files of the layers on the map and of every layer those projects name.
    OwnLayerFiles ownLayerFiles() const;

    // Writes the layer's selected features (all when none is selected) as a new shapefile
    // without the key fields that give a role, then adds it to the map named by its file.
    // Writes every feature and field of the layer as a shapefile; not added to the map.
    // Both refuse a target among ownLayerFiles() (error says which theme): nothing is written.
    bool copyTheme(const QString& layerName, const QString& target, QString* error = nullptr);
    bool exportTheme(const QString& layerName, const QString& target, QString* error = nullptr);
    // Copies features of source into target: the geometry, every field of the same name and
    // the record keys into the target's EX_ fields. All or none are saved. Answers the number
    // copied, -1 on failure.
    int transferFeatures(const QString& sourceName, const QString& targetName, const QList<qint64>& ids,
                         QString* error = nullptr);

    // The basic look: lots red (shown from 1:100 000), stands green, prescribed parcels lime and
    // executed works olive (shown from 1:30 000), outlines only.
    void applyBaseConfiguration();
    void refresh();

    // The viewer's drawing settings with every layer change taken in (the viewer takes them
    // late, on its next event).
    QgsMapSettings viewSettings() const;
    // Shows or hides a layer in the legend and the viewer.
    void setLayerVisible(const QString& name, bool visible);

    // Draws the visible layers over the current extent (the full extent when there is none).
    QImage render(const QSize& size) const;
    void zoomToFullExtent();

signals:
    void selectedLayerChanged(const QString& name);
    void layerRemoved(const QString& name);
    void transferRequested(const QString& targetName);

private:
    QgsProject* project_ = nullptr;
    QgsMapCanvas* canvas_ = nullptr;
    QgsLayerTreeView* legend_ = nullptr;
    QgsLayerTreeMapCanvasBridge* bridge_ = nullptr;
    int epsg_ = 0;
    bool extentRead_ = false;
    // Per project file opened or saved here (absolute path): the version this workspace's project
    // stems from, against which another workstation's save is merged.
    struct ProjectRead {
        SharedFile::Stamp stamp;
        QByteArray bytes;
    };
    QHash<QString, ProjectRead> projectsRead_;
    bool writeProject(const QString& file, QByteArray* bytes, QString* why);
    // The viewer and legend may go first, with the window that holds them.
    QPointer<QObject> canvasGuard_;
    QPointer<QObject> legendGuard_;
};
