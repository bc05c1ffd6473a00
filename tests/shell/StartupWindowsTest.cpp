/*
 * Builds the full set of start-up windows with createStartupWindows inside a temporary working
 * folder and checks what a start leaves behind: the main window title, the working folders, the
 * SQLite database under the data root, settings read from Config_gis.ini, hidden secondary windows
 * and the messages shown. The fixture writes a path file pointing at an empty data root, a marker
 * that stops the update check and a Config_gis.ini, then makes that folder current, since the
 * start looks for KaldoAppPath.ini there. TearDown destroys the windows before restoring the
 * previous folder; tests outside the fixture do both by hand. Messages::Recorder gathers the
 * messages the start shows so they can be checked in shown.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "billing/TDDM_DevisOperation.h"
#include "exchange/TDDM_TestKizeoRest.h"
#include "exchange/TMAJListesKizeo.h"
#include "exchange/TUpdate_version.h"
#include "map/TF_gestion_theme.h"
#include "map/TImportPlanGestSelPeup.h"
#include "platform/DbConnection.h"
#include "reports/TRap_enregist_p.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "sheets/TValid_fonct.h"
#include "shell/Global_v.h"
#include "shell/ProgramBody.h"
#include "shell/Startup.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"
#include "shell/TForm_sel.h"
#include "shell/TInfo_const.h"

namespace {

// A working folder with a path file that points at an empty data root, and no update check.
class StartedProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        Global_v::reset();
        previousFolder = QDir::currentPath();
        dataRoot = work.filePath("DataKaldo");
        QDir().mkpath(dataRoot);
        // Only the data-root header is given; the other path values stay empty after reset.
        TestSupport::writeFile(work.filePath("KaldoAppPath.ini"), "[PATH KALDO GEOMATIQUE]\n" + dataRoot.toUtf8() + "\n");
        TestSupport::writeFile(work.filePath("Kaldo_no_live_update.txt"), "");
        // Tests read back zone 7 as Zone_mtm "7", "/couches;" as Defaut_dir "/couches" and the LOT
        // INVISIBLE line -1 as Lot_visible_impression true.
        TestSupport::writeFile(dataRoot + "/Config_gis.ini",
                               "[CADRE PROPRIETE]\r\n255;40;-1;16777215\r\n[POLYGONE PRESCRIT]\r\n65280;40;16777215\r\n"
                               "[POLYGONE EXECUTE]\r\n16711680;40;16777215\r\n[AFFICHE SUPERF]\r\n0;16777215\r\n"
                               "[POLYGONE PAF]\r\n\r\n[LOT INVISIBLE]\r\n-1;\r\n[NUMERORATION AUTO]\r\n0;\r\n"
                               "[DEFAUT DIR]\r\n/couches;\r\n[ZONE MTM]\r\n7\r\n");
        // Made current last, after every file is written by absolute path.
        QDir::setCurrent(work.path());
    }
    void TearDown() override
    {
        // The windows are globals such as F_main, so each test must destroy them to let the next
        // start build fresh ones.
        destroyStartupWindows();
        QDir::setCurrent(previousFolder);
    }

    QTemporaryDir work;
    QString dataRoot;
    QString previousFolder;
    Messages::Recorder messages;
};

} // namespace

TEST_F(StartedProgram, CreatesItsWindowsFoldersAndDatabase)
{
    // The program kept aside by the last update sits beside the program file. Only this test
    // writes it: the other tests of this program run at the same time and start up too.
    TestSupport::writeFile(QCoreApplication::applicationFilePath() + "_old", "old program");
    // The argument is the project folder; it comes back with a trailing "/" in Path_projet.
    ASSERT_TRUE(createStartupWindows({"/projets/lac"}));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(" | ");
    EXPECT_EQ(F_main->windowTitle(), "Kaldo Géomatique " + Startup::runningVersion());
    // The start deletes the program file kept aside with the "_old" suffix.
    EXPECT_FALSE(QFileInfo::exists(QCoreApplication::applicationFilePath() + "_old"));
    for (const char* folder : {"Garmin", "Paf_temp", "Documents"}) EXPECT_TRUE(QDir(dataRoot + "/" + folder).exists());
    EXPECT_TRUE(Global_v::Documents_present);
    // The database is SQLite even though its name ends in .mdb.
    EXPECT_EQ(DbConnection::fileKind(dataRoot + "/MDB/DataKaldo.mdb"), DbConnection::FileKind::Sqlite);
    EXPECT_TRUE(DataModule1->ADOConnection_kaldo().isOpen());
    EXPECT_EQ(Global_v::Path_projet, "/projets/lac/");
    EXPECT_EQ(Global_v::Zone_mtm, "7");
    EXPECT_TRUE(Global_v::Lot_visible_impression);
    EXPECT_EQ(Global_v::Defaut_dir, "/couches");
    EXPECT_TRUE(F_main->mapSettingsRead);
    // The map settings are expected at EPSG 32187 with zone 7 in Config_gis.ini.
    EXPECT_EQ(F_main->mapSettings.epsg(), 32187);
    EXPECT_FALSE(Global_v::Mode_administrateur);

    // Each secondary window must exist after the start but stay hidden until asked for.
    const QList<QWidget*> hidden{F_recherche, F_gestion_theme, Info_prod, Info_peup, Info_pres, Info_exec,
                                 Form_sel, Info_const, Rap_enregist_p, Valid_fonct, Update_version,
                                 DDM_DevisOperation, MAJListesKizeo, DDM_TestKizeoRest, ImportPlanGestSelPeup};
    for (QWidget* w : hidden) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible()) << w->objectName();
    }
}

TEST_F(StartedProgram, FirstActivationHappensOnce)
{
    ASSERT_TRUE(createStartupWindows({}));
    int offers = 0;
    // The offer is counted here instead of shown, so no dialog opens.
    F_main->showUpdateOffer = [&offers] { ++offers; };
    Global_v::Maj_disponible = true;
    EXPECT_FALSE(F_main->firstActivationDone());
    // Two direct activations and a show: the first activation work, and with it the offer, happens
    // once.
    F_main->FormActivate();
    F_main->FormActivate();
    F_main->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(F_main->firstActivationDone());
    EXPECT_EQ(offers, 1);
}

TEST_F(StartedProgram, UpdateWindowShowsBothVersions)
{
    ASSERT_TRUE(createStartupWindows({}));
    // Set after the start; the update window reads it when activated.
    Global_v::Version_publiee = "1.1.0.32";
    Update_version->FormActivate();
    EXPECT_EQ(Update_version->currentVersionText(), Startup::runningVersion());
    EXPECT_EQ(Update_version->publishedVersionText(), "1.1.0.32");
}

// The MTM zone of Config_gis.ini: a missing line is said to be missing, one that cannot be read
// to be unreadable, naming what it holds.
TEST_F(StartedProgram, AZoneMissingOrUnreadableIsSaidSo)
{
    const struct {
        const char* line;
        const char* told;
    } cases[] = {
        {"", "La zone MTM est absente du fichier Config_gis.ini : choisissez-la dans la gestion des paramètres "
             "géomatiques."},
        {"huit", "La zone MTM « huit » du fichier Config_gis.ini est illisible : choisissez-la dans la gestion des "
                 "paramètres géomatiques."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Same file as in SetUp except for the line after [ZONE MTM].
        TestSupport::writeFile(dataRoot + "/Config_gis.ini",
                               QByteArray("[CADRE PROPRIETE]\r\n255;40;-1;16777215\r\n[POLYGONE PRESCRIT]\r\n65280;40;16777215\r\n"
                                          "[POLYGONE EXECUTE]\r\n16711680;40;16777215\r\n[AFFICHE SUPERF]\r\n0;16777215\r\n"
                                          "[POLYGONE PAF]\r\n\r\n[LOT INVISIBLE]\r\n-1;\r\n[NUMERORATION AUTO]\r\n0;\r\n"
                                          "[DEFAUT DIR]\r\n/couches;\r\n[ZONE MTM]\r\n") +
                                   c.line + "\r\n");
        messages.shown.clear();
        // A missing or unreadable zone does not stop the start; it only adds one message.
        ASSERT_TRUE(createStartupWindows({}));
        EXPECT_EQ(messages.shown.filter("zone MTM"), QStringList{QString::fromUtf8(c.told)})
            << messages.shown.join(" | ").toStdString();
        // Destroyed inside the loop so the next case starts from new windows.
        destroyStartupWindows();
    }
}

TEST(StartWithoutPathFile, ReportsAndGoesOn)
{
    Global_v::reset();
    Messages::Recorder messages;
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    TestSupport::writeFile(work.filePath("Kaldo_no_live_update.txt"), "");
    QDir::setCurrent(work.path());
    ASSERT_TRUE(createStartupWindows({}));
    // Without a path file the start still succeeds, showing the path-file error first and then one
    // from the data module, with the database left closed.
    ASSERT_GE(messages.shown.size(), 2); // the path file, then the data module
    EXPECT_TRUE(messages.shown.first().contains("KaldoAppPath.ini"));
    EXPECT_FALSE(DataModule1->ADOConnection_kaldo().isOpen());
    EXPECT_EQ(F_main->windowTitle(), "Kaldo Géomatique " + Startup::runningVersion());
    destroyStartupWindows();
    QDir::setCurrent(previous);
}

// A path file whose data-root line is megabytes long (a file written wrong): the start says the data
// root is not there in a message of a few lines, its path shortened, and goes on.
TEST(StartWithAHugeDataRoot, SaysItInAShortMessage)
{
    Global_v::reset();
    Messages::Recorder messages;
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    // About four million x characters between "/donnees/" and "/fin".
    const QByteArray root = "/donnees/" + QByteArray(4 * 1024 * 1024, 'x') + "/fin";
    TestSupport::writeFile(work.filePath("KaldoAppPath.ini"), "[PATH KALDO GEOMATIQUE]\n" + root + "\n");
    TestSupport::writeFile(work.filePath("Kaldo_no_live_update.txt"), "");
    QDir::setCurrent(work.path());
    createStartupWindows({});
    ASSERT_FALSE(messages.shown.isEmpty());
    // No message may carry the whole path: each stays under 5000 characters.
    for (const QString& m : messages.shown) EXPECT_LT(m.size(), 5000);
    const QStringList told = messages.shown.filter("Le répertoire de données /donnees/xxx");
    ASSERT_EQ(told.size(), 1) << messages.shown.join('\n').left(2000).toStdString();
    // The middle of the path is cut to an ellipsis while both of its ends are kept.
    EXPECT_TRUE(told[0].contains("xxx…xxx")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("xxx/fin est introuvable")) << told[0].toStdString();
    EXPECT_FALSE(DataModule1->ADOConnection_kaldo().isOpen());
    destroyStartupWindows();
    QDir::setCurrent(previous);
}
