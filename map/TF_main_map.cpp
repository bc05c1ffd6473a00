// The main window's map commands: project open and save, theme bar, themes added, removed,
// copied and converted, the role scan and the polygon transfer menu. The work is done by the
// map workspace; these handlers only fetch values from the user and report.
#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "map/GisApplication.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "map/TConfig_gis.h"
#include "map/TF_gestion_theme.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

const QString ProjectFileName = QStringLiteral("Defaut.ttkgp");

// Puts a widget alone, edge to edge, into a panel.
void fillPanel(QWidget* panel, QWidget* content)
{
    if (!panel) return;
    QLayout* layout = panel->layout();
    if (!layout) {
        layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(content);
}

QString projectFile(const QString& folder)
{
    return Paths::resolve(Paths::join(folder, ProjectFileName));
}

QString askShapefile(QWidget* parent, const QString& caption)
{
    QFileDialog dialog(parent, caption, Paths::native(Global_v::Defaut_dir), QStringLiteral("Fichiers SHP (*.shp)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("shp"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

MapWorkspace* TF_main::mapWorkspace()
{
    if (auto* existing = findChild<MapWorkspace*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    if (!GisApplication::ready()) return nullptr; // a program without the map library (most tests)
    auto* workspace = new MapWorkspace(this);
    fillPanel(mapArea(), workspace->canvasWidget());
    fillPanel(legendArea(), workspace->legendWidget());
    workspace->legendWidget()->show();
    workspace->setMapEpsg(mapSettings.epsg());
    // The project folder's map and the data root's base map.
    workspace->keptProjects = [] {
        QStringList files;
        for (const QString& folder : {Global_v::Path_projet, Global_v::Path_geomatique})
            if (!folder.isEmpty()) files << projectFile(folder);
        return files;
    };
    connect(workspace, &MapWorkspace::transferRequested, this, &TF_main::AddPolyTo);
    return workspace;
}

void TF_main::OuvrirProjet(const QString& Dir, const QString&)
{
    MapWorkspace* workspace = mapWorkspace();
    if (!workspace) return;
    QString error;
    if (!workspace->openProject(projectFile(Dir), &error)) Messages::show(error);
    if (!workspace->recoveredWrites().isEmpty()) Messages::show(workspace->recoveredWrites().join(QLatin1Char('\n')));
    FindLayers();
    // The zoom history starts from the extent the project opens on.
    if (MapTools* tools = mapTools()) tools->startHistory();
}

void TF_main::SauverProjet()
{
    MapWorkspace* workspace = mapWorkspace();
    if (!workspace || Global_v::Path_projet.isEmpty()) return;
    QString error;
    if (workspace->saveProject(projectFile(Global_v::Path_projet), &error) == MapWorkspace::SaveOutcome::Failed)
        Messages::show(error);
}

void TF_main::FindLayers()
{
    MapWorkspace* workspace = mapWorkspace();
    if (!workspace) return;
    workspace->findLayers();
    workspace->fillTransferMenu(polygonTransferMenu());
    if (MapTools* tools = mapTools()) tools->link.prepareSearches();
}

void TF_main::SelectLayer(const QString& Layer_name)
{
    if (MapWorkspace* workspace = mapWorkspace()) workspace->selectLayer(Layer_name);
}

bool TF_main::AjoutTheme(const QString& Dir, const QString& Fichier)
{
    MapWorkspace* workspace = mapWorkspace();
    if (!workspace) return false;
    // A selection or a drawing under way would aim at layers whose order is about to change.
    B_Annule_selectClick();
    QString error;
    if (workspace->addTheme(Dir, Fichier, &error).isEmpty()) {
        Messages::show(error);
        return false;
    }
    return true;
}

void TF_main::AddPolyTo(const QString& targetLayer)
{
    MapWorkspace* workspace = mapWorkspace();
    MapTools* tools = mapTools();
    if (!workspace || !tools) return;
    // The shapes of the selection list: those picked, or the polygon just drawn (its slot 0).
    QList<qint64> ids;
    for (int i = 0; i < 100; ++i)
        if (const auto& slot = tools->state.Tab_uid_selection.ids[i]) ids << *slot;
    if (!tools->state.Activeshp || ids.isEmpty()) {
        Messages::show(QStringLiteral("Aucun polygone n'est sélectionné : rien n'a été transféré vers %1.").arg(targetLayer));
        return;
    }
    QString error;
    if (workspace->transferFeatures(Global_v::Theme_actif, targetLayer, ids, &error) < 0) {
        Messages::show(error);
        return;
    }
    workspace->clearSelection(Global_v::Theme_actif);
    B_Annule_selectClick();
    workspace->refresh();
}

void TF_main::B_show_panel_lClick()
{
    mapWorkspace();
    QWidget* legend = legendArea();
    if (!legend) return;
    const bool visible = !legend->isVisibleTo(this);
    legend->setVisible(visible);
    if (B_add_theme) B_add_theme->setVisible(visible);
    if (B_del_theme) B_del_theme->setVisible(visible);
}

// Docks the theme panel in the left area (shown with everything that holds it) and opens it in
// the given mode.
static void dockThemePanel(TF_main* window, const QString& mode)
{
    // At the sheets' width: on a fresh start the area would otherwise open a few pixels wide.
    window->setPanelLeftOpen(true);
    F_gestion_theme->addTheme = [window](const QString& dir, const QString& file) { return window->AjoutTheme(dir, file); };
    F_gestion_theme->findLayers = [window] { window->FindLayers(); };
    // The search window stands over the docking area's top-left corner, where the panel has its
    // folders: it steps aside while the panel is open and comes back once it is closed.
    // A panel already open keeps what it will give back.
    const bool open = !F_gestion_theme->isHidden() && F_gestion_theme->parentWidget() == window->Panel_left;
    const bool searchShown = F_recherche && !F_recherche->isHidden() && F_recherche->parentWidget() == window->centralWidget();
    if (!open)
        F_gestion_theme->closed = [window, searchShown] {
            if (searchShown && F_recherche && window->Panel_left && !window->Panel_left->isHidden()) {
                F_recherche->show();
                F_recherche->raise();
            }
        };
    window->dockSheet(F_gestion_theme);
    if (searchShown) F_recherche->hide();
    F_gestion_theme->InitOpen_file(mode);
}

void TF_main::Ajout1Click()
{
    if (!F_gestion_theme || !Panel_left) return;
    dockThemePanel(this, QStringLiteral("SHP"));
    FindLayers();
}

void TF_main::Exporterlaslection1Click()
{
    if (!F_gestion_theme || !Panel_left) return;
    dockThemePanel(this, QStringLiteral("EXP"));
}

void TF_main::Eliminerlethemeactif1Click()
{
    MapWorkspace* workspace = mapWorkspace();
    if (!workspace) return;
    if (B_rule && B_rule->isCheckable()) B_rule->setChecked(false);
    workspace->removeLayer(Global_v::Theme_actif);
    FindLayers();
}

void TF_main::ToolButton1Click()
{
    MapWorkspace* workspace = mapWorkspace();
    if (!workspace) return;
    const QString target = askShapefile(this, QStringLiteral("Copie le thème actif sous un autre nom"));
    if (target.isEmpty()) return;
    QString error;
    if (!workspace->copyTheme(Global_v::Theme_actif, target, &error)) Messages::show(error);
}

void TF_main::SHP1Click()
{
    Messages::show(QStringLiteral("Les couches réseau stockées dans une base Access (Layers.mdb) ne peuvent pas être "
                                  "créées par ce système : conservez le thème en fichier SHP."));
}

void TF_main::CoucheRseauenSHP1Click()
{
    MapWorkspace* workspace = mapWorkspace();
    if (!workspace) return;
    const QString target = askShapefile(this, QStringLiteral("Couche Réseau en SHP"));
    if (target.isEmpty()) return;
    QString error;
    if (!workspace->exportTheme(Global_v::Theme_actif, target, &error)) Messages::show(error);
}

void TF_main::ToolButton5Click() { CoucheRseauenSHP1Click(); }

void TF_main::Gestiondesparamtresgomatiques1Click()
{
    Config_gis = new TConfig_gis(this);
    Config_gis->exec(); // frees itself when closed
    Config_gis = nullptr;
}

void TF_main::Appliquerlaconfigurationdebasepourlacarte1Click()
{
    if (MapWorkspace* workspace = mapWorkspace()) workspace->applyBaseConfiguration();
}

void TF_main::Annulerlaconfigurationdebase1Click()
{
    MapWorkspace* workspace = mapWorkspace();
    if (!workspace) return;
    QString error;
    if (!workspace->openProject(projectFile(Global_v::Path_geomatique), &error)) Messages::show(error);
    FindLayers();
    workspace->refresh();
}
