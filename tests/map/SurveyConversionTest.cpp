// Surveys turned into works polygons and temporary files, the buffer conversions and the bitmaps
// converted to JPEG; what is written is read back from its file.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

#include <qgsgeometry.h>
#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
#include "MapFixtures.h"
#include "TestSupport.h"
#include "map/BitmapToJpeg.h"
#include "map/SurveyTransfer.h"

namespace {

// The URI fixes geometry type, CRS and fields. Each (WKT, values) pair becomes one feature whose
// values fill fields by position, so the first string goes to the URI's first field. The returned
// pointer owns the layer, which has no file behind it.
std::unique_ptr<QgsVectorLayer> memory(const QString& uri, const QList<QPair<QString, QStringList>>& shapes)
{
    auto layer = std::make_unique<QgsVectorLayer>(uri, "releve", "memory");
    QgsFeatureList features;
    for (const auto& s : shapes) {
        QgsFeature f(layer->fields());
        f.setGeometry(QgsGeometry::fromWkt(s.first));
        for (int i = 0; i < s.second.size(); ++i) f.setAttribute(i, s.second.at(i));
        features << f;
    }
    // Added through the provider, not an edit buffer, so nothing needs committing; the tests below
    // address these features by fid 1, 2 and 3 in insertion order.
    layer->dataProvider()->addFeatures(features);
    return layer;
}

} // namespace

TEST(SurveyTransfer, ShapesToWorksPolygons)
{
    QTemporaryDir dir;
    // The target starts with no rows and three fields; each case that succeeds appends to it, so
    // the expected row count accumulates.
    const QString path = MapFixtures::shapefile(dir.path(), "parcelles.shp", {"ID_PRESC", "NOTE", "ESSENCE"}, {});
    QgsVectorLayer target(path, "parcelles.shp", "ogr");
    ASSERT_TRUE(target.isValid());
    auto survey = memory("MultiLineString?crs=EPSG:32188&field=UID:string(5)&field=ID_PRESC:string(13)&field=note:string(20)",
                         {{"MULTILINESTRING((300000 5000000, 300100 5000000))", {"1", "P9", "chemin"}},
                          {"MULTILINESTRING((300000 5000000, 300000 5000000))", {"2", "P9", "vide"}}});
    auto polygons = memory("Polygon?crs=EPSG:32188&field=NOTE:string(20)&field=ESSENCE:string(5)",
                           {{"POLYGON((300000 5000000, 300050 5000000, 300050 5000050, 300000 5000000))", {"premier", "EPB"}}});

    // The 100 m line with a 2 m buffer gives a 100 by 4 rectangle (400) plus two half-disks of
    // radius 2 (4π ≈ 12.57), about 412.57 m². The triangle gives 50·50/2 = 1250.
    const struct {
        const char* name;
        QgsVectorLayer* source;
        qint64 fid;
        int added;
        double area;
        QString note, essence;
    } cases[] = {
        {"line of 100 m: 2 m buffer", survey.get(), 1, 1, 100 * 4 + M_PI * 4, "chemin", ""},
        {"line of length 0", survey.get(), 2, 0, 0, "", ""},
        // The first field of the source (NOTE here) is not copied.
        {"polygon as it is", polygons.get(), 1, 1, 1250, "", "EPB"},
    };
    // The running total of polygons the target should hold: 1 after the line, still 1 after the
    // zero-length line, 2 after the polygon.
    int rows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No drawn geometry is passed, so only the source feature is converted; "ID_PRESC" names
        // the target's key, which the checks below expect to stay null.
        const SurveyTransfer::Result r = SurveyTransfer::toWorks(c.source, c.fid, QgsGeometry(), &target, "ID_PRESC");
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.added, c.added);
        rows += c.added;
        // The file is reread through OGR after every case, so the checks see what reached the
        // disk.
        const auto table = ExportReadBack::ogr(path);
        ASSERT_EQ(table.rows.size(), rows);
        // A zero-length line adds nothing, so there is no new last row to inspect.
        if (!c.added) continue;
        const QVariantMap last = table.rows.last();
        EXPECT_EQ(last.value("ID_PRESC"), QVariant()) << "the key is never copied";
        EXPECT_EQ(last.value("NOTE").toString(), c.note);
        EXPECT_EQ(last.value("ESSENCE").toString(), c.essence);
        // A 1% tolerance, since the buffer's round ends are drawn with segments and come out
        // slightly smaller than true circles.
        EXPECT_NEAR(QgsGeometry::fromWkt(table.geometries.last()).area(), c.area, c.area * 0.01);
    }
}

TEST(SurveyTransfer, TemporaryFileWithoutRecordKeys)
{
    QTemporaryDir dir;
    // Three triangles keyed LOT1 to LOT3; fids 1 and 3 are chosen below, so LOT1 and LOT3 are
    // written and LOT2 is skipped.
    auto theme = memory("Polygon?crs=EPSG:32188&field=ID_PROP:string(10)&field=NOM:string(20)&field=ID_PEUP:string(10)",
                        {{"POLYGON((0 0, 10 0, 10 10, 0 0))", {"LOT1", "un", "S1"}},
                         {"POLYGON((20 0, 30 0, 30 10, 20 0))", {"LOT2", "deux", "S2"}},
                         {"POLYGON((40 0, 50 0, 50 10, 40 0))", {"LOT3", "trois", "S3"}}});
    const SurveyTransfer::Result r = SurveyTransfer::toTemporaryFile(dir.path(), theme.get(), QgsGeometry(), {1, 3});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Fichier " + QDir::toNativeSeparators(dir.path() + '/') + "Temp_poly_s.shp créé");
    const auto table = ExportReadBack::ogr(QDir(dir.path()).filePath("Temp_poly_s.shp"));
    // Only NOM is written; the record keys ID_PROP and ID_PEUP are left out of the temporary file.
    EXPECT_EQ(table.fields, QStringList{"NOM String(20.0)"});
    ASSERT_EQ(table.rows.size(), 2);
    // Row 1 is the second feature written, fid 3, so its name is "trois".
    EXPECT_EQ(table.rows.at(1).value("NOM"), "trois");
    // A drawn shape alone.
    const SurveyTransfer::Result drawn = SurveyTransfer::toTemporaryFile(
        dir.path(), theme.get(), QgsGeometry::fromWkt("POLYGON((0 0, 5 0, 5 5, 0 0))"), {});
    // Written again with only a drawn shape, the file holds that one row: the two earlier rows are
    // replaced, not appended to.
    ASSERT_TRUE(drawn.ok) << drawn.message;
    EXPECT_EQ(ExportReadBack::ogr(QDir(dir.path()).filePath("Temp_poly_s.shp")).rows.size(), 1);
}

TEST(LayerConversions, PointsBufferedIntoKeyedPolygonsAndSaved)
{
    QTemporaryDir dir;
    const QString path = MapFixtures::shapefile(dir.path(), "parcelles.shp", {"ID_PRESC"}, {});
    QgsVectorLayer target(path, "parcelles.shp", "ogr");
    // The second key holds an apostrophe and an accented capital, to check that keys reach the
    // target unchanged.
    auto points = memory("Point?crs=EPSG:32188&field=ID_PRESC_P:string(13)",
                         {{"POINT(300000 5000000)", {"0103207230012"}}, {"POINT(300100 5000000)", {"L'ÎLE"}}});
    // 4 is the buffer width in metres, as the message confirms. Each point becomes a disk of
    // radius 4: area 16π ≈ 50.3 m² and 8 m across.
    const SurveyTransfer::Result r = SurveyTransfer::buffers(points.get(), SurveyTransfer::FileKind::Points, "ID_PRESC_P", 4, &target, "ID_PRESC");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.message, "2 polygone(s) ajouté(s) au thème parcelles.shp : tampon de 4 m autour des éléments du thème "
                         + points->name() + ".");
    const auto table = ExportReadBack::ogr(path);
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.rows.at(0).value("ID_PRESC"), "0103207230012");
    EXPECT_EQ(table.rows.at(1).value("ID_PRESC"), QStringLiteral("L'ÎLE"));
    const QgsGeometry circle = QgsGeometry::fromWkt(table.geometries.at(0));
    EXPECT_NEAR(circle.area(), M_PI * 16, M_PI * 16 * 0.01);
    EXPECT_NEAR(circle.boundingBox().width(), 8, 0.01);

    // A theme with nothing to convert adds nothing and says so.
    auto none = memory("Point?crs=EPSG:32188&field=ID_PRESC_P:string(13)", {});
    // For the empty theme, ok is not checked; the test checks only that nothing was added, the
    // message, and that the file still holds its 2 rows.
    const SurveyTransfer::Result empty = SurveyTransfer::buffers(none.get(), SurveyTransfer::FileKind::Points, "ID_PRESC_P", 4, &target, "ID_PRESC");
    EXPECT_EQ(empty.added, 0);
    EXPECT_EQ(empty.message, "Le thème " + none->name() + " n'a aucun élément à convertir : rien n'a été ajouté au thème "
                                                          "parcelles.shp.");
    EXPECT_EQ(ExportReadBack::ogr(path).rows.size(), 2);
}

// A conversion reads the active theme as a file of its kind: another kind of theme (the parcels'
// polygons when points were meant) is refused, named, and the target's file stays as it was.
TEST(LayerConversions, AThemeOfAnotherKindIsRefused)
{
    // travaux.shp starts with one row, T1, so any accidental write would show as a change.
    QTemporaryDir dir;
    const QString path = MapFixtures::shapefile(dir.path(), "travaux.shp", {"ID_TRAVAUX"},
                                                {{QRectF(300000, 5000000, 10, 10), {"T1"}}});
    QgsVectorLayer target(path, "travaux.shp", "ogr");
    // Lists the travaux.* files; comparing the listing before and after each refusal shows the
    // refused conversion left them as they were.
    const auto files = [&] { return TestSupport::folderFiles(dir.path(), {"travaux.*"}); };
    const auto before = files();
    auto polygons = memory("Polygon?crs=EPSG:32188&field=ID_PRESC:string(13)",
                           {{"POLYGON((300000 5000000, 300050 5000000, 300050 5000050, 300000 5000000))", {"P1"}}});
    auto lines = memory("LineString?crs=EPSG:32188&field=ID_TRAV_P:string(13)",
                        {{"LINESTRING(300000 5000000, 300100 5000000)", {"T2"}}});
    auto points = memory("Point?crs=EPSG:32188&field=ID_TRAV_P:string(13)", {{"POINT(300000 5000000)", {"T3"}}});
    using Kind = SurveyTransfer::FileKind;
    // In each case the source's geometry differs from the kind requested; theirs and wanted are
    // the French phrases the refusal must quote.
    const struct {
        QgsVectorLayer* source;
        Kind kind;
        QString theirs, wanted;
    } cases[] = {
        {polygons.get(), Kind::Points, "de polygones", "de points"},
        {lines.get(), Kind::Points, "de lignes", "de points"},
        {polygons.get(), Kind::Lines, "de polygones", "de lignes"},
        {points.get(), Kind::Lines, "de points", "de lignes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.theirs + " read as " + c.wanted).toStdString());
        const SurveyTransfer::Result r = SurveyTransfer::buffers(c.source, c.kind, "ID_TRAV_P", 2, &target, "ID_TRAVAUX");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.added, 0);
        EXPECT_EQ(r.message, QStringLiteral("Le thème actif %1 est un thème %2 : cette commande convertit un fichier %3. "
                                            "Choisissez un thème %3 dans la barre de thèmes ; rien n'a été ajouté au "
                                            "thème travaux.shp.").arg(c.source->name(), c.theirs, c.wanted));
        EXPECT_EQ(files(), before);
    }
    // A line theme read as lines is accepted, which shows the refusals were about the kind and not
    // the layer: T1 plus one buffer makes 2 rows.
    const SurveyTransfer::Result r = SurveyTransfer::buffers(lines.get(), Kind::Lines, "ID_TRAV_P", 4, &target, "ID_TRAVAUX");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(ExportReadBack::ogr(path).rows.size(), 2);
}

TEST(BitmapToJpeg, NamesCutAtTheFirstDotAndUnreadableOnesNamed)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    // The image is 20 by 10, so the JPEG read back must keep that size.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // plan.final.bmp is cut at its first dot, so it must become plan.jpg, not plan.final.jpg.
    ASSERT_TRUE(image.save(d.filePath("plan.final.bmp"), "BMP"));
    // An uppercase .BMP is still converted; the output keeps the base name's case and gets a
    // lowercase .jpg.
    ASSERT_TRUE(image.save(d.filePath("PHOTO.BMP"), "BMP"));
    // Text in a .bmp file that no image reader accepts: it is counted as unreadable, named in the
    // message, and produces no JPEG.
    TestSupport::writeFile(d.filePath("abime.bmp"), "not a bitmap");
    const BitmapToJpeg::Result r = BitmapToJpeg::convertFolder(dir.path());
    EXPECT_EQ(r.converted, 2);
    EXPECT_EQ(r.unreadable, QStringList{"abime.bmp"});
    EXPECT_TRUE(r.message.contains("abime.bmp"));
    const QImage jpeg(d.filePath("plan.jpg"), "JPG");
    EXPECT_EQ(jpeg.size(), QSize(20, 10));
    EXPECT_TRUE(QFile::exists(d.filePath("PHOTO.jpg")));
    EXPECT_FALSE(QFile::exists(d.filePath("abime.jpg")));
}
