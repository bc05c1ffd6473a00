// The management plan turned into stands and stand polygons, on small plan and stand shapefiles:
// from the plan alone (replacing or adding) and from the field-form workbook through the
// assignment; every refusal and failure leaves the stands and the stand polygons as they were.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "../exchange/WorkbookWriter.h"
#include "../shell/rules/RulesFixture.h"
#include "MapFixtures.h"
#include "map/MapStyles.h"
#include "map/MapWorkspace.h"
#include "sheets/StandRecords.h"
#include "sheets/TInfo_peup.h"
#include "exchange/PlanIntegration.h"
#include "shell/Global_v.h"

using Answer = Messages::Answer;
using WorkbookWriter::SheetRows;

namespace {

const QString kLot = QStringLiteral("LOT0000001");
// Polygon values passed to polygon() follow this field order, from the stand number to the
// priority.
const QStringList kPlanFields = {"NO_PEUP", "GES_CO", "CAG_CO", "CDE_CO", "CHA_CO", "CODE_TRAV", "PRIORITE"};

// A plan polygon of the given area, placed along a row.
MapFixtures::Polygon polygon(int slot, double area, const QStringList& values)
{
    // Width area / 100 on a height of 100 gives exactly the requested area in m². Slots 1000 m
    // apart keep polygons from touching; for example, slot 1 with 15600 spans x 301000 to 301156.
    return {QRectF(300000 + slot * 1000, 5000000, area / 100, 100), values};
}

QVariant null() { return QVariant(); }

QList<SheetRows> workbook(const QStringList& numbers, const QVariant& badInventory = QVariant())
{
    // Each number gives a stand row whose NOM_P is "Type " plus the number, and an inventory row
    // with NB_PE 2 and ST_SAB 1.5. pe_xy holds a single point for stand "001".
    SheetRows stands{"inf_peup", {"NO_PEUP", "NOM_P"}, {}};
    SheetRows inventory{"inf_inv", {"NO_PEU", "NB_PE", "ST_SAB"}, {}};
    for (const QString& n : numbers) {
        stands.rows << QVariantList{n, "Type " + n};
        inventory.rows << QVariantList{n, 2, 1.5};
    }
    // A non-null badInventory replaces ST_SAB (column 2) in the last inventory row, which makes
    // the workbook import fail.
    if (!badInventory.isNull()) inventory.rows.last()[2] = badInventory;
    return {stands,
            {"mem_peup", {"NO_PEUP", "MEMO_PEUP"}, {}},
            {"banque_t", {"NO_PEU", "CODE_INT"}, {}},
            inventory,
            {"pe_xy", {"NUM_PEU", "NUM_PE", "longitude", "latitude"}, {{"001", "P1", -71.2, 46.8}}},
            {"gr_xy", {"NUM_PEU", "NUM_GR", "longitude", "latitude"}, {}}};
}

class PlanIntegrationTest : public testing::Test {
protected:
    void SetUp() override
    {
        f = std::make_unique<RulesFixture>(sqlite.db());
        // Works code "EC" is tied to CODE_INT '57', which the planned works line created from the
        // plan's "ec" must carry.
        f->exec("UPDATE TRAVAUX SET CODE_TRAV = 'EC' WHERE CODE_INT = '57'");
        // Two stands of the lot with their rows and polygons, and a stand of another lot.
        for (const char* id : {"OLD0000001", "OLD0000002"}) {
            // Both old stands of the lot carry number '009', with an inventory row and a planned
            // works line each. AUTRE00001 belongs to another lot and must survive every run.
            f->exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP) VALUES (:i, :l, '009')", {{"i", id}, {"l", kLot}});
            f->exec("INSERT INTO Inf_inv (ID_PEUP, NB_PE) VALUES (:i, 4)", {{"i", id}});
            f->exec("INSERT INTO Banque_t (ID_PEUP, ID_PROP, CODE_INT, ETAT) VALUES (:i, :l, '12', 'PG')", {{"i", id}, {"l", kLot}});
        }
        f->exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP) VALUES ('AUTRE00001', 'LOT0000002', '001')");
        // Each stand row has a 50 × 50 polygon (2500 m²) in the stand shapefile, keyed by ID_PEUP.
        MapFixtures::shapefile(dir.path(), "peuplements.shp", {"ID_PEUP", "NO_PEUP"},
                               {{QRectF(290000, 5000000, 50, 50), {"OLD0000001", "9"}},
                                {QRectF(290100, 5000000, 50, 50), {"OLD0000002", "9"}},
                                {QRectF(290200, 5000000, 50, 50), {"AUTRE00001", "1"}}});
        stands = std::make_unique<QgsVectorLayer>(QDir(dir.path()).filePath("peuplements.shp"), "peuplements", "ogr");
        ASSERT_TRUE(stands->isValid());
        // The stand sheet's dataset is opened on the lot, so a test can check that it shows the
        // lot's new stands after a run.
        f->ds("Inf_peup").setSql("SELECT * FROM Inf_peup WHERE ID_PROP = :Pid_prop ORDER BY NO_PEUP");
        f->ds("Inf_peup").setParam("Pid_prop", kLot);
        f->ds("Inf_peup").open();
    }

    void makePlan(const QList<MapFixtures::Polygon>& polygons)
    {
        // Each call rewrites plan.shp and reopens it, so one test can try several plans in turn.
        MapFixtures::shapefile(dir.path(), "plan.shp", kPlanFields, polygons);
        plan = std::make_unique<QgsVectorLayer>(QDir(dir.path()).filePath("plan.shp"), "plan", "ogr");
        ASSERT_TRUE(plan->isValid());
    }

    // Answers are consumed in the order questions are asked: first replace-or-add, then whether to
    // use the field forms. The workbook is written only if asked for; assign records the plan
    // numbers offered and returns the pairs, where nullopt acts as a closed dialog. Point layers
    // are collected rather than written. The lambdas capture locals, so they are valid only during
    // this call.
    PlanIntegration::Result run(const QList<Answer>& answers, const QList<SheetRows>& sheets = {},
                                std::optional<QString> pairs = std::nullopt)
    {
        f->messages->shown.clear();
        f->messages->asked.clear();
        f->messages->answers = answers;
        const QString path = QDir(dir.path()).filePath("temp_kizeo.xlsx");
        // lots may be null. The replace question then adds the line saying the plan's place on the
        // lot is unchecked.
        PlanIntegration::Context c{f->catalogue, kLot, plan.get(), stands.get()};
        c.lots = lots.get();
        c.obtainWorkbook = [&] {
            QString output;
            if (!WorkbookWriter::write(path, sheets, &output)) ADD_FAILURE() << output.toStdString();
            return path;
        };
        c.assign = [&](const QStringList& numbers) {
            offered = numbers;
            return pairs;
        };
        c.writePoints = [this](const FieldPointRows::Layer& l) { points << l; };
        return PlanIntegration::run(c);
    }

    // Stands of the lot (number, area, type, age, density, height) in number order.
    QStringList lotStands()
    {
        QStringList out;
        QSqlQuery q(sqlite.db());
        // Ordering by ID_PEUP after NO_PEUP keeps the two '009' stands in a stable order. Null
        // columns appear as empty text between the bars.
        q.prepare("SELECT NO_PEUP, SUPERF, NOM_P, AGE, DENSITE, HAUT FROM Inf_peup WHERE ID_PROP = :l ORDER BY NO_PEUP, ID_PEUP");
        q.bindValue(":l", kLot);
        q.exec();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 6; ++i) row << q.value(i).toString();
            out << row.join('|');
        }
        return out;
    }
    // Stand polygons: key and number, with the key's stand number in the database.
    QStringList standPolygons()
    {
        // The run writes the stand polygons through its own handle, so this layer is reloaded
        // before reading.
        stands->reload();
        QStringList out;
        QgsFeatureIterator it = stands->getFeatures();
        for (QgsFeature feature; it.nextFeature(feature);) {
            const QString id = feature.attribute("ID_PEUP").toString();
            // New keys are generated, so only their first three characters are kept ("OLD", "AUT"
            // or a new prefix). Each entry joins that prefix, the polygon's NO_PEUP, the
            // database's NO_PEUP for the key (empty if none) and the rounded area. For example,
            // "AUT|1|001|2500".
            out << id.left(3) + '|' + feature.attribute("NO_PEUP").toString() + '|' +
                       f->value("SELECT NO_PEUP FROM Inf_peup WHERE ID_PEUP = :i", {{"i", id}}).toString() + '|' +
                       QString::number(std::round(feature.geometry().area()));
        }
        out.sort();
        return out;
    }

    // Members are destroyed in reverse order, so f goes before the database it uses, and the
    // layers go before the temporary folder holding their files.
    TestSupport::SqliteDb sqlite;
    QTemporaryDir dir;
    std::unique_ptr<RulesFixture> f;
    std::unique_ptr<QgsVectorLayer> stands, plan, lots;
    QStringList offered;
    QList<FieldPointRows::Layer> points;
};

} // namespace

TEST(PlanIntegrationRules, NumbersAreasAndHeights)
{
    // Short numbers are left-padded with zeros to three characters; longer ones keep their last
    // three ("1234" gives "234").
    EXPECT_EQ(PlanIntegration::threeCharacters("7"), "007");
    EXPECT_EQ(PlanIntegration::threeCharacters("12"), "012");
    EXPECT_EQ(PlanIntegration::threeCharacters("1234"), "234");
    const struct {
        double area;
        double superf;
    } areas[] = {{15240, 1.5}, {15600, 1.6}, {14500, 1.4}, {15500, 1.6}, {1049, 0.1}};
    for (const auto& a : areas) EXPECT_DOUBLE_EQ(PlanIntegration::standArea(a.area), a.superf) << a.area;
    const struct {
        const char* chaCo;
        QVariant haut;
    } heights[] = {{"1", 25}, {"2", 20}, {"3", 15}, {"4", 10}, {"5", 6}, {"6", 3}, {"7", 1}, {" 3 ", 15}, {"", QVariant()},
                   {"  ", QVariant()}, {"8", QVariant()}, {"0", QVariant()}, {"2.5", QVariant()}, {"x", QVariant()}};
    for (const auto& h : heights) EXPECT_EQ(PlanIntegration::heightOfClass(h.chaCo), h.haut) << h.chaCo;
}

// The command's opening checks, in their order: the first one failing is the only message, and
// a layer named but no longer in the map counts as none.
TEST(PlanIntegrationRules, OpeningChecks)
{
    QgsVectorLayer plan(QStringLiteral("Polygon"), QStringLiteral("plan"), QStringLiteral("memory"));
    QgsVectorLayer stands(QStringLiteral("Polygon"), QStringLiteral("peup"), QStringLiteral("memory"));
    // Stands in for the map lookup: only "plan" and "peup" are found, so any other name, such as a
    // removed layer's, counts as no layer.
    const auto inMap = [&](const QString& name) -> QgsVectorLayer* {
        return name == "plan" ? &plan : name == "peup" ? &stands : nullptr;
    };
    const struct {
        bool sheetShown;
        const char* planLayer;
        const char* standLayer;
        QString message;  // empty: the command goes on
    } cases[] = {
        {false, "plan", "peup", PlanIntegration::NoStandSheet},
        {false, "", "", PlanIntegration::NoStandSheet},
        {true, "", "peup", PlanIntegration::NoPlanLayer},
        {true, "plan_retire", "peup", PlanIntegration::NoPlanLayer},
        {true, "", "", PlanIntegration::NoPlanLayer},
        {true, "plan", "", PlanIntegration::NoStandLayer},
        {true, "plan", "peup_retire", PlanIntegration::NoStandLayer},
        {true, "plan", "peup", QString()},
    };
    for (const auto& c : cases) {
        Messages::Recorder recorder;
        const auto layers = PlanIntegration::openingChecks(c.sheetShown, c.planLayer, c.standLayer, inMap);
        const QString label = QStringLiteral("%1 / %2 / %3").arg(c.sheetShown).arg(c.planLayer, c.standLayer);
        if (c.message.isEmpty()) {
            ASSERT_TRUE(layers) << qPrintable(label);
            EXPECT_EQ(layers->plan, &plan);
            EXPECT_EQ(layers->stands, &stands);
            EXPECT_TRUE(recorder.shown.isEmpty()) << qPrintable(label);
        } else {
            EXPECT_FALSE(layers) << qPrintable(label);
            EXPECT_EQ(recorder.shown, QStringList{c.message}) << qPrintable(label);
        }
        // None of the checks asks a question, whatever the outcome.
        EXPECT_TRUE(recorder.asked.isEmpty()) << qPrintable(label);
    }
}

TEST_F(PlanIntegrationTest, PlanAloneReplacesOrAddsStands)
{
    // Polygon 1 has works code "ec", priority 1 and height class 2. Polygon 3 covers only 1000 m²,
    // and "XX" is not a stand number.
    makePlan({polygon(0, 15240, {"1", "ERS", "70", "B", "2", "ec", "1"}), polygon(1, 15600, {"2", "SB", "30", "C", "", "", ""}),
              polygon(2, 1000, {"3", "PE", "", "", "1", "", ""}), polygon(3, 5000, {"XX", "", "", "", "", "", ""})});
    const QStringList before = lotStands();

    // Cancel: nothing changes. Without a lot layer the question says the plan's place is unchecked.
    const QString replaceTwo = PlanIntegration::Replace + "\n\nLes 2 peuplements du lot 12 (LOT0000001), 0.0 ha en tout, "
                               "seront remplacés, avec leurs inventaires, textes, travaux prévus et polygones.\n" +
                               PlanIntegration::LotNotOnMap;
    EXPECT_EQ(run({Answer::Cancel}), PlanIntegration::Result::Stopped);
    EXPECT_EQ(f->messages->asked, QStringList{replaceTwo});
    EXPECT_EQ(lotStands(), before);

    // No, then the plan alone: the plan's stands are added to those there.
    ASSERT_EQ(run({Answer::No, Answer::No}), PlanIntegration::Result::Done);
    EXPECT_EQ(f->messages->asked, (QStringList{replaceTwo, PlanIntegration::FromForms}));
    EXPECT_EQ(f->messages->shown, QStringList{PlanIntegration::Done});
    // Adding keeps both '009' stands and adds 001 (1.5 ha, height 20 from class 2) and 002 (1.6
    // ha, no height class). Neither the 1000 m² polygon 3 nor "XX" becomes a stand. The polygons
    // go from 3 to 5.
    EXPECT_EQ(lotStands(), (QStringList{"001|1.5|ERS|70|B|20", "002|1.6|SB|30|C|", "009|||||", "009|||||"}));
    EXPECT_EQ(standPolygons().size(), 5);

    // Yes: the lot's stands, their rows and polygons are replaced; another lot's stay.
    ASSERT_EQ(run({Answer::Yes, Answer::No}), PlanIntegration::Result::Done);
    EXPECT_EQ(lotStands(), (QStringList{"001|1.5|ERS|70|B|20", "002|1.6|SB|30|C|"}));
    EXPECT_EQ(f->count("Inf_inv", "ID_PEUP LIKE 'OLD%'"), 0);
    EXPECT_EQ(f->count("Banque_t", "ID_PEUP LIKE 'OLD%'"), 0);
    EXPECT_EQ(f->count("Inf_peup", "ID_PROP = 'LOT0000002'"), 1);
    const QString one = f->value("SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = :l AND NO_PEUP = '001'", {{"l", kLot}}).toString();
    const QString two = f->value("SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = :l AND NO_PEUP = '002'", {{"l", kLot}}).toString();
    // The new polygons keep the plan's numbers unpadded (1, 2) while the database holds 001 and
    // 002, with areas equal to the plan polygons'.
    QStringList expected = {one.left(3) + "|1|001|15240", two.left(3) + "|2|002|15600", "AUT|1|001|2500"};
    expected.sort();
    EXPECT_EQ(standPolygons(), expected);
    // "ec" finds the works code "EC": a planned line of the stand's area and the polygon's priority.
    QSqlQuery q(sqlite.db());
    q.prepare("SELECT CODE_INT, ETAT, SUPERF_P, PRIORITE, ID_PROP FROM Banque_t WHERE ID_PEUP = :i");
    q.bindValue(":i", one);
    ASSERT_TRUE(q.exec() && q.next());
    // The works code "ec" matches "EC" regardless of case, so the line takes CODE_INT '57'. Its
    // planned area is the stand's 1.5 ha, and there is only one line.
    EXPECT_EQ(q.value(0).toString(), "57");
    EXPECT_EQ(q.value(1).toString(), "PG");
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 1.5);
    EXPECT_EQ(q.value(3).toString(), "1");
    EXPECT_EQ(q.value(4).toString(), kLot);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(f->ds("Inf_peup").recordCount(), 2) << "the sheet shows the lot's new stands";
}

TEST_F(PlanIntegrationTest, PlanAloneRefusesAPolygonWithoutNumber)
{
    makePlan({polygon(0, 15240, {"1", "ERS", "", "", "", "", ""}), polygon(1, 15600, {"b2", "SB", "", "", "", "", ""})});
    const QStringList before = lotStands(), polygonsBefore = standPolygons();
    // Even after a Yes to replacing, the non-numeric "b2" fails the run with one message quoting
    // it, and the stands and polygons match their earlier state.
    EXPECT_EQ(run({Answer::Yes, Answer::No}), PlanIntegration::Result::Failed);
    ASSERT_EQ(f->messages->shown.size(), 1);
    EXPECT_TRUE(f->messages->shown[0].contains("« b2 »")) << f->messages->shown[0].toStdString();
    EXPECT_EQ(lotStands(), before);
    EXPECT_EQ(standPolygons(), polygonsBefore);
}

TEST_F(PlanIntegrationTest, FromTheFieldFormsThroughTheAssignment)
{
    // Two stand polygons and an "XX" one, which is not counted.
    makePlan({polygon(0, 15240, {"1", "", "", "", "", "", ""}), polygon(1, 15600, {"2", "", "", "", "", "", ""}),
              polygon(2, 3000, {"XX", "", "", "", "", "", ""})});
    const QStringList before = lotStands(), polygonsBefore = standPolygons();
    struct Refusal {
        const char* name;
        QList<SheetRows> sheets;
        std::optional<QString> pairs;
        PlanIntegration::Result result;
        QStringList shown;
    };
    // Each refusal runs with Yes to replacing and Yes to the forms. A closed dialog stops
    // silently. Workbook number 003 has no plan polygon. One workbook stand against two plan
    // polygons gives countMismatch(1, 2). An "abc" inventory value makes the import fail.
    const Refusal refusals[] = {
        {"dialog closed", workbook({"001", "002"}), std::nullopt, PlanIntegration::Result::Stopped, {}},
        {"a number the plan lacks", workbook({"001", "003"}), QString("1:1;2:2;"), PlanIntegration::Result::Stopped,
         {PlanIntegration::Unmatched}},
        {"fewer stands than polygons", workbook({"001"}), QString("1:1;"), PlanIntegration::Result::Stopped,
         {PlanIntegration::countMismatch(1, 2)}},
        {"an inventory the import refuses", workbook({"001", "002"}, "abc"), QString("1:1;2:2;"),
         PlanIntegration::Result::Failed, {}},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(run({Answer::Yes, Answer::Yes}, r.sheets, r.pairs), r.result);
        if (r.result == PlanIntegration::Result::Failed) {
            ASSERT_EQ(f->messages->shown.size(), 1);
            EXPECT_TRUE(f->messages->shown[0].startsWith("Une erreur est survenue dans la feuille « inf_inv » du classeur du formulaire terrain : "))
                << f->messages->shown[0].toStdString();
        } else {
            EXPECT_EQ(f->messages->shown, r.shown);
        }
        EXPECT_EQ(lotStands(), before);
        EXPECT_EQ(standPolygons(), polygonsBefore);
        // No point layer may be handed over when the run does not finish.
        EXPECT_TRUE(points.isEmpty());
    }
    EXPECT_EQ(lotStands(), before);

    // The pairs swap the two: the workbook's stand 002 takes polygon 1, and 001 polygon 2.
    ASSERT_EQ(run({Answer::No, Answer::Yes}, workbook({"001", "002"}), QString("2:1;1:2;")), PlanIntegration::Result::Done);
    // Only the plan's numbered polygons are offered; "XX" is left out.
    EXPECT_EQ(offered, (QStringList{"1", "2"}));
    EXPECT_EQ(f->messages->shown, QStringList{PlanIntegration::Done});
    // Afterwards the lot holds only the two stands from the workbook. The stand layer holds their
    // two polygons plus the other lot's.
    EXPECT_EQ(lotStands(), (QStringList{"001|1.5|Type 002|||", "002|1.6|Type 001|||"}));
    const QStringList polygonsAfter = standPolygons();
    ASSERT_EQ(polygonsAfter.size(), 3);
    EXPECT_TRUE(polygonsAfter.contains("AUT|1|001|2500"));
    EXPECT_TRUE(polygonsAfter.filter(QRegularExpression("\\|1\\|001\\|15240$")).size() == 1) << polygonsAfter.join(' ').toStdString();
    EXPECT_TRUE(polygonsAfter.filter(QRegularExpression("\\|2\\|002\\|15600$")).size() == 1) << polygonsAfter.join(' ').toStdString();
    // Two point layers are handed over, the first with one point, matching the workbook's single
    // point row.
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].points.size(), 1);
}

// The plan must lie on the current lot's polygons: a plan drawn on another lot is refused before
// any question, whichever way it would go; on the lot, the question says what will be replaced.
TEST_F(PlanIntegrationTest, APlanOffTheLotIsRefusedAndTheQuestionSaysWhatGoes)
{
    // Each of the two lot stands gets 36.05 ha, so the question later states 72.1 ha in all.
    f->exec("UPDATE Inf_peup SET SUPERF = 36.05 WHERE ID_PROP = :l", {{"l", kLot}});
    // The lot over slots 0 and 1, the other lot over slots 3 and 4.
    MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"},
                           {{QRectF(300000, 4999900, 2000, 300), {"LOT0000001"}},
                            {QRectF(303000, 4999900, 2000, 300), {"LOT0000002"}}});
    lots = std::make_unique<QgsVectorLayer>(QDir(dir.path()).filePath("lots.shp"), "lots", "ogr");
    ASSERT_TRUE(lots->isValid());
    const QStringList before = lotStands(), polygonsBefore = standPolygons();
    const struct {
        const char* name;
        QList<MapFixtures::Polygon> polygons;
        int outside;
    } offLot[] = {
        {"on the other lot", {polygon(3, 15240, {"1", "", "", "", "", "", ""}), polygon(4, 15600, {"2", "", "", "", "", "", ""})}, 2},
        {"one of two off", {polygon(0, 15240, {"1", "", "", "", "", "", ""}), polygon(3, 15600, {"2", "", "", "", "", "", ""})}, 1},
        // The lot ends at 302000: a polygon from 301960 to 302060 lies 40 % within it.
        {"mostly off", {{QRectF(301960, 5000000, 100, 100), {"1", "", "", "", "", "", ""}}}, 1},
    };
    for (const auto& c : offLot) {
        SCOPED_TRACE(c.name);
        makePlan(c.polygons);
        // Both answer lists are tried, and the refusal comes before any question either way, so
        // nothing is asked.
        for (const QList<Answer>& answers : {QList<Answer>{Answer::Yes, Answer::No}, QList<Answer>{Answer::Yes, Answer::Yes}}) {
            EXPECT_EQ(run(answers, workbook({"001", "002"}), QString("1:1;2:2;")), PlanIntegration::Result::Stopped);
            EXPECT_EQ(f->messages->shown,
                      QStringList{PlanIntegration::planOffLot("12 (LOT0000001)", c.outside, c.polygons.size())});
            EXPECT_TRUE(f->messages->asked.isEmpty());
            EXPECT_EQ(lotStands(), before);
            EXPECT_EQ(standPolygons(), polygonsBefore);
        }
    }
    EXPECT_EQ(PlanIntegration::planOffLot("12 (LOT0000001)", 1, 2),
              "Le plan de gestion ne se trouve pas en entier sur le lot 12 (LOT0000001) : 1 de ses 2 polygones sont en "
              "dehors des polygones du lot. Impossible de continuer.");
    EXPECT_EQ(PlanIntegration::planOffLot("12 (LOT0000001)", 2, 2),
              "Le plan de gestion ne se trouve pas sur le lot 12 (LOT0000001) : ses polygones sont en dehors des polygones "
              "du lot. Impossible de continuer.");

    // On the lot (one polygon more than half within it): the question names the stands and their area.
    makePlan({polygon(0, 15240, {"1", "", "", "", "", "", ""}), {QRectF(301940, 5000000, 100, 100), {"XX", "", "", "", "", "", ""}}});
    EXPECT_EQ(run({Answer::Cancel}), PlanIntegration::Result::Stopped);
    EXPECT_EQ(f->messages->asked,
              QStringList{PlanIntegration::Replace + "\n\nLes 2 peuplements du lot 12 (LOT0000001), 72.1 ha en tout, seront "
                                                     "remplacés, avec leurs inventaires, textes, travaux prévus et polygones."});
    EXPECT_TRUE(f->messages->shown.isEmpty());
    ASSERT_EQ(run({Answer::Yes, Answer::No}), PlanIntegration::Result::Done);
    // Replacing with a plan whose only numbered polygon is 1 leaves a single stand, 001, of 1.5
    // ha.
    EXPECT_EQ(lotStands(), QStringList{"001|1.5||||"});
}

// KALDO_SHOT=<file.png> keeps a picture for a look: the map after an integration from the plan
// alone (stand polygons over the plan) beside the stand sheet on an imported stand.
TEST_F(PlanIntegrationTest, Picture)
{
    const QString shot = qEnvironmentVariable("KALDO_SHOT");
    // Without the environment variable, the test is skipped and no plan is built.
    if (shot.isEmpty()) GTEST_SKIP() << "no picture asked";
    // Three strata side by side and a small "XX" one, which stays without stand.
    makePlan({{QRectF(300000, 5000000, 152.4, 100), {"1", "ERS", "70", "B", "2", "ec", "1"}},
              {QRectF(300152.4, 5000000, 156, 100), {"2", "SB", "30", "C", "3", "", ""}},
              {QRectF(300000, 5000100, 308.4, 80), {"3", "PE", "20", "D", "5", "", ""}},
              {QRectF(300120, 5000040, 30, 30), {"XX", "", "", "", "", "", ""}}});
    ASSERT_EQ(run({Answer::Yes, Answer::No}), PlanIntegration::Result::Done);
    // The fixture's own layer objects are dropped before the workspace opens the same files.
    plan.reset();
    stands.reset();
    MapWorkspace workspace;
    workspace.setMapEpsg(32188);
    ASSERT_FALSE(workspace.addTheme(dir.path(), "plan.shp").isEmpty());
    ASSERT_FALSE(workspace.addTheme(dir.path(), "peuplements.shp").isEmpty());
    MapStyles::apply(workspace.vectorLayer("plan.shp"), MapStyles::PolygonStyle{QColor(230, 120, 0), 3, QColor()});
    MapStyles::apply(workspace.vectorLayer("peuplements.shp"),
                     MapStyles::PolygonStyle{QColor(40, 110, 40), 0.8, QColor(120, 200, 120), Qt::Dense4Pattern});
    QgsRectangle extent = workspace.vectorLayer("plan.shp")->extent();
    // Grows the plan's extent by 40 map units on every side.
    extent.grow(40);
    workspace.canvas()->setExtent(extent);
    const QImage map = workspace.render(QSize(700, 560));

    TInfo_peup sheet(nullptr, &f->catalogue);
    sheet.build();
    const QString first = f->value("SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = :l AND NO_PEUP = '001'", {{"l", kLot}}).toString();
    ASSERT_TRUE(StandRecords::showStand(f->catalogue, first));
    sheet.records()->standChanged();
    sheet.resize(900, 560);
    sheet.show();
    // Pending events are processed so the sheet is laid out and filled before it is grabbed.
    QApplication::processEvents();
    const QPixmap form = sheet.grab();
    // The map and the sheet are placed side by side on a white image as tall as the taller of the
    // two.
    QImage both(map.width() + form.width(), std::max(map.height(), form.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, map);
    painter.drawPixmap(map.width(), 0, form);
    painter.end();
    EXPECT_TRUE(both.save(shot));
}
