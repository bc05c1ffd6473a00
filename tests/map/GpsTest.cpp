// GPS import and export: archives that never overwrite one another, the text export read by
// character positions, GPX dates filtered, receivers recognised by their folder and identity, and
// a track sent as GPX coming back to the same MTM coordinates.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ExportReadBack.h"
#include "TestSupport.h"
#include "map/GpsArchive.h"
#include "map/GpsExport.h"
#include "map/GpsImport.h"
#include "map/GpsReceiver.h"
#include "map/GpsTextFile.h"
#include "platform/FileSetSwap.h"

namespace {

// Only the file's name matters to the archive tests; its content is a single placeholder byte.
void touch(const QString& path) { TestSupport::writeFile(path, "x"); }

// A line of the text export with fields at 1-based positions.
QString record(const QList<QPair<int, QString>>& fields)
{
    // Starts from 100 blanks and overwrites each value at its 1-based column. {5, "46.8"}, for
    // example, fills columns 5 to 8. trimmed() then drops the unused blanks at the end.
    QString line(100, ' ');
    for (const auto& f : fields) line.replace(f.first - 1, f.second.size(), f.second);
    return line.trimmed();
}

// Two waypoints share pointTime, but only the first has a name and symbol. The track has two
// segments: the first is timed with trackTime, the second has no time.
QString gpx(const QString& pointTime, const QString& trackTime)
{
    return QStringLiteral(R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="46.8" lon="-71.2"><time>%1</time><name>WP1</name><sym>Flag</sym></wpt>
<wpt lat="46.9" lon="-71.3"><time>%1</time></wpt>
<trk><name>T</name><trkseg><trkpt lat="46.80" lon="-71.20"><time>%2</time></trkpt><trkpt lat="46.81" lon="-71.21"><time>%2</time></trkpt></trkseg>
<trkseg><trkpt lat="46.82" lon="-71.22"></trkpt><trkpt lat="46.83" lon="-71.23"></trkpt></trkseg></trk>
</gpx>
)").arg(pointTime, trackTime);
}

// A receiver folder: <root>/GARMIN/gpx and its device file.
QString receiver(const QString& root, const QString& id)
{
    // The gpx folder is always made. The device identity file is written only for a non-empty id,
    // so receiver(root, "") gives a folder without identity. The root is returned so it can be
    // passed directly as a mount.
    QDir().mkpath(QDir(root).filePath("GARMIN/gpx"));
    if (!id.isEmpty())
        TestSupport::writeFile(QDir(root).filePath("GARMIN/GarminDevice.xml"),
                               QStringLiteral("<?xml version=\"1.0\"?>\n<Device>\n  <Model><Id>%1</Id></Model>\n</Device>\n").arg(id).toUtf8());
    return root;
}

} // namespace

TEST(GpsArchive, NumberFreeForEveryArchivedNameAndNothingLost)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    for (const char* f : {"Recup_garmin_p1.shp", "Recup_garmin_p1.dbf", "Recup_garmin2.shp", "Recup_garmin2.dbf",
                          "Recup_garmin_p.shp", "Recup_garmin_p.shx", "Recup_garmin_p.dbf", "Recup_garmin.shp",
                          "Recup_garmin.shx", "Recup_garmin.dbf", "Recup_garmin.prj"})
        touch(d.filePath(f));
    // Number 1 is taken by the Recup_garmin_p1 files and number 2 by the Recup_garmin2 files, so 3
    // is the first number free for both layer names.
    EXPECT_EQ(GpsArchive::freeNumber(dir.path()), 3);
    QStringList moved;
    // Only the current, unnumbered sets are moved, file by file and extension kept. The already
    // numbered files are left where they are.
    for (const GpsArchive::Move& m : GpsArchive::moves(dir.path(), 3)) moved << m.from + " > " + m.to;
    EXPECT_EQ(moved, (QStringList{"Recup_garmin_p.shp > Recup_garmin_p3.shp", "Recup_garmin_p.shx > Recup_garmin_p3.shx",
                                  "Recup_garmin_p.dbf > Recup_garmin_p3.dbf", "Recup_garmin.shp > Recup_garmin3.shp",
                                  "Recup_garmin.shx > Recup_garmin3.shx", "Recup_garmin.dbf > Recup_garmin3.dbf",
                                  "Recup_garmin.prj > Recup_garmin3.prj"}));
    // Nothing to archive.
    QTemporaryDir empty;
    EXPECT_TRUE(GpsArchive::moves(empty.path(), 1).isEmpty());
}

TEST(GpsTextFile, RecordsByCharacterPosition)
{
    // Only the T and W records carry data. The "N  New Track Segment Start" line closes the first
    // part, while the header and "New Track Log Start" lines add nothing.
    const QStringList lines{
        "H  SOME HEADER",
        "N  New Track Log Start",
        record({{1, "T"}, {5, "46.8000000"}, {17, "71.2000000"}}),
        record({{1, "T"}, {5, "46.8100000"}, {17, "71.21A"}}), // unreadable: skipped
        record({{1, "T"}, {5, "46.8200000"}, {17, "71.2200000"}}),
        "N  New Track Segment Start",
        record({{1, "T"}, {5, "46.8300000"}, {17, "71.2300000"}}),
        record({{1, "W"}, {4, "017"}, {21, "46.9000000"}, {33, "71.3000000"}, {70, "15-MAI-09"}, {80, "10:22:3"}, {87, "CAMP"}}),
        record({{1, "W"}, {4, "018"}, {21, "       "}, {33, "71.3000000"}}), // no latitude: skipped
    };
    const GpsTextFile::Content c = GpsTextFile::parse(lines);
    ASSERT_EQ(c.parts.size(), 2);
    // Longitudes are written unsigned and come back negated as x, with the latitude as y: 71.2
    // gives x -71.2.
    EXPECT_EQ(c.parts.at(0), (QVector<QPointF>{{-71.2, 46.8}, {-71.22, 46.82}}));
    EXPECT_EQ(c.parts.at(1), (QVector<QPointF>{{-71.23, 46.83}}));
    ASSERT_EQ(c.waypoints.size(), 1);
    EXPECT_EQ(c.waypoints.at(0).number, "017");
    // "15-MAI-09" is read as day, French month abbreviation and two-digit year, giving 2009-05-15.
    // The time is kept as written.
    EXPECT_EQ(c.waypoints.at(0).date, "2009-05-15 10:22:3");
    EXPECT_EQ(c.waypoints.at(0).code, "CAMP");
    EXPECT_EQ(c.waypoints.at(0).position, QPointF(-71.3, 46.9));
    // Both unreadable records count: the track point with "71.21A" and the waypoint with a blank
    // latitude.
    EXPECT_EQ(c.skipped, 2);
    EXPECT_EQ(GpsTextFile::monthNumber("DEC"), "12");
    // An abbreviation the table does not know comes back unchanged rather than empty.
    EXPECT_EQ(GpsTextFile::monthNumber("XYZ"), "XYZ");
}

TEST(GpsFiles, DuAuFilterOnGpxDates)
{
    QTemporaryDir dir;
    const QString file = TestSupport::writeFile(QDir(dir.path()).filePath("a.gpx"),
                                                gpx("2023-05-14T10:00:00Z", "2023-05-14T11:00:00Z").toUtf8());
    const struct {
        bool all;
        QDate from, to;
        int waypoints, tracks;
    } cases[] = {
        {true, {}, {}, 1, 1}, // the point without a name is never taken
        {false, QDate(2023, 5, 14), QDate(2023, 5, 14), 1, 1},
        {false, QDate(2023, 5, 15), QDate(2023, 5, 20), 0, 0},
        {false, QDate(2023, 5, 1), QDate(2023, 5, 13), 0, 0},
        // an empty box leaves its side of the period open
        {false, QDate(2023, 5, 1), {}, 1, 1},
        {false, {}, QDate(2023, 5, 14), 1, 1},
        {false, {}, QDate(2023, 5, 13), 0, 0},
        {false, {}, {}, 1, 1},
    };
    for (const auto& c : cases) {
        GpsFiles::Data data;
        QString error;
        // The filter is {all dates, from, to}. With all set, both dates are ignored, and an
        // invalid QDate leaves that side of the period open.
        ASSERT_TRUE(GpsFiles::readGpx(file, {c.all, c.from, c.to}, &data, &error)) << error;
        EXPECT_EQ(data.waypoints.size(), c.waypoints) << c.from.toString().toStdString();
        ASSERT_EQ(data.tracks.size(), c.tracks);
        if (c.tracks) {
            // The track is dated by its timed first segment. Both segments stay in the track even
            // though the second has no time.
            EXPECT_EQ(data.tracks.at(0).date, "2023-05-14 11:00:00");
            EXPECT_EQ(data.tracks.at(0).parts.size(), 2);
            EXPECT_EQ(data.waypoints.at(0).code, "Flag");
        }
    }
}

TEST(GpsReceiver, FolderAndIdentityDecide)
{
    QTemporaryDir dir;
    const QString plain = QDir(dir.path()).filePath("usb1");
    QDir().mkpath(plain);
    const QString noId = receiver(QDir(dir.path()).filePath("usb2"), "");
    const QString garmin = receiver(QDir(dir.path()).filePath("usb3"), "3849531234");
    // Folders without a GARMIN/gpx folder or without an identity file are passed over, so these
    // two mounts give nothing.
    EXPECT_FALSE(GpsReceiver::find({plain, noId}));
    // The identified receiver is found even when it is listed between the two that do not qualify.
    const auto found = GpsReceiver::find({plain, garmin, noId});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "3849531234");
    EXPECT_EQ(found->gpxFolder, QDir(garmin).filePath("GARMIN/gpx"));
}

TEST(GpsImport, SourcesInOrderAndLayersSaved)
{
    QTemporaryDir dir;
    const QString project = QDir(dir.path()).filePath("projet");
    QDir().mkpath(project);
    const QString usb = receiver(QDir(dir.path()).filePath("usb"), "42");
    TestSupport::writeFile(QDir(usb).filePath("GARMIN/gpx/Track.GPX"), gpx("2023-05-14T10:00:00Z", "2023-05-14T11:00:00Z").toUtf8());
    TestSupport::writeFile(QDir(project).filePath("FileOut.txt"),
                           (record({{1, "T"}, {5, "46.8"}, {17, "71.2"}}) + "\r\n" + record({{1, "T"}, {5, "46.9"}, {17, "71.3"}})
                            + "\r\n" + record({{1, "T"}, {5, "4x"}, {17, "71.3"}}) + "\r\n")
                               .toUtf8());
    GpsImport::Request request;
    request.projectFolder = project;
    request.epsg = 32188;
    int asked = 0;
    // Counts the calls and answers with an empty path, so reaching this question means no source
    // was chosen.
    request.chooseGpxFolder = [&asked] { ++asked; return QString(); };

    // A receiver comes first.
    request.mounts = QStringList{usb};
    // With a receiver mounted, its gpx folder is read first and the folder question is never
    // asked.
    GpsImport::Outcome o = GpsImport::run(request);
    ASSERT_TRUE(o.saved) << o.message;
    EXPECT_EQ(o.source, "42");
    // 0 means the project held no earlier import, so nothing was archived.
    EXPECT_EQ(o.archivedAs, 0);
    EXPECT_EQ(o.message, QStringLiteral("Importation terminée : 1 tracé(s) et 1 point(s) lus dans le GARMIN 42 (%1), écrits en "
                                        "NAD83 / MTM zone 8 dans %2 (lignes) et %3 (points).")
                             .arg(QDir(usb).filePath("GARMIN/gpx"), QDir(project).filePath("Recup_garmin.shp"),
                                  QDir(project).filePath("Recup_garmin_p.shp")));
    auto points = ExportReadBack::ogr(QDir(project).filePath("Recup_garmin_p.shp"));
    ASSERT_EQ(points.rows.size(), 1);
    EXPECT_EQ(points.rows.at(0).value("WPT_NO"), "WP1");
    EXPECT_EQ(points.rows.at(0).value("DATE_W"), "2023-05-14 10:00:00");
    EXPECT_EQ(points.srs, "32188");
    auto tracks = ExportReadBack::ogr(QDir(project).filePath("Recup_garmin.shp"));
    ASSERT_EQ(tracks.rows.size(), 1);
    EXPECT_EQ(tracks.rows.at(0).value("Date_r"), "2023/05/14");

    // Then the text file, saved like the GPX sources; the earlier import is archived as 1.
    request.mounts = QStringList();
    o = GpsImport::run(request);
    ASSERT_TRUE(o.saved) << o.message;
    EXPECT_EQ(o.archivedAs, 1);
    EXPECT_EQ(o.skipped, 1);
    EXPECT_TRUE(o.message.contains(" La récupération précédente est archivée sous Recup_garmin1.shp et Recup_garmin_p1.shp. "
                                   "1 enregistrement(s) aux coordonnées illisibles ont été ignorés."))
        << o.message;
    tracks = ExportReadBack::ogr(QDir(project).filePath("Recup_garmin.shp"));
    ASSERT_EQ(tracks.rows.size(), 1);
    // The text file's track comes back as one LINESTRING row.
    EXPECT_TRUE(tracks.geometries.at(0).startsWith("LINESTRING")) << tracks.geometries.at(0);
    EXPECT_EQ(ExportReadBack::ogr(QDir(project).filePath("Recup_garmin1.shp")).rows.size(), 1);

    // Then the folder question; cancelling it writes nothing, says so and leaves the previous import.
    QFile::remove(QDir(project).filePath("FileOut.txt"));
    // With neither a receiver nor FileOut.txt, the folder question is asked for the first time.
    // Its empty answer makes the import refuse.
    o = GpsImport::run(request);
    EXPECT_FALSE(o.saved);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(o.message, "Aucun GARMIN n'est branché, le fichier FileOut.txt est absent du répertoire du projet et aucun "
                         "fichier GPX n'a été choisi : rien n'a été importé.\nLes couches de la récupération précédente "
                         "sont inchangées.");
    EXPECT_TRUE(QFile::exists(QDir(project).filePath("Recup_garmin.shp")));
    // A refused import archives nothing, so no set numbered 2 appears beside the earlier archive
    // 1.
    EXPECT_FALSE(QFile::exists(QDir(project).filePath("Recup_garmin2.shp")));
}

// The text file dates its points, not its track: the period chosen keeps the points of its days and
// the whole track, and the closing message says what the period was applied to.
TEST(GpsImport, ThePeriodKeepsTheTextFilesPointsOfItsDaysAndTheWholeTrack)
{
    QTemporaryDir dir;
    const QString project = dir.path();
    TestSupport::writeFile(QDir(project).filePath("FileOut.txt"),
                           (record({{1, "T"}, {5, "46.8"}, {17, "71.2"}}) + "\r\n" + record({{1, "T"}, {5, "46.9"}, {17, "71.3"}})
                            + "\r\n"
                            + record({{1, "W"}, {4, "017"}, {21, "46.9"}, {33, "71.3"}, {70, "14-MAI-23"}, {80, "10:22:3"}})
                            + "\r\n"
                            + record({{1, "W"}, {4, "018"}, {21, "46.8"}, {33, "71.2"}, {70, "20-MAI-23"}, {80, "09:00:0"}})
                            + "\r\n")
                               .toUtf8());
    // Added to every filtered message, because the text file's track points carry no date.
    const QString undated = " (pour les points : le tracé de ce fichier ne porte pas de date, il est repris en entier)";
    const struct {
        GpsFiles::DateFilter filter;
        QStringList points;
        QString period;
    } cases[] = {
        {{true, {}, {}}, {"017", "018"}, ""},
        {{false, QDate(2023, 5, 14), QDate(2023, 5, 14)}, {"017"}, " du 2023-05-14 au 2023-05-14" + undated},
        {{false, QDate(2023, 5, 15), {}}, {"018"}, " à partir du 2023-05-15" + undated},
        {{false, QDate(2023, 6, 1), QDate(2023, 6, 30)}, {}, " du 2023-06-01 au 2023-06-30" + undated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period.toStdString());
        GpsImport::Request request;
        request.projectFolder = project;
        request.epsg = 32188;
        request.filter = c.filter;
        // Each case imports again into the same folder. The earlier set is archived, and the
        // current layer holds only this case's points.
        const GpsImport::Outcome o = GpsImport::run(request);
        ASSERT_TRUE(o.saved) << o.message;
        EXPECT_TRUE(o.message.startsWith(QStringLiteral("Importation terminée : 1 tracé(s) et %1 point(s) lus dans le fichier %2%3, écrits")
                                             .arg(c.points.size())
                                             .arg(QDir(project).filePath("FileOut.txt"), c.period)))
            << o.message;
        QStringList stored;
        for (const QVariantMap& row : ExportReadBack::ogr(QDir(project).filePath("Recup_garmin_p.shp")).rows)
            stored << row.value("WPT_NO").toString();
        // Point 017 is dated 14 May and 018 dated 20 May, so each period keeps the points of its
        // own days.
        EXPECT_EQ(stored, c.points);
        // The undated track is kept whole whatever the period.
        EXPECT_EQ(ExportReadBack::ogr(QDir(project).filePath("Recup_garmin.shp")).rows.size(), 1);
    }
}

// Every import that writes nothing says why, and leaves the previous import as it was: no
// empty layers in its place, no archive.
TEST(GpsImport, AnImportThatWritesNothingSaysWhyAndKeepsThePreviousLayers)
{
    QTemporaryDir dir;
    const QString project = QDir(dir.path()).filePath("projet");
    const QString gpxFolder = QDir(dir.path()).filePath("gpx"), emptyFolder = QDir(dir.path()).filePath("vide");
    TestSupport::writeFile(QDir(gpxFolder).filePath("a.gpx"), gpx("2023-05-14T10:00:00Z", "2023-05-14T11:00:00Z").toUtf8());
    QDir().mkpath(emptyFolder);
    const QString emptyReceiver = receiver(QDir(dir.path()).filePath("usb"), "77");
    touch(QDir(dir.path()).filePath("fichier"));
    // A path below an ordinary file, which can never be made into a folder.
    const QString unwritable = QDir(dir.path()).filePath("fichier/projet");
    const QString unchanged = "\nLes couches de la récupération précédente sont inchangées.";
    const struct {
        const char* name;
        QString project;
        int epsg;
        QStringList mounts;
        GpsFiles::DateFilter filter;
        QString chosen;
        QString message;
    } cases[] = {
        {"no project folder", "", 32188, {}, {}, gpxFolder,
         "Le répertoire du projet de la carte n'est pas défini : rien n'a été importé."},
        {"no MTM zone", project, 0, {}, {}, gpxFolder,
         "La zone MTM des paramètres géomatiques n'est pas choisie : les données GPS ne peuvent pas être converties ; "
         "rien n'a été importé."},
        {"a folder without GPX files", project, 32188, {}, {}, emptyFolder,
         "Le dossier " + emptyFolder + " ne contient aucun fichier GPX : rien n'a été importé."},
        {"a receiver without GPX files", project, 32188, {emptyReceiver}, {}, gpxFolder,
         "Le GARMIN 77 ne contient aucun fichier GPX (" + QDir(emptyReceiver).filePath("GARMIN/gpx") + ") : rien n'a été importé."},
        {"nothing in the period", project, 32188, {}, {false, QDate(2024, 1, 1), QDate(2024, 12, 31)}, gpxFolder,
         "Aucun tracé ni point n'a été trouvé du 2024-01-01 au 2024-12-31 dans le dossier " + gpxFolder + " : rien n'a été importé."},
        {"nothing after the first date", project, 32188, {}, {false, QDate(2024, 1, 1), {}}, gpxFolder,
         "Aucun tracé ni point n'a été trouvé à partir du 2024-01-01 dans le dossier " + gpxFolder + " : rien n'a été importé."},
        {"a project folder that cannot be made", unwritable, 32188, {}, {}, gpxFolder,
         "Impossible d'écrire dans le répertoire " + unwritable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous import, which must stay whole.
        if (c.project == project) {
            GpsImport::Request first;
            first.projectFolder = project;
            first.epsg = 32188;
            first.chooseGpxFolder = [&] { return gpxFolder; };
            ASSERT_TRUE(GpsImport::run(first).saved);
        }
        // A byte-for-byte snapshot of the earlier import's files, compared after the refused run.
        const QMap<QString, QByteArray> before = c.project == project ? TestSupport::folderFiles(project, {"Recup_garmin*"}) : QMap<QString, QByteArray>();
        GpsImport::Request request;
        request.projectFolder = c.project;
        request.epsg = c.epsg;
        request.mounts = c.mounts;
        request.filter = c.filter;
        request.chooseGpxFolder = [&] { return c.chosen; };
        const GpsImport::Outcome o = GpsImport::run(request);
        EXPECT_FALSE(o.saved);
        EXPECT_EQ(o.message, c.message + unchanged);
        if (c.project == project) EXPECT_EQ(TestSupport::folderFiles(project, {"Recup_garmin*"}), before);
        // The project folder below the ordinary file is never created, not even partly, whichever
        // case runs.
        EXPECT_FALSE(QFileInfo::exists(unwritable));
    }
    // Nothing but the fixtures is left in the temporary folder. "projet" exists only because the
    // earlier successful imports made it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"fichier", "gpx", "projet", "usb", "vide"}));
}

// Texts go into the layer in the code page it declares, cut to their field, and the closing
// message counts what was cut; outside readers see the accents.
TEST(GpsImport, WaypointTextsInTheLayersCodePageAndWidths)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("gpx");
    // The long name is longer than the 20-character WPT_NO field and the 48-character symbol is
    // longer than the 25-character CODE_W field, so each is cut once.
    const QString longName = QStringLiteral("Érable été au bord du ruisseau des Castors"), longSym = QString(48, 'S');
    TestSupport::writeFile(QDir(folder).filePath("a.gpx"), QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="46.8" lon="-71.2"><name>Érable été</name><sym>Œuf à 5 €</sym></wpt>
<wpt lat="46.9" lon="-71.3"><name>%1</name><sym>%2</sym></wpt>
</gpx>
)").arg(longName, longSym).toUtf8());
    GpsImport::Request request;
    request.projectFolder = dir.path();
    request.epsg = 32188;
    request.chooseGpxFolder = [&] { return folder; };
    const GpsImport::Outcome o = GpsImport::run(request);
    ASSERT_TRUE(o.saved) << o.message;
    // The message counts cuts per field: one name and one symbol.
    EXPECT_TRUE(o.message.contains("2 texte(s) coupé(s) à la largeur de leur champ : CODE_W (1), WPT_NO (1).")) << o.message;
    const QString shp = QDir(dir.path()).filePath("Recup_garmin_p.shp");
    const ExportReadBack::Table table = ExportReadBack::ogr(shp);
    ASSERT_EQ(table.rows.size(), 2) << table.error;
    EXPECT_EQ(table.rows[0].value("WPT_NO").toString(), "Érable été");
    EXPECT_EQ(table.rows[0].value("CODE_W").toString(), "Œuf à 5 €");
    EXPECT_EQ(table.rows[1].value("WPT_NO").toString(), longName.left(20));
    EXPECT_EQ(table.rows[1].value("CODE_W").toString(), longSym.left(25));
    EXPECT_TRUE(table.fields.contains("WPT_NO String(20.0)")) << table.fields.join(", ");
    EXPECT_TRUE(table.fields.contains("CODE_W String(25.0)")) << table.fields.join(", ");
    QString error;
    // A second reader, dbfread, reads the .dbf on its own and must see the same accented name.
    const QList<QVariantMap> rows = ExportReadBack::dbfread(QDir(dir.path()).filePath("Recup_garmin_p.dbf"), &error);
    ASSERT_EQ(rows.size(), 2) << error;
    EXPECT_EQ(rows[0].value("WPT_NO").toString(), "Érable été");
}

// A GPX file that cannot be read is named with a French reason and changes nothing; a point whose
// coordinate is not a number is skipped and counted.
TEST(GpsImport, UnreadableGpxFilesAndBadPoints)
{
    const struct {
        const char* name;
        QByteArray content;
        const char* reason;
    } refused[] = {
        {"empty", "", "le fichier est vide."},
        {"random bytes", QByteArray("\x01\x02garbage\xff", 11), "son contenu XML est mal formé à la ligne 1"},
        {"a web page", "<!DOCTYPE html><html><body>404</body></html>", "ce n'est pas un fichier GPX (il commence par l'élément « html »)."},
        {"cut short", "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><wpt lat=\"46.8\" lon=\"-71.2\"><name>A</name>",
         "le fichier s'arrête avant la fin de ses données (ligne 2) : il est incomplet."},
        {"an unclosed tag", "<gpx><wpt lat=\"46.8\" lon=\"-71.2\"><name>A</wpt></gpx>", "son contenu XML est mal formé à la ligne 1"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TestSupport::writeFile(QDir(dir.path()).filePath("gpx/a.gpx"), c.content);
        // A placeholder layer file standing for an earlier import. Its bytes are not a shapefile,
        // but the check below only needs it to remain alone.
        TestSupport::writeFile(QDir(dir.path()).filePath("Recup_garmin_p.shp"), "précédent");
        GpsImport::Request request;
        request.projectFolder = dir.path();
        request.epsg = 32188;
        request.chooseGpxFolder = [&] { return QDir(dir.path()).filePath("gpx"); };
        const GpsImport::Outcome o = GpsImport::run(request);
        EXPECT_FALSE(o.saved);
        EXPECT_TRUE(o.message.startsWith(QStringLiteral("Le fichier GPX %1 ne peut pas être lu : %2")
                                             .arg(QDir(dir.path()).filePath("gpx/a.gpx"), QString::fromUtf8(c.reason))))
            << o.message;
        // The refused import leaves the placeholder and adds no file beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Recup_garmin_p.shp"});
    }

    GpsFiles::Data data;
    QString error;
    QTemporaryDir dir;
    // Waypoint A's latitude is not a number, B's longitude is infinite, C's latitude of 146.8 is
    // beyond 90, and only D is sound. One track point has "x" as its latitude.
    const QString file = TestSupport::writeFile(QDir(dir.path()).filePath("b.gpx"), R"(<gpx>
<wpt lat="abc" lon="-71.2"><name>A</name></wpt>
<wpt lat="46.8" lon="inf"><name>B</name></wpt>
<wpt lat="146.8" lon="-71.2"><name>C</name></wpt>
<wpt lat="46.8" lon="-71.2"><name>D</name></wpt>
<trk><trkseg><trkpt lat="46.8" lon="-71.2"/><trkpt lat="x" lon="-71.2"/><trkpt lat="46.9" lon="-71.3"/></trkseg></trk>
</gpx>)");
    ASSERT_TRUE(GpsFiles::readGpx(file, {}, &data, &error)) << error;
    ASSERT_EQ(data.waypoints.size(), 1);
    EXPECT_EQ(data.waypoints[0].number, "D");
    ASSERT_EQ(data.tracks.size(), 1);
    EXPECT_EQ(data.tracks[0].parts.value(0).size(), 2);
    // Three waypoints and one track point are skipped, 4 in all. The track keeps its two sound
    // points.
    EXPECT_EQ(data.skipped, 4);
}

// A failure while the layers are written leaves the previous pair and no archive.
TEST(GpsImport, AFailedWriteLeavesThePreviousLayers)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("gpx");
    TestSupport::writeFile(QDir(folder).filePath("a.gpx"), gpx("2023-05-14T10:00:00Z", "2023-05-14T11:00:00Z").toUtf8());
    GpsImport::Request request;
    request.projectFolder = dir.path();
    request.epsg = 32188;
    request.chooseGpxFolder = [&] { return folder; };
    ASSERT_TRUE(GpsImport::run(request).saved);
    QStringList before = QDir(dir.path()).entryList(QDir::Files);
    // The points' file cannot be put in place.
    FileSetSwap::beforeMove = [](const QString& target) { return !target.endsWith("Recup_garmin_p.dbf"); };
    const GpsImport::Outcome o = GpsImport::run(request);
    // Reset at once, so the later imports in this program move their files normally.
    FileSetSwap::beforeMove = nullptr;
    EXPECT_FALSE(o.saved);
    EXPECT_TRUE(o.message.contains("Recup_garmin_p.dbf")) << o.message;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    EXPECT_EQ(ExportReadBack::ogr(QDir(dir.path()).filePath("Recup_garmin_p.shp")).rows.size(), 1);
    EXPECT_EQ(ExportReadBack::ogr(QDir(dir.path()).filePath("Recup_garmin.shp")).rows.size(), 1);
    // No hidden working folder is left beside gpx after the failed move.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"gpx"});
}

// A program killed at any step of an import that archives the previous one leaves either the
// previous layers under their names, or the new ones with the previous ones archived whole under
// number 1; every layer opens, and the next start says what it put right.
TEST(GpsImport, AKillAtAnyStepOfTheArchiveLeavesEveryLayerWhole)
{
    // finishedAfter is set by the first run that ends normally. keptOld and keptNew count killed
    // runs that left the earlier or the new layers.
    int finishedAfter = 0, keptOld = 0, keptNew = 0;
    // Each step starts from a fresh folder holding one import. Stepping stops at the first run
    // that ends normally, or at 80.
    for (int step = 1; step < 80 && finishedAfter == 0; ++step) {
        SCOPED_TRACE(step);
        QTemporaryDir dir;
        const QString gpxFile = QDir(dir.path()).filePath("gpx/a.gpx");
        TestSupport::writeFile(gpxFile, gpx("2023-05-14T10:00:00Z", "2023-05-14T11:00:00Z").toUtf8());
        GpsImport::Request request;
        request.projectFolder = dir.path();
        request.epsg = 32188;
        request.chooseGpxFolder = [&] { return QDir(dir.path()).filePath("gpx"); };
        ASSERT_TRUE(GpsImport::run(request).saved);
        const QMap<QString, QByteArray> previous = TestSupport::folderFiles(dir.path(), {"Recup_garmin*"});
        QMap<QString, QByteArray> archived;
        for (auto it = previous.cbegin(); it != previous.cend(); ++it)
            archived.insert(QString(it.key()).replace(".", "1."), it.value());
        // The second import's waypoint is named WP2, so the points layer shows which import it
        // holds.
        TestSupport::writeFile(gpxFile, QString(gpx("2023-05-15T10:00:00Z", "2023-05-15T11:00:00Z")).replace("WP1", "WP2").toUtf8());

        QProcess child;
        // The test command is started on this folder with the step number. A run that does not
        // exit normally is treated as killed at that step.
        child.start(QStringLiteral(KALDO_TEST_COMMANDE), {"--gps", dir.path(), QString::number(step)});
        ASSERT_TRUE(child.waitForFinished(30000));
        const QByteArray said = child.readAllStandardOutput();
        if (child.exitStatus() == QProcess::NormalExit) {
            ASSERT_TRUE(said.contains("\nfin")) << said.toStdString();
            // The step count is read from the number after "etapes " in the child's output.
            finishedAfter = said.mid(said.indexOf("etapes ") + 7).split('\n').value(0).trimmed().toInt();
        } else {
            // After a kill, the next start's recovery is expected to report exactly one thing it
            // put right.
            EXPECT_EQ(FileSetSwap::recover(dir.path()).size(), 1);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"gpx"});
        const QMap<QString, QByteArray> after = TestSupport::folderFiles(dir.path(), {"Recup_garmin*"});
        const QString kept = after == previous ? "WP1" : "WP2";
        if (after == previous) {
            ++keptOld;
        } else {
            // When the new layers are in place, each earlier file must sit, unchanged, under its
            // number-1 name.
            for (auto it = archived.cbegin(); it != archived.cend(); ++it) EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
            // The folder then holds the new set plus the archive of equal size, and nothing else.
            EXPECT_EQ(after.size(), 2 * previous.size());
            ++keptNew;
        }
        // Every layer present must open with OGR and have at least one row, archived or not.
        for (const char* layer : {"Recup_garmin_p.shp", "Recup_garmin.shp", "Recup_garmin_p1.shp", "Recup_garmin1.shp"}) {
            if (!after.contains(layer)) continue;
            const ExportReadBack::Table table = ExportReadBack::ogr(QDir(dir.path()).filePath(layer));
            EXPECT_FALSE(table.rows.isEmpty()) << layer << " " << table.error.toStdString();
        }
        const ExportReadBack::Table points = ExportReadBack::ogr(QDir(dir.path()).filePath("Recup_garmin_p.shp"));
        EXPECT_EQ(points.rows.value(0).value("WPT_NO").toString(), kept);
        if (after != previous) EXPECT_EQ(ExportReadBack::ogr(QDir(dir.path()).filePath("Recup_garmin_p1.shp")).rows.value(0).value("WPT_NO").toString(), "WP1");
    }
    EXPECT_GT(finishedAfter, 0);
    EXPECT_GT(keptOld, 0);
    // More than ten kills must have landed after the new set was committed, so the archived side
    // is exercised on its own.
    EXPECT_GT(keptNew, 10) << "killed after the commit";
}

TEST(GpsExport, TrackSentAndReadBackWithinACentimetre)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("user");
    QDir().mkpath(folder);
    // Two shapes in MTM coordinates, the second with fractional values to test the centimetre
    // tolerance.
    const QVector<QVector<QPointF>> shapes{{{300000.0, 5000000.0}, {300100.0, 5000000.0}, {300100.0, 5000100.0}},
                                           {{301000.0, 5001000.0}, {301050.25, 5001075.5}}};
    // With no mount, the GPX is written only to the user folder, and the message says no receiver
    // was found.
    GpsExport::Outcome o = GpsExport::send(folder, 32188, shapes, "Lot", {});
    ASSERT_TRUE(o.written) << o.message;
    EXPECT_EQ(o.message, GpsExport::NoReceiver);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("QZgarmin.gpx")));

    const QString usb = receiver(QDir(dir.path()).filePath("usb"), "77");
    // With a receiver mounted, the same file is also copied into its GARMIN/gpx folder.
    o = GpsExport::send(folder, 32188, shapes, "Lot", {usb});
    EXPECT_TRUE(o.sent);
    EXPECT_EQ(o.message, GpsExport::Sent);
    const QString onReceiver = QDir(usb).filePath("GARMIN/gpx/QZgarmin.gpx");
    ASSERT_TRUE(QFile::exists(onReceiver));

    GpsFiles::Data data;
    QString error;
    ASSERT_TRUE(GpsFiles::readGpx(onReceiver, {}, &data, &error)) << error;
    ASSERT_EQ(data.tracks.size(), 1);
    ASSERT_EQ(data.tracks.at(0).parts.size(), 2);
    const QString back = QDir(dir.path()).filePath("back");
    QDir().mkpath(back);
    // The received GPX is written out as import layers in the same system, so the coordinates make
    // a full round trip.
    ASSERT_TRUE(GpsFiles::writeImportLayers(back, 32188, data, &error)) << error;
    const auto table = ExportReadBack::ogr(QDir(back).filePath("Recup_garmin.shp"));
    ASSERT_EQ(table.geometries.size(), 1);
    // "MULTILINESTRING ((x y,x y,...),(...))"
    QString wkt = table.geometries.at(0);
    // Removing the capital letters and parentheses leaves "x y" pairs separated by commas, with
    // both parts run together in order.
    wkt.remove(QRegExp("[A-Z()]"));
    const QStringList parts = wkt.split(',');
    QVector<QPointF> read;
    for (const QString& p : parts) {
        const QStringList xy = p.trimmed().split(' ');
        read.append(QPointF(xy.at(0).toDouble(), xy.at(1).toDouble()));
    }
    // The two shapes end to end, matching the order of the parts in the flattened WKT.
    const QVector<QPointF> expected = shapes.at(0) + shapes.at(1);
    ASSERT_EQ(read.size(), expected.size());
    for (int i = 0; i < read.size(); ++i) {
        EXPECT_NEAR(read.at(i).x(), expected.at(i).x(), 0.01);
        EXPECT_NEAR(read.at(i).y(), expected.at(i).y(), 0.01);
    }
    // The receiver's copy is named after the prefix.
    QFile f(onReceiver);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The track name is the prefix followed by a number, "Lot1" for this export.
    EXPECT_TRUE(f.readAll().contains("<name>Lot1</name>"));
}
