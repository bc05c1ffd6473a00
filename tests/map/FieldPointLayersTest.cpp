// The field forms' GPS points on the map: the layer created in the folder with its text fields,
// the points in the map's system (x the longitude), opened again and added to by a later import;
// read back through GDAL as another tool would.
#include <QDir>
#include <QPointF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ExportReadBack.h"
#include "map/FieldPointLayersMap.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"

namespace {

// The point's coordinates from its WKT ("POINT (x y)" or "MULTIPOINT ((x y))").
QPointF coordinates(const QString& wkt)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("([-0-9.]+) ([-0-9.]+)")).match(wkt);
    return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF();
}

TEST(FieldPointLayers, PointsGoToTheirLayerInTheMapsSystemAndAddUp)
{
    QTemporaryDir dir;
    const QString shp = QDir(dir.path()).filePath("parcelles_KIZEO_presc.shp");
    {
        MapWorkspace map;
        FieldPointLayersMap writer(map, dir.path(), 32187);
        writer.add(FieldPoints::prescriptionPlots(), {{-71.25, 46.8, {"0101A01240001", "1"}}, {-70.5, 47.0, {"0101A01240001", "2"}}});
        EXPECT_TRUE(map.vectorLayer("parcelles_KIZEO_presc"));
        // No point: the layer is still made, so that the map shows where they will go.
        writer.add(FieldPoints::prescriptionClusters(), {});
        EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("grapes_KIZEO_presc.shp")));
    }
    ExportReadBack::Table table = ExportReadBack::ogr(shp);
    ASSERT_TRUE(table.error.isEmpty()) << table.error.toStdString();
    EXPECT_EQ(table.fields, (QStringList{"NO_PRESC String(20.0)", "NO_PE String(10.0)"}));
    EXPECT_EQ(table.srs, "32187");
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.rows[1].value("NO_PE").toString(), "2");
    // Zone 7's central meridian is 70.5° W: its point sits on the false easting, the other
    // some 57 km west of it. Swapped axes would put them thousands of kilometres away.
    const QPointF west = coordinates(table.geometries[0]), centre = coordinates(table.geometries[1]);
    EXPECT_NEAR(centre.x(), 304800, 1);
    EXPECT_NEAR(west.x(), 304800 - 57200, 1000);
    EXPECT_NEAR(west.y(), 5184000, 3000);
    EXPECT_GT(centre.y(), west.y());

    // A later import, in another run of the program: the file is opened and added to.
    {
        MapWorkspace map;
        FieldPointLayersMap writer(map, dir.path(), 32187);
        writer.add(FieldPoints::prescriptionPlots(), {{-71.0, 46.9, {"0101A01240002", "1"}}});
    }
    table = ExportReadBack::ogr(shp);
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows[2].value("NO_PRESC").toString(), "0101A01240002");
}

TEST(FieldPointLayers, AnUnknownSystemIsAnError)
{
    QTemporaryDir dir;
    MapWorkspace map;
    FieldPointLayersMap writer(map, dir.path(), 0);
    EXPECT_THROW(writer.add(FieldPoints::prescriptionPlots(), {{-71.25, 46.8, {"x", "1"}}}), DatasetError);
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("parcelles_KIZEO_presc.shp")));
}

} // namespace
