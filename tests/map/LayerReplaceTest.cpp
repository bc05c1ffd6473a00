// The replace step of layers: the whole new content staged, swapped in, the layer reloaded; a
// failure leaves the files byte for byte.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <gdal.h>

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

namespace {

// Runs GDAL's own ogrinfo on the folder's shapefile, as a user of another GIS tool would.
void ogrinfoSql(const QString& shp, const QString& sql)
{
    QProcess ogrinfo;
    ogrinfo.start("ogrinfo", {"-q", shp, "-sql", sql});
    ASSERT_TRUE(ogrinfo.waitForFinished(30000));
    ASSERT_EQ(ogrinfo.exitCode(), 0) << ogrinfo.readAllStandardError().toStdString();
}

// Each shape as GDAL finds it through the layer's indexes: "<ID> <how many found by a spatial
// filter on its own centre and by its ID>" for every ID the files hold.
QStringList foundAtTheirPlace(const QString& shp)
{
    QStringList found;
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    GDALDatasetH ds = GDALOpenEx(QFile::encodeName(shp).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    if (!ds) return {"(illisible)"};
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    QList<QPair<QString, QPointF>> shapes;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        OGREnvelope box;
        OGR_G_GetEnvelope(OGR_F_GetGeometryRef(f), &box);
        shapes.append({QString::fromUtf8(OGR_F_GetFieldAsString(f, 0)), QPointF((box.MinX + box.MaxX) / 2, (box.MinY + box.MaxY) / 2)});
        OGR_F_Destroy(f);
    }
    for (const auto& shape : shapes) {
        int atItsPlace = 0, byItsId = 0;
        OGR_L_SetSpatialFilterRect(layer, shape.second.x() - 1, shape.second.y() - 1, shape.second.x() + 1, shape.second.y() + 1);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            atItsPlace += QString::fromUtf8(OGR_F_GetFieldAsString(f, 0)) == shape.first;
            OGR_F_Destroy(f);
        }
        OGR_L_SetSpatialFilter(layer, nullptr);
        OGR_L_SetAttributeFilter(layer, QStringLiteral("ID = '%1'").arg(shape.first).toUtf8().constData());
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            byItsId += QString::fromUtf8(OGR_F_GetFieldAsString(f, 0)) == shape.first;
            OGR_F_Destroy(f);
        }
        OGR_L_SetAttributeFilter(layer, nullptr);
        found << QStringLiteral("%1 %2 %3").arg(shape.first).arg(atItsPlace).arg(byItsId);
    }
    GDALClose(ds);
    return found;
}

quint8 languageByte(const QString& dbf)
{
    QFile file(dbf);
    file.open(QIODevice::ReadOnly);
    const QByteArray head = file.read(32);
    return head.size() == 32 ? quint8(head.at(29)) : 0;
}

} // namespace

// A layer another GIS tool indexed (spatial index, index of a field), its table declaring
// Windows-1252 by its .cpg and its language byte: a deletion rewrites it. GDAL then finds every shape
// left at its own place and by its ID, through a spatial index made for the new shapes; the header
// keeps its language byte.
TEST(LayerReplace, ARewrittenLayerKeepsIndexesThatMatchItsShapesAndItsLanguageByte)
{
    QTemporaryDir dir;
    QList<MapFixtures::Polygon> grid;
    for (int i = 0; i < 60; ++i)
        grid.append({QRectF(300000 + 100 * (i % 10), 5000000 + 100 * (i / 10), 100, 100), {QStringLiteral("P%1").arg(i + 1)}});
    const QString shp = MapFixtures::shapefile(dir.path(), "Peuplements.shp", {"ID"}, grid);
    const QString dbf = dir.filePath("Peuplements.dbf");
    TestSupport::writeFile(dir.filePath("Peuplements.cpg"), "1252");
    {
        QFile table(dbf);
        ASSERT_TRUE(table.open(QIODevice::ReadWrite) && table.seek(29) && table.putChar(char(0x57)));
    }
    ogrinfoSql(shp, "CREATE SPATIAL INDEX ON Peuplements");
    ogrinfoSql(shp, "CREATE INDEX ON Peuplements USING ID");
    ASSERT_TRUE(QFile::exists(dir.filePath("Peuplements.qix")));
    ASSERT_TRUE(QFile::exists(dir.filePath("Peuplements.idm")));
    // An index of a field as another tool names it, which no writer here makes.
    TestSupport::writeFile(dir.filePath("Peuplements.ID.atx"), "index");

    QgsVectorLayer layer(shp, "Peuplements.shp", "ogr");
    ASSERT_TRUE(layer.isValid());
    LayerEdit edit;
    edit.deleted << 0 << 17;
    QString error;
    ASSERT_TRUE(LayerReplace::apply(&layer, edit, &error)) << error.toStdString();

    const QStringList found = foundAtTheirPlace(shp);
    ASSERT_EQ(found.size(), 58);
    EXPECT_TRUE(found.filter(QRegularExpression("^P(1|18) ")).isEmpty()) << found.join(", ").toStdString();
    EXPECT_EQ(found.filter(QRegularExpression(" 1 1$")), found);
    EXPECT_TRUE(QFile::exists(dir.filePath("Peuplements.qix")));
    EXPECT_FALSE(QFile::exists(dir.filePath("Peuplements.ID.atx")));
    EXPECT_EQ(languageByte(dbf), 0x57);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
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
