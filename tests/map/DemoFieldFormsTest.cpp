// The sample field-form workbooks of the demonstration data root: each opens in an outside reader
// and imports cleanly, through the "K" imports, into the demonstration records it is made for,
// its GPS points falling inside their lot on the demonstration map.
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include <qgscoordinatereferencesystem.h>
#include <qgscoordinatetransform.h>
#include <qgsfeatureiterator.h>
#include <qgsgeometry.h>
#include <qgsproject.h>
#include <qgsvectorlayer.h>

#include "../shell/rules/RulesFixture.h"
#include "StandInServers.h"
#include "billing/QuoteDemo.h"
#include "exchange/FieldFormDemo.h"
#include "exchange/FieldPrescriptionImport.h"
#include "exchange/FieldWorkbook.h"
#include "exchange/ReportImport.h"
#include "exchange/StandImport.h"
#include "map/DemoMap.h"
#include "sheets/PrescriptionEditing.h"
#include "platform/DatasetSql.h"
#include "platform/DbConnection.h"
#include "platform/RecordEdit.h"
#include "shell/DemoData.h"

namespace {

// The demonstration data root, made once as kaldo_demo makes it (records, map, quotes, workbooks).
struct DemoRoot {
    // The whole demonstration root lives in this temporary directory and is removed when the
    // static DemoRoot is destroyed at program exit.
    QTemporaryDir dir;
    FieldFormDemo::Workbooks books;
    // Stays empty on success. Every test's SetUp asserts that it is empty, so a failed build fails
    // each test and shows this message.
    QString error;
    DemoRoot()
    {
        DemoData::Options options;
        options.dataRoot = dir.path();
        // On failure the constructor returns early with error set and books left unfilled.
        if (!DemoData::createDataRoot(options, &error)) return;
        const QString name = QStringLiteral("demo_field_forms_test");
        {
            QSqlDatabase db = DbConnection::openSqlite(name, mainDb(), false);
            // The map, then the quotes, then the workbooks: each step runs only if the one before
            // it succeeded. The workbook step fills books with the paths and record keys that the
            // tests read.
            if (DemoMap::create(dir.path(), db, &error) && QuoteDemo::create(dir.path(), db, &error))
                FieldFormDemo::write(dir.path(), db, &books, &error);
        }
        DbConnection::closeConnection(name);
    }
    QString mainDb() const { return QDir(dir.path()).filePath("MDB/DataKaldo.mdb"); }
};

DemoRoot& demo()
{
    // Built on the first call and shared by every test in this file. Any change a test writes to
    // these database files is seen by the tests that run after it.
    static DemoRoot root;
    return root;
}

// Whether every point lies inside the lot's shape of the demonstration map (points in WGS 84).
::testing::AssertionResult insideLot(const QString& idProp, const QVector<QPointF>& points)
{
    // The lot shapefile is opened afresh through the OGR provider on every call. If several
    // features share the ID_PROP, the last one read wins.
    QgsVectorLayer lots(QDir(demo().dir.path()).filePath("Projet/Lots.shp"), "lots", "ogr");
    QgsGeometry lot;
    QgsFeature feature;
    QgsFeatureIterator it = lots.getFeatures();
    while (it.nextFeature(feature))
        if (feature.attribute("ID_PROP").toString() == idProp) lot = feature.geometry();
    // An empty geometry means that no feature had this ID_PROP.
    if (lot.isEmpty()) return ::testing::AssertionFailure() << "no lot shape " << idProp.toStdString();
    // The points are longitude/latitude in EPSG:4326. Each one is transformed into the lot layer's
    // own system before the containment test.
    const QgsCoordinateTransform toMap(QgsCoordinateReferenceSystem("EPSG:4326"), lots.crs(), QgsProject::instance());
    // An empty list fails, so a missing set of points cannot pass by default.
    if (points.isEmpty()) return ::testing::AssertionFailure() << "no point";
    // The first point outside the lot ends the check and reports its coordinates.
    for (const QPointF& p : points)
        if (!lot.contains(QgsGeometry::fromPointXY(toMap.transform(QgsPointXY(p.x(), p.y())))))
            return ::testing::AssertionFailure() << p.x() << "," << p.y() << " outside lot " << idProp.toStdString();
    return ::testing::AssertionSuccess();
}

class DemoFieldFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reports the demonstration build error once per test instead of running against a
        // half-made root.
        ASSERT_TRUE(demo().error.isEmpty()) << demo().error.toStdString();
        // The main records and the quotes database each get their own named connection. TearDown
        // closes both by the same names.
        main = DbConnection::openSqlite(QStringLiteral("demo_forms_main"), demo().mainDb(), false);
        quotes = DbConnection::openSqlite(QStringLiteral("demo_forms_quotes"),
                                          QDir(demo().dir.path()).filePath("MDB/Bd1_be.mdb"), false);
        f = std::make_unique<RulesFixture>(main, true);
        f->catalogue.attachFdm(quotes);
    }
    void TearDown() override
    {
        // The fixture and both handles are released before the connections are closed, so nothing
        // still refers to them at that point.
        f.reset();
        main = quotes = QSqlDatabase();
        DbConnection::closeConnection(QStringLiteral("demo_forms_main"));
        DbConnection::closeConnection(QStringLiteral("demo_forms_quotes"));
    }
    std::unique_ptr<FieldWorkbook::Workbook> open(const QString& path)
    {
        QString error;
        auto book = FieldWorkbook::Workbook::open(path, &error);
        // EXPECT instead of ASSERT because this helper returns a value; callers ASSERT on the
        // pointer that comes back.
        EXPECT_TRUE(book) << error.toStdString();
        return book;
    }
    // Read as the record being edited will store it (what its ✔ writes).
    QStringList column(const QString& sql, const QVariantMap& values)
    {
        QStringList out;
        // Both Within guards last until the function returns, so they cover the query and the
        // reading of every row.
        RecordEdit::Within prescription(f->catalogue.Inf_pres);
        RecordEdit::Within report(f->catalogue.Inf_rap);
        QSqlQuery q(main);
        // A failing query is recorded as a test failure. The unexecuted query then yields no rows,
        // so the caller gets an empty list and its own comparison fails as well.
        try {
            DatasetSql::run(q, sql, values);
        } catch (const DatasetError& e) {
            ADD_FAILURE() << sql.toStdString() << ": " << e.text.toStdString();
        }
        while (q.next()) out << q.value(0).toString();
        return out;
    }

    QSqlDatabase main, quotes;
    std::unique_ptr<RulesFixture> f;
};

// Collects the points that the prescription import passes on, as longitude/latitude pairs ready
// for insideLot. The layer they belong to is ignored.
struct KeptPoints : FieldPoints::Writer {
    QVector<QPointF> points;
    void add(const FieldPoints::Layer&, const QVector<FieldPoints::Point>& added) override
    {
        for (const auto& p : added) points << QPointF(p.longitude, p.latitude);
    }
};

// Flattens the points of all layers into one list, in layer order.
QVector<QPointF> coordinates(const QList<FieldPointRows::Layer>& layers)
{
    QVector<QPointF> out;
    for (const auto& layer : layers)
        for (const auto& p : layer.points) out << QPointF(p.longitude, p.latitude);
    return out;
}

} // namespace

// Read by openpyxl: every sheet the imports ask for, each with its header row, even where the
// record has no row (a header-only sheet).
TEST_F(DemoFieldFormsTest, WorkbooksOpenInAnOutsideReader)
{
    // Each expected string is a list of sheet title:A1-header pairs, separated by spaces and in
    // workbook order, as the Python script prints them.
    const struct {
        QString path;
        QString sheets;
    } books[] = {
        {demo().books.prescription, "pres_mem:NO_PRESC inf_pres:PPRODUIT demande:ESSENCE banque_t:NO_LIGNE devis:Devis "
                                    "presc_inv:ESSENCE pe_xy:NO_PE gr_xy:NO_GR"},
        {demo().books.stands, "inf_peup:NO_PEUP mem_peup:NO_PEUP banque_t:NO_PEU inf_inv:NO_PEU pe_xy:NUM_PEU gr_xy:NUM_PEU"},
        {demo().books.report, "rap_mem:NO_PRESC inf_rap:SURF_RES_R demande:ESSENCE banque_f:NO_LIGNE pe_xy:NO_PE gr_xy:NO_GR"},
    };
    for (const auto& b : books) {
        SCOPED_TRACE(b.path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(b.path));
        // The workbook must lie under the demonstration's field-form folder.
        EXPECT_TRUE(b.path.startsWith(FieldFormDemo::folder(demo().dir.path())));
        QString output;
        // Needs python3 with openpyxl at /usr/bin. The script loads the workbook and prints one
        // title:A1 pair per sheet.
        ASSERT_TRUE(StandIn::run("/usr/bin/python3",
                                 {"-c", "import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\n"
                                        "print(' '.join(ws.title + ':' + str(ws['A1'].value) for ws in wb))",
                                  b.path},
                                 &output))
            << output.toStdString();
        EXPECT_EQ(output.trimmed(), b.sheets);
    }
}

TEST_F(DemoFieldFormsTest, PrescriptionWorkbookFillsTheDemoPrescription)
{
    // The prescription number is part of the workbook's path, which ties the file to the record it
    // fills.
    const QString noPresc = demo().books.noPresc;
    ASSERT_TRUE(demo().books.prescription.contains(noPresc));
    const QVariantMap p{{"p", noPresc}};
    // Snapshots taken before the import; afterwards the same lines and species must be found.
    const QStringList species = column("SELECT ESSENCE FROM Presc_inv WHERE NO_PRESC = :p ORDER BY ID", p);
    const QStringList lines = column("SELECT NO_LIGNE || CODE_INT FROM Banque_t WHERE NO_PRESC = :p ORDER BY NO_LIGNE", p);
    // These datasets are reopened filtered on this prescription, so the import works on its rows
    // only.
    for (const char* name : {"Inf_pres", "Banque_t", "Demande", "wwPresc_inv"}) {
        f->ds(name).close();
        f->ds(name).setParam("Pno_presc", noPresc);
        f->ds(name).open();
    }
    // Pres_memo gets its SQL here, so it holds only this prescription's memo.
    f->ds("Pres_memo").close();
    f->ds("Pres_memo").setSql("SELECT * FROM Pres_mem WHERE NO_PRESC = :Pno_presc");
    f->ds("Pres_memo").setParam("Pno_presc", noPresc);
    f->ds("Pres_memo").open();
    // A user who is not the administrator may edit it: it was never sent.
    PrescriptionContext user;
    user.administrateur = [] { return false; };
    PrescriptionEditing editing(f->catalogue, user);
    // beforeAction must allow the Edit button before edit is called; the messages it shows explain
    // a refusal.
    ASSERT_TRUE(editing.beforeAction(PrescriptionEditing::Button::Edit, &f->ds("Inf_pres")))
        << f->messages->shown.join('\n').toStdString();
    ASSERT_TRUE(f->ds("Inf_pres").edit());
    auto kept = std::make_shared<KeptPoints>();
    FieldPrescriptionImport import(f->catalogue, kept);
    // The import fills the record while it is being edited. No message may be shown on success.
    ASSERT_TRUE(import.importWorkbook(demo().books.prescription)) << f->messages->shown.join('\n').toStdString();
    EXPECT_TRUE(f->messages->shown.isEmpty()) << f->messages->shown.join('\n').toStdString();

    // The same lines and species, measured again; the text, plants and quotes of the visit.
    EXPECT_EQ(column("SELECT NO_LIGNE || CODE_INT FROM Banque_t WHERE NO_PRESC = :p ORDER BY NO_LIGNE", p), lines);
    EXPECT_EQ(column("SELECT ESSENCE FROM Presc_inv WHERE NO_PRESC = :p ORDER BY ID", p), species);
    EXPECT_EQ(column("SELECT ESSENCE FROM Demande WHERE NO_PRESC = :p AND COALESCE(NO_RAP, '') = '' ORDER BY ESSENCE", p),
              (QStringList{"EPB", "EPN"}));
    EXPECT_TRUE(column("SELECT DESCRIP FROM Pres_mem WHERE NO_PRESC = :p", p).value(0).startsWith("Visite terrain"));
    RecordEdit::Within within(f->catalogue.Inf_pres);
    for (const QString& id : column("SELECT ID FROM Banque_t WHERE NO_PRESC = :p", p))
        EXPECT_EQ(queryValue(quotes, "SELECT D_Acces FROM Devis_Presc WHERE No_Ref_Presc = :i", {{"i", id}}).toString(),
                  "Chemin nord");
    EXPECT_EQ(f->ds("Inf_pres").field("EXECUTANT").asString(), "Coopérative sylvicole du Roc");
    // The points go to the map with the prescription's Save.
    EXPECT_TRUE(kept->points.isEmpty());
    // The points reach the writer only when the record is posted: none before, eight after.
    ASSERT_TRUE(f->ds("Inf_pres").post()) << f->messages->shown.join('\n').toStdString();
    EXPECT_EQ(kept->points.size(), 8);
    EXPECT_TRUE(insideLot(f->ds("Inf_pres").field("ID_PROP").asString(), kept->points));
}

TEST_F(DemoFieldFormsTest, StandWorkbookReplacesTheDemoLotStands)
{
    // The lot whose stands the stand workbook replaces, taken from the keys that FieldFormDemo
    // wrote.
    const QString lot = demo().books.idProp;
    const QVariantMap l{{"l", lot}};
    const QStringList numbers = column("SELECT NO_PEUP FROM Inf_peup WHERE ID_PROP = :l ORDER BY NO_PEUP", l);
    ASSERT_FALSE(numbers.isEmpty());
    const QString noAct = queryValue(main, "SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :l", l).toString();
    // The file name is "Peuplements_", then the lot's NO_ACT, then a dash.
    EXPECT_TRUE(QFileInfo(demo().books.stands).fileName().startsWith("Peuplements_" + noAct + "-"));
    f->ds("Inf_peup").setSql("SELECT * FROM Inf_peup WHERE ID_PROP = :Pid_prop ORDER BY NO_PEUP");
    f->ds("Inf_peup").setParam("Pid_prop", lot);
    f->ds("Inf_peup").open();
    const auto book = open(demo().books.stands);
    ASSERT_TRUE(book);
    QList<FieldPointRows::Layer> layers;
    // The context collects every point layer that the import hands over, for the count and the lot
    // check below.
    StandImport::Context context{f->catalogue, lot, [&](const FieldPointRows::Layer& layer) { layers << layer; }};
    const StandImport::Outcome outcome = StandImport::Import_kizeo_peup(*book, context);
    ASSERT_TRUE(outcome.ok) << f->messages->shown.join('\n').toStdString();
    EXPECT_TRUE(f->messages->shown.isEmpty()) << f->messages->shown.join('\n').toStdString();

    // The same stand numbers, each with the visit's text and a six-plot inventory; one planned work.
    EXPECT_EQ(column("SELECT NO_PEUP FROM Inf_peup WHERE ID_PROP = :l ORDER BY NO_PEUP", l), numbers);
    // One inventory row per stand, each holding 6 plots.
    EXPECT_EQ(column("SELECT i.NB_PE FROM Inf_inv i JOIN Inf_peup p ON p.ID_PEUP = i.ID_PEUP WHERE p.ID_PROP = :l", l),
              QVector<QString>(numbers.size(), "6").toList());
    EXPECT_EQ(column("SELECT COUNT(*) FROM Mem_peup m JOIN Inf_peup p ON p.ID_PEUP = m.ID_PEUP WHERE p.ID_PROP = :l "
                     "AND m.MEMO_PEUP LIKE 'Peuplement revu%'", l),
              QStringList{QString::number(numbers.size())});
    // A single Banque_t line without a prescription, in state PG.
    EXPECT_EQ(column("SELECT ETAT FROM Banque_t WHERE ID_PROP = :l AND NO_PRESC IS NULL", l), QStringList{"PG"});
    // Three points per stand: for example, 4 stands give 12 points.
    EXPECT_EQ(coordinates(layers).size(), numbers.size() * 3);
    EXPECT_TRUE(insideLot(lot, coordinates(layers)));
}

TEST_F(DemoFieldFormsTest, ReportWorkbookFillsTheDemoReport)
{
    const QString noPresc = demo().books.reportPresc, noRap = demo().books.noRap;
    const QVariantMap r{{"p", noPresc}, {"r", noRap}};
    // Taken as ID/NO_LIGNE, so that updating a line in place keeps both values. A line deleted and
    // added again would show a different ID.
    const QStringList lines =
        column("SELECT ID || '/' || NO_LIGNE FROM Banque_f WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY NO_LIGNE", r);
    const QStringList plants =
        column("SELECT ESSENCE FROM Demande WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY ID", r);
    // Opens the demonstration report so the import has a record to fill.
    f->openReport(noPresc, noRap);
    ASSERT_TRUE(f->ds("Inf_rap").edit());
    const auto book = open(demo().books.report);
    ASSERT_TRUE(book);
    QList<FieldPointRows::Layer> layers;
    ReportImport::Context context{f->catalogue, [&](const FieldPointRows::Layer& layer) { layers << layer; }};
    ASSERT_TRUE(ReportImport::importReport(*book, context)) << f->messages->shown.join('\n').toStdString();
    EXPECT_TRUE(f->messages->shown.isEmpty()) << f->messages->shown.join('\n').toStdString();

    // The lines updated in place with the area measured on the ground; no plant added twice.
    EXPECT_EQ(column("SELECT ID || '/' || NO_LIGNE FROM Banque_f WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY NO_LIGNE", r),
              lines);
    EXPECT_EQ(column("SELECT ESSENCE FROM Demande WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY ID", r), plants);
    EXPECT_TRUE(column("SELECT DESCRIP FROM Rap_mem WHERE NO_PRESC = :p AND NO_RAP = :r", r).value(0).startsWith("Travaux vérifiés"));
    EXPECT_EQ(f->ds("Inf_rap").field("EXECUTANT").asString(), "Coopérative sylvicole du Roc");
    // The expected date is computed from the current year minus one, so it moves with the clock.
    EXPECT_EQ(f->ds("Inf_rap").field("DATE_TR_F").asDate(), QDate(QDate::currentDate().year() - 1, 8, 21));
    EXPECT_EQ(coordinates(layers).size(), 5);
    const QString lot = queryValue(main, "SELECT ID_PROP FROM Inf_pres WHERE NO_PRESC = :p", r).toString();
    EXPECT_TRUE(insideLot(lot, coordinates(layers)));
    // The edit is cancelled at the end instead of posted.
    f->ds("Inf_rap").cancel();
}
