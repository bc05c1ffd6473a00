// The replace step of layers: the whole new content staged, swapped in, the layer reloaded; a
// failure leaves the files byte for byte.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsgeometry.h>
#include <qgsvectorlayer.h>

#include "MapFixtures.h"
#include "TestSupport.h"
#include "map/LayerReplace.h"

namespace {

QStringList values(QgsVectorLayer& layer, const QString& field)
{
    QStringList result;
    QgsFeature feature;
    QgsFeatureIterator it = layer.getFeatures();
    while (it.nextFeature(feature)) result << feature.attribute(field).toString();
    result.sort();
    return result;
}

struct HookReset {
    ~HookReset() { LayerReplace::beforeMove = nullptr; }
};

const QList<MapFixtures::Polygon> ThreeLots{
    {QRectF(0, 0, 100, 100), {"A", "un"}},
    {QRectF(100, 0, 100, 100), {"B", "deux"}},
    {QRectF(200, 0, 100, 100), {"C", "trois"}},
};

} // namespace

TEST(LayerReplace, ShapefileRewrittenAndReloaded)
{
    QTemporaryDir dir;
    const QString path = MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP", "NOM"}, ThreeLots);
    QgsVectorLayer layer(path, "lots.shp", "ogr");
    ASSERT_TRUE(layer.isValid());

    // A pending edit of the layer (a vertex tool's, say) is settled with the operation's.
    ASSERT_TRUE(layer.startEditing());
    layer.changeAttributeValue(2, 1, "TROIS");

    LayerEdit edit;
    edit.deleted << 0;
    edit.values[1].insert(1, "DEUX");
    QgsFeature added(layer.fields());
    added.setAttributes(QgsAttributes(QVector<QVariant>{"D", "L'ÎLE"}));
    added.setGeometry(QgsGeometry::fromRect(QgsRectangle(300, 0, 400, 100)));
    edit.added << added;
    QString error;
    ASSERT_TRUE(LayerReplace::apply(&layer, edit, &error)) << error.toStdString();

    EXPECT_FALSE(layer.isEditable());
    EXPECT_EQ(layer.featureCount(), 3);
    EXPECT_EQ(values(layer, "NOM"), QStringList({"DEUX", "L'ÎLE", "TROIS"}));
    EXPECT_EQ(layer.extent().xMinimum(), 100);
    // Ids are row numbers again: the first shape is now "B".
    EXPECT_EQ(layer.getFeature(0).attribute("ID_PROP").toString(), "B");
    // A fresh reader sees the same, field widths kept.
    QgsVectorLayer fresh(path, "fresh", "ogr");
    EXPECT_EQ(values(fresh, "ID_PROP"), QStringList({"B", "C", "D"}));
    EXPECT_EQ(fresh.fields().field("NOM").length(), 20);
    EXPECT_TRUE(QFile::exists(dir.filePath("lots.prj")));
    // No staging folder left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST(LayerReplace, FailedMoveLeavesTheFilesAsTheyWere)
{
    HookReset reset;
    for (const char* failing : {"lots.shp", "lots.dbf", "lots.prj"}) {
        QTemporaryDir dir;
        const QString path = MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP", "NOM"}, ThreeLots);
        const auto before = TestSupport::folderFiles(dir.path());
        QgsVectorLayer layer(path, "lots.shp", "ogr");
        LayerReplace::beforeMove = [&](const QString& target) { return !target.endsWith(failing); };
        LayerEdit edit;
        edit.deleted << 1;
        QString error;
        EXPECT_FALSE(LayerReplace::apply(&layer, edit, &error)) << failing;
        EXPECT_TRUE(error.contains(failing)) << error.toStdString();
        EXPECT_EQ(TestSupport::folderFiles(dir.path()), before) << failing;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        EXPECT_EQ(layer.featureCount(), 3);
    }
}

TEST(LayerReplace, MemoryLayerChangedInPlace)
{
    QgsVectorLayer layer("Polygon?crs=EPSG:32188&field=No_peup:string(5)", "Temp_poly", "memory");
    QgsFeature a(layer.fields());
    a.setAttributes(QgsAttributes(QVector<QVariant>{"1"}));
    a.setGeometry(QgsGeometry::fromRect(QgsRectangle(0, 0, 1, 1)));
    QgsFeature b = a;
    b.setAttributes(QgsAttributes(QVector<QVariant>{"2"}));
    QgsFeatureList both{a, b};
    layer.dataProvider()->addFeatures(both);
    LayerEdit edit;
    edit.deleted << 1;
    edit.values[2].insert(0, "20");
    EXPECT_FALSE(LayerReplace::isFileLayer(&layer));
    ASSERT_TRUE(LayerReplace::apply(&layer, edit));
    EXPECT_EQ(values(layer, "No_peup"), QStringList({"20"}));
}
