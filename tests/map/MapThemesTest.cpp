// Themes added by file kind, removed, copied, exported, and polygons transferred between them.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgslayertreeview.h>
#include <qgsmapcanvas.h>
#include <qgsrasterlayer.h>
#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
#include "MapFixtures.h"
#include "TestSupport.h"
#include "map/MapWorkspace.h"
#include "shell/Global_v.h"

namespace {

QStringList fieldNames(const QgsVectorLayer* layer)
{
    QStringList names;
    for (const QgsField& field : layer->fields()) names << field.name();
    return names;
}

// Reads every feature's attributes as text and writes a null value as "<null>", so a null stays
// distinct from an empty string. The rows are sorted, so comparisons do not depend on the order
// the provider returns features in.
QList<QStringList> rows(QgsVectorLayer* layer)
{
    QList<QStringList> result;
    QgsFeature feature;
    QgsFeatureIterator it = layer->getFeatures();
    while (it.nextFeature(feature)) {
        QStringList values;
        for (const QVariant& value : feature.attributes()) values << (value.isNull() ? QStringLiteral("<null>") : value.toString());
        result << values;
    }
    // QStringList compares element by element, so the rows sort by their first column first; for
    // example {"Bouleaux"} comes before {"D'Amour"}, and a row starting "S3" comes before one
    // starting "T0".
    std::sort(result.begin(), result.end());
    return result;
}

// Every file of a shapefile (.shp, .shx, .dbf, .prj, …), by name, with its bytes.
QMap<QString, QByteArray> filesOf(const QString& shp)
{
    // Matches completeBaseName plus ".*" in the shapefile's folder, so "Lots.shp" yields Lots.shp,
    // Lots.shx, Lots.dbf and any other file with that base name, each with its bytes, ready for
    // byte-for-byte comparison.
    const QFileInfo info(shp);
    return TestSupport::folderFiles(info.absolutePath(), {info.completeBaseName() + ".*"});
}

// Three adjacent 100 × 100 squares along x, starting at 300000, 300100 and 300200. Their values
// fill the layer's fields in the order the test names them. Stand "S2" is the middle square.
const QList<MapFixtures::Polygon> ThreeStands{
    {QRectF(300000, 5000000, 100, 100), {"S1", "P1", "Bouleaux", "1"}},
    {QRectF(300100, 5000000, 100, 100), {"S2", "P1", "Érables", "2"}},
    {QRectF(300200, 5000000, 100, 100), {"S3", "P2", "D'Amour", "3"}},
};

} // namespace

TEST(MapThemes, FileKindFollowsTheExtension)
{
    // A real shapefile and GeoTIFF sit beside one-byte placeholder files whose refusal the tests
    // expect from the name alone.
    QTemporaryDir dir;
    MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"});
    MapFixtures::geotiff(dir.path(), "SHP_ortho.tif");
    for (const char* name : {"scan.ecw", "image.sid", "reseau.ttkls", "notes.txt"})
        TestSupport::writeFile(dir.filePath(name), "x");
    // Unlike the placeholders, the .dgn file starts with a fixed eight-byte header and is padded
    // with 504 zero bytes to 512 bytes; its expected refusal mentions "version 8".
    TestSupport::writeFile(dir.filePath("plan_v8.dgn"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    struct Case {
        const char* file;
        bool added;
        bool raster;
        const char* messagePart;
    };
    // An empty messagePart is contained in any string, so for the two accepted files the error
    // text is not checked; acceptance rests only on addTheme returning a non-empty list.
    // "absent.shp" is never written to the folder.
    const Case cases[] = {
        {"lots.shp", true, false, ""},
        {"SHP_ortho.tif", true, true, ""},
        {"scan.ecw", false, false, "ECW"},
        {"image.sid", false, false, "MrSID"},
        {"reseau.ttkls", false, false, "Access"},
        {"plan_v8.dgn", false, false, "version 8"},
        {"notes.txt", false, false, "n'est pas reconnu"},
        {"absent.shp", false, false, "ne peut pas être lu"},
    };
    // One workspace serves every case, so each accepted file must end up last in layers(), above
    // the one added before it.
    MapWorkspace workspace;
    for (const Case& c : cases) {
        QString error;
        const QStringList added = workspace.addTheme(dir.path(), c.file, &error);
        EXPECT_EQ(!added.isEmpty(), c.added) << c.file;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.messagePart))) << c.file << ": " << error;
        if (!c.added) continue;
        // Accepted themes are looked up by the file name exactly as passed to addTheme.
        QgsMapLayer* layer = workspace.layerByName(c.file);
        ASSERT_NE(layer, nullptr) << c.file;
        EXPECT_EQ(layer->type() == QgsMapLayerType::RasterLayer, c.raster) << c.file;
        EXPECT_EQ(workspace.layers().last(), layer) << c.file << " goes on top";
    }
    // Only the shapefile and the GeoTIFF were added; every refused file left the layer list
    // untouched.
    EXPECT_EQ(workspace.layers().size(), 2);
}

TEST(MapThemes, RemovingTheActiveThemeLeavesNothingAimedAtIt)
{
    QTemporaryDir dir;
    // Global_v holds process-wide state (active theme, lot and stand roles) that earlier tests may
    // have set, so it is cleared before the roles are checked.
    Global_v::reset();
    MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"});
    MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP"}, ThreeStands);
    MapWorkspace workspace;
    workspace.addTheme(dir.path(), "lots.shp");
    workspace.addTheme(dir.path(), "peup.shp");
    // findLayers assigns the roles; lines below read them back as Layer_lot and Layer_peuplement.
    workspace.findLayers();
    // Choosing the layer in the legend is what makes it the active theme, as the assertion checks.
    workspace.legend()->setCurrentLayer(workspace.layerByName("peup.shp"));
    ASSERT_EQ(Global_v::Theme_actif, "peup.shp"); // the legend's choice is the active theme
    // A selection on the theme about to go checks that removal also leaves no selected layer name
    // pointing at it.
    workspace.vectorLayer("peup.shp")->selectAll();

    QStringList removed;
    // The signal is recorded so the test can check it fires exactly once, with the removed theme's
    // name.
    QObject::connect(&workspace, &MapWorkspace::layerRemoved, [&removed](const QString& name) { removed << name; });
    EXPECT_TRUE(workspace.removeLayer(Global_v::Theme_actif));
    // The roles are worked out again after removal: the stand role comes back empty while the lot
    // role keeps "lots.shp".
    workspace.findLayers();
    EXPECT_EQ(Global_v::Theme_actif, "");
    EXPECT_EQ(workspace.selectedLayerName(), "");
    EXPECT_EQ(workspace.canvas()->currentLayer(), nullptr);
    EXPECT_EQ(workspace.layerByName("peup.shp"), nullptr);
    EXPECT_EQ(Global_v::Layer_peuplement, "");
    EXPECT_EQ(Global_v::Layer_lot, "lots.shp");
    EXPECT_EQ(removed, QStringList{"peup.shp"});
    EXPECT_TRUE(QFile::exists(dir.filePath("peup.shp"))) << "the file stays";
    // Nothing to remove any more: no harm done.
    EXPECT_FALSE(workspace.removeLayer(Global_v::Theme_actif));
    EXPECT_EQ(workspace.layers().size(), 1);
}

TEST(MapThemes, CopyHoldsTheSelectionWithoutRoleKeysAndExportHoldsAll)
{
    QTemporaryDir dir;
    Global_v::reset();
    MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP", "ID_PROP", "NOM", "UID"}, ThreeStands);
    MapWorkspace workspace;
    workspace.addTheme(dir.path(), "peup.shp");
    QgsVectorLayer* source = workspace.vectorLayer("peup.shp");
    // Collects the ids of S1 and S3, every stand except "S2", so the copy must hold exactly those
    // two.
    QgsFeatureIds two;
    QgsFeature feature;
    QgsFeatureIterator it = source->getFeatures();
    while (it.nextFeature(feature))
        if (feature.attribute("ID_PEUP").toString() != "S2") two.insert(feature.id());
    source->selectByIds(two);

    const QString copyPath = dir.filePath("copie.shp");
    QString error;
    // The copy holds only the selected features, and of the four fields only "NOM" survives:
    // ID_PEUP, ID_PROP and UID are left out.
    ASSERT_TRUE(workspace.copyTheme("peup.shp", copyPath, &error)) << error;
    QgsVectorLayer* copy = workspace.vectorLayer("copie.shp");
    ASSERT_NE(copy, nullptr) << "named in the legend by its file name, as an added theme is";
    // The copy is registered under its bare file name, not its absolute path.
    EXPECT_EQ(workspace.vectorLayer(QDir(dir.path()).absoluteFilePath("copie.shp")), nullptr);
    EXPECT_EQ(fieldNames(copy), QStringList{"NOM"});
    EXPECT_EQ(rows(copy), (QList<QStringList>{{"Bouleaux"}, {"D'Amour"}}));
    workspace.findLayers();
    // The copy carries the same stand key field names it was made from, yet the stand role stays
    // on the source.
    EXPECT_EQ(Global_v::Layer_peuplement, "peup.shp") << "the copy takes no role";

    // The files of a theme on the map, the copy's or the source's own, are never written over.
    source->selectByIds({*two.begin()});
    for (const QString& over : {copyPath, dir.filePath("peup.shp")}) {
        SCOPED_TRACE(over.toStdString());
        const QString name = QFileInfo(over).fileName();
        error.clear();
        EXPECT_FALSE(workspace.copyTheme("peup.shp", over, &error));
        // The message repeats the target path as passed and names the theme by its file name, with
        // "de la carte" because the theme is on the map.
        EXPECT_EQ(error, QStringLiteral("Le fichier %1 est un fichier du thème %2 de la carte : il n'est jamais "
                                        "remplacé. Choisissez un autre nom ; rien n'a été écrit.").arg(over, name));
        QgsVectorLayer reread(over, "reread", "ogr");
        EXPECT_EQ(reread.featureCount(), over == copyPath ? 2 : 3);
        EXPECT_EQ(fieldNames(&reread).size(), over == copyPath ? 1 : 4);
        int shown = 0;
        // The refusal must not add a second layer of the same name; each name is counted among all
        // map layers.
        for (QgsMapLayer* layer : workspace.layers()) shown += layer->name() == name;
        EXPECT_EQ(shown, 1);
    }
    const QString second = dir.filePath("copie2.shp");
    // A new file name succeeds, and with the one-feature selection the new copy holds 1 feature.
    ASSERT_TRUE(workspace.copyTheme("peup.shp", second, &error)) << error;
    QgsVectorLayer reread(second, "reread", "ogr");
    EXPECT_EQ(reread.featureCount(), 1);

    const QString exportPath = dir.filePath("export.shp");
    // Unlike a copy, an export ignores the selection and keeps every field: 3 features and all 4
    // fields.
    ASSERT_TRUE(workspace.exportTheme("peup.shp", exportPath, &error)) << error;
    QgsVectorLayer exported(exportPath, "export", "ogr");
    EXPECT_EQ(exported.featureCount(), 3);
    EXPECT_EQ(fieldNames(&exported), (QStringList{"ID_PEUP", "ID_PROP", "NOM", "UID"}));
    EXPECT_EQ(workspace.vectorLayer(exportPath), nullptr) << "an export is not added to the map";

    // An empty source theme name is refused, and no file is created.
    EXPECT_FALSE(workspace.copyTheme("", dir.filePath("rien.shp"), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("rien.shp")));
}

// A copy or an export aimed at a file of one of the map's own layers (on the map, or named by the
// project or by the data root's base map while off the map) is refused, naming the theme: every
// file of every layer stays byte for byte and reads whole.
TEST(MapThemes, ExportsAndCopiesNeverWriteOverTheMapsOwnLayers)
{
    // The three project layers sit in a "Projet" subfolder, and the base map's layer in the root
    // above it.
    QTemporaryDir root;
    const QString projet = QDir(root.path()).filePath("Projet");
    QDir().mkpath(projet);
    MapFixtures::shapefile(projet, "Lots.shp", {"ID_PROP"}, {{QRectF(300000, 5000000, 300, 100), {"L1"}}});
    MapFixtures::shapefile(projet, "Peuplements.shp", {"ID_PEUP", "ID_PROP", "NOM", "UID"}, ThreeStands);
    MapFixtures::shapefile(projet, "Travaux.shp", {"ID_TRAVAUX"}, {{QRectF(300000, 5000000, 10, 10), {"T1"}}});
    MapFixtures::shapefile(root.path(), "Base.shp", {"NOM"}, {{QRectF(300000, 5000000, 10, 10), {"B"}}});
    const QString baseProject = QDir(root.path()).filePath("Defaut.ttkgp");
    {
        // A separate workspace, scoped so it is gone before the main one starts, saves a project
        // at the root that names only Base.shp; Base.shp is never on the main map.
        MapWorkspace base;
        base.addTheme(root.path(), "Base.shp");
        ASSERT_EQ(base.saveProject(baseProject), MapWorkspace::SaveOutcome::Saved);
    }
    const QString project = QDir(projet).filePath("Defaut.ttkgp");
    MapWorkspace workspace;
    // Travaux, Peuplements and Lots are added in that order before the project is saved, so the
    // saved project names all three.
    for (const char* file : {"Travaux.shp", "Peuplements.shp", "Lots.shp"}) workspace.addTheme(projet, file);
    ASSERT_EQ(workspace.saveProject(project), MapWorkspace::SaveOutcome::Saved);
    // Taken off the map: the project still names it.
    workspace.removeLayer("Travaux.shp");
    // keptProjects supplies the project files whose named layers are also protected. Returning
    // both makes Travaux.shp (removed from the map) and Base.shp (only in the base project)
    // refused targets.
    workspace.keptProjects = [&] { return QStringList{project, baseProject}; };

    const QStringList layers{QDir(projet).filePath("Lots.shp"), QDir(projet).filePath("Peuplements.shp"),
                             QDir(projet).filePath("Travaux.shp"), QDir(root.path()).filePath("Base.shp")};
    // Every layer's files and their ogrinfo summary are taken before any attempt. At least three
    // files per layer (main, index and table) must exist, or the byte comparison would prove
    // little.
    QMap<QString, QMap<QString, QByteArray>> before;
    QMap<QString, ExportReadBack::Summary> read;
    for (const QString& layer : layers) {
        before.insert(layer, filesOf(layer));
        read.insert(layer, ExportReadBack::ogrinfo(layer));
        ASSERT_GE(before[layer].size(), 3) << layer;
        ASSERT_TRUE(read[layer].error.isEmpty()) << read[layer].error;
    }
    const QString onMap = QStringLiteral("de la carte");
    const QString inProject = QStringLiteral("du projet cartographique ") + project;
    // The targets vary case and path form: "PEUPLEMENTS.SHP", "travaux.Shp" and a path through
    // "..". Each must still match its layer. The message shows the cleaned target in the case
    // given, for example projet + "/../Projet/peuplements.shp" becomes projet +
    // "/peuplements.shp", while the theme keeps its stored name "Peuplements.shp".
    const struct {
        QString target, theme, where;
    } cases[] = {
        {QDir(projet).filePath("Peuplements.shp"), "Peuplements.shp", onMap},
        {QDir(projet).filePath("PEUPLEMENTS.SHP"), "Peuplements.shp", onMap},
        {projet + "/../Projet/peuplements.shp", "Peuplements.shp", onMap},
        {QDir(projet).filePath("Lots.shp"), "Lots.shp", onMap},
        {QDir(projet).filePath("Travaux.shp"), "Travaux.shp", inProject},
        {QDir(projet).filePath("travaux.Shp"), "Travaux.shp", inProject},
        {QDir(root.path()).filePath("Base.shp"), "Base.shp", QStringLiteral("du projet cartographique ") + baseProject},
    };
    using Command = bool (MapWorkspace::*)(const QString&, const QString&, QString*);
    // A pointer to member lets exportTheme and copyTheme run through the same cases with the same
    // source theme "Lots.shp", even when the target is Lots.shp itself.
    for (const auto& [command, name] : {std::pair<Command, const char*>{&MapWorkspace::exportTheme, "export"},
                                        std::pair<Command, const char*>{&MapWorkspace::copyTheme, "copy"}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE((QString(name) + " over " + c.target).toStdString());
            QString error;
            EXPECT_FALSE((workspace.*command)("Lots.shp", c.target, &error));
            EXPECT_EQ(error, QStringLiteral("Le fichier %1 est un fichier du thème %2 %3 : il n'est jamais remplacé. "
                                            "Choisissez un autre nom ; rien n'a été écrit.")
                                 .arg(QDir::cleanPath(c.target), c.theme, c.where));
            // All layers' files are compared after every single attempt, so a partial write to any
            // companion file of any layer is caught, not only a write to the target.
            for (const QString& layer : layers) EXPECT_EQ(filesOf(layer), before[layer]) << layer;
        }
    }
    for (const QString& layer : layers) {
        const ExportReadBack::Summary now = ExportReadBack::ogrinfo(layer);
        EXPECT_TRUE(now.error.isEmpty()) << now.error;
        EXPECT_EQ(now.announced, read[layer].announced) << layer;
        // Read back against the earlier announced count: every feature the header announces must
        // still be readable.
        EXPECT_EQ(now.read, read[layer].announced) << layer;
        EXPECT_EQ(now.fields, read[layer].fields) << layer;
    }
    // Two layers: Travaux.shp was removed before the attempts, and no refused target was added.
    EXPECT_EQ(workspace.layers().size(), 2) << "nothing was added to the map";
    // Another name beside them is written.
    QString error;
    // A new name in the same folder as the protected layers is accepted and holds all 3 stands.
    EXPECT_TRUE(workspace.exportTheme("Peuplements.shp", QDir(projet).filePath("Peuplements_copie.shp"), &error)) << error;
    EXPECT_EQ(ExportReadBack::ogrinfo(QDir(projet).filePath("Peuplements_copie.shp")).read, 3);
}

TEST(MapThemes, TransferKeepsTheOriginKeysUnderTheirExNames)
{
    QTemporaryDir dir;
    MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP", "ID_PROP", "NOM", "NUM"}, ThreeStands);
    // The target shares ID_PEUP and NOM with the source and has EX_PEUP and EX_PROP for the source
    // keys. Its existing feature T0 has empty EX_ values, which read back as "<null>".
    MapFixtures::shapefile(dir.path(), "cible.shp", {"ID_PEUP", "NOM", "EX_PEUP", "EX_PROP"},
                           {{QRectF(310000, 5000000, 50, 50), {"T0", "déjà là", "", ""}}});
    MapWorkspace workspace;
    workspace.addTheme(dir.path(), "peup.shp");
    workspace.addTheme(dir.path(), "cible.shp");
    QList<qint64> ids;
    QgsFeature feature;
    QgsFeatureIterator it = workspace.vectorLayer("peup.shp")->getFeatures();
    // Keeps the ids of S1 and S3. The id 999 belongs to no feature, so it must be skipped rather
    // than counted.
    while (it.nextFeature(feature))
        if (feature.attribute("ID_PEUP").toString() != "S2") ids << feature.id();
    ids << 999; // no longer in the source: copies nothing

    QString error;
    // The return value counts only the features actually copied: 2 of the 3 ids given.
    EXPECT_EQ(workspace.transferFeatures("peup.shp", "cible.shp", ids, &error), 2) << error;
    // Saved in the file: fields of the same name, the first one too, and the keys in EX_ fields.
    QgsVectorLayer saved(dir.filePath("cible.shp"), "saved", "ogr");
    // S1 gives ID_PEUP "S1" and NOM "Bouleaux" through the same-named fields, then EX_PEUP "S1"
    // from its ID_PEUP and EX_PROP "P1" from its ID_PROP. Its NUM has no field in the target and
    // is dropped.
    EXPECT_EQ(rows(&saved), (QList<QStringList>{{"S1", "Bouleaux", "S1", "P1"},
                                                {"S3", "D'Amour", "S3", "P2"},
                                                {"T0", "déjà là", "<null>", "<null>"}}));
    // An empty id list copies nothing and returns 0. A target theme not on the map returns -1 with
    // an error, which keeps a failure apart from "nothing copied".
    EXPECT_EQ(workspace.transferFeatures("peup.shp", "cible.shp", {}, &error), 0);
    EXPECT_EQ(workspace.transferFeatures("peup.shp", "absente.shp", ids, &error), -1);
    EXPECT_FALSE(error.isEmpty());
}
