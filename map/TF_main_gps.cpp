// The GPS and conversion commands of the main window: the GPS panel, the import and export, the
// survey transfers and the conversions of the "Conversion" menu. The work is done by the headless
// classes (GpsImport, GpsExport, SurveyTransfer, BitmapToJpeg); this file reads the map's state
// and asks the user.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>

#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsgeometry.h>
#include <qgsvectorlayer.h>

#include "map/BitmapToJpeg.h"
#include "map/GpsExport.h"
#include "map/GpsImport.h"
#include "map/GpsPanel.h"
#include "map/GpsReceiver.h"
#include "map/MapToolDispatcher.h"
#include "map/MapStyles.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "map/SurveyTransfer.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

namespace {

const QString EditingMessage = QStringLiteral("Vous devez terminer l'édition de votre polygone");

// True only while the map tool dispatcher is in its Edit mode; both survey transfers and the
// temporary-file command check this first and stop with EditingMessage, before any layer is looked
// at.
bool editing(MapTools* tools) { return tools->dispatcher->mode() == MapToolDispatcher::Mode::Edit; }

// Every vertex of a shape, its parts one after the other.
QVector<QPointF> vertices(const QgsGeometry& geometry)
{
    // A multi-part shape comes out as one flat list with nothing marking where a part ends; an
    // empty geometry gives an empty vector.
    QVector<QPointF> points;
    for (auto v = geometry.vertices_begin(); v != geometry.vertices_end(); ++v) points.append(QPointF((*v).x(), (*v).y()));
    return points;
}

// Imports from the GPS through the panel. The panel's date filter is checked first, then both
// result layers are taken off the map, the import runs, and the result files found in the project
// folder are put back on the map with their styles.
void importGps(TF_main* window, GpsPanel* panel)
{
    QString problem;
    const std::optional<GpsFiles::DateFilter> filter = panel->filter(&problem);
    // No filter means the panel refused its dates; problem holds why, and nothing has been removed
    // from the map yet.
    if (!filter) {
        Messages::show(problem + QStringLiteral("\nRien n'a été importé."));
        return;
    }
    MapWorkspace* workspace = window->mapWorkspace();
    if (workspace) {
        // Both result layers leave the map before the import runs; they are only added back below,
        // from whatever files exist afterwards.
        for (const char* name : {"Recup_garmin_p.shp", "Recup_garmin.shp"}) workspace->removeLayer(QLatin1String(name));
        workspace->refresh();
    }
    GpsImport::Request request;
    // A blank or all-whitespace project path leaves the folder empty, which later skips re-adding
    // the layers.
    request.projectFolder = Global_v::Path_projet.trimmed().isEmpty() ? QString() : Paths::native(Global_v::Path_projet);
    request.epsg = window->mapSettings.epsg();
    request.mounts = GpsReceiver::mountedFolders();
    request.filter = *filter;
    // Called by GpsImport when it needs a GPX folder: the user picks any file and the folder
    // holding it is returned, or an empty string on cancel.
    request.chooseGpxFolder = [window] {
        const QString file = window->askOpenFile(QStringLiteral("Sélectionner le répertoire ou se trouve vos fichiers GPX"),
                                                 Paths::programFolder());
        return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const GpsImport::Outcome outcome = GpsImport::run(request);
    // The new layers, or the previous ones again when nothing was imported.
    const QDir project(request.projectFolder);
    // Each file goes back on the map only if it exists on disk and AjoutTheme accepts it; tracks
    // and waypoints each get their own style.
    if (workspace && !request.projectFolder.isEmpty()) {
        if (QFileInfo::exists(project.filePath(QStringLiteral("Recup_garmin.shp")))
            && window->AjoutTheme(request.projectFolder, QStringLiteral("Recup_garmin.shp")))
            MapStyles::applyGpsTracks(workspace->vectorLayer(QStringLiteral("Recup_garmin.shp")));
        if (QFileInfo::exists(project.filePath(QStringLiteral("Recup_garmin_p.shp")))
            && window->AjoutTheme(request.projectFolder, QStringLiteral("Recup_garmin_p.shp")))
            MapStyles::applyGpsWaypoints(workspace->vectorLayer(QStringLiteral("Recup_garmin_p.shp")));
    }
    QApplication::restoreOverrideCursor();
    Messages::show(outcome.message);
}

const QString NoSurveyPicked =
    QStringLiteral("Aucun relevé n'est sélectionné sur la carte : rien n'a été transféré.");

// Shared by both survey transfers. The order of checks is: map tools present, no polygon being
// edited, target layer loaded, a survey shape picked. SurveyTransfer::toWorks then copies that
// shape into the target, with keyField naming the target's key field.
void transferSurvey(TF_main* window, const QString& targetName, const QString& missing, const QString& keyField)
{
    MapTools* tools = window->mapTools();
    if (!tools) return;
    if (editing(tools)) {
        Messages::show(EditingMessage);
        return;
    }
    QgsVectorLayer* target = tools->workspace.vectorLayer(targetName);
    // An empty layer name counts as a missing layer, with the caller's own message.
    if (targetName.isEmpty() || !target) {
        Messages::show(missing);
        return;
    }
    if (!tools->state.Activeshp) {
        Messages::show(NoSurveyPicked);
        return;
    }
    const MapToolState::Shape shape = *tools->state.Activeshp;
    QgsVectorLayer* source = tools->workspace.vectorLayer(shape.layer);
    // If the picked shape's layer is no longer on the map, id -1 is passed and only the stored
    // geometry is used.
    const SurveyTransfer::Result r = SurveyTransfer::toWorks(source, source ? shape.id : -1, shape.geometry, target, keyField);
    if (!r.ok) {
        Messages::show(r.message);
        return;
    }
    // After a successful transfer the selection is cancelled and the target becomes the active,
    // selected theme with the add-point button released.
    tools->workspace.refresh();
    window->B_Annule_selectClick();
    Global_v::Theme_actif = target->name();
    window->SelectLayer(target->name());
    window->B_add_point->setChecked(false);
    Messages::show(QStringLiteral("Relevé transféré dans la couche %1.").arg(target->name()));
}

// Buffers each shape of the active theme into polygons of the target layer. kind says whether the
// source holds points or lines, distance is the buffer, and sourceKey and targetKey name the key
// fields read and written.
void bufferConversion(TF_main* window, SurveyTransfer::FileKind kind, const QString& targetName, const QString& missing,
                      const char* sourceKey, double distance, const char* targetKey)
{
    MapWorkspace* workspace = window->mapWorkspace();
    if (!workspace) return;
    QgsVectorLayer* target = workspace->vectorLayer(targetName);
    if (targetName.isEmpty() || !target) {
        Messages::show(missing);
        return;
    }
    QgsVectorLayer* source = workspace->vectorLayer(Global_v::Theme_actif);
    if (!source) {
        Messages::show(QStringLiteral("Vous devez sélectionner un thème vectoriel actif."));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The map is refreshed and the message shown whether the conversion succeeded or not.
    const SurveyTransfer::Result r = SurveyTransfer::buffers(source, kind, QLatin1String(sourceKey), distance, target, QLatin1String(targetKey));
    workspace->refresh();
    QApplication::restoreOverrideCursor();
    Messages::show(r.message);
}

const QString NoPrescribedLayer = QStringLiteral("Vous devez charger une couche de parcelles prescrites");
const QString NoWorksLayer = QStringLiteral("Vous devez charger une couche de travaux réalisés");

} // namespace

// The GPS panel is made on the first click and kept as a child of Panel4; later clicks find it
// again with findChild. Its two connections are therefore made only once.
void TF_main::ConversiondesdonnesenfichierSHPMTM831Click()
{
    auto* panel = Panel4->findChild<GpsPanel*>();
    if (!panel) {
        panel = new GpsPanel(Panel4);
        Panel4->layout()->addWidget(panel);
        connect(panel, &GpsPanel::importRequested, this, [this, panel] { importGps(this, panel); });
        // Closing only hides Panel4; the panel survives, so its typed filter stays for the next
        // time.
        connect(panel, &GpsPanel::closeRequested, Panel4, &QWidget::hide);
    }
    Panel4->show();
}

void TF_main::Rcuprationdesdonnes1Click() {}

// Sends the selected shapes of the active theme to the GPS. The previous export layer is taken off
// the map, then the vertices of each selected feature are gathered and a track prefix is asked.
void TF_main::ExportationdesitemsslectionnsversleGARMIN1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    tools->workspace.removeLayer(GpsExport::FileName);
    QVector<QVector<QPointF>> shapes;
    if (QgsVectorLayer* theme = tools->workspace.vectorLayer(Global_v::Theme_actif)) {
        for (qint64 id : tools->state.selectedIds()) {
            QgsFeature feature;
            // A selected id whose feature cannot be read is skipped without a message.
            if (theme->getFeatures(QgsFeatureRequest(id)).nextFeature(feature)) shapes << vertices(feature.geometry());
        }
    }
    QString prefix = QStringLiteral("Track");
    // Cancelling the prefix prompt does not stop the export; it only sends an empty prefix.
    if (!askText(QStringLiteral("KALDO Géomatique"), QStringLiteral("Préfix des tracés ?"), prefix)) prefix = QString();
    const GpsExport::Outcome outcome = GpsExport::send(Paths::userFolder(), mapSettings.epsg(), shapes, prefix,
                                                       GpsReceiver::mountedFolders());
    tools->workspace.refresh();
    Messages::show(outcome.message);
}

void TF_main::Transfert1Click() { transferSurvey(this, Global_v::Layer_prescription, NoPrescribedLayer, "ID_PRESC"); }

void TF_main::Transfertdurelevverslestravauxraliss1Click()
{
    transferSurvey(this, Global_v::Layer_travaux, NoWorksLayer, "ID_TRAVAUX");
}

// Writes the survey to a temporary layer, from either the drawn polygon or the selected features.
void TF_main::Transfertdurelevversunfichiertemporaire1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    if (editing(tools)) {
        Messages::show(EditingMessage);
        return;
    }
    QgsVectorLayer* theme = tools->workspace.vectorLayer(Global_v::Theme_actif);
    if (tools->workspace.layers().isEmpty() || !theme) {
        Messages::show(QStringLiteral("Vous devez sélectionner un thème actif"));
        return;
    }
    QgsGeometry drawn;
    QList<qint64> ids;
    // On Temp_poly the drawn active shape is used; on any other theme the selected ids are used,
    // and only when Uid1 is set.
    if (Global_v::Theme_actif == QLatin1String("Temp_poly")) {
        if (tools->state.Activeshp) drawn = tools->state.Activeshp->geometry;
    } else if (tools->state.Uid1) {
        for (qint64 id : tools->state.selectedIds()) ids << id;
    }
    // An empty layer said "créé" would pass for the survey.
    if (drawn.isEmpty() && ids.isEmpty()) {
        Messages::show(NoSurveyPicked);
        return;
    }
    // The selection is reset only when ids were taken from it; a drawn shape leaves the state as
    // it was.
    if (!ids.isEmpty()) {
        tools->state.resetSelection();
        tools->state.Uid1.reset();
        tools->state.Uid2.reset();
    }
    // The previous temporary layer is taken off the map before the file is written again.
    tools->workspace.removeLayer(SurveyTransfer::TemporaryFileName);
    const QString folder = Paths::userFolder();
    const SurveyTransfer::Result r = SurveyTransfer::toTemporaryFile(folder, theme, drawn, ids);
    // The layer is added only when the write succeeded; the message is shown either way.
    if (r.ok) AjoutTheme(folder, SurveyTransfer::TemporaryFileName);
    Messages::show(r.message);
}

void TF_main::Ficherdepointsenpolygonesprescrits1Click()
{
    // Each of the four conversions passes its own buffer distance and key fields: 4 for prescribed
    // points, 2 for prescribed lines, 2 for executed points, 4 for executed lines.
    bufferConversion(this, SurveyTransfer::FileKind::Points, Global_v::Layer_prescription, NoPrescribedLayer, "ID_PRESC_P", 4,
                     "ID_PRESC");
}

void TF_main::Fichierdeligneenpolygoneprescrits1Click()
{
    bufferConversion(this, SurveyTransfer::FileKind::Lines, Global_v::Layer_prescription, NoPrescribedLayer, "ID_PRESC_L", 2,
                     "ID_PRESC");
}

void TF_main::Fichierdepointsenpolygonesexcuts1Click()
{
    bufferConversion(this, SurveyTransfer::FileKind::Points, Global_v::Layer_travaux, NoWorksLayer, "ID_TRAV_P", 2, "ID_TRAVAUX");
}

void TF_main::Fichierdeligneenpolygoneexcuts1Click()
{
    bufferConversion(this, SurveyTransfer::FileKind::Lines, Global_v::Layer_travaux, NoWorksLayer, "ID_TRAV_P", 4, "ID_TRAVAUX");
}

// Network layers live in an Access database this system does not write: the append is refused
// like the conversion to a network layer.
void TF_main::AjouterunfichierSHPunecoucherseauxexistante1Click() { SHP1Click(); }

void TF_main::FichierBMPJPEG1Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BitmapToJpeg::Result r = BitmapToJpeg::convertFolder(Paths::native(Global_v::Path_images));
    QApplication::restoreOverrideCursor();
    // An empty message means there is nothing to tell, and no box is shown.
    if (!r.message.isEmpty()) Messages::show(r.message);
}
