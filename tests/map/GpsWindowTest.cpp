// The GPS panel and the survey and conversion commands of the main window over a small linked
// map: the panel's ticks, an import from FileOut.txt put on the map in its colours, the selection
// sent to a receiver, the messages of missing layers and of the edit mode, and a survey
// transferred to the prescribed parcels.
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <gdal.h>
#include <ogr_api.h>

#include <qgslinesymbol.h>
#include <qgsmapcanvas.h>
#include <qgsmarkersymbol.h>
#include <qgsrenderer.h>
#include <qgssymbol.h>
#include <qgsvectorlayer.h>

#include "LinkedMap.h"
#include "TestSupport.h"
#include "map/GpsExport.h"
#include "map/GpsPanel.h"
#include "map/GpsReceiver.h"
#include "map/MapToolDispatcher.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/DateBox.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

namespace {

// Builds one fixed-width 30-character track record: 'T' in column 0, the latitude from column 4
// and the longitude from column 16, with spaces elsewhere. Each replace overwrites exactly as many
// characters as it inserts, so the line stays 30 wide; for example, "45.1300" fills columns 4–10
// and "73.4900" fills columns 16–22.
QString trackLine(const char* lat, const char* lon)
{
    QString line(30, ' ');
    line[0] = 'T';
    line.replace(4, qstrlen(lat), QLatin1String(lat));
    line.replace(16, qstrlen(lon), QLatin1String(lon));
    return line;
}

// The single symbol a layer is drawn with.
QgsSymbol* symbolOf(QgsVectorLayer* layer)
{
    // Returning null here makes the callers' dynamic_cast also yield null, so their ASSERT_TRUE
    // fails cleanly instead of dereferencing a missing renderer.
    if (!layer || !layer->renderer()) return nullptr;
    QgsRenderContext context;
    // A default render context is enough to list the renderer's symbols; with a single-symbol
    // renderer the first entry is the only one.
    const QgsSymbolList symbols = layer->renderer()->symbols(context);
    return symbols.isEmpty() ? nullptr : symbols.first();
}

// The tracks of a GPX file as GDAL's GPX driver reads them: name and number of segments.
QList<QPair<QString, int>> gpxTracks(const QString& path)
{
    QList<QPair<QString, int>> tracks;
    // An unreadable or missing file gives an empty list, so the comparison in the test fails with
    // a readable difference rather than a crash.
    GDALDatasetH ds = GDALOpenEx(path.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (!ds) return tracks;
    // If the dataset has no "tracks" layer, the loop is skipped and the dataset is still closed
    // below.
    OGRLayerH layer = GDALDatasetGetLayerByName(ds, "tracks");
    OGRFeatureH f;
    while (layer && (f = OGR_L_GetNextFeature(layer))) {
        // A GPX track comes in as a multi-line geometry, so its geometry count is the number of
        // track segments.
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        tracks.append({QString::fromUtf8(OGR_F_GetFieldAsString(f, OGR_F_GetFieldIndex(f, "name"))),
                       g ? OGR_G_GetGeometryCount(g) : 0});
        // Each feature returned by OGR_L_GetNextFeature belongs to the caller and is released once
        // its name and segment count are copied.
        OGR_F_Destroy(f);
    }
    GDALClose(ds);
    return tracks;
}

} // namespace

TEST(GpsWindow, PanelTicksAndImportPutOnTheMap)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    // Points the project path, with its trailing slash, at the map's temporary folder, the folder
    // where FileOut.txt is written just below.
    Global_v::Path_projet = map.dir.path() + '/';
    // Tracks near the fixture's squares, in degrees (MTM zone 8 around x 300 000).
    TestSupport::writeFile(map.dir.filePath("FileOut.txt"),
                           ("N  New Track Log Start\r\n" + trackLine("45.1300", "73.4900") + "\r\n"
                            + trackLine("45.1320", "73.4880") + "\r\n" + trackLine("45.1350", "73.4850") + "\r\n")
                               .toLatin1());
    // Opening the GPS panel must show it with "Récupérer tout" (CheckBox1) ticked from the start.
    map.window->ConversiondesdonnesenfichierSHPMTM831Click();
    QWidget* panel4 = map.window->gpsPanel();
    EXPECT_FALSE(panel4->isHidden());
    auto* panel = panel4->findChild<GpsPanel*>();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->CheckBox1->isChecked());

    // Adds a track to the list by hand; ticking it is what should untick "Récupérer tout".
    auto* item = new QListWidgetItem("Track 1", panel->Liste_track);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    EXPECT_FALSE(panel->CheckBox1->isChecked()) << "ticking a track unticks Récupérer tout";
    // Ticking "Récupérer tout" again both restores the state for the import and clears any
    // hand-picked tracks.
    panel->CheckBox1->setChecked(true);
    EXPECT_EQ(panel->Liste_track->count(), 0) << "Récupérer tout empties the list";
    // Opening the "Du" calendar drop-down is the action that unticks "Récupérer tout"; hiding the
    // calendar only closes the popup.
    panel->wwDBDateTimePicker1->showCalendar(); // its drop-down
    panel->wwDBDateTimePicker1->calendar()->hide();
    EXPECT_FALSE(panel->CheckBox1->isChecked()) << "opening Du unticks Récupérer tout";
    panel->CheckBox1->setChecked(true);

    // Runs the import: the three T records under the single "New Track Log Start" header must give
    // one track feature, plus a waypoint layer loaded beside it.
    panel->B_save_attribut->click();
    ASSERT_TRUE(map.window->mapWorkspace()->vectorLayer("Recup_garmin.shp")) << map.messages.shown.join('|').toStdString();
    EXPECT_TRUE(map.window->mapWorkspace()->vectorLayer("Recup_garmin_p.shp"));
    EXPECT_EQ(map.window->mapWorkspace()->vectorLayer("Recup_garmin.shp")->featureCount(), 1);
    // The last message shown, not the first, must report the finished import.
    ASSERT_FALSE(map.messages.shown.isEmpty());
    EXPECT_TRUE(map.messages.shown.last().startsWith("Importation terminée")) << map.messages.shown.last().toStdString();
    // Tracks in black lines 25 twips wide, waypoints in green.
    auto* tracks = dynamic_cast<QgsLineSymbol*>(symbolOf(map.window->mapWorkspace()->vectorLayer("Recup_garmin.shp")));
    ASSERT_TRUE(tracks);
    EXPECT_EQ(tracks->color(), QColor(Qt::black));
    // 25 twips at 20 twips per point gives 25 / 20 = 1.25, expressed in points.
    EXPECT_DOUBLE_EQ(tracks->width(), 1.25);
    EXPECT_EQ(tracks->outputUnit(), QgsUnitTypes::RenderPoints);
    auto* waypoints = dynamic_cast<QgsMarkerSymbol*>(symbolOf(map.window->mapWorkspace()->vectorLayer("Recup_garmin_p.shp")));
    ASSERT_TRUE(waypoints);
    EXPECT_EQ(waypoints->color(), QColor(0, 128, 0));

    // Looked at under Xvfb when asked for.
    if (!qEnvironmentVariableIsEmpty("KALDO_SCREENSHOT_DIR")) {
        map.window->resize(1280, 800);
        map.window->show();
        // Frames the imported track with a 300 map-unit margin before rendering, and the render is
        // waited out before the grab.
        map.window->mapWorkspace()->canvas()->setExtent(map.window->mapWorkspace()->vectorLayer("Recup_garmin.shp")->extent().buffered(300));
        map.window->mapWorkspace()->canvas()->refresh();
        map.window->mapWorkspace()->canvas()->waitWhileRendering();
        QApplication::processEvents();
        map.window->grab().save(QDir(qEnvironmentVariable("KALDO_SCREENSHOT_DIR")).filePath("gps-panel.png"));
    }

    // Button10 must hide the panel again.
    panel->Button10->click();
    EXPECT_TRUE(panel4->isHidden());
}

TEST(GpsWindow, MissingLayersAndEditModeAreTold)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    const QString prescribed = "Vous devez charger une couche de parcelles prescrites";
    const QString works = "Vous devez charger une couche de travaux réalisés";
    const struct {
        const char* name;
        void (TF_main::*command)();
        QString* role;
        QString message;
    } cases[] = {
        {"survey to prescribed", &TF_main::Transfert1Click, &Global_v::Layer_prescription, prescribed},
        {"survey to executed", &TF_main::Transfertdurelevverslestravauxraliss1Click, &Global_v::Layer_travaux, works},
        {"points to prescribed", &TF_main::Ficherdepointsenpolygonesprescrits1Click, &Global_v::Layer_prescription, prescribed},
        {"lines to prescribed", &TF_main::Fichierdeligneenpolygoneprescrits1Click, &Global_v::Layer_prescription, prescribed},
        {"points to executed", &TF_main::Fichierdepointsenpolygonesexcuts1Click, &Global_v::Layer_travaux, works},
        {"lines to executed", &TF_main::Fichierdeligneenpolygoneexcuts1Click, &Global_v::Layer_travaux, works},
    };
    // Each command is run with its required layer role emptied and must show exactly its one
    // message; the role is restored afterwards so later cases and tests see the fixture's layer.
    for (const auto& c : cases) {
        // Labels any failure with the case's name.
        SCOPED_TRACE(c.name);
        const QString kept = *c.role;
        *c.role = QString();
        map.messages.shown.clear();
        (map.window.get()->*c.command)();
        EXPECT_EQ(map.messages.shown, QStringList{c.message});
        *c.role = kept;
    }
    // In edit mode, both transfers must refuse with the same message; the mode is then set back to
    // Select so the last command runs in the usual state.
    map.tools->dispatcher->setMode(MapToolDispatcher::Mode::Edit);
    map.messages.shown.clear();
    map.window->Transfert1Click();
    map.window->Transfertdurelevversunfichiertemporaire1Click();
    EXPECT_EQ(map.messages.shown, QStringList({"Vous devez terminer l'édition de votre polygone",
                                               "Vous devez terminer l'édition de votre polygone"}));
    map.tools->dispatcher->setMode(MapToolDispatcher::Mode::Select);

    map.messages.shown.clear();
    // Adding a SHP file to an existing layer must show exactly one message, and that message must
    // mention Access.
    map.window->AjouterunfichierSHPunecoucherseauxexistante1Click();
    ASSERT_EQ(map.messages.shown.size(), 1);
    EXPECT_TRUE(map.messages.shown.first().contains("Access"));
}

// The point and line conversions with the parcels' polygons active: refused, naming the theme, and
// the target's files untouched.
TEST(GpsWindow, ConversionsRefuseAThemeOfAnotherKind)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    const struct {
        const char* name;
        void (TF_main::*command)();
        const char* target;
        const char* wanted;
    } cases[] = {
        {"points to executed", &TF_main::Fichierdepointsenpolygonesexcuts1Click, LinkedMap::Works, "de points"},
        {"lines to executed", &TF_main::Fichierdeligneenpolygoneexcuts1Click, LinkedMap::Works, "de lignes"},
        {"points to prescribed", &TF_main::Ficherdepointsenpolygonesprescrits1Click, LinkedMap::Parcels, "de points"},
    };
    // Making the parcels' polygon theme active is what each point or line conversion must refuse.
    map.choose(LinkedMap::Parcels);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target layer's feature count and file set are captured before each command so that
        // "nothing was added" can be checked afterwards.
        QgsVectorLayer* target = map.layer(c.target);
        const long long before = target->featureCount();
        // The part of the source before the first '|' is the file path; the layer options after it
        // are dropped.
        const QFileInfo file(target->source().section('|', 0, 0));
        // Snapshot of every file sharing the target's base name (the .shp and its companions); it
        // must be identical after the refusal.
        const auto files = TestSupport::folderFiles(file.absolutePath(), {file.completeBaseName() + ".*"});
        map.messages.shown.clear();
        (map.window.get()->*c.command)();
        // %2 appears twice in the expected message, so the wanted kind of file is named in both
        // places.
        EXPECT_EQ(map.messages.shown,
                  QStringList{QStringLiteral("Le thème actif %1 est un thème de polygones : cette commande convertit un "
                                             "fichier %2. Choisissez un thème %2 dans la barre de thèmes ; rien n'a été "
                                             "ajouté au thème %3.").arg(LinkedMap::Parcels, c.wanted, c.target)});
        EXPECT_EQ(target->featureCount(), before);
        EXPECT_EQ(TestSupport::folderFiles(file.absolutePath(), {file.completeBaseName() + ".*"}), files);
    }
}

TEST(GpsWindow, SurveyBecomesAPrescribedParcel)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    QgsVectorLayer* parcels = map.layer(LinkedMap::Parcels);
    const long long before = parcels->featureCount();
    // The works theme is active and the click at 300150, 5000050 selects square H1 as the survey.
    map.choose(LinkedMap::Works);
    map.click(300150, 5000050); // the works square H1
    ASSERT_TRUE(map.tools->state.Activeshp);
    // The transfer must add one parcel, switch the active theme to the parcels, clear the
    // selection and leave ID_PRESC empty on the new feature, which sits at index `before`.
    map.window->Transfert1Click();
    EXPECT_EQ(parcels->featureCount(), before + 1) << map.messages.shown.join('|').toStdString();
    EXPECT_EQ(Global_v::Theme_actif, QString(LinkedMap::Parcels));
    EXPECT_FALSE(map.tools->state.Activeshp);
    EXPECT_EQ(map.stored(LinkedMap::Parcels, before, "ID_PRESC"), "");
    EXPECT_EQ(map.messages.shown, QStringList{"Relevé transféré dans la couche " + QString(LinkedMap::Parcels) + "."});
}

// Nothing picked: each transfer says so and writes nothing, no empty temporary layer.
TEST(GpsWindow, ATransferWithoutASurveySaysSo)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    QgsVectorLayer* parcels = map.layer(LinkedMap::Parcels);
    const long long before = parcels->featureCount();
    // Without a click the survey selection stays empty, so both transfers must show the same
    // message.
    map.choose(LinkedMap::Works);
    ASSERT_FALSE(map.tools->state.Activeshp);
    const QString none = "Aucun relevé n'est sélectionné sur la carte : rien n'a été transféré.";
    map.window->Transfert1Click();
    map.window->Transfertdurelevversunfichiertemporaire1Click();
    EXPECT_EQ(parcels->featureCount(), before);
    EXPECT_EQ(map.messages.shown, QStringList({none, none}));
    // The temporary transfer must not load an empty Temp_poly_s.shp layer.
    EXPECT_EQ(map.window->mapWorkspace()->vectorLayer("Temp_poly_s.shp"), nullptr);
}

TEST(GpsWindow, SelectionSentToTheReceiver)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    // A temporary folder set up with a Garmin/GPX tree and a GarminDevice.xml stands as the
    // receiver's mount point.
    QTemporaryDir usb;
    QDir().mkpath(QDir(usb.path()).filePath("Garmin/GPX"));
    TestSupport::writeFile(QDir(usb.path()).filePath("Garmin/GarminDevice.xml"), "<Device><Id>3816</Id></Device>\n");
    QStringList mounts;
    // Mount detection is replaced by a lambda that reads `mounts` by reference, so each case plugs
    // or unplugs the receiver by reassigning it; the previous lookup is restored at the end.
    const auto previous = GpsReceiver::setMountedFolders([&mounts] { return mounts; });
    const QString onReceiver = QDir(usb.path()).filePath("Garmin/GPX/QZgarmin.gpx");
    // With no receiver mounted, the export is expected in the user folder under the same file
    // name.
    const QString written = QDir(Paths::userFolder()).filePath("QZgarmin.gpx");

    // Two works squares picked, the second with Shift.
    map.choose(LinkedMap::Works);
    map.click(300150, 5000050);
    // Shift adds the second square to the selection rather than replacing the first.
    map.click(300250, 5000050, Qt::ShiftModifier);
    ASSERT_EQ(map.tools->state.selectedIds().size(), 2);

    const struct {
        const char* name;
        bool plugged;
        bool confirmed;
        QString message;
        QString track;
    } cases[] = {
        {"receiver plugged in", true, true, GpsExport::Sent, "Lot1"},
        {"prefix question cancelled", true, false, GpsExport::Sent, ""},
        {"no receiver", false, true, GpsExport::NoReceiver, "Lot1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy left on the receiver by the previous case is deleted, so the existence check
        // reflects only this case.
        QFile::remove(onReceiver);
        mounts = c.plugged ? QStringList{usb.path()} : QStringList{};
        QString asked;
        // Stub for the prompt: it records the prompt and its default answer, answers "Lot" and
        // returns the case's choice. Confirming gives the track name "Lot1"; cancelling still
        // sends, but with an empty track name.
        map.window->askText = [&](const QString&, const QString& prompt, QString& answer) {
            asked = prompt + " [" + answer + "]";
            answer = "Lot";
            return c.confirmed;
        };
        map.messages.shown.clear();
        map.window->ExportationdesitemsslectionnsversleGARMIN1Click();
        EXPECT_EQ(asked, "Préfix des tracés ? [Track]");
        EXPECT_EQ(map.messages.shown, QStringList{c.message});
        // One track, one segment per picked square, named after the prefix.
        const QString file = c.plugged ? onReceiver : written;
        EXPECT_EQ(QFile::exists(onReceiver), c.plugged);
        // Whichever file was written must hold one track with two segments, one for each selected
        // square.
        EXPECT_EQ(gpxTracks(file), (QList<QPair<QString, int>>{{c.track, 2}}));
        // The export file must not be loaded as a layer on the map.
        EXPECT_FALSE(map.window->mapWorkspace()->vectorLayer(GpsExport::FileName));
    }
    GpsReceiver::setMountedFolders(previous);
}

// The period of the panel: a reversed one is refused with its dates, either side left empty opens it.
TEST(GpsWindow, APanelPeriodReversedIsRefused)
{
    GpsPanel panel;
    struct Case {
        QDate from, to;
        bool all;
        QString problem;  // "" when the period is kept
    };
    const Case cases[] = {
        {QDate(2026, 6, 30), QDate(2026, 5, 1), false, "« Du » (2026-06-30) est après « Au » (2026-05-01) : la période est inversée."},
        {QDate(2026, 6, 30), QDate(2026, 5, 1), true, ""},  // everything ticked: no period applies
        {QDate(2026, 5, 1), QDate(2026, 6, 30), false, ""},
        {QDate(2026, 5, 1), QDate(2026, 5, 1), false, ""},
        {QDate(), QDate(2026, 5, 1), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate) + " " + c.to.toString(Qt::ISODate));
        // Each case sets both dates and the "all" tick before asking for the filter, so no state
        // carries over from the previous case.
        panel.wwDBDateTimePicker1->setDate(c.from);
        panel.wwDBDateTimePicker2->setDate(c.to);
        panel.CheckBox1->setChecked(c.all);
        QString problem;
        // A filter is returned only when no problem is reported. A reversed period is refused
        // unless "all" is ticked, a single day is accepted, and an empty "Du" leaves the period
        // open.
        const auto filter = panel.filter(&problem);
        EXPECT_EQ(filter.has_value(), c.problem.isEmpty());
        EXPECT_EQ(problem, c.problem);
    }
}
