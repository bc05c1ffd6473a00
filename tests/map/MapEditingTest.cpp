// The geometry work of the drawing and editing tools on small shapefiles.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsvectorlayer.h>

#include "TestSupport.h"
#include "MapFixtures.h"
#include "map/LayerReplace.h"
#include "map/MapEditing.h"

namespace {

// One shape as the tests compare it: its first field, its second field and its area. Ordering uses
// only the second field and then the area, so two rows that differ only in the first field keep
// whatever order std::sort leaves them in.
struct Row {
    QString key, value;
    double area;
    bool operator<(const Row& o) const { return std::tie(value, area) < std::tie(o.value, o.area); }
};

// Every shape's first two values and area, in a stable order.
std::vector<Row> rows(QgsVectorLayer& layer)
{
    std::vector<Row> result;
    QgsFeatureIterator it = layer.getFeatures();
    QgsFeature f;
    while (it.nextFeature(f)) {
        const QVariant key = f.attribute(0);
        // A null first field shows as "<vide>", so a test can check that an edit cleared it. The
        // area is rounded to two decimals (9600.004 becomes 9600), so EXPECT_DOUBLE_EQ can compare
        // it with whole numbers.
        result.push_back({key.isNull() ? QStringLiteral("<vide>") : key.toString(), f.attribute(1).toString(),
                          std::round(f.geometry().area() * 100) / 100});
    }
    // Sorting makes the result independent of the order in which the provider returns features.
    std::sort(result.begin(), result.end());
    return result;
}

QString squareWkt(double x, double y, double w, double h)
{
    // The corners run counter-clockwise from (x, y), and the ring closes on its start. For
    // example, squareWkt(0, 20, 10, 10) is the 10 × 10 square from (0,20) to (10,30).
    return QStringLiteral("POLYGON((%1 %2,%3 %2,%3 %4,%1 %4,%1 %2))").arg(x).arg(y).arg(x + w).arg(y + h);
}

QgsGeometry line(std::initializer_list<QgsPointXY> points)
{
    return QgsGeometry::fromPolylineXY(QgsPolylineXY(points));
}

} // namespace

TEST(MapEditing, CutWithLine)
{
    // One cut: the line drawn, how many shapes it should split, and the rows expected afterwards
    // in rows() order.
    struct Case {
        const char* name;
        QgsGeometry line;
        int cut;
        std::vector<Row> expected;
    };
    // Both stands are 100 × 100 squares side by side, from x 0 to 200. A line at y 50 halves each
    // into 5000 m² pieces whose first field is cleared. A line lying on the border, or stopping
    // inside a shape, cuts nothing. The bent line enters at (50,-10), turns at (50,50) and leaves
    // at (-10,50), which cuts the 50 × 50 corner (2500) away from the rest (7500).
    const std::vector<Case> cases{
        {"crossing both", line({{-10, 50}, {210, 50}}), 2,
         {{"<vide>", "A", 5000}, {"<vide>", "A", 5000}, {"<vide>", "B", 5000}, {"<vide>", "B", 5000}}},
        {"along the top border", line({{-10, 100}, {210, 100}}), 0, {{"P1", "A", 10000}, {"P2", "B", 10000}}},
        {"ending inside", line({{50, -10}, {50, 50}}), 0, {{"P1", "A", 10000}, {"P2", "B", 10000}}},
        {"bent through the first", line({{50, -10}, {50, 50}, {-10, 50}}), 1,
         {{"<vide>", "A", 2500}, {"<vide>", "A", 7500}, {"P2", "B", 10000}}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder and shapefile, because a cut changes the file of the case
        // before it.
        QTemporaryDir dir;
        const QString path = MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP", "GR_ESS"},
                                                    {{QRectF(0, 0, 100, 100), {"P1", "A"}},
                                                     {QRectF(100, 0, 100, 100), {"P2", "B"}}});
        QgsVectorLayer layer(path, "peup.shp", "ogr");
        const MapEditing::Outcome outcome = MapEditing::cutWithLine(&layer, c.line);
        // The error text is streamed, so a failure shows both the case and the reported cause.
        EXPECT_TRUE(outcome.ok()) << c.name << outcome.error.toStdString();
        EXPECT_EQ(outcome.changed, c.cut) << c.name;
        const auto got = rows(layer);
        // The ASSERT stops the case before the loop indexes past the shorter vector.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].key, c.expected[i].key) << c.name;
            EXPECT_EQ(got[i].value, c.expected[i].value) << c.name;
            EXPECT_DOUBLE_EQ(got[i].area, c.expected[i].area) << c.name;
        }
    }
}

TEST(MapEditing, MergeKeepsTheLargestsValues)
{
    QTemporaryDir dir;
    // The areas are 10000, 20000, 5000 and 100; P4 lies far from the others.
    const QString path = MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP", "GR_ESS"},
                                                {{QRectF(0, 0, 100, 100), {"P1", "petit"}},
                                                 {QRectF(100, 0, 200, 100), {"P2", "grand"}},
                                                 {QRectF(300, 0, 50, 100), {"P3", "minuscule"}},
                                                 {QRectF(0, 500, 10, 10), {"P4", "reste"}}});
    QgsVectorLayer layer(path, "peup.shp", "ogr");
    // One existing shape (the other id is gone): nothing merged.
    EXPECT_EQ(MapEditing::merge(&layer, {0, 99}).changed, 0);
    EXPECT_EQ(layer.featureCount(), 4);

    // Id 1 appears twice but counts once. The three shapes (10000 + 20000 + 5000) become one shape
    // of 35000 m². It carries the second field of the largest, "grand", and its first field is
    // cleared.
    const MapEditing::Outcome outcome = MapEditing::merge(&layer, {0, 1, 2, 1});
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.changed, 1);
    const auto got = rows(layer);
    // P4 is untouched, so two rows remain, and "grand" sorts before "reste".
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].value, "grand");
    EXPECT_EQ(got[0].key, "<vide>");
    EXPECT_DOUBLE_EQ(got[0].area, 35000);
    EXPECT_EQ(got[1].value, "reste");
}

TEST(MapEditing, MultipartSplitAndHoleFilling)
{
    QTemporaryDir dir;
    // The two parts are 10 × 10 and 20 × 10, which gives 100 + 200 = 300 m².
    const QString twoParts = QStringLiteral("MULTIPOLYGON(((0 0,10 0,10 10,0 10,0 0)),((20 0,40 0,40 10,20 10,20 0)))");
    // The holes are 10 × 10 at (110,10) and 20 × 20 at (150,50). The shape therefore starts at
    // 10000 - 100 - 400 = 9500 m².
    const QString twoHoles =
        QStringLiteral("POLYGON((100 0,200 0,200 100,100 100,100 0),(110 10,120 10,120 20,110 20,110 10),"
                       "(150 50,170 50,170 70,150 70,150 50))");
    const QString path = MapFixtures::shapefileOf(dir.path(), "peup.shp", {"ID_PEUP", "GR_ESS"},
                                                  {{twoParts, {"P1", "multi"}}, {squareWkt(0, 20, 10, 10), {"P2", "voisin"}},
                                                   {twoHoles, {"P3", "troue"}}});
    QgsVectorLayer layer(path, "peup.shp", "ogr");
    // Feature 0 is the multipart shape. The split gives two single shapes with the same values, so
    // changed is 2 and the layer grows from 3 to 4 rows.
    const auto split = MapEditing::splitMultipart(&layer, 0);
    ASSERT_TRUE(split.ok()) << split.error.toStdString();
    EXPECT_EQ(split.changed, 2);
    auto got = rows(layer);
    ASSERT_EQ(got.size(), 4u);
    // Rows sort by the second field: the two "multi" parts come first, then "troue", then
    // "voisin".
    EXPECT_EQ(got[0].value, "multi");
    EXPECT_DOUBLE_EQ(got[0].area + got[1].area, 300);
    EXPECT_EQ(got[2].value, "troue");
    EXPECT_EQ(got[3].value, "voisin");
    // A single shape has nothing to split.
    EXPECT_EQ(MapEditing::splitMultipart(&layer, 0).changed, 0);

    // Ids are row numbers: after the split the holed shape is the first.
    qint64 holed = -1;
    QgsFeatureIterator it = layer.getFeatures();
    // The holed shape is found by its second field rather than by an assumed id.
    for (QgsFeature f; it.nextFeature(f);)
        if (f.attribute(1).toString() == "troue") holed = f.id();
    // (190,90) lies inside the outer ring but in neither hole.
    EXPECT_EQ(MapEditing::fillHole(&layer, holed, QgsPointXY(190, 90)).changed, 0); // not in a hole
    // (160,60) is in the 20 × 20 hole. Filling it leaves only the 100 m² hole, so the area goes
    // from 9500 to 9900.
    const auto filled = MapEditing::fillHole(&layer, holed, QgsPointXY(160, 60));
    ASSERT_TRUE(filled.ok());
    EXPECT_EQ(filled.changed, 1);
    got = rows(layer);
    const auto troue = std::find_if(got.begin(), got.end(), [](const Row& r) { return r.value == "troue"; });
    ASSERT_NE(troue, got.end());
    EXPECT_DOUBLE_EQ(troue->area, 10000 - 100);
}

TEST(MapEditing, AdjacentIsletAndProperty)
{
    QTemporaryDir dir;
    const QString path = MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP", "GR_ESS"},
                                                {{QRectF(0, 0, 100, 100), {"P1", "A"}},
                                                 {QRectF(100, 0, 100, 100), {"P2", "B"}}});
    QgsVectorLayer layer(path, "peup.shp", "ogr");
    // Drawn over both, reaching 50 m above them: only the part outside both stays.
    const QgsGeometry drawn = QgsGeometry::fromRect(QgsRectangle(50, 50, 150, 150));
    // The drawn square covers 10000 m². Its lower half (y 50 to 100, x 50 to 150) overlaps the two
    // stands, which leaves 5000 m² above them.
    EXPECT_DOUBLE_EQ(MapEditing::adjacentPolygon(&layer, drawn).area(), 5000);
    // With no layer nothing is subtracted, so the drawn shape comes back whole.
    EXPECT_DOUBLE_EQ(MapEditing::adjacentPolygon(nullptr, drawn).area(), 10000);

    // An islet inside the first stand: the islet and the stand with a hole, first field empty.
    const auto islet = MapEditing::islet(&layer, QgsGeometry::fromRect(QgsRectangle(20, 20, 40, 40)));
    ASSERT_TRUE(islet.ok()) << islet.error.toStdString();
    // The 20 × 20 islet takes 400 m² out of the 10000 m² stand, leaving 9600. Both pieces lose
    // their first field, and the rows sort by the second field and then the area.
    auto got = rows(layer);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].key, "<vide>");
    EXPECT_DOUBLE_EQ(got[0].area, 400);
    EXPECT_EQ(got[1].key, "<vide>");
    EXPECT_DOUBLE_EQ(got[1].area, 9600);
    EXPECT_EQ(got[1].value, "A");
    // An islet covering a whole stand leaves it as it is.
    EXPECT_EQ(MapEditing::islet(&layer, QgsGeometry::fromRect(QgsRectangle(90, -10, 210, 110))).changed, 0);

    // A property without area adds nothing; a real one is added without values.
    EXPECT_EQ(MapEditing::addPolygon(&layer, QgsGeometry::fromPolygonXY({})).changed, 0);
    EXPECT_EQ(MapEditing::addPolygon(&layer, QgsGeometry::fromRect(QgsRectangle(0, 200, 10, 210))).changed, 1);
    // The empty polygon added nothing, so only the 10 × 10 square brings the count from 3 to 4.
    EXPECT_EQ(layer.featureCount(), 4);
}

TEST(MapEditing, RoadAndCulvertReadOuts)
{
    // The 100 m line is turned into a road polygon, and the expectations below hold the exact
    // strings produced from it.
    const QgsGeometry road = MapEditing::roadPolygon(line({{0, 0}, {100, 0}}));
    // About 2 × length + the rounded ends (2π × 2).
    // About 2 × length + the rounded ends: 36 chords of 2 × 2 × sin 5° (nine per quarter circle).
    EXPECT_EQ(MapEditing::roadLabel(road), "212.55 m");
    // The labels are compared as whole strings, so any change of precision, unit or wording fails
    // here.
    EXPECT_EQ(MapEditing::lengthText(road), "Longueur : 98.28 m");
    // A 36-sided disc of radius 6.
    EXPECT_NEAR(MapEditing::culvertPolygon(QgsPointXY(5, 5)).area(), 18 * 36 * std::sin(M_PI / 18), 1e-6);
    // 150 × 100 = 15000 m², which is 1.50 ha.
    EXPECT_EQ(MapEditing::areaLabel(QgsGeometry::fromRect(QgsRectangle(0, 0, 150, 100))), "1.50 ha");
}

TEST(MapEditing, BearingTable)
{
    // Bearings count clockwise from north in whole degrees: a step of +y gives 0, +x gives 90, -y
    // gives 180 and -x gives 270.
    const QgsPointXY o(1000, 1000);
    struct Case {
        double dx, dy;
        int bearing;
    } cases[] = {
        {10, 10, 45},  {10, -10, 135}, {-10, -10, 225}, {-10, 10, 315},
        {0, 10, 0},    {0, -10, 180},  {10, 0, 90},     {-10, 0, 270},
        {1, 1000, 0},  {-1, 1000, 360},
    };
    // The last two cases lie just either side of north. (1,1000) is about 0.06° and rounds to 0,
    // while (-1,1000) is about 359.94° and rounds to 360, which is not wrapped to 0.
    for (const Case& c : cases)
        EXPECT_EQ(MapEditing::bearing(o, QgsPointXY(o.x() + c.dx, o.y() + c.dy)), c.bearing) << c.dx << ' ' << c.dy;
    // Identical points have no direction, so no value is returned.
    EXPECT_FALSE(MapEditing::bearing(o, o).has_value());
    // Exact halves go to the even degree.
    EXPECT_EQ(MapEditing::wholeDegrees(22.5), 22);
    EXPECT_EQ(MapEditing::wholeDegrees(23.5), 24);
    // -0.5 rounds to the even 0, not to -1.
    EXPECT_EQ(MapEditing::wholeDegrees(-0.5), 0);
}

TEST(MapEditing, FailedWriteLeavesTheFiles)
{
    // The destructor clears the static hook however the test ends, so later tests run without the
    // injected failure.
    struct Reset {
        ~Reset() { LayerReplace::beforeMove = nullptr; }
    } reset;
    using Operation = std::function<MapEditing::Outcome(QgsVectorLayer&)>;
    // Each operation changes both stands, so each must write the layer and meet the failing hook.
    const std::vector<std::pair<const char*, Operation>> operations{
        {"cut", [](QgsVectorLayer& l) { return MapEditing::cutWithLine(&l, line({{-10, 50}, {210, 50}})); }},
        {"merge", [](QgsVectorLayer& l) { return MapEditing::merge(&l, {0, 1}); }},
    };
    for (const auto& [name, operation] : operations) {
        QTemporaryDir dir;
        const QString path = MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP", "GR_ESS"},
                                                    {{QRectF(0, 0, 100, 100), {"P1", "A"}},
                                                     {QRectF(100, 0, 100, 100), {"P2", "B"}}});
        // The folder listing is taken before the layer is opened and compared again after the
        // failure.
        const auto before = TestSupport::folderFiles(dir.path());
        QgsVectorLayer layer(path, "peup.shp", "ogr");
        // The hook refuses only the move of the .dbf file. The operation must then fail, name
        // peup.dbf, and leave both the folder's files and the layer's two shapes as they were.
        LayerReplace::beforeMove = [](const QString& target) { return !target.endsWith(".dbf"); };
        const MapEditing::Outcome outcome = operation(layer);
        EXPECT_FALSE(outcome.ok()) << name;
        EXPECT_TRUE(outcome.error.contains("peup.dbf")) << name << outcome.error.toStdString();
        EXPECT_EQ(TestSupport::folderFiles(dir.path()), before) << name;
        EXPECT_EQ(layer.featureCount(), 2) << name;
        // The hook is also cleared on each pass, so every pass sets it afresh.
        LayerReplace::beforeMove = nullptr;
    }
}

// Whether a layer's pending edits would change its file: a vertex put back where it was (a move
// refused) changes nothing, whatever else does.
TEST(MapEditing, PendingEditsChangeTheFileOnlyWhenTheyDiffer)
{
    using Edit = std::function<void(QgsVectorLayer&, qint64, const QgsPointXY& corner)>;
    struct Case {
        const char* name;
        Edit edit;
        bool changes;
    };
    // The shape is the square from (0,0) to (100,100). Its vertex 0 is a corner, moved to the
    // inside point (50,50). The added vertex (0,50) lies on the square's left edge: the outline
    // keeps its form, yet the test still counts it as a change.
    const std::vector<Case> cases{
        {"nothing done", [](QgsVectorLayer&, qint64, const QgsPointXY&) {}, false},
        {"a corner moved", [](QgsVectorLayer& l, qint64 id, const QgsPointXY&) { l.moveVertex(50, 50, id, 0); }, true},
        {"a corner moved and put back",
         [](QgsVectorLayer& l, qint64 id, const QgsPointXY& corner) {
             l.moveVertex(50, 50, id, 0);
             // Moving the corner back to its read coordinates undoes the move, so the pending
             // edits leave the file as it was.
             l.moveVertex(corner.x(), corner.y(), id, 0);
         },
         false},
        {"a vertex added on a side",
         [](QgsVectorLayer& l, qint64 id, const QgsPointXY&) { l.insertVertex(QgsPoint(0, 50), id, 1); }, true},
        {"a value typed", [](QgsVectorLayer& l, qint64 id, const QgsPointXY&) { l.changeAttributeValue(id, 1, "Z"); }, true},
        {"a shape deleted", [](QgsVectorLayer& l, qint64 id, const QgsPointXY&) { l.deleteFeature(id); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP", "GR_ESS"},
                                                    {{QRectF(0, 0, 100, 100), {"P1", "A"}}});
        QgsVectorLayer layer(path, "peup.shp", "ogr");
        // There are no pending edits before startEditing, so the answer must be false.
        EXPECT_FALSE(MapEditing::editChangesLayer(&layer)) << "not being edited";
        QgsFeature first;
        layer.getFeatures().nextFeature(first);
        ASSERT_TRUE(layer.startEditing());
        // The corner is read before the edit, so that the "put back" case can restore it.
        c.edit(layer, first.id(), QgsPointXY(first.geometry().vertexAt(0)));
        EXPECT_EQ(MapEditing::editChangesLayer(&layer), c.changes);
        // rollBack discards the edits, so the fixture file is never written.
        layer.rollBack();
    }
}
