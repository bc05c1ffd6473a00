// The map project file: saved with relative paths, working layers left out, reopened with the
// same order, visibility and style; failures that keep what was there.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsfillsymbol.h>
#include <qgslayertree.h>
#include <qgsmapcanvas.h>
#include <qgsproject.h>
#include <qgsrenderer.h>
#include <qgsvectorlayer.h>

#include "MapFixtures.h"
#include "TestSupport.h"
#include "map/LayerReplace.h"
#include "map/MapStyles.h"
#include "map/MapWorkspace.h"
#include "platform/FileSetSwap.h"
#include "shell/Global_v.h"

namespace {

// Reads visibility from the layer's node in the project's layer tree, because the check box that
// the project file saves lives on that node and not on the layer.
bool visible(const MapWorkspace& workspace, QgsMapLayer* layer)
{
    return workspace.project()->layerTreeRoot()->findLayer(layer)->isVisible();
}

// Gives the colour of the renderer's first symbol, so a style applied with MapStyles::apply can be
// compared after a save and reopen.
QColor fillColour(QgsMapLayer* layer)
{
    auto* vector = qobject_cast<QgsVectorLayer*>(layer);
    QgsRenderContext context;
    const QgsSymbolList symbols = vector->renderer()->symbols(context);
    // An empty symbol list gives an invalid QColor, so a comparison with a real colour fails
    // instead of reading a missing symbol.
    return symbols.isEmpty() ? QColor() : symbols.first()->color();
}

// Keeps the order of workspace.layers(), so the comparisons below check the saved order as well as
// the names.
QStringList names(const MapWorkspace& workspace)
{
    QStringList list;
    for (QgsMapLayer* layer : workspace.layers()) list << layer->name();
    return list;
}

// Copies only the plain and hidden files at the top level, with no subfolders, which is enough for
// a folder that holds shapefiles and the project file side by side.
void copyFolder(const QString& from, const QString& to)
{
    // mkpath also creates missing parents, such as "Ailleurs" above "Projet".
    QDir().mkpath(to);
    for (const QFileInfo& file : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
        QFile::copy(file.absoluteFilePath(), QDir(to).filePath(file.fileName()));
}

// The layer uses the memory provider, so it has no file for the project to point to; the names
// passed in are the working-layer names that a save must leave out.
void addWorkingLayer(MapWorkspace& workspace, const QString& name)
{
    workspace.addLayerOnTop(new QgsVectorLayer(QStringLiteral("Polygon?crs=EPSG:32188"), name, QStringLiteral("memory")));
}

} // namespace

TEST(MapProject, SaveAndReopenKeepsOrderVisibilityAndStyleWithoutWorkingLayers)
{
    QTemporaryDir root;
    // The shapefiles and the project go in their own subfolder so that the whole folder can later
    // be copied elsewhere and the relative paths checked.
    const QString folder = root.filePath("Projet");
    QDir().mkpath(folder);
    for (const char* file : {"lots.shp", "peup.shp", "presc.shp"})
        MapFixtures::shapefile(folder, file, {"ID"});
    // The project file sits beside the layers, so a relative source is written as "./lots.shp".
    const QString projectFile = QDir(folder).filePath("Defaut.ttkgp");
    {
        // The workspace is scoped so it is destroyed before the saved file is read and reopened.
        MapWorkspace workspace;
        workspace.setMapEpsg(32188);
        for (const char* file : {"lots.shp", "peup.shp", "presc.shp"}) workspace.addTheme(folder, file);
        // Hides peup.shp through its tree node, the state that must come back hidden after
        // reopening.
        workspace.project()->layerTreeRoot()->findLayer(workspace.layerByName("peup.shp"))->setItemVisibilityChecked(false);
        MapStyles::PolygonStyle red;
        red.fill = Qt::red;
        MapStyles::apply(workspace.vectorLayer("presc.shp"), red);
        // Working layers go on top of the real themes to show that a save drops them wherever they
        // sit.
        for (const char* name : {"Temp_mesure", "Temp_poly", "temp_prop", "Points"}) addWorkingLayer(workspace, name);

        QString error;
        ASSERT_EQ(workspace.saveProject(projectFile, &error), MapWorkspace::SaveOutcome::Saved) << error;
        // The save also takes the working layers out of the live workspace, so only the three
        // themes remain, in their order.
        EXPECT_EQ(names(workspace), (QStringList{"lots.shp", "peup.shp", "presc.shp"}));
    }
    QFile saved(projectFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray xml = saved.readAll();
    EXPECT_TRUE(xml.contains("./lots.shp"));
    // The absolute folder path must not appear anywhere, or the copy under "Ailleurs" would still
    // point at the old folder.
    EXPECT_FALSE(xml.contains(QDir(folder).absolutePath().toUtf8())) << "paths must be relative to the project";
    EXPECT_FALSE(xml.contains("Temp_mesure"));
    // No hidden file, such as a staged copy of the project, may be left beside it; the message
    // lists any that are found.
    EXPECT_TRUE(QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty())
        << QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden).join(' ').toStdString();

    // The whole folder moved elsewhere still opens: the paths are relative.
    const QString moved = root.filePath("Ailleurs/Projet");
    copyFolder(folder, moved);
    MapWorkspace reopened;
    QString error;
    // Opening from the copy proves that the sources resolve against the project's new location.
    ASSERT_TRUE(reopened.openProject(QDir(moved).filePath("Defaut.ttkgp"), &error)) << error;
    EXPECT_EQ(names(reopened), (QStringList{"lots.shp", "peup.shp", "presc.shp"}));
    // A layer that could not be found at the new location would be invalid here.
    for (QgsMapLayer* layer : reopened.layers()) EXPECT_TRUE(layer->isValid()) << layer->name();
    EXPECT_TRUE(visible(reopened, reopened.layerByName("lots.shp")));
    EXPECT_FALSE(visible(reopened, reopened.layerByName("peup.shp")));
    EXPECT_EQ(fillColour(reopened.layerByName("presc.shp")), QColor(Qt::red));
    // The source now starts with the moved folder, so the layers were not read from the original
    // folder.
    EXPECT_TRUE(reopened.layerByName("lots.shp")->source().startsWith(QDir(moved).absolutePath()));
}

// Two workstations open one project; one removes a theme and saves; the other's save (at its
// closing) keeps that removal with its own change, leaving nothing staged; a save that finds the
// file deleted meanwhile does not recreate it.
TEST(MapProject, AProjectAnotherWorkstationSavedIsNotWrittenOver)
{
    QTemporaryDir dir;
    for (const char* file : {"lots.shp", "peup.shp"}) MapFixtures::shapefile(dir.path(), file, {"ID"});
    const QString projectFile = dir.filePath("Defaut.ttkgp");
    {
        // The first save creates the file that both workstations then open.
        MapWorkspace first;
        for (const char* file : {"lots.shp", "peup.shp"}) first.addTheme(dir.path(), file);
        ASSERT_EQ(first.saveProject(projectFile), MapWorkspace::SaveOutcome::Saved);
    }
    // Two workspaces on one file stand for two workstations: "other" saves first, then "here"
    // saves with an older copy of the project in memory.
    MapWorkspace other, here;
    QString error;
    ASSERT_TRUE(other.openProject(projectFile, &error)) << error;
    ASSERT_TRUE(here.openProject(projectFile, &error)) << error;
    // The removal is saved by "other" while "here" still holds peup.shp.
    other.project()->removeMapLayer(other.layerByName("peup.shp"));
    ASSERT_EQ(other.saveProject(projectFile, &error), MapWorkspace::SaveOutcome::Saved) << error;

    // The change that "here" makes on its own, which must survive next to the other workstation's
    // removal.
    here.project()->layerTreeRoot()->findLayer(here.layerByName("lots.shp"))->setItemVisibilityChecked(false);
    // Saved, not refused: the save combines the file as "other" left it with this change instead
    // of writing its own stale layer list over it.
    EXPECT_EQ(here.saveProject(projectFile, &error), MapWorkspace::SaveOutcome::Saved) << error;
    MapWorkspace reopened;
    ASSERT_TRUE(reopened.openProject(projectFile, &error)) << error;
    // peup.shp stays removed even though "here" still held it when it saved.
    EXPECT_EQ(names(reopened), QStringList{"lots.shp"});
    EXPECT_FALSE(visible(reopened, reopened.layerByName("lots.shp")));
    // Whatever the merging save staged beside the project has been removed.
    EXPECT_TRUE(QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty()) << "nothing staged left";

    // Deleting the file stands for another workstation removing the project between two saves.
    ASSERT_TRUE(QFile::remove(projectFile));
    here.project()->layerTreeRoot()->findLayer(here.layerByName("lots.shp"))->setItemVisibilityChecked(true);
    // A save that finds its file gone fails instead of writing a new one.
    EXPECT_EQ(here.saveProject(projectFile, &error), MapWorkspace::SaveOutcome::Failed);
    EXPECT_TRUE(error.startsWith("Le projet cartographique n'a pas été enregistré (thèmes, styles et vue de la carte de ce "
                                 "poste). Le fichier " + projectFile + " a été supprimé par un autre poste"))
        << error;
    // The file stays deleted after the failed save.
    EXPECT_FALSE(QFile::exists(projectFile));
}

TEST(MapProject, NothingLeftButWorkingLayersKeepsThePreviousFile)
{
    QTemporaryDir dir;
    // Known content that must come through untouched when the save has nothing to write.
    const QString projectFile = TestSupport::writeFile(dir.filePath("Defaut.ttkgp"), "<qgis>previous</qgis>");
    MapWorkspace workspace;
    addWorkingLayer(workspace, "Temp_mesure");
    addWorkingLayer(workspace, "Temp_paf_split");
    // With only working layers there is no theme to save, so the outcome is NoLayer and the file
    // is not rewritten.
    EXPECT_EQ(workspace.saveProject(projectFile), MapWorkspace::SaveOutcome::NoLayer);
    // The working layers are still removed from the workspace, as on an ordinary save.
    EXPECT_TRUE(workspace.layers().isEmpty());
    QFile file(projectFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte-for-byte equality shows that the previous file was neither rewritten nor truncated.
    EXPECT_EQ(file.readAll(), QByteArray("<qgis>previous</qgis>"));
}

TEST(MapProject, OpeningFailuresAreReported)
{
    QTemporaryDir dir;
    MapWorkspace workspace;
    QString error;
    // A project file that does not exist is refused, and the message names it.
    EXPECT_FALSE(workspace.openProject(dir.filePath("Defaut.ttkgp"), &error));
    EXPECT_TRUE(error.contains("Defaut.ttkgp")) << error;

    // A layer whose file went away is named, and kept so that the next save does not lose it.
    MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"});
    MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP"});
    workspace.addTheme(dir.path(), "lots.shp");
    workspace.addTheme(dir.path(), "peup.shp");
    ASSERT_EQ(workspace.saveProject(dir.filePath("Defaut.ttkgp")), MapWorkspace::SaveOutcome::Saved);
    // Every file of peup's set is removed, so the saved project points at a layer that is gone.
    for (const char* ext : {"shp", "shx", "dbf", "prj", "cpg"}) QFile::remove(dir.filePath(QStringLiteral("peup.") + ext));
    MapWorkspace reopened;
    error.clear();
    // The opening reports a failure but still loads the project.
    EXPECT_FALSE(reopened.openProject(dir.filePath("Defaut.ttkgp"), &error));
    EXPECT_TRUE(error.contains("peup.shp")) << error;
    // The missing layer stays listed under its name, so a later save still writes it into the
    // project.
    EXPECT_EQ(names(reopened), (QStringList{"lots.shp", "peup.shp"}));
    // The layer whose files remain opens normally despite its neighbour's failure.
    EXPECT_TRUE(reopened.layerByName("lots.shp")->isValid());
}

// A damaged layer opens valid but incomplete, the map library's complaint going nowhere a user
// sees: an index (.shx) that cannot be followed draws nothing, a table (.dbf) cut short opens the
// rows it holds, a missing table opens the shapes without attributes. Such a layer is named with
// its reason at opening, and refused with the reason when added as a theme; a table longer than
// its header announces is whole.
TEST(MapProject, ADamagedLayerIsNamedWithItsReason)
{
    // Two shapes give the index two entries and the table two rows, so damage can reach the second
    // entry or row on its own.
    const QList<MapFixtures::Polygon> two{{QRectF(300000, 5000000, 100, 100), {"A"}},
                                          {QRectF(300200, 5000000, 100, 100), {"B"}}};
    // Opening ReadWrite keeps the file's length, and the bytes at the given offset are overwritten
    // in place.
    const auto patch = [](const QString& path, qint64 at, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(at);
        f.write(bytes);
    };
    // Each case damages peup's files after a good save; an empty reason means the damage must not
    // count, as in the padded table.
    const struct {
        const char* name;
        std::function<void(const QString& dir)> damage;
        // Offset 100 in the .shx is its first entry, just after the 100-byte header of the
        // shapefile index format; with 8 bytes per entry, offset 108 is the second entry.
        const char* reason; // empty: the layer is whole
    } cases[] = {
        {"zeroed index records", [&](const QString& dir) { patch(dir + "/peup.shx", 100, QByteArray(16, '\0')); },
         "l'entrée 1 de son index peup.shx désigne une forme hors du fichier peup.shp"},
        {"an index record past the end of the .shp",
         [&](const QString& dir) { patch(dir + "/peup.shx", 108, QByteArray("\x00\x10\x00\x00", 4)); },
         "l'entrée 2 de son index peup.shx désigne une forme hors du fichier peup.shp"},
        {"a cut .shp",
         [](const QString& dir) { ASSERT_TRUE(QFile::resize(dir + "/peup.shp", QFileInfo(dir + "/peup.shp").size() - 20)); },
         "l'entrée 2 de son index peup.shx désigne une forme hors du fichier peup.shp"},
        {"a table cut after its first row",
         [](const QString& dir) {
             QFile f(dir + "/peup.dbf");
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const QByteArray head = f.read(12);
             // Bytes 8–9 of a dBase header hold the header length and bytes 10–11 the row length,
             // both little-endian, so the file keeps the header and one row: for instance a
             // 65-byte header and 11-byte rows give 76 bytes.
             ASSERT_TRUE(f.resize((quint8(head[8]) | quint8(head[9]) << 8) + (quint8(head[10]) | quint8(head[11]) << 8)));
         },
         "son fichier de données peup.dbf est incomplet : son en-tête annonce 2 enregistrement(s), sa taille en contient 1"},
        {"a missing table", [](const QString& dir) { ASSERT_TRUE(QFile::remove(dir + "/peup.dbf")); },
         "son fichier de données peup.dbf est absent"},
        {"a table of fewer rows than shapes", [&](const QString& dir) { patch(dir + "/peup.dbf", 4, QByteArray("\x01\x00\x00\x00", 4)); },
         "son fichier de données peup.dbf a 1 enregistrement(s) pour 2 forme(s)"},
        {"a table padded after its rows",
         [](const QString& dir) {
             QFile f(dir + "/peup.dbf");
             ASSERT_TRUE(f.open(QIODevice::Append));
             // Appending 300 spaces leaves the record count in the header at 2; a table longer
             // than its header announces is whole, so this case expects no reason.
             f.write(QByteArray(300, ' '));
         },
         ""},
    };
    // Each case builds its own folder, so damage from one case never reaches the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"});
        MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP"}, two);
        {
            MapWorkspace workspace;
            // addTheme returns the names of the layers it added; a refused layer gives an empty
            // list.
            ASSERT_EQ(workspace.addTheme(dir.path(), "lots.shp"), QStringList{"lots.shp"});
            ASSERT_EQ(workspace.addTheme(dir.path(), "peup.shp"), QStringList{"peup.shp"});
            ASSERT_EQ(workspace.saveProject(dir.filePath("Defaut.ttkgp")), MapWorkspace::SaveOutcome::Saved);
        }
        // The damage comes after the save, so the project still refers to a layer that was whole
        // when saved.
        c.damage(dir.path());
        const QString reason = QString::fromUtf8(c.reason);
        MapWorkspace reopened;
        QString error;
        // Opening succeeds only when the damage does not count; a damaged layer still opens, but
        // the call returns false.
        EXPECT_EQ(reopened.openProject(dir.filePath("Defaut.ttkgp"), &error), reason.isEmpty());
        // The whole message is compared, including the reason in parentheses after the layer's
        // name.
        EXPECT_EQ(error, reason.isEmpty() ? QString()
                                          : QStringLiteral("Les couches suivantes du projet sont endommagées : peup.shp (%1). "
                                                           "Elles sont affichées en lecture seule : aucun outil ne les "
                                                           "modifie.").arg(reason));
        EXPECT_EQ(names(reopened), (QStringList{"lots.shp", "peup.shp"}));
        // Only the damaged layer is made read-only; the untouched lots.shp stays editable.
        EXPECT_EQ(reopened.vectorLayer("peup.shp")->readOnly(), !reason.isEmpty());
        EXPECT_FALSE(reopened.vectorLayer("lots.shp")->readOnly());

        // A fresh workspace checks the other path, adding the same files as a theme, where damage
        // refuses the layer instead of opening it read-only.
        MapWorkspace adding;
        error.clear();
        EXPECT_EQ(adding.addTheme(dir.path(), "peup.shp", &error), reason.isEmpty() ? QStringList{"peup.shp"} : QStringList());
        EXPECT_EQ(error, reason.isEmpty() ? QString()
                                          : QStringLiteral("Le fichier peup.shp ne peut pas être lu : %1. Refaites le fichier "
                                                           "SHP (avec son index .shx et sa table .dbf) depuis son origine.").arg(reason));
    }
}

// A layer the map library cannot open at all, or opens without its table, is named with what
// keeps it from being read: its index missing or cut inside its header, or a replacement of its
// files that another workstation began and did not finish (its files set aside in the staging
// folders, left to that workstation).
TEST(MapProject, ALayerThatCannotBeOpenedIsNamedWithItsReason)
{
    const struct {
        const char* name;
        std::function<void(const QString& dir)> damage;
        const char* reason;
        // The default heading is for layers that do not open at all; a case whose layer opens
        // without its table overrides it with "endommagées".
        const char* heading = "introuvables ou illisibles"; // opened valid but incomplete: "endommagées"
    } cases[] = {
        {"its index removed", [](const QString& dir) { ASSERT_TRUE(QFile::remove(dir + "/peup.shx")); },
         "son index peup.shx est absent"},
        {"its index cut inside its header", [](const QString& dir) { ASSERT_TRUE(QFile::resize(dir + "/peup.shx", 60)); },
         "son index peup.shx n'a pas la taille d'un index de formes"},
        {"a replacement interrupted on another workstation",
         [](const QString& dir) {
             // The key carries the host and program number that the expected reason repeats,
             // "poste2.agence" and "4242".
             const QString key = QStringLiteral("poste2.agence_4242_Ab12Cd");
             // Two hidden staging folders beside the layer, one for new files and one for the
             // files set aside, both named after the layer and the key.
             const QString fresh = dir + "/.kaldo-nouveau-peup-" + key, old = dir + "/.kaldo-ancien-peup-" + key;
             ASSERT_TRUE(QDir().mkpath(fresh) && QDir().mkpath(old));
             QByteArray list;
             for (const char* ext : {"shp", "shx", "dbf", "prj", "cpg"}) {
                 const QString name = QStringLiteral("peup.") + ext;
                 // The new folder receives a copy of each file, while the original is moved into
                 // the set-aside folder, so the layer's own files are gone from its folder.
                 QFile::copy(dir + '/' + name, fresh + '/' + name);
                 ASSERT_TRUE(QFile::rename(dir + '/' + name, old + '/' + name));
                 // Each file moved gets a line "+name" in the list written to the new folder.
                 list += '+' + name.toUtf8() + '\n';
             }
             TestSupport::writeFile(fresh + "/.liste", list);
         },
         "le remplacement de ses fichiers commencé par le poste poste2.agence (programme 4242) n'est pas terminé"},
        {"a replacement on another workstation stopped after setting the table aside",
         [](const QString& dir) {
             // Here only the table has been set aside: the .shp and .shx stay in place, and the
             // new folder is left empty with no list.
             const QString old = dir + "/.kaldo-ancien-peup-poste2.agence_4242_Ab12Cd";
             ASSERT_TRUE(QDir().mkpath(dir + "/.kaldo-nouveau-peup-poste2.agence_4242_Ab12Cd") && QDir().mkpath(old));
             // With its table gone the layer still opens from its shapes, hence the "endommagées"
             // heading for this case.
             ASSERT_TRUE(QFile::rename(dir + "/peup.dbf", old + "/peup.dbf"));
         },
         "le remplacement de ses fichiers commencé par le poste poste2.agence (programme 4242) n'est pas terminé",
         "endommagées"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"});
        MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP"});
        {
            MapWorkspace workspace;
            workspace.addTheme(dir.path(), "lots.shp");
            workspace.addTheme(dir.path(), "peup.shp");
            ASSERT_EQ(workspace.saveProject(dir.filePath("Defaut.ttkgp")), MapWorkspace::SaveOutcome::Saved);
        }
        c.damage(dir.path());
        MapWorkspace reopened;
        QString error;
        EXPECT_FALSE(reopened.openProject(dir.filePath("Defaut.ttkgp"), &error));
        // Only the start is compared, because the message continues after the reason.
        EXPECT_TRUE(error.startsWith(QStringLiteral("Les couches suivantes du projet sont %1 : peup.shp (%2")
                                         .arg(QString::fromUtf8(c.heading), QString::fromUtf8(c.reason))))
            << error.toStdString();
        // The intact layer is not named among the faulty ones.
        EXPECT_FALSE(error.contains("lots.shp"));
    }
}

TEST(MapProject, SavedViewOutsideEveryLayerOpensOnTheWholeMap)
{
    QTemporaryDir dir;
    MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"});
    const QString projectFile = dir.filePath("Defaut.ttkgp");
    // A view inside the lots fixture, whose shapes lie within 300000–300100 by 5000000–5000100.
    const QgsRectangle inside(300020, 5000020, 300060, 5000060);
    struct Case { const char* name; QgsRectangle saved; bool kept; };
    const Case cases[] = {
        {"View over the lots is kept", inside, true},
        // Coordinates of another zone, or anywhere the layers are not.
        {"View far from every layer", QgsRectangle(-500000, 100, -499000, 1100), false},
    };
    for (const Case& c : cases) {
        {
            MapWorkspace workspace;
            workspace.setMapEpsg(32188);
            workspace.addTheme(dir.path(), "lots.shp");
            // The view is set before saving so that it is written into the project.
            workspace.canvas()->setExtent(c.saved);
            ASSERT_EQ(workspace.saveProject(projectFile), MapWorkspace::SaveOutcome::Saved) << c.name;
        }
        MapWorkspace reopened;
        // The map projection is set before opening, as on the saving side.
        reopened.setMapEpsg(32188);
        QString error;
        ASSERT_TRUE(reopened.openProject(projectFile, &error)) << c.name << error.toStdString();
        const QgsRectangle shown = reopened.canvas()->extent();
        // Both cases must show the lots, whether the saved view was kept or replaced by the whole
        // map.
        EXPECT_TRUE(shown.intersects(QgsRectangle(300000, 5000000, 300100, 5000100))) << c.name;
        // The far view's centre is never on screen after reopening.
        EXPECT_EQ(shown.contains(QgsPointXY(-499500, 600)), false) << c.name;
        // Only a kept view is checked for holding its own centre.
        if (c.kept) EXPECT_TRUE(shown.contains(inside.center())) << c.name;
    }
}

// A project whose file holds no view, written by another tool that has no viewer or edited by hand,
// opens on the whole map with its layers drawn.
TEST(MapProject, AProjectWithoutAViewOpensOnTheWholeMapDrawn)
{
    // Each variant rewrites a saved project so that it holds no view, in the way another tool or a
    // hand edit would leave it.
    for (const auto& c : TestSupport::projectsWithoutView()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"});
        const QString projectFile = dir.filePath("Defaut.ttkgp");
        {
            MapWorkspace workspace;
            workspace.setMapEpsg(32188);
            workspace.addTheme(dir.path(), "lots.shp");
            workspace.canvas()->setExtent(QgsRectangle(300020, 5000020, 300040, 5000040));
            ASSERT_EQ(workspace.saveProject(projectFile), MapWorkspace::SaveOutcome::Saved);
        }
        QString why;
        // The rewrite reports why it failed through "why".
        ASSERT_TRUE(c.rewrite(projectFile, &why)) << why.toStdString();
        QFile written(projectFile);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Checks that the rewrite really removed the view element before the project is opened.
        ASSERT_FALSE(written.readAll().contains("<mapcanvas"));

        MapWorkspace reopened;
        reopened.setMapEpsg(32188);
        QString error;
        ASSERT_TRUE(reopened.openProject(projectFile, &error)) << error.toStdString();
        ASSERT_EQ(names(reopened), QStringList{"lots.shp"});
        // Without a saved view the map opens on the whole extent of its layers.
        EXPECT_TRUE(reopened.canvas()->extent().contains(QgsRectangle(300000, 5000000, 300100, 5000100)))
            << reopened.canvas()->extent().toString().toStdString();
        // The rendering and the pixel count below show that the layers are drawn, not only that
        // the extent is right.
        const QImage drawn = reopened.render(QSize(120, 120));
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) inked += QColor(drawn.pixel(x, y)) != Qt::white;
        EXPECT_GT(inked, 100) << "the lots are not drawn";
    }
}

// A layer rewrite interrupted half-way (files set aside, some new ones in place, as a crash leaves
// them) is finished when the project opens: the layer is whole with its new content, nothing is
// left in staging folders, and the opening says so.
TEST(MapProject, AnInterruptedLayerRewriteIsFinishedAtOpening)
{
    QTemporaryDir dir;
    const QString layers = dir.filePath("couches");
    QDir().mkpath(layers);
    // Two features, so deleting one gives new content that is easy to tell apart by feature count.
    MapFixtures::shapefile(layers, "peup.shp", {"ID_PEUP"},
                           {{QRectF(300000, 5000000, 100, 100), {"S1"}}, {QRectF(300100, 5000000, 100, 100), {"S2"}}});
    {
        MapWorkspace workspace;
        workspace.addTheme(layers, "peup.shp");
        ASSERT_EQ(workspace.saveProject(dir.filePath("Defaut.ttkgp")), MapWorkspace::SaveOutcome::Saved);
        // The program stops just before the new table goes into place.
        struct Stopped {};
        // The hook runs before each step of the file swap, with the step's name; throwing when the
        // new peup.dbf is about to be put in place stops the swap as a crash would.
        FileSetSwap::beforeStep = [](const QString& step) {
            if (step.endsWith("peup.dbf") && step.startsWith("mise en place")) throw Stopped{};
        };
        LayerEdit edit;
        // Deleting feature 0 leaves one feature in the rewritten layer.
        edit.deleted << 0;
        EXPECT_THROW(LayerReplace::apply(workspace.vectorLayer("peup.shp"), edit), Stopped);
        // Clearing the hook keeps it from stopping any later file swap.
        FileSetSwap::beforeStep = nullptr;
    }
    // The old table has been set aside and the new one is not yet in place, the state that a crash
    // at this step leaves.
    ASSERT_FALSE(QFile::exists(QDir(layers).filePath("peup.dbf")));

    MapWorkspace reopened;
    QString error;
    // Opening finishes the interrupted swap before the layer is loaded, so it succeeds.
    ASSERT_TRUE(reopened.openProject(dir.filePath("Defaut.ttkgp"), &error)) << error;
    // The workspace keeps one message for each rewrite it finished.
    ASSERT_EQ(reopened.recoveredWrites().size(), 1);
    EXPECT_EQ(reopened.recoveredWrites().first(),
              QStringLiteral("Le remplacement interrompu des fichiers « peup » dans %1 a été terminé.")
                  .arg(QDir::toNativeSeparators(layers)));
    QgsVectorLayer* layer = reopened.vectorLayer("peup.shp");
    ASSERT_TRUE(layer && layer->isValid());
    // One feature means the new content was put in place, not the old content restored.
    EXPECT_EQ(layer->featureCount(), 1);
    // No staging folder, hidden or not, remains in the layers' folder.
    EXPECT_TRUE(QDir(layers).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
