// The management plan's map work: numbering, clip, update, annotations, set-aside and recovery,
// the theme converted, the PPMV clip and legend.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgssinglesymbolrenderer.h>
#include <qgssymbol.h>
#include <qgsvectorlayer.h>

#include "TestSupport.h"
#include "MapFixtures.h"
#include "map/ConfigGis.h"
#include "map/LayerReplace.h"
#include "map/ManagementPlan.h"
#include "map/PlanKeeping.h"

namespace {

// A square of the given area centred on (x, y).
QgsGeometry square(double x, double y, double area)
{
    // Half the side of a square with the given area: for 900 the side is 30, so the rectangle
    // spans x ± 15 and y ± 15.
    const double half = std::sqrt(area) / 2;
    return QgsGeometry::fromRect(QgsRectangle(x - half, y - half, x + half, y + half));
}

// A plan in the project folder with the given strata (No_peup, Ges_co).
std::unique_ptr<QgsVectorLayer> plan(const QString& folder, const QList<QPair<QgsGeometry, QStringList>>& strata)
{
    // Creates an empty plan in EPSG:32188 with a null geometry, then adds every stratum in one
    // LayerEdit applied through LayerReplace, so the layer returned reads the written file.
    EXPECT_TRUE(ManagementPlan::create(folder, 32188, QgsGeometry()));
    auto layer = std::make_unique<QgsVectorLayer>(ManagementPlan::planPath(folder), ManagementPlan::LayerName, "ogr");
    LayerEdit edit;
    for (const auto& [geometry, values] : strata) {
        QgsFeature f(layer->fields());
        f.setGeometry(geometry);
        // Only as many values as given are set: an empty list leaves both No_peup and Ges_co
        // unset, and strata() then shows them as empty.
        if (values.size() > 0) f.setAttribute("No_peup", values.at(0));
        if (values.size() > 1) f.setAttribute("Ges_co", values.at(1));
        edit.added << f;
    }
    EXPECT_TRUE(LayerReplace::apply(layer.get(), edit));
    return layer;
}

// No_peup and Ges_co of every stratum, in the layer's order.
QStringList strata(QgsVectorLayer& layer)
{
    // Each stratum reads "No_peup/Ges_co/area" with the area rounded, in the layer's order; an
    // unnumbered square of 900 gives "//900".
    QStringList result;
    QgsFeatureIterator it = layer.getFeatures();
    for (QgsFeature f; it.nextFeature(f);)
        result << f.attribute("No_peup").toString() + '/' + f.attribute("Ges_co").toString() + '/'
                      + QString::number(std::round(f.geometry().area()));
    return result;
}

} // namespace

TEST(ManagementPlan, NumberingCases)
{
    struct Case {
        const char* name;
        QList<QgsGeometry> shapes;
        bool byX;
        QStringList expected;
    };
    // By X, the centres 300010.5, 300003.2 and 300020.0 rank 2, 1, 3. By Y, the northernmost
    // centre (5000530) gets 1, then 5000520, then 5000510, giving 3, 1, 2. The 499 square, first
    // by X, is marked XX while the 500 square gets 2. Two squares at the same X share 1, and the
    // next one gets 2.
    const QList<Case> cases{
        // Compared as numbers, not as texts (which would give 1, 3, 2).
        {"X", {square(300010.5, 5e6, 900), square(300003.2, 5e6 + 100, 900), square(300020.0, 5e6 + 200, 900)}, true,
         {"2", "1", "3"}},
        {"Y north first", {square(3e5, 5000510, 900), square(3e5 + 50, 5000530, 900), square(3e5 + 100, 5000520, 900)}, false,
         {"3", "1", "2"}},
        {"499 and 500", {square(3e5, 5e6, 499), square(3e5 + 100, 5e6, 500)}, true, {"XX", "2"}},
        {"equal coordinates", {square(3e5, 5e6, 900), square(3e5, 5e6 + 100, 900), square(3e5 + 50, 5e6, 900)}, true,
         {"1", "1", "2"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QList<QPair<QgsGeometry, QStringList>> shapes;
        for (const QgsGeometry& g : c.shapes) shapes << qMakePair(g, QStringList());
        auto layer = plan(dir.path(), shapes);
        // Numbering starts at 1; the last argument picks X order when true and Y order when false.
        const auto outcome = ManagementPlan::number(layer.get(), 1, c.byX);
        ASSERT_TRUE(outcome.ok()) << c.name;
        QStringList got;
        // Only the No_peup part of each "No_peup/Ges_co/area" entry is compared.
        for (const QString& s : strata(*layer)) got << s.section('/', 0, 0);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    QString error;
    // Spaces around the digits are ignored, text mixed with digits is refused with an error that
    // quotes it, and a null layer cannot be numbered.
    EXPECT_EQ(ManagementPlan::firstNumber(" 12 "), 12);
    EXPECT_FALSE(ManagementPlan::firstNumber("1a", &error));
    EXPECT_TRUE(error.contains("1a"));
    EXPECT_FALSE(ManagementPlan::number(nullptr, 1, true).ok());
}

TEST(ManagementPlan, AnnotationPointsPerPart)
{
    QTemporaryDir dir;
    const QgsGeometry threeParts = QgsGeometry::collectGeometry(
        {square(3e5, 5e6, 400), square(3e5 + 100, 5e6, 400), square(3e5 + 200, 5e6, 400)});
    // Stratum 7 has three parts of 400 and gets one point for each part. The two single squares
    // are 1000 and 1001: only stratum 9 (1001) is expected to get a point, and stratum 8 (1000)
    // none, for 4 points in all.
    auto layer = plan(dir.path(), {{threeParts, {"7"}}, {square(3e5, 5e6 + 500, 1000), {"8"}},
                                   {square(3e5, 5e6 + 900, 1001), {"9"}}});
    // The memory layer only supplies the field layout the annotation points are built with.
    QgsVectorLayer anno("Point?field=ID:string(3)&field=No_peup:string(100)&field=Rotation:double(3,0)"
                        "&field=Size:double(3,0)&field=Color:double(8,0)",
                        "Temp_anno", "memory");
    ConfigGis settings;
    // The font colour and size are expected to be copied into every point, with a rotation of 0.
    settings.policeCouleur = 255;
    settings.policeTaille = 14;
    const QgsFeatureList points = ManagementPlan::annotationPoints(layer.get(), anno.fields(), settings);
    ASSERT_EQ(points.size(), 4);
    QStringList numbers;
    for (const QgsFeature& p : points) numbers << p.attribute("No_peup").toString();
    EXPECT_EQ(numbers, QStringList({"7", "7", "7", "9"}));
    EXPECT_EQ(points.first().attribute("Color").toDouble(), 255);
    EXPECT_EQ(points.first().attribute("Size").toInt(), 14);
    EXPECT_EQ(points.first().attribute("Rotation").toInt(), 0);
    // The second point sits at the second part's centre, 3e5 + 100, so the points follow the
    // parts' order.
    EXPECT_NEAR(points.at(1).geometry().asPoint().x(), 3e5 + 100, 1e-6);
}

TEST(ManagementPlan, ClipOnTheEcoForestMap)
{
    QTemporaryDir dir;
    // The plan is created with a 100 × 100 extent. The eco polygons 0–40 and 40–240 are clipped to
    // 40 × 100 = 4000 and 60 × 100 = 6000, and the one at x 500 lies outside and is dropped.
    // Ges_co comes from ges_co, and No_peup stays empty.
    ASSERT_TRUE(ManagementPlan::create(dir.path(), 32188, QgsGeometry::fromRect(QgsRectangle(0, 0, 100, 100))));
    QgsVectorLayer layer(ManagementPlan::planPath(dir.path()), ManagementPlan::LayerName, "ogr");
    const QString eco = MapFixtures::shapefile(dir.path(), "eco.shp", {"ges_co", "cde_co", "cha_co", "cag_co"},
                                               {{QRectF(0, 0, 40, 100), {"G1", "C1", "H1", "A1"}},
                                                {QRectF(40, 0, 200, 100), {"G2", "C2", "H2", "A2"}},
                                                {QRectF(500, 0, 10, 10), {"G3", "C3", "H3", "A3"}}});
    QgsVectorLayer ecoLayer(eco, "eco.shp", "ogr");
    // A null eco-forest layer is refused.
    EXPECT_FALSE(ManagementPlan::clipEcoForest(&layer, nullptr).ok());
    const auto outcome = ManagementPlan::clipEcoForest(&layer, &ecoLayer);
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    EXPECT_EQ(strata(layer), QStringList({"/G1/4000", "/G2/6000"}));
    QgsFeature f;
    layer.getFeatures().nextFeature(f);
    // The eco map's lower-case cag_co lands in the plan's Cag_co.
    EXPECT_EQ(f.attribute("Cag_co").toString(), "A1");
}

TEST(ManagementPlan, UpdateFromTheSelectedPolygonKeepsTheTrimmedValues)
{
    QTemporaryDir dir;
    // The 10000 square spans 0–100 on both axes and the 100 square spans 295–305 by 45–55. The
    // selected rectangle, 350 × 100 = 35000, is expected to give: the covered stratum kept whole,
    // the first trimmed to its 0–50 half (5000), then a new stratum with no values and the full
    // 35000.
    auto layer = plan(dir.path(), {{square(50, 50, 10000), {"1", "G1"}}, {square(300, 50, 100), {"2", "G2"}}});
    // Overlapping the first stratum, and wholly covering the second.
    const QgsGeometry selected = QgsGeometry::fromRect(QgsRectangle(50, 0, 400, 100));
    const auto outcome = ManagementPlan::updateFromPolygon(layer.get(), selected);
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    EXPECT_EQ(strata(*layer), QStringList({"2/G2/100", "1/G1/5000", "//35000"}));
    EXPECT_FALSE(ManagementPlan::updateFromPolygon(nullptr, selected).ok());

    // A write that fails inside the replace step leaves the files byte for byte.
    const auto before = TestSupport::folderFiles(QFileInfo(ManagementPlan::planPath(dir.path())).absolutePath());
    // The hook refuses only the move of the .shx file, so the replace fails partway; it is reset
    // at once so no later test is affected.
    LayerReplace::beforeMove = [](const QString& target) { return !target.endsWith(".shx"); };
    const auto failed = ManagementPlan::updateFromPolygon(layer.get(), QgsGeometry::fromRect(QgsRectangle(0, 0, 10, 10)));
    LayerReplace::beforeMove = nullptr;
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error.contains("Temp_paf.shx")) << failed.error.toStdString();
    EXPECT_EQ(TestSupport::folderFiles(QFileInfo(ManagementPlan::planPath(dir.path())).absolutePath()), before);
}

TEST(ManagementPlan, SetAsideAndRecovery)
{
    QTemporaryDir project, other;
    auto layer = plan(project.path(), {{square(50, 50, 10000), {"1", "G1"}}, {square(300, 50, 900), {"2", "G2"}}});
    // The annotation layer holds one point whose No_peup (field 1) is "1".
    QgsVectorLayer anno("Point?crs=EPSG:32188&field=ID:string(3)&field=No_peup:string(100)", "Temp_anno", "memory");
    QgsFeature point(anno.fields());
    point.setAttribute(1, "1");
    point.setGeometry(QgsGeometry::fromPointXY(QgsPointXY(50, 50)));
    anno.dataProvider()->addFeature(point);

    const QString aside = other.filePath("printemps");
    // Setting aside copies the plan's five files and writes the annotations as a shapefile under
    // Paf_temp in the target folder.
    EXPECT_EQ(ManagementPlan::setAside(project.path(), aside, &anno), ManagementPlan::SetAsideDone);
    for (const char* name : {"Temp_paf.shp", "Temp_paf.shx", "Temp_paf.dbf", "Temp_paf.prj", "Temp_paf.cpg",
                             "Paf_temp/Temp_anno.shp"})
        EXPECT_TRUE(QFile::exists(QDir(aside).filePath(name))) << name;
    QgsVectorLayer keptAnno(QDir(aside).filePath("Paf_temp/Temp_anno.shp"), "a", "ogr");
    EXPECT_EQ(keptAnno.featureCount(), 1);

    // The plan changes, then the one set aside comes back.
    ASSERT_TRUE(ManagementPlan::number(layer.get(), 10, true).ok());
    ASSERT_TRUE(ManagementPlan::recover(project.path(), aside));
    QgsVectorLayer back(ManagementPlan::planPath(project.path()), "back", "ogr");
    EXPECT_EQ(strata(back), QStringList({"1/G1/10000", "2/G2/900"}));

    // Refusals leave the plan as it is.
    const QString planFolder = QFileInfo(ManagementPlan::planPath(project.path())).absolutePath();
    const auto before = TestSupport::folderFiles(planFolder);
    // Recovery is refused when a set-aside file is missing, naming that file, and also when the
    // source is the plan's own folder; in both cases the plan folder keeps every file as it was.
    QFile::remove(QDir(aside).filePath("Temp_paf.dbf"));
    QString error;
    EXPECT_FALSE(ManagementPlan::recover(project.path(), aside, &error));
    EXPECT_TRUE(error.contains("Temp_paf.dbf")) << error.toStdString();
    EXPECT_FALSE(ManagementPlan::recover(project.path(), planFolder, &error));
    EXPECT_TRUE(error.contains("plan de gestion actif")) << error.toStdString();
    EXPECT_EQ(TestSupport::folderFiles(planFolder), before);

    // Setting aside without a plan says so.
    QTemporaryDir empty;
    // A folder with no plan gets a text that begins with SetAsideFailed instead of SetAsideDone.
    EXPECT_TRUE(ManagementPlan::setAside(empty.path(), other.filePath("vide"), nullptr).startsWith(ManagementPlan::SetAsideFailed));
}

// A plan holds work kept nowhere else once it differs from what was last made, recovered or set
// aside; a folder's plan set aside differs from the current one or not; and setting aside over the
// plan's own files is refused with the files left as they were.
TEST(ManagementPlan, WorkKeptNowhereElse)
{
    QTemporaryDir project, other;
    const QString planFolder = QFileInfo(ManagementPlan::planPath(project.path())).absolutePath();
    // Without a plan, and with an empty plan, there is nothing unkept.
    EXPECT_EQ(PlanKeeping::unkeptShapes(project.path()), 0) << "no plan";
    ASSERT_TRUE(ManagementPlan::create(project.path(), 32188, QgsGeometry()));
    EXPECT_EQ(PlanKeeping::unkeptShapes(project.path()), 0) << "an empty plan";

    auto layer = plan(project.path(), {{square(50, 50, 10000), {"1", "G1"}}});
    // A stratum never noted counts 1, and noteKept brings the count to 0. The later update trims
    // that stratum and adds the selected polygon, so 2 shapes differ.
    EXPECT_EQ(PlanKeeping::unkeptShapes(project.path()), 1) << "a plan never noted";
    PlanKeeping::noteKept(project.path());
    EXPECT_EQ(PlanKeeping::unkeptShapes(project.path()), 0) << "as made";
    ASSERT_TRUE(ManagementPlan::updateFromPolygon(layer.get(), QgsGeometry::fromRect(QgsRectangle(50, 0, 400, 100))).ok());
    EXPECT_EQ(PlanKeeping::unkeptShapes(project.path()), 2) << "a polygon cut since";

    const QString aside = other.filePath("printemps");
    // No set-aside plan at the path counts 0, and the same plan counts 0. After renumbering from
    // 10, both strata differ from the copy set aside, so 2.
    EXPECT_EQ(PlanKeeping::replacedSetAside(project.path(), aside), 0) << "nothing there yet";
    ASSERT_EQ(ManagementPlan::setAside(project.path(), aside, nullptr), ManagementPlan::SetAsideDone);
    PlanKeeping::noteKept(project.path());
    EXPECT_EQ(PlanKeeping::unkeptShapes(project.path()), 0) << "as set aside";
    EXPECT_EQ(PlanKeeping::replacedSetAside(project.path(), aside), 0) << "the same plan there";
    ASSERT_TRUE(ManagementPlan::number(layer.get(), 10, true).ok());
    EXPECT_EQ(PlanKeeping::replacedSetAside(project.path(), aside), 2) << "another plan there";
    EXPECT_EQ(PlanKeeping::unkeptShapes(project.path()), 2) << "renumbered since";

    // The plan's own folder chosen for setting it aside: its files are a layer of the map.
    OwnLayerFiles own;
    // The plan's file is registered as a map theme, so setting aside into the plan's own folder is
    // refused with a message naming the file and its theme, and no file changes.
    own.add(ManagementPlan::LayerName, ManagementPlan::planPath(project.path()));
    const auto before = TestSupport::folderFiles(planFolder);
    const QString refused = ManagementPlan::setAside(project.path(), planFolder, nullptr, own);
    EXPECT_TRUE(refused.startsWith(ManagementPlan::SetAsideFailed + "\nLe fichier ")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("du thème Temp_paf.shp de la carte")) << refused.toStdString();
    EXPECT_EQ(TestSupport::folderFiles(planFolder), before);
}

TEST(ManagementPlan, ThemeConvertedIntoItselfKeepsItsStrata)
{
    QTemporaryDir dir;
    auto layer = plan(dir.path(), {{square(50, 50, 10000), {"1", "G1"}}, {square(300, 50, 900), {"2", "G2"}}});
    // The plan converted into itself keeps both strata and EPSG:32188.
    ASSERT_TRUE(ManagementPlan::convertTheme(layer.get(), dir.path(), 32188));
    QgsVectorLayer again(ManagementPlan::planPath(dir.path()), "again", "ogr");
    EXPECT_EQ(strata(again), QStringList({"1/G1/10000", "2/G2/900"}));
    EXPECT_EQ(again.crs().authid(), "EPSG:32188");

    // A theme of points would leave an empty plan: refused, the plan's files as they were.
    QgsVectorLayer points("Point?crs=EPSG:32188&field=No_peup:string(5)", "releves", "memory");
    const QString planFolder = QFileInfo(ManagementPlan::planPath(dir.path())).absolutePath();
    const auto before = TestSupport::folderFiles(planFolder);
    QString error;
    // A point layer is refused with this exact message before any plan file is touched.
    EXPECT_FALSE(ManagementPlan::convertTheme(&points, dir.path(), 32188, &error));
    EXPECT_EQ(error, "Le thème actif releves n'est pas un thème de polygones : le plan de gestion n'a pas été remplacé.");
    EXPECT_EQ(TestSupport::folderFiles(planFolder), before);
}

TEST(ManagementPlan, PpmvClipAndLegend)
{
    QTemporaryDir dir;
    // The strata cover 0–100 and 100–200. Zone Z1 covers 0–50 and Z9 lies at 500, outside the
    // plan. The clip is expected to hold two features: one with first attribute 1 and area 20000
    // (both strata together), and Z1 cut to 50 × 100 = 5000.
    auto layer = plan(dir.path(), {{square(50, 50, 10000), {"1"}}, {square(150, 50, 10000), {"2"}}});
    const QString zones = MapFixtures::shapefile(dir.path(), "ppmv.shp", {"ZONAGE"},
                                                 {{QRectF(0, 0, 50, 100), {"Z1"}}, {QRectF(500, 0, 50, 50), {"Z9"}}});
    QgsVectorLayer ppmv(zones, "ppmv.shp", "ogr");
    const auto clip = ManagementPlan::ppmvClip(layer.get(), &ppmv);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "Clip_ppmp_p");
    EXPECT_EQ(strata(*clip).size(), 2);
    QStringList zonage;
    QgsFeatureIterator it = clip->getFeatures();
    // attribute(0) reads the first field whatever its name.
    for (QgsFeature f; it.nextFeature(f);) zonage << f.attribute(0).toString() + ':' + QString::number(f.geometry().area());
    EXPECT_EQ(zonage, QStringList({"1:20000", "Z1:5000"}));

    // The legend written by one layer is read by another.
    auto* symbol = QgsSymbol::defaultSymbol(QgsWkbTypes::PolygonGeometry);
    symbol->setColor(QColor(12, 34, 56));
    // The layer takes ownership of the renderer and the renderer of the symbol, so neither is
    // deleted here.
    ppmv.setRenderer(new QgsSingleSymbolRenderer(symbol));
    const QString legend = dir.filePath("ppmv_temp.ini");
    ASSERT_TRUE(ManagementPlan::saveLegend(&ppmv, legend));
    ASSERT_TRUE(ManagementPlan::applyLegend(clip.get(), legend));
    auto* renderer = dynamic_cast<QgsSingleSymbolRenderer*>(clip->renderer());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->symbol()->color(), QColor(12, 34, 56));
    QString error;
    // Saving into a folder that doesn't exist fails with an error naming it, and applying a
    // missing legend file fails.
    EXPECT_FALSE(ManagementPlan::saveLegend(&ppmv, dir.filePath("absent/ppmv_temp.ini"), &error));
    EXPECT_TRUE(error.contains("absent")) << error.toStdString();
    EXPECT_FALSE(ManagementPlan::applyLegend(clip.get(), dir.filePath("aucune.ini"), &error));
}
