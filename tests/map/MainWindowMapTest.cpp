// The main window's map commands wired to the workspace: project opened and saved, theme bar,
// theme panel, removal of the active theme, transfer menu.
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgssinglesymbolrenderer.h>
#include <qgssymbol.h>
#include <qgsvectorlayer.h>

#include "MapFixtures.h"
#include "TestSupport.h"
#include "map/ManagementPlan.h"
#include "map/MapLink.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "map/TF_gestion_theme.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

namespace {

// Collects the text of each action in menu order, so the transfer menu can be compared with a list
// of theme names.
QStringList captions(const QMenu* menu)
{
    QStringList list;
    for (const QAction* item : menu->actions()) list << item->text();
    return list;
}

// Each test starts from reset globals and a temporary project folder holding two shapefiles and a
// Defaut.ttkgp project that lists them, lots first; recorder keeps every message shown so a test
// can require none or exactly the expected ones.
class MainWindowMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        Global_v::reset();
        Global_v::Path_projet = dir.path() + '/';
        // The lot layer holds one 500 m square with EX_PEUP empty; the stand layer holds two 100 m
        // squares, S1 and S2, side by side inside it.
        MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP", "EX_PEUP"}, {{QRectF(300000, 5000000, 500, 500), {"L1", ""}}});
        MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP", "NOM"},
                               {{QRectF(300000, 5000000, 100, 100), {"S1", "a"}}, {QRectF(300100, 5000000, 100, 100), {"S2", "b"}}});
        // This workspace only writes the project file the window opens; the themes are added in
        // the order lots.shp, peup.shp, which the transfer menu is expected to keep.
        MapWorkspace project;
        project.addTheme(dir.path(), "lots.shp");
        project.addTheme(dir.path(), "peup.shp");
        project.saveProject(dir.filePath("Defaut.ttkgp"));
    }
    QTemporaryDir dir;
    Messages::Recorder recorder;
};

} // namespace

TEST_F(MainWindowMap, FirstActivationOpensTheProjectAndCloseSavesIt)
{
    TF_main window;
    // A no-op, so the first activation runs without showing the update offer.
    window.showUpdateOffer = [] {};
    // The first activation opens the project, so the two themes are loaded and the lot and stand
    // roles are expected to name lots.shp and peup.shp.
    window.FormActivate();
    ASSERT_NE(window.mapWorkspace(), nullptr);
    EXPECT_EQ(window.mapWorkspace()->layers().size(), 2);
    EXPECT_EQ(Global_v::Layer_lot, "lots.shp");
    EXPECT_EQ(Global_v::Layer_peuplement, "peup.shp");
    EXPECT_EQ(captions(window.polygonTransferMenu()), (QStringList{"lots.shp", "peup.shp"}));
    // The first activation showed the theme bar; the button hides it with its theme buttons.
    EXPECT_TRUE(window.legendArea()->isVisibleTo(&window));
    window.B_show_panel_lClick();
    EXPECT_FALSE(window.legendArea()->isVisibleTo(&window));
    EXPECT_FALSE(window.B_add_theme->isVisible());

    // Transfer of the stands picked with Shift into the lot layer through the menu.
    window.SelectLayer("peup.shp");
    ASSERT_EQ(Global_v::Theme_actif, "peup.shp");
    QgsVectorLayer* stands = window.mapWorkspace()->vectorLayer("peup.shp");
    // Select_lyr is set directly and both stands, ids 0 and 1, are picked with Shift and selected
    // on the layer, as a user's Shift clicks would leave them.
    window.mapTools()->state.Select_lyr = stands;
    for (qint64 id : {0, 1}) {
        window.mapTools()->state.shiftPick(*MapLink::shape(stands, id));
        stands->select(id);
    }
    // The first entry is lots.shp, so the two picked stands are written into it: a fresh OGR
    // reader of the file counts 1 + 2 = 3 features, and the stand selection is emptied.
    window.polygonTransferMenu()->actions().first()->trigger();
    QgsVectorLayer lots(dir.filePath("lots.shp"), "lots", "ogr");
    EXPECT_EQ(lots.featureCount(), 3);
    EXPECT_EQ(window.mapWorkspace()->vectorLayer("peup.shp")->selectedFeatureCount(), 0);

    // The active theme removed: nothing names it any more.
    window.Eliminerlethemeactif1Click();
    EXPECT_EQ(Global_v::Theme_actif, "");
    EXPECT_EQ(Global_v::Layer_peuplement, "");
    EXPECT_EQ(captions(window.polygonTransferMenu()), QStringList{"lots.shp"});

    // Closing writes the project back, so a new workspace reopening Defaut.ttkgp finds only the
    // one theme left; the recorder must still be empty after the whole sequence.
    window.FormClose();
    MapWorkspace reopened;
    ASSERT_TRUE(reopened.openProject(dir.filePath("Defaut.ttkgp")));
    EXPECT_EQ(reopened.layers().size(), 1);
    EXPECT_TRUE(recorder.shown.isEmpty()) << recorder.shown.join('\n');
}

TEST_F(MainWindowMap, ThemePanelAddsTheChosenFileAndScansRoles)
{
    // A third file whose ID_PRESC field should make it the prescription layer once added through
    // the panel.
    MapFixtures::shapefile(dir.path(), "parcelles.shp", {"ID_PRESC"});
    TF_main window;
    // F_gestion_theme is a global the window uses; it is created here and deleted and set to
    // nullptr at the end, so no later test sees a dangling pointer.
    F_gestion_theme = new TF_gestion_theme;
    window.OuvrirProjet(Global_v::Path_projet, "defaut.fpf");
    // Defaut_dir points the panel at the folder that holds parcelles.shp.
    Global_v::Defaut_dir = dir.path();
    window.Ajout1Click();
    EXPECT_TRUE(F_gestion_theme->isVisibleTo(&window));
    QListWidget* files = F_gestion_theme->FileListBox1;
    // Only parcelles.shp is left selected, so Button1Click adds that one file.
    for (int i = 0; i < files->count(); ++i) files->item(i)->setSelected(files->item(i)->text() == "parcelles.shp");
    F_gestion_theme->Button1Click();
    EXPECT_EQ(Global_v::Layer_prescription, "parcelles.shp");
    EXPECT_EQ(window.mapWorkspace()->layers().last()->name(), "parcelles.shp");

    // Without a default folder the panel opens where the map's layers are, not at the data root.
    Global_v::Defaut_dir.clear();
    // Path_geomatique points to another folder, the system temp, so the check shows that the panel
    // opened in the layers' folder and not there.
    Global_v::Path_geomatique = QDir::tempPath();
    window.Ajout1Click();
    EXPECT_EQ(QDir(F_gestion_theme->folder()), QDir(dir.path()));
    EXPECT_TRUE(F_gestion_theme->listedFiles().contains("lots.shp")) << F_gestion_theme->listedFiles().join('|').toStdString();
    F_gestion_theme->Button2Click();
    delete F_gestion_theme;
    F_gestion_theme = nullptr;
}

TEST_F(MainWindowMap, MissingProjectIsReported)
{
    // With the project file gone, opening reports exactly one message, and it names the file.
    QFile::remove(dir.filePath("Defaut.ttkgp"));
    TF_main window;
    window.OuvrirProjet(Global_v::Path_projet, "defaut.fpf");
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown.first().contains("Defaut.ttkgp"));
    // Closing with no layer writes nothing.
    window.FormClose();
    EXPECT_FALSE(QFile::exists(dir.filePath("Defaut.ttkgp")));
}

// "Charger la légende du PPMV" says what it did to the active theme, or why it did nothing.
TEST_F(MainWindowMap, ThePpmvLegendCommandSaysWhatItDid)
{
    // A separate temporary folder serves as XDG_DATA_HOME, so Paths::userFolder resolves inside
    // it; the ASSERT stops the test before any legend could be written elsewhere.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8()); // the per-user folder that keeps the legend
    TF_main window;
    window.OuvrirProjet(Global_v::Path_projet, "defaut.fpf");
    const QString legend = QDir(Paths::userFolder()).filePath("ppmv_temp.ini");
    ASSERT_TRUE(legend.startsWith(home.path())) << legend.toStdString();

    // Three calls in turn: no active theme, then peup.shp active with no legend saved yet, then a
    // legend saved; each one adds one message, and the messages are checked in this order at the
    // end.
    Global_v::Theme_actif.clear();
    window.ChargerlalgendeduPPMV1Click();
    window.SelectLayer("peup.shp");
    Global_v::Theme_actif = "peup.shp";
    window.ChargerlalgendeduPPMV1Click();
    QgsVectorLayer* lots = window.mapWorkspace()->vectorLayer("lots.shp");
    auto* symbol = QgsSymbol::defaultSymbol(QgsWkbTypes::PolygonGeometry);
    symbol->setColor(QColor(12, 34, 56));
    // The legend is saved from lots.shp with the colour (12, 34, 56), so the third call gives
    // peup.shp that colour.
    lots->setRenderer(new QgsSingleSymbolRenderer(symbol));
    ASSERT_TRUE(ManagementPlan::saveLegend(lots, legend));
    window.ChargerlalgendeduPPMV1Click();
    // Restored before the checks, since the ASSERT below can end the test early.
    qunsetenv("XDG_DATA_HOME");

    EXPECT_EQ(recorder.shown,
              QStringList({"Aucun thème actif : choisissez dans la barre de thèmes la couche qui prendra la légende du "
                           "PPMV. Rien n'a été changé.",
                           "Aucune légende du PPMV n'a été sauvegardée : le fichier " + legend
                               + " n'existe pas. Le thème peup.shp garde la sienne.",
                           "La légende du PPMV est appliquée au thème peup.shp."}));
    auto* renderer = dynamic_cast<QgsSingleSymbolRenderer*>(window.mapWorkspace()->vectorLayer("peup.shp")->renderer());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->symbol()->color(), QColor(12, 34, 56));
}
