// A field crew's survey converted to shapefiles from the running program: the menu command shows
// the GPS panel, its button reads the project folder's text export, then a folder of GPX files
// chosen by the user, within dates typed in the panel's boxes. Every click ends with a French word
// (what was written, or why nothing was), and the layers are read back through GDAL and dbfread:
// lines and points in NAD83 / MTM zone 8, tables in the Windows code page.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QCalendarWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <qgsvectorlayer.h>

#include "../map/ExportReadBack.h"
#include "RunningProgram.h"
#include "map/GpsPanel.h"
#include "map/GpsReceiver.h"
#include "map/MapWorkspace.h"
#include "platform/DateBox.h"
#include "shell/TF_main.h"

namespace {

class GpsJourney : public ProgramTest {};

const QString Unchanged = QStringLiteral("\nLes couches de la récupération précédente sont inchangées.");

// The menu command, as the menu bar holds it: the panel it shows.
GpsPanel* openPanel()
{
    QAction* command = F_main->findChild<QAction*>("ConversiondesdonnesenfichierSHPMTM831");
    if (!command || command->text() != QStringLiteral("Conversion des données en fichier SHP (MTM83)")) return nullptr;
    command->trigger();
    QApplication::processEvents();
    return F_main->gpsPanel()->isVisible() ? F_main->gpsPanel()->findChild<GpsPanel*>() : nullptr;
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A layer as an outside reader sees it: its shapes' kind and count, its coordinate system, the
// code page its table declares.
QString readBack(const QString& shp)
{
    const ExportReadBack::Table table = ExportReadBack::ogr(shp);
    if (!table.error.isEmpty()) return table.error;
    QString kinds;
    for (const QString& g : table.geometries) kinds += g.section(' ', 0, 0) + ' ';
    QString declared, error;
    const QList<QVariantMap> rows = ExportReadBack::dbfDeclared(shp.left(shp.size() - 4) + ".dbf", &declared, &error);
    return QStringLiteral("%1EPSG:%2 %3 (%4 rows)%5").arg(kinds, table.srs, declared.toLower()).arg(rows.size()).arg(error);
}

} // namespace

TEST_P(GpsJourney, EveryConversionEndsWithWhatWasWrittenOrWhyNothingWas)
{
    RunningProgram& p = program();
    const auto previousMounts = GpsReceiver::setMountedFolders([] { return QStringList(); });
    const QString project = QDir(p.dataRoot()).filePath("Projet"), garmin = QDir(p.dataRoot()).filePath("Garmin");
    const QString tracks = QDir(project).filePath("Recup_garmin.shp"), points = QDir(project).filePath("Recup_garmin_p.shp");
    QString answer;
    QStringList asked;
    F_main->askOpenFile = [&](const QString& caption, const QString&) {
        asked << caption;
        return answer;
    };
    GpsPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->CheckBox1->isChecked());

    // The project folder's text export.
    p.messages.shown.clear();
    click(panel->B_save_attribut);
    EXPECT_EQ(p.messages.shown,
              QStringList("Importation terminée : 1 tracé(s) et 2 point(s) lus dans le fichier " + QDir(project).filePath("FileOut.txt")
                          + ", écrits en NAD83 / MTM zone 8 dans " + tracks + " (lignes) et " + points + " (points)."));
    EXPECT_EQ(readBack(tracks), "MULTILINESTRING EPSG:32188 cp1252 (1 rows)");
    EXPECT_EQ(readBack(points), "POINT POINT EPSG:32188 cp1252 (2 rows)");
    ASSERT_TRUE(F_main->mapWorkspace()->vectorLayer("Recup_garmin.shp"));
    EXPECT_EQ(F_main->mapWorkspace()->vectorLayer("Recup_garmin_p.shp")->featureCount(), 2);

    // A period typed: the text export dates its points, not its track, and the message says so.
    click(panel->CheckBox1);
    ASSERT_FALSE(panel->CheckBox1->isChecked());
    RunningProgram::retype(panel->wwDBDateTimePicker1, "15/05/2023");
    RunningProgram::retype(panel->wwDBDateTimePicker2, "");
    p.messages.shown.clear();
    click(panel->B_save_attribut);
    EXPECT_EQ(p.messages.shown,
              QStringList("Importation terminée : 1 tracé(s) et 0 point(s) lus dans le fichier " + QDir(project).filePath("FileOut.txt")
                          + " à partir du 2023-05-15 (pour les points : le tracé de ce fichier ne porte pas de date, il est "
                            "repris en entier), écrits en NAD83 / MTM zone 8 dans " + tracks + " (lignes) et " + points
                          + " (points). La récupération précédente est archivée sous Recup_garmin1.shp et "
                            "Recup_garmin_p1.shp."));
    EXPECT_EQ(readBack(tracks), "MULTILINESTRING EPSG:32188 cp1252 (1 rows)");
    EXPECT_EQ(readBack(points), "EPSG:32188 cp1252 (0 rows)");
    click(panel->CheckBox1);
    ASSERT_TRUE(panel->CheckBox1->isChecked());

    // Without the text export the user is asked for a GPX file; no answer writes nothing.
    ASSERT_TRUE(QFile::rename(QDir(project).filePath("FileOut.txt"), QDir(p.dataRoot()).filePath("FileOut.txt")));
    const QMap<QString, QByteArray> first = TestSupport::folderFiles(project, {"Recup_garmin*"});
    p.messages.shown.clear();
    click(panel->B_save_attribut);
    EXPECT_EQ(asked, QStringList("Sélectionner le répertoire ou se trouve vos fichiers GPX"));
    EXPECT_EQ(p.messages.shown, QStringList("Aucun GARMIN n'est branché, le fichier FileOut.txt est absent du répertoire du "
                                            "projet et aucun fichier GPX n'a été choisi : rien n'a été importé." + Unchanged));
    EXPECT_EQ(TestSupport::folderFiles(project, {"Recup_garmin*"}), first);
    ASSERT_TRUE(F_main->mapWorkspace()->vectorLayer("Recup_garmin_p.shp"));

    // The demonstration's GPX, surveyed on 2023-05-14, within dates typed in the panel.
    answer = QDir(garmin).filePath("Releve_demo.gpx");
    click(panel->CheckBox1);
    ASSERT_FALSE(panel->CheckBox1->isChecked());
    RunningProgram::retype(panel->wwDBDateTimePicker1, "15/05/2023");
    RunningProgram::retype(panel->wwDBDateTimePicker2, "");
    p.messages.shown.clear();
    click(panel->B_save_attribut);
    EXPECT_EQ(p.messages.shown, QStringList("Aucun tracé ni point n'a été trouvé à partir du 2023-05-15 dans le dossier " + garmin
                                            + " : rien n'a été importé." + Unchanged));
    EXPECT_EQ(TestSupport::folderFiles(project, {"Recup_garmin*"}), first);

    RunningProgram::retype(panel->wwDBDateTimePicker1, "2023-05-14");
    RunningProgram::retype(panel->wwDBDateTimePicker2, "14/05/2023");
    p.messages.shown.clear();
    click(panel->B_save_attribut);
    EXPECT_EQ(p.messages.shown, QStringList("Importation terminée : 1 tracé(s) et 2 point(s) lus dans le dossier " + garmin
                                            + " du 2023-05-14 au 2023-05-14, écrits en NAD83 / MTM zone 8 dans " + tracks
                                            + " (lignes) et " + points + " (points). La récupération précédente est archivée "
                                              "sous Recup_garmin2.shp et Recup_garmin_p2.shp."));
    EXPECT_EQ(readBack(tracks), "MULTILINESTRING EPSG:32188 cp1252 (1 rows)");
    EXPECT_EQ(readBack(QDir(project).filePath("Recup_garmin_p1.shp")), "POINT POINT EPSG:32188 cp1252 (2 rows)");

    click(panel->Button10);
    EXPECT_FALSE(F_main->gpsPanel()->isVisible());
    GpsReceiver::setMountedFolders(previousMounts);
}

// The panel's "Du" and "Au" take a whole date typed in either form, refuse an impossible one in
// French keeping the date they held, and let Tab leave them empty.
TEST_P(GpsJourney, TheDateBoxesTakeAWholeDateTypedOrNone)
{
    RunningProgram& p = program();
    GpsPanel* panel = openPanel();
    ASSERT_TRUE(panel);
    const struct {
        const char* typed;
        const char* shown;
        QString message;
    } cases[] = {
        {"2026-12-13", "2026-12-13", {}},
        {"13/12/2025", "2025-12-13", {}},
        {"1/2/2026", "2026-02-01", {}},
        {"31/02/2026", "2026-02-01", "« 31/02/2026 » n'est pas une date du calendrier."},
        {"13/12/26", "2026-02-01",
         "« 13/12/26 » n'est pas une date : tapez-la en entier, aaaa-mm-jj ou jj/mm/aaaa (2026-12-13 ou 13/12/2026)."},
        {"", "", {}},
        {"2026-12-13", "2026-12-13", {}},
    };
    for (DateBox* box : {panel->wwDBDateTimePicker1, panel->wwDBDateTimePicker2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(box->objectName().toStdString()) + " " + c.typed);
            p.messages.shown.clear();
            RunningProgram::retype(box, QString::fromUtf8(c.typed));
            EXPECT_EQ(box->text(), QString::fromUtf8(c.shown));
            EXPECT_EQ(p.messages.shown, c.message.isEmpty() ? QStringList() : QStringList(c.message));
            EXPECT_NE(QApplication::focusWidget(), box) << "Tab leaves the box";
        }
    }
    // What the import reads from them.
    const std::optional<GpsFiles::DateFilter> filter = panel->filter();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->from, QDate(2026, 12, 13));
    EXPECT_EQ(filter->to, QDate(2026, 12, 13));
    RunningProgram::retype(panel->wwDBDateTimePicker1, "");
    EXPECT_FALSE(panel->filter()->from.isValid());

    // Opening a calendar means dates are wanted: "Récupérer tout" is unticked.
    ASSERT_TRUE(panel->CheckBox1->isChecked());
    click(panel->wwDBDateTimePicker2->findChild<QToolButton*>());
    ASSERT_TRUE(panel->wwDBDateTimePicker2->calendar());
    EXPECT_TRUE(panel->wwDBDateTimePicker2->calendar()->isVisible());
    EXPECT_FALSE(panel->CheckBox1->isChecked());
    panel->wwDBDateTimePicker2->calendar()->hide();
}

INSTANTIATE_TEST_SUITE_P(Engines, GpsJourney, testing::Values(Engine::Sqlite), engineName);
