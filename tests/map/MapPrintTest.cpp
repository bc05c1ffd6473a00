// Map images for printed documents: the print layer, the scale of a lot, the image written at a
// scale around the view's centre, the plan image names and the georeferenced photos.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgslayertree.h>
#include <qgsmapcanvas.h>
#include <qgsproject.h>
#include <qgsvectorlayer.h>

#include "LinkedMap.h"
#include "MapFixtures.h"
#include "map/MapLink.h"
#include "map/MapPrint.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportTemplates.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {

// Reads every feature of the print layer, or returns an empty list when that layer does not exist.
QList<QgsFeature> printed(LinkedMap& map)
{
    QList<QgsFeature> all;
    QgsVectorLayer* layer = map.window->mapWorkspace()->vectorLayer(MapPrint::PrintLayer);
    if (!layer) return all;
    QgsFeatureIterator it = layer->getFeatures();
    QgsFeature f;
    while (it.nextFeature(f)) all << f;
    return all;
}

bool visible(LinkedMap& map, const char* name)
{
    MapWorkspace* ws = map.window->mapWorkspace();
    // The visibility comes from the layer-tree node of the named layer in the workspace's project.
    return ws->project()->layerTreeRoot()->findLayer(ws->layerByName(name))->isVisible();
}

} // namespace

TEST(MapPrint, ScaleOfALotsScaleText)
{
    // Any text not of the form "1:N" gives 15000, as "10000" and the empty text do.
    const QPair<const char*, int> cases[] = {{"1:7500", 7500}, {"1:5000", 5000}, {"1:15000", 15000},
                                             {"10000", 15000}, {"1:20000", 20000}, {"", 15000}, {"1:10000", 10000}};
    for (const auto& c : cases) EXPECT_EQ(MapPrint::scaleOfLot(c.first), c.second) << c.first;
}

TEST(MapPrint, PrintedPolygonsAreHatchedAndLabelledWithTheirArea)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    // Feature A is 50 by 100, 5000 m² or 0.50 ha. B is 123.456 by 1000, 123456 m² or 12.35 ha
    // after rounding. C is a square, and the last feature has a blank key.
    MapFixtures::shapefile(map.dir.path(), "petites.shp", {"ID_PRESC"},
                           {{QRectF(300000, 5000000, 50, 100), {"A"}}, {QRectF(300100, 5000000, 123.456, 1000), {"B"}},
                            {QRectF(300300, 5000000, 100, 100), {"C"}}, {QRectF(300400, 5000000, 100, 100), {""}}});
    map.window->AjoutTheme(map.dir.path(), "petites.shp");
    map.window->FindLayers();
    ASSERT_EQ(Global_v::Layer_prescription, "petites.shp");
    map.window->mapSettings.afficheSuperf = true;
    map.window->mapSettings.prescritCouleur = 0;
    QStringList asked;
    // The prompt hook records each label offered as prompt:answer. Returning false keeps the
    // computed area text.
    map.window->askText = [&asked](const QString&, const QString& prompt, QString& answer) {
        asked << prompt + ":" + answer;
        return false; // cancelled: the area text stays
    };
    // Only the non-blank keys after an empty one are searched.
    map.window->SetMapScale(15000, "", "petites.shp", {"A", "", " ", "B", ""}, true);
    const QList<QgsFeature> shapes = printed(map);
    ASSERT_EQ(shapes.size(), 2);
    EXPECT_EQ(asked, (QStringList{"Etiquette:0.50 ha", "Etiquette:12.35 ha"}));
    EXPECT_EQ(shapes[0].attribute("label").toString(), "0.50 ha");
    EXPECT_EQ(shapes[0].attribute("quad").toInt(), 0);   // up-left
    EXPECT_EQ(shapes[1].attribute("label").toString(), "12.35 ha");
    EXPECT_EQ(shapes[1].attribute("quad").toInt(), 4);   // centred
    // No prescribed colour: black, 10 points.
    EXPECT_EQ(shapes[1].attribute("outline").toString(), "0,0,0,255");
    EXPECT_EQ(shapes[1].attribute("width").toDouble(), 10);
    // The source layer is hidden while its shapes are on the print layer, and AfterPrint(true)
    // shows it again.
    EXPECT_FALSE(visible(map, "petites.shp"));

    // A further call adds to the layer; a fresh one replaces it.
    map.window->SetMapScale(15000, "C", "petites.shp", {}, false);
    EXPECT_EQ(printed(map).size(), 3);
    // A fresh call empties the print layer, and this key list adds none back.
    map.window->SetMapScale(15000, "", "petites.shp", {"", "A"}, true);
    EXPECT_EQ(printed(map).size(), 0);
    map.window->AfterPrint(true);
    EXPECT_TRUE(visible(map, "petites.shp"));
}

TEST(MapPrint, TheViewIsWrittenAtTheScaleAroundItsCentre)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    QgsMapCanvas* canvas = map.window->mapWorkspace()->canvas();
    canvas->setCenter(QgsPointXY(300150, 5000050));
    map.window->mapSettings.prescritCouleur = 0; // black hatching
    map.window->Panel_left->show();
    // Printing hides the left panel and sets the exact scale, while the centre set above is kept.
    map.window->SetMapScale(15000, "P1", LinkedMap::Parcels, {}, true);
    EXPECT_TRUE(map.window->Panel_left->isHidden());
    EXPECT_NEAR(canvas->scale(), 15000, 1);
    EXPECT_NEAR(canvas->center().x(), 300150, 0.5);
    // Both features keyed P1 go onto the print layer.
    EXPECT_EQ(printed(map).size(), 2);

    const QString file = map.dir.filePath("JPG_PRES/240001.jpg");
    ASSERT_TRUE(map.window->ExportViewToBmp(file));
    // KALDO_KEEP_IMAGES keeps a copy of the image for a person to inspect; the test does not use
    // it.
    if (qEnvironmentVariableIsSet("KALDO_KEEP_IMAGES")) QFile::copy(file, "/tmp/kaldo_print_view.jpg");
    const QImage image(file);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The written image has the primary screen's size, whatever size the canvas widget has.
    EXPECT_EQ(image.size(), screen);
    // The outside reader sees a JPEG of the screen's size.
    QProcess info;
    // GDAL's gdalinfo reads the file on its own, so the format and size are checked outside Qt.
    // The test allows it 30 seconds.
    info.start("gdalinfo", {file});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString report = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(report.contains("Driver: JPEG")) << report.toStdString();
    EXPECT_TRUE(report.contains(QString("Size is %1, %2").arg(screen.width()).arg(screen.height())));
    // The hatched parcels show dark pixels where the parcels are, around the centre.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    int dark = 0;
    // This scans 40 pixels across the middle row and counts grey values below 128 as hatching.
    for (int x = screen.width() / 2 - 20; x < screen.width() / 2 + 20; ++x)
        if (qGray(gray.pixel(x, screen.height() / 2)) < 128) ++dark;
    EXPECT_GT(dark, 0);

    // AfterPrint(true) shows the panel and the parcels again but keeps the print layer's features.
    map.window->AfterPrint(true);
    EXPECT_FALSE(map.window->Panel_left->isHidden());
    EXPECT_TRUE(visible(map, LinkedMap::Parcels));
    EXPECT_EQ(printed(map).size(), 2); // the print layer stays
}

TEST(MapPrint, ThePrintedViewLeavesOutThePropertyOutlineAndTheSelection)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    map.window->mapSettings.cadreActif = true;
    // The colour is read blue-green-red here, so 0x0000FF is red.
    map.window->mapSettings.cadreCouleur = 0x0000FF; // red, as blue-green-red
    map.window->mapSettings.cadreLargeur = 6;
    map.window->ShowPropriete("lot2", "");
    ASSERT_NE(map.window->mapWorkspace()->vectorLayer(MapLink::PropertyLayer), nullptr);
    QgsVectorLayer* lots = map.layer(LinkedMap::Lots);
    lots->selectAll();
    // Cyan is set on both the project and the canvas, so whichever the print reads, a printed
    // selection would count as cyan below.
    map.window->mapWorkspace()->project()->setSelectionColor(QColor(0, 255, 255));
    map.window->mapWorkspace()->canvas()->setSelectionColor(QColor(0, 255, 255));
    map.window->mapWorkspace()->canvas()->setCenter(QgsPointXY(300150, 5000050));
    // Empty key and layer print the current view at 5000 with nothing added to the print layer.
    map.window->SetMapScale(5000, QString(), QString(), {}, true);

    // Red and cyan pixels of a printed view.
    auto colours = [&](const QString& name) {
        const QString file = map.dir.filePath(name);
        EXPECT_TRUE(map.window->ExportViewToBmp(file));
        const QImage image(file);
        EXPECT_FALSE(image.isNull());
        std::pair<int, int> counts{0, 0};
        // Every other pixel is sampled each way, a quarter of the image. The loose colour bounds
        // allow for JPEG shifts.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++counts.first;
                if (c.red() < 90 && c.green() > 180 && c.blue() > 180) ++counts.second;
            }
        return counts;
    };
    const auto highlighted = colours("JPG_PRES/240001.jpg");
    // The screen keeps both.
    EXPECT_NE(map.window->mapWorkspace()->vectorLayer(MapLink::PropertyLayer), nullptr);
    EXPECT_EQ(lots->selectedFeatureCount(), lots->featureCount());
    // The same view without them prints the same.
    map.window->mapWorkspace()->removeLayer(MapLink::PropertyLayer);
    lots->removeSelection();
    const auto plain = colours("JPG_PRES/240002.jpg");
    EXPECT_EQ(highlighted.first, plain.first) << "the property outline of the search tree";
    EXPECT_EQ(highlighted.second, plain.second) << "the features selected on screen";
    map.window->AfterPrint(true);
}

TEST(MapPrint, AFailedExportKeepsTheOldImage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("vue.jpg");
    TestSupport::writeFile(file, "old");
    QString error;
    // A null image cannot be saved. The error names the file, and the old bytes are still there.
    EXPECT_FALSE(MapPrint::saveJpeg(QImage(), file, &error));
    EXPECT_TRUE(error.contains("vue.jpg"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    old.close();
    // Into a folder that cannot be made: told, nothing written.
    TestSupport::writeFile(dir.filePath("fichier"), "x");
    EXPECT_FALSE(MapPrint::saveJpeg(QImage(10, 10, QImage::Format_RGB32), dir.filePath("fichier/vue.jpg"), &error));
    // A complete image that cannot take the old one's place (a folder has that name): told,
    // the folder untouched, and nothing left beside it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("dossier.jpg"));
    error.clear();
    EXPECT_FALSE(MapPrint::saveJpeg(QImage(10, 10, QImage::Format_RGB32), dir.filePath("dossier.jpg"), &error));
    EXPECT_TRUE(error.contains("dossier.jpg"));
    EXPECT_TRUE(QFileInfo(dir.filePath("dossier.jpg")).isDir());
    // Only the three names made by the test remain, so no temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"dossier.jpg", "fichier", "vue.jpg"}));
}

TEST(MapPrint, ASavedImageReplacesTheOldOneWithItsPermissions)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("vue.jpg");
    TestSupport::writeFile(file, "old");
    const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::WriteGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(file, shared));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QString error;
    ASSERT_TRUE(MapPrint::saveJpeg(image, file, &error)) << error.toStdString();
    const QImage back(file, "JPG");
    EXPECT_EQ(back.size(), QSize(40, 30));
    EXPECT_GT(qRed(back.pixel(20, 15)), 200);
    // The mask leaves out Qt's separate ReadUser, WriteUser and ExeUser bits, which describe the
    // running process rather than the file.
    const QFileDevice::Permissions everyone = QFileDevice::Permissions(0x7000 | 0x0077); // owner, group, others
    EXPECT_EQ(QFile::permissions(file) & everyone, shared);
    // Only vue.jpg is in the folder, so the replacement left no temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"vue.jpg"});
    // A new image is readable by the other workstations.
    ASSERT_TRUE(MapPrint::saveJpeg(image, dir.filePath("nouvelle.jpg"), &error));
    EXPECT_TRUE(QFile::permissions(dir.filePath("nouvelle.jpg")) & QFileDevice::ReadOther);
}

TEST(MapPrint, PlanImagesNamedAfterThePropertyInsideTheirFolder)
{
    struct Case { const char* key; int index; const char* name; };
    // Index 1 gives no suffix and other indexes add "-index". Empty keys and keys holding "..", a
    // "/" or a backslash give no path.
    const Case cases[] = {{"00123", 3, "/img/JPG_PAF/00123-3.jpg"}, {"00123", 1, "/img/JPG_PAF/00123.jpg"},
                          {"", 2, ""}, {"../00123", 2, ""}, {"..", 1, ""}, {"a\\b", 1, ""}};
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(MapPrint::planImagePath("/img", c.key, c.index, &error), c.name) << c.key;
        // An error is written exactly when no path is returned.
        EXPECT_EQ(error.isEmpty(), c.name[0] != 0) << c.key;
    }

    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    Global_v::Path_images = map.dir.path();
    // In the fresh map no property is chosen, so printing the plan stops with this message and
    // returns false.
    EXPECT_FALSE(map.window->ImpressionPaf(15000, 1));
    EXPECT_EQ(map.messages.shown, QStringList{"Vous devez sélectionner une propriété dans l'arborescence"});
    DataModule1->wwInf_prop->open();
    Global_v::Cle_propriete = "00123";
    map.window->Image31Click();
    EXPECT_TRUE(QFile::exists(map.dir.filePath("JPG_PAF/00123-3.jpg")));
    // The lot's scale text says 1:7500.
    EXPECT_NEAR(map.window->mapWorkspace()->canvas()->scale(), 7500, 1);
}

TEST(MapPrint, WorldFilesAndThePhotoCoveringAPoint)
{
    QTemporaryDir dir;
    const auto world = [&dir](const char* name, double x0, double y0) {
        // Each world file gives a pixel size of 2, no rotation, a y step of -2 and the top-left
        // corner (x0, y0).
        TestSupport::writeFile(dir.filePath(name), QString("2\n0.0\n0.0\n-2\n%1\n%2\n").arg(x0).arg(y0).toUtf8());
    };
    // All images are taken to be 100 by 50 pixels, so each covers 200 by 100 map units.
    TestSupport::writeFile(dir.filePath("Dim_image.ini"), "100\n50\n");
    world("a.jgw", 1000, 2000);   // covers 1000..1200 x 1900..2000
    TestSupport::writeFile(dir.filePath("a.jpg"), "x");
    TestSupport::writeFile(dir.filePath("a.tif"), "x");
    world("b.tfw", 5000, 6000);
    TestSupport::writeFile(dir.filePath("b.tif"), "x");
    // Both a.jpg and a.tif lie beside a.jgw here, and the .tif is the one returned.
    EXPECT_EQ(QFileInfo(MapPrint::coveringPhoto(dir.path(), 1100, 1950)).fileName(), "a.tif");
    // b covers 5000..5200 by 5900..6000, so (5150, 5950) falls inside it.
    EXPECT_EQ(QFileInfo(MapPrint::coveringPhoto(dir.path(), 5150, 5950)).fileName(), "b.tif");
    EXPECT_EQ(MapPrint::coveringPhoto(dir.path(), 1100, 1850), "");   // below a's 50 rows

    QString scan = dir.filePath("scan1.jpg");
    TestSupport::writeFile(scan, "x");
    // The path is changed in place: scan1.jpg becomes scan2.jpg. A .jgw file with pixel size 0.5
    // and the given corner is written beside it.
    ASSERT_TRUE(MapPrint::createTfwFile(scan, 300000, 5000000, 0.5));
    EXPECT_EQ(QFileInfo(scan).fileName(), "scan2.jpg");
    QFile tfw(dir.filePath("scan2.jgw"));
    ASSERT_TRUE(tfw.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString(tfw.readAll()), "0.5\n0.0\n0.0\n-0.5\n300000\n5000000\n");

    QString missing = dir.filePath("absent1.TIF");
    // When the file is missing, the call returns false, leaves the name as it was and writes no
    // world file.
    EXPECT_FALSE(MapPrint::createTfwFile(missing, 1, 2, 1));
    EXPECT_EQ(QFileInfo(missing).fileName(), "absent1.TIF");
    EXPECT_FALSE(QFile::exists(dir.filePath("absent2.tfw")));
}

TEST(MapPrint, TheViewPrintWithoutItsTemplateSaysSoAndRestoresTheWindow)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    Global_v::Path_images = map.dir.path();
    Global_v::Path_geomatique = map.dir.path();
    map.window->mapWorkspace()->canvas()->zoomScale(15000);
    // The view image is written to Paf_temp before the template is looked for. The missing
    // Imp_vue.rtm then shows a single message.
    map.window->Jpeg1Click();
    EXPECT_TRUE(QFile::exists(map.dir.filePath("Paf_temp/temp_image.jpg")));
    ASSERT_EQ(map.messages.shown.size(), 1);
    EXPECT_TRUE(map.messages.shown.first().startsWith("Formulaire "));
    EXPECT_TRUE(map.messages.shown.first().endsWith("Imp_vue.rtm inexistant"));
    // The print ends by putting the layers back, even though the template was missing.
    EXPECT_TRUE(visible(map, LinkedMap::Lots)); // out of the print layout
    EXPECT_FALSE(MapPrint::legendImage(map.tools->workspace).isNull());
}

namespace {

// The inked part of a picture: its bounding box of non-white pixels.
QRect inked(const QImage& image)
{
    // Any pixel with a grey value below 200 counts as ink; an image with no such pixel gives an
    // empty rectangle.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// On paper the legend keeps its own size in the template's box (it was a thumbnail at the
// printer's resolution), and shrinks only when the box is too small for it.
TEST(MapPrint, TheLegendIsDrawnForItsBoxOnThePage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Imp_vue.rtm");
    TestSupport::writeFile(file, ReportTemplates::defaultTemplate("Imp_vue.rtm"));
    // The default template's Legende box is 57 by 150, compared below as millimetres.
    const QSizeF box = MapPrint::templateImageBox(file, "Legende");
    EXPECT_NEAR(box.width(), 57, 0.01);
    EXPECT_NEAR(box.height(), 150, 0.01);
    // A label item, or a template file that does not exist, gives an empty size.
    EXPECT_TRUE(MapPrint::templateImageBox(file, "ppTitre").isEmpty()); // a label, not a picture
    EXPECT_TRUE(MapPrint::templateImageBox(dir.filePath("absent.rtm"), "Legende").isEmpty());

    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    MapWorkspace& workspace = map.tools->workspace;
    // The screen is taken at 96 dots per inch and paper at 300, each divided by 25.4 to give dots
    // per millimetre.
    const double screenDotsPerMm = 96 / 25.4, paperDotsPerMm = 300 / 25.4;
    const QImage alone = MapPrint::legendImage(workspace);
    const QRect natural = inked(alone);
    ASSERT_FALSE(natural.isEmpty());
    // The legend fills the picture made for it, not a corner of it.
    EXPECT_GT(natural.width(), alone.width() * 0.6);
    EXPECT_GT(natural.height(), alone.height() * 0.6);
    // The legend's natural size is converted to millimetres as drawn on screen.
    const QSizeF naturalMm(natural.width() / screenDotsPerMm, natural.height() / screenDotsPerMm);

    const QImage paper = MapPrint::legendImage(workspace, box);
    // The paper image fills the box at 300 dpi; 57 mm is about 673 pixels.
    EXPECT_NEAR(paper.width() / paperDotsPerMm, box.width(), 0.2);
    EXPECT_NEAR(paper.height() / paperDotsPerMm, box.height(), 0.2);
    const QRect drawn = inked(paper);
    // The ink keeps its screen size in millimetres, within 10%, instead of being stretched to the
    // box.
    EXPECT_NEAR(drawn.width() / paperDotsPerMm, naturalMm.width(), naturalMm.width() * 0.1);
    EXPECT_NEAR(drawn.height() / paperDotsPerMm, naturalMm.height(), naturalMm.height() * 0.1);
    EXPECT_LT(drawn.top(), paper.height() / 10); // at the top left
    EXPECT_LT(drawn.left(), paper.width() / 10);

    // A box half as wide as the legend makes it shrink to about half its width without being cut
    // at the right edge.
    const QSizeF small(naturalMm.width() / 2, naturalMm.height());
    const QImage shrunk = MapPrint::legendImage(workspace, small);
    const QRect fitted = inked(shrunk);
    EXPECT_NEAR(fitted.width() / paperDotsPerMm, naturalMm.width() / 2, naturalMm.width() * 0.1);
    EXPECT_LT(fitted.right(), shrunk.width() - 1); // nothing cut at the side
}

// The view print's row carries the images as bytes on both engines (a bare parameter would come
// back from the server as text).
TEST(MapPrint, TheViewRowGivesBackTheImageBytes)
{
    // The explicit lengths keep the bytes after the embedded zero bytes, which a C-string
    // constructor would drop.
    const QByteArray view("\xFF\xD8\xFF\x00\x01\x80jpeg", 11), legend("\x89PNG\r\n\x1A\n\x00\xFE", 10);
    onEachEngine([&](const QSqlDatabase& db) {
        // The SQL is built for each engine, and the values are bound under the template's item
        // names.
        const auto row = ReportTable::select(db, MapPrint::viewRowSql(db),
                                             {{"ppImage1", view}, {"Legende", legend}, {"ppLabel1", QString("1:15000")}});
        ASSERT_EQ(row->rowCount(), 1);
        // The image columns, read by their upper-case names, must come back as bytes rather than
        // text and match the input byte for byte.
        EXPECT_EQ(row->value(0, "PPIMAGE1").type(), QVariant::ByteArray);
        EXPECT_EQ(row->value(0, "PPIMAGE1").toByteArray(), view);
        EXPECT_EQ(row->value(0, "LEGENDE").toByteArray(), legend);
        EXPECT_EQ(row->value(0, "PPLABEL1").toString(), "1:15000");
    });
}
