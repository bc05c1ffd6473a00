// The demonstration map: shapefiles keyed by the demonstration records, opening with their roles,
// GPS surveys that import onto the first lot, and closed-year works that the yearly exports find.
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsgeometry.h>
#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
#include "TestSupport.h"
#include "map/ConfigGis.h"
#include "map/DemoMap.h"
#include "map/GpsImport.h"
#include "map/MapWorkspace.h"
#include "map/YearlyExports.h"
#include "shell/DemoData.h"
#include "shell/Global_v.h"

namespace {

// Prepares the statement and binds the values by position. An ASSERT inside a void helper ends
// only this helper, so a failing statement is reported but the calling test goes on.
void exec(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    ASSERT_TRUE(query.prepare(sql)) << sql;
    for (const QVariant& value : values) query.addBindValue(value);
    ASSERT_TRUE(query.exec()) << sql;
}

// The columns the map reads, the areas left empty unless a test gives them.
void createTables(QSqlDatabase db)
{
    // Only the columns the map reads. The area columns stay NULL unless a test fills them.
    exec(db, "CREATE TABLE Inf_prop (ID_PROP TEXT, NO_ACT TEXT, NO_PROP TEXT, SUP_T REAL, SUP_B REAL, REFERENCE TEXT)");
    exec(db, "CREATE TABLE Inf_peup (ID_PEUP TEXT, ID_PROP TEXT, NO_PEUP TEXT, SUPERF REAL)");
    exec(db, "CREATE TABLE Inf_pres (NO_PRESC TEXT, ID_PROP TEXT)");
    exec(db, "CREATE TABLE Banque_f (ID_ARC TEXT, NO_PRESC TEXT, SUPERFICIE REAL)");
    exec(db, "CREATE TABLE Banque_h (ID_ARC TEXT, NO_PRESC TEXT, SUPERFICIE REAL)");
}

// Keys each feature by the text of the attribute. A later feature with the same key replaces the
// earlier one, so duplicates count once in size().
QHash<QString, QgsGeometry> byKey(QgsVectorLayer* layer, const QString& key)
{
    QHash<QString, QgsGeometry> result;
    QgsFeature feature;
    QgsFeatureIterator it = layer->getFeatures();
    while (it.nextFeature(feature)) result.insert(feature.attribute(key).toString(), feature.geometry());
    return result;
}

} // namespace

TEST(DemoMap, LayersFollowTheRecordsAndOpenWithTheirRoles)
{
    TestSupport::SqliteDb database;
    QSqlDatabase db = database.db();
    createTables(db);
    // "L'Heureux1" holds an apostrophe and must still key its lot, its stands and its parcel
    // below.
    const QList<QVariantList> lots{{"L'Heureux1", "0001", "1"}, {"LOT0000002", "0001", "2"}, {"LOT0000003", "0002", "1"}};
    for (const QVariantList& lot : lots) exec(db, "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP) VALUES (?, ?, ?)", lot);
    for (const QVariantList& stand : QList<QVariantList>{{"PEUP00001A", "L'Heureux1", "1"}, {"PEUP00001B", "L'Heureux1", "2"},
                                                        {"PEUP00002A", "LOT0000002", "1"}})
        exec(db, "INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP) VALUES (?, ?, ?)", stand);
    exec(db, "INSERT INTO Inf_pres VALUES (?, ?)", {"0303301230001", "L'Heureux1"});
    exec(db, "INSERT INTO Inf_pres VALUES (?, ?)", {"0303301230002", "LOT0000003"});
    // ARC1 appears twice and one line has an empty ID_ARC. The expected work keys are only ARC1,
    // ARC2 and ARC3.
    for (const QVariantList& work : QList<QVariantList>{{"ARC1", "0303301230001"}, {"ARC1", "0303301230001"},
                                                       {"ARC2", "0303301230001"}, {"", "0303301230002"}})
        exec(db, "INSERT INTO Banque_f (ID_ARC, NO_PRESC) VALUES (?, ?)", work);
    // A work of a closed year is drawn too: the yearly exports look its polygon up.
    exec(db, "INSERT INTO Banque_h (ID_ARC, NO_PRESC) VALUES (?, ?)", {"ARC3", "0303301230002"});

    QTemporaryDir root;
    QString error;
    ASSERT_TRUE(DemoMap::create(root.path(), db, &error)) << error;

    // Cleared first, so that the layer names findLayers sets come from this project alone.
    Global_v::reset();
    MapWorkspace workspace;
    ASSERT_TRUE(workspace.openProject(QDir(root.path()).filePath("Projet/Defaut.ttkgp"), &error)) << error;
    // Records the messages shown while the layers are found; there must be none.
    Messages::Recorder recorder;
    workspace.findLayers();
    EXPECT_TRUE(recorder.shown.isEmpty());
    EXPECT_EQ(Global_v::Layer_lot, "Lots.shp");
    EXPECT_EQ(Global_v::Layer_peuplement, "Peuplements.shp");
    EXPECT_EQ(Global_v::Layer_prescription, "Parcelles_prescrites.shp");
    EXPECT_EQ(Global_v::Layer_travaux, "Travaux_executes.shp");

    const auto lotShapes = byKey(workspace.vectorLayer(Global_v::Layer_lot), "ID_PROP");
    const auto standShapes = byKey(workspace.vectorLayer(Global_v::Layer_peuplement), "ID_PEUP");
    const auto parcelShapes = byKey(workspace.vectorLayer(Global_v::Layer_prescription), "ID_PRESC");
    const auto workShapes = byKey(workspace.vectorLayer(Global_v::Layer_travaux), "ID_TRAVAUX");
    EXPECT_EQ(lotShapes.size(), 3);
    EXPECT_EQ(standShapes.size(), 3);
    EXPECT_EQ(parcelShapes.size(), 2);
    // Compares key sets, so duplicate ARC1 rows may not yield a second key or an extra work.
    EXPECT_EQ(QSet<QString>(workShapes.keyBegin(), workShapes.keyEnd()), (QSet<QString>{"ARC1", "ARC2", "ARC3"}));
    EXPECT_TRUE(parcelShapes["0303301230002"].contains(workShapes["ARC3"]));
    // Each piece lies inside what it belongs to, and lots do not overlap.
    EXPECT_TRUE(lotShapes["L'Heureux1"].contains(standShapes["PEUP00001B"]));
    EXPECT_TRUE(lotShapes["LOT0000002"].contains(standShapes["PEUP00002A"]));
    EXPECT_TRUE(lotShapes["LOT0000003"].contains(parcelShapes["0303301230002"]));
    EXPECT_TRUE(parcelShapes["0303301230001"].contains(workShapes["ARC1"]));
    // intersects fails even on a shared edge, so works and lots must not touch. For stands only
    // overlaps is checked, so neighbours may share an edge.
    EXPECT_FALSE(workShapes["ARC1"].intersects(workShapes["ARC2"]));
    EXPECT_FALSE(lotShapes["L'Heureux1"].intersects(lotShapes["LOT0000002"]));
    EXPECT_FALSE(standShapes["PEUP00001A"].overlaps(standShapes["PEUP00001B"]));

    ConfigGis settings;
    // The settings file written by DemoMap::create must name a zone that gives EPSG 32188.
    ASSERT_TRUE(settings.read(QDir(root.path()).filePath("Config_gis.ini")));
    EXPECT_EQ(settings.epsg(), 32188);
}

// Each polygon is as large as its record says: a lot its total area, a stand its area, inside the
// lot it describes (a reference lot carries the stands of its property's other lots), a parcel
// the first stand it prescribes for and a works polygon the area worked.
TEST(DemoMap, PolygonsAreAsLargeAsTheirRecords)
{
    TestSupport::SqliteDb database;
    QSqlDatabase db = database.db();
    createTables(db);
    // Property 0001-01: a reference lot of 20 ha (15 wooded) and a lot of 12 ha (9 wooded) whose
    // stands the reference carries; property 0002-01, one lot of 8 ha.
    const QList<QVariantList> lots{{"REF", "0001", "01", 20.0, 15.0, "O"}, {"AUTRE", "0001", "01", 12.0, 9.0, "N"},
                                   {"SEUL", "0002", "01", 8.0, 6.0, "O"}};
    for (const QVariantList& lot : lots) exec(db, "INSERT INTO Inf_prop VALUES (?, ?, ?, ?, ?, ?)", lot);
    const QList<QVariantList> stands{{"S1", "REF", "1", 7.5}, {"S2", "REF", "2", 7.5}, {"S3", "REF", "3", 4.5},
                                     {"S10", "REF", "10", 4.5}, {"T1", "SEUL", "1", 3.1}, {"T2", "SEUL", "2", 2.9}};
    for (const QVariantList& stand : stands) exec(db, "INSERT INTO Inf_peup VALUES (?, ?, ?, ?)", stand);
    exec(db, "INSERT INTO Inf_pres VALUES (?, ?)", {"P1", "REF"});
    exec(db, "INSERT INTO Banque_f VALUES (?, ?, ?)", {"W1", "P1", 7.1});
    QTemporaryDir root;
    QString error;
    ASSERT_TRUE(DemoMap::create(root.path(), db, &error)) << error;
    MapWorkspace workspace;
    ASSERT_TRUE(workspace.openProject(QDir(root.path()).filePath("Projet/Defaut.ttkgp"), &error)) << error;

    const auto lotShapes = byKey(workspace.vectorLayer("Lots.shp"), "ID_PROP");
    const auto standShapes = byKey(workspace.vectorLayer("Peuplements.shp"), "ID_PEUP");
    const auto parcel = byKey(workspace.vectorLayer("Parcelles_prescrites.shp"), "ID_PRESC").value("P1");
    const auto work = byKey(workspace.vectorLayer("Travaux_executes.shp"), "ID_TRAVAUX").value("W1");
    for (const QVariantList& lot : lots)
        EXPECT_NEAR(lotShapes.value(lot[0].toString()).area() / 10000, lot[3].toDouble(), 1e-6) << lot[0].toString();
    for (const QVariantList& stand : stands)
        EXPECT_NEAR(standShapes.value(stand[0].toString()).area() / 10000, stand[3].toDouble(), 1e-6)
            << stand[0].toString();
    const struct {
        const char* stand;
        const char* lot;
    } inside[] = {{"S1", "REF"}, {"S2", "REF"}, {"S3", "AUTRE"}, {"S10", "AUTRE"}, {"T1", "SEUL"}, {"T2", "SEUL"}};
    for (const auto& c : inside)
        EXPECT_TRUE(lotShapes.value(c.lot).buffer(0.01, 4).contains(standShapes.value(c.stand))) << c.stand << " in " << c.lot;
    EXPECT_FALSE(standShapes.value("S1").overlaps(standShapes.value("S2")));
    // The parcel is drawn as its first stand, S1, so the two areas match.
    EXPECT_NEAR(parcel.area(), standShapes.value("S1").area(), 1e-6);
    // The work's polygon must cover its SUPERFICIE of 7.1 ha.
    EXPECT_NEAR(work.area() / 10000, 7.1, 1e-6);
    EXPECT_TRUE(parcel.buffer(0.01, 4).contains(work));
}

TEST(DemoMap, GpsSurveysImportOntoTheFirstLot)
{
    TestSupport::SqliteDb database;
    QSqlDatabase db = database.db();
    createTables(db);
    exec(db, "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP) VALUES (?, ?, ?)", {"LOT0000001", "0001", "1"});
    QTemporaryDir root;
    QString error;
    ASSERT_TRUE(DemoMap::create(root.path(), db, &error)) << error;
    MapWorkspace workspace;
    ASSERT_TRUE(workspace.openProject(QDir(root.path()).filePath("Projet/Defaut.ttkgp"), &error)) << error;
    const QgsGeometry lot = byKey(workspace.vectorLayer("Lots.shp"), "ID_PROP").value("LOT0000001");
    ASSERT_FALSE(lot.isEmpty());

    // First the text export of the project folder, then (set aside) the GPX of the Garmin folder.
    for (const char* source : {"FileOut.txt", "Releve_demo.gpx"}) {
        SCOPED_TRACE(source);
        GpsImport::Request request;
        request.projectFolder = QDir(root.path()).filePath("Projet");
        request.epsg = 32188;
        request.chooseGpxFolder = [&] { return QDir(root.path()).filePath("Garmin"); };
        const GpsImport::Outcome o = GpsImport::run(request);
        ASSERT_TRUE(o.saved) << o.message.toStdString();
        EXPECT_EQ(o.tracks, 1);
        EXPECT_EQ(o.waypoints, 2);
        EXPECT_EQ(o.skipped, 0);
        QgsVectorLayer tracks(QDir(request.projectFolder).filePath("Recup_garmin.shp"), "t", "ogr");
        const QgsGeometry track = byKey(&tracks, "Date_r").values().value(0);
        EXPECT_TRUE(lot.contains(track)) << track.asWkt(1).toStdString();
        // The expected track length is 2 × (360 + 760) = 2240 map units, within 0.5.
        EXPECT_NEAR(track.length(), 2 * (360 + 760), 0.5);
        QgsVectorLayer points(QDir(request.projectFolder).filePath("Recup_garmin_p.shp"), "p", "ogr");
        const auto corners = byKey(&points, "WPT_NO");
        // Waypoint 001 must lie within 1 cm of the lot's lower-left bounding-box corner, and 002
        // within 1 cm of its upper-right corner.
        EXPECT_LT(corners.value("001").distance(QgsGeometry::fromPointXY(QgsPointXY(lot.boundingBox().xMinimum(), lot.boundingBox().yMinimum()))), 0.01);
        EXPECT_LT(corners.value("002").distance(QgsGeometry::fromPointXY(QgsPointXY(lot.boundingBox().xMaximum(), lot.boundingBox().yMaximum()))), 0.01);
        QFile::remove(QDir(request.projectFolder).filePath("FileOut.txt"));
    }
}

TEST(DemoMap, YearlyExportsOfTheArchiveWritePolygons)
{
    // A new user's first try: the demonstration root as the tool makes it, its map opened, and the
    // works exports of the closed year (2022) and the plan exports run over it.
    QTemporaryDir root;
    DemoData::Options options;
    // Twenty owners, enough to give closed-year lines and stands for every export below.
    options.owners = 20;
    options.dataRoot = root.path();
    QString error;
    ASSERT_TRUE(DemoData::createDataRoot(options, &error)) << error;
    const QString connection = QStringLiteral("demo_yearly_exports");
    {
        // The connection lives in this scope, so db is gone before removeDatabase runs after it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(QDir(root.path()).filePath("MDB/DataKaldo.mdb"));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(DemoMap::create(root.path(), db, &error)) << error;
        Global_v::reset();
        MapWorkspace workspace;
        ASSERT_TRUE(workspace.openProject(QDir(root.path()).filePath("Projet/Defaut.ttkgp"), &error)) << error;
        workspace.findLayers();

        // The agency with the most closed lines, as its ministry menu item is captioned.
        QSqlQuery busiest(db);
        // Counts Banque_h rows per agency through prescription, lot and municipality. Ties are
        // broken by agency name, so the pick is stable.
        ASSERT_TRUE(busiest.exec("SELECT M.AGENCE FROM Banque_h H JOIN Inf_pres P ON P.NO_PRESC = H.NO_PRESC "
                                 "JOIN Inf_prop L ON L.ID_PROP = P.ID_PROP JOIN Municipa M ON M.CODE_MUNIC = L.MUNICIP "
                                 "GROUP BY M.AGENCE ORDER BY COUNT(*) DESC, M.AGENCE"));
        ASSERT_TRUE(busiest.next());
        const QString agencyCaption = busiest.value(0).toString() + QStringLiteral(" - Agence");

        YearlyExports::Context context;
        context.db = db;
        context.folder = root.path();
        context.works = workspace.vectorLayer(Global_v::Layer_travaux);
        context.stands = workspace.vectorLayer(Global_v::Layer_peuplement);
        context.epsg = 32188;
        QList<QUrl> opened;
        context.openUrl = [&](const QUrl& url) { opened << url; };
        YearlyExports exports(context);
        // The plans of the year in which the first stand's plan was signed: a plan number carries
        // that year where the plan exports look for it.
        QSqlQuery signedOn(db);
        ASSERT_TRUE(signedOn.exec("SELECT L.DATE_SIGN FROM Inf_peup P JOIN Inf_prop L ON L.ID_PROP = P.ID_PROP "
                                  "ORDER BY P.ID_PEUP"));
        ASSERT_TRUE(signedOn.next());
        // The first 10 characters are parsed as an ISO date. An unparsable value gives year 0,
        // which becomes "0", and the size check below stops the test.
        const QString planYear = QString::number(QDate::fromString(signedOn.value(0).toString().left(10), Qt::ISODate).year());
        ASSERT_EQ(planYear.size(), 4);
        const struct {
            const char* name;
            std::function<YearlyExports::Outcome()> run;
        } cases[] = {
            {"first agency's works", [&] { return exports.worksFirstAgency("2022"); }},
            {"second agency's works", [&] { return exports.worksSecondAgency("2022"); }},
            {"ministry", [&] { return exports.ministry("2022", agencyCaption); }},
            {"first agency's plan", [&] { return exports.planFirstAgency(planYear); }},
            {"second agency's plan", [&] { return exports.planSecondAgency(planYear); }},
        };
        // Each export must write its file, export at least one line and skip none. Reading the
        // file back through OGR must give one row per exported line.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const YearlyExports::Outcome o = c.run();
            ASSERT_TRUE(o.written) << o.message.toStdString();
            EXPECT_GT(o.exported, 0);
            EXPECT_EQ(o.skipped, 0) << o.message.toStdString();
            const ExportReadBack::Table table = ExportReadBack::ogr(o.path);
            EXPECT_TRUE(table.error.isEmpty()) << table.error.toStdString();
            EXPECT_EQ(table.rows.size(), o.exported); // one polygon per demonstration work
        }
        EXPECT_TRUE(opened.isEmpty()); // the ministry's validation passed
    }
    // Called after the scope has closed, once no QSqlDatabase still uses the connection.
    QSqlDatabase::removeDatabase(connection);
}
