// The result layer of the report catalogue over the map's lot layer.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsvectorlayer.h>

#include "MapFixtures.h"
#include "map/MapWorkspace.h"
#include "map/ResultLayer.h"

namespace {

// Opens the written file afresh through the ogr provider, so the keys come from the disk and not
// from the workspace's layer. Sorting makes the comparison ignore feature order but keep
// duplicates: three features keyed A1, L'ÎLE, A1 give "A1", "A1", "L'ÎLE".
QStringList resultKeys(const QString& path)
{
    QgsVectorLayer layer(path, "lecture", "ogr");
    QStringList keys;
    QgsFeature feature;
    QgsFeatureIterator it = layer.getFeatures();
    while (it.nextFeature(feature)) keys << feature.attribute("Id_result").toString();
    keys.sort();
    return keys;
}

// Members are built in declaration order, so dir and workspace exist before result takes the
// workspace and its folder callback; the callback adds the trailing slash the result path is built
// on.
struct ResultFixture {
    QTemporaryDir dir;
    MapWorkspace workspace;
    ResultLayer result{workspace, [this] { return dir.path() + '/'; }};
    QStringList messages;

    ResultFixture()
    {
        // The map's EPSG is set before the theme is added; the result layer is expected to carry
        // EPSG:32188.
        workspace.setMapEpsg(32188);
        // Four 10-unit squares side by side: A1 stands twice (left edges 0 and 20), and L'ÎLE
        // checks a key with an accent and an apostrophe.
        MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"},
                               {{QRectF(0, 0, 10, 10), {"A1"}},
                                {QRectF(10, 0, 10, 10), {"L'ÎLE"}},
                                {QRectF(20, 0, 10, 10), {"A1"}},
                                {QRectF(30, 0, 10, 10), {"B2"}}});
        workspace.addTheme(dir.path(), "lots.shp");
        // Messages are collected rather than shown, so each test can assert that none or exactly
        // one came.
        result.report = [this](const QString& m) { messages << m; };
    }
};

} // namespace

TEST(ResultLayer, KeysFoundThroughTheIndexAndWrittenAtSave)
{
    ResultFixture f;
    int forgotten = 0;
    // Counting forgetShapes shows CreateNewResultat calls it once per new result.
    f.result.forgetShapes = [&] { ++forgotten; };
    f.result.CreateNewResultat("ID_PROP");
    EXPECT_EQ(forgotten, 1);
    // A1 matches two lots and "inconnu" none, so three polygons are expected, with no message for
    // the unknown key.
    for (const char* key : {"A1", "L'ÎLE", "inconnu"})
        f.result.AddPolyToResultat("ID_PROP", QString::fromUtf8(key), "lots.shp");
    f.result.SaveResultat();
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(' ').toStdString();
    EXPECT_EQ(resultKeys(f.result.path()), QStringList({"A1", "A1", "L'ÎLE"}));
    QgsVectorLayer* shown = f.workspace.vectorLayer(ResultLayer::LayerName);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->featureCount(), 3);
    EXPECT_EQ(shown->crs().authid(), "EPSG:32188");
    const QgsFields fields = shown->fields();
    // Three fields, the key third with width 15, and the first with 8 decimals.
    ASSERT_EQ(fields.count(), 3);
    EXPECT_EQ(fields.at(2).name(), "Id_result");
    EXPECT_EQ(fields.at(2).length(), 15);
    EXPECT_EQ(fields.at(0).precision(), 8);

    // A second run replaces the first, layer and files.
    f.result.CreateNewResultat("ID_PROP");
    f.result.AddPolyToResultat("ID_PROP", "B2", "lots.shp");
    f.result.SaveResultat();
    EXPECT_EQ(resultKeys(f.result.path()), QStringList({"B2"}));
    int resultLayers = 0;
    // Counting by name shows the second run replaced the shown layer instead of adding another.
    for (QgsMapLayer* layer : f.workspace.layers()) resultLayers += layer->name() == ResultLayer::LayerName;
    EXPECT_EQ(resultLayers, 1);
}

TEST(ResultLayer, SearchedLayerNotLoadedLeavesAnEmptyFile)
{
    ResultFixture f;
    // peuplements.shp is not loaded in the workspace: the save still writes a file, empty, and
    // reports nothing.
    f.result.CreateNewResultat("ID_PEUP");
    f.result.AddPolyToResultat("ID_PEUP", "P1", "peuplements.shp");
    f.result.SaveResultat();
    EXPECT_TRUE(QFile::exists(f.result.path()));
    EXPECT_TRUE(resultKeys(f.result.path()).isEmpty());
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(ResultLayer, UnwritableFolderIsReported)
{
    ResultFixture f;
    // A folder under /proc cannot be created, so the save gives one message naming the folder and
    // adds no layer.
    ResultLayer elsewhere(f.workspace, [] { return QStringLiteral("/proc/kaldo-introuvable/"); });
    QStringList messages;
    elsewhere.report = [&](const QString& m) { messages << m; };
    elsewhere.CreateNewResultat("ID_PROP");
    elsewhere.AddPolyToResultat("ID_PROP", "A1", "lots.shp");
    elsewhere.SaveResultat();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("kaldo-introuvable")) << messages.first().toStdString();
    EXPECT_FALSE(f.workspace.vectorLayer(ResultLayer::LayerName));
}

TEST(ResultLayer, EveryResultPolygonIsTheShapeOfItsOwnLot)
{
    ResultFixture f;
    f.result.CreateNewResultat("ID_PROP");
    for (const char* key : {"B2", "A1", "L'ÎLE"}) f.result.AddPolyToResultat("ID_PROP", QString::fromUtf8(key), "lots.shp");
    f.result.SaveResultat();
    QgsVectorLayer written(f.result.path(), "lecture", "ogr");
    QStringList placed;  // key and left edge of each polygon, in the file's order
    QgsFeature feature;
    QgsFeatureIterator it = written.getFeatures();
    while (it.nextFeature(feature))
        placed << QStringLiteral("%1@%2").arg(feature.attribute("Id_result").toString()).arg(feature.geometry().boundingBox().xMinimum());
    // The order follows the keys as added (B2 first), and a key with two lots gives them in the
    // lot file's order, A1 at 0 before A1 at 20.
    EXPECT_EQ(placed, QStringList({"B2@30", "A1@0", "A1@20", "L'ÎLE@10"})) << "in the order the keys came";
}
