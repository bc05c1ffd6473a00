// The map's information window in the running program: a click of the information tool on the GPS
// track shows its values; a number and a date typed there are stored as every box of the program
// reads them, the track's table read back by python3-dbfread; a value typed and left is never
// dropped unasked nor saved onto a shape the window no longer shows.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "../map/ExportReadBack.h"
#include "RunningProgram.h"
#include "map/GpsPanel.h"
#include "map/GpsReceiver.h"
#include "map/MapWorkspace.h"
#include "shell/TF_main.h"
#include "shell/TForm_sel.h"

namespace {

class InformationWindowJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The demonstration's GPS text export imported through the panel: its track's first vertex.
QgsPointXY importTrack(RunningProgram& p)
{
    // No receiver plugged in: the project's text export is read.
    const auto previous = GpsReceiver::setMountedFolders([] { return QStringList(); });
    QAction* command = F_main->findChild<QAction*>("ConversiondesdonnesenfichierSHPMTM831");
    command->trigger();
    settle();
    auto* panel = F_main->gpsPanel()->findChild<GpsPanel*>();
    QTest::mouseClick(panel->B_save_attribut, Qt::LeftButton);
    settle();
    EXPECT_TRUE(p.messages.shown.value(0).startsWith("Importation terminée")) << p.messages.shown.join('\n').toStdString();
    QTest::mouseClick(panel->Button10, Qt::LeftButton);
    GpsReceiver::setMountedFolders(previous);
    QgsVectorLayer* track = F_main->mapWorkspace()->vectorLayer("Recup_garmin.shp");
    if (!track) return {};
    QgsFeature first;
    track->getFeatures().nextFeature(first);
    return QgsPointXY(first.geometry().vertexAt(0));
}

QString trackTable(RunningProgram& p) { return QDir(p.dataRoot()).filePath("Projet/Recup_garmin.dbf"); }

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The track's row as python3-dbfread reads it.
QVariantMap storedTrack(RunningProgram& p)
{
    QString error;
    const QList<QVariantMap> rows = ExportReadBack::dbfread(trackTable(p), &error);
    EXPECT_EQ(rows.size(), 1) << error.toStdString();
    return rows.value(0);
}

int rowOf(const QString& field)
{
    for (int row = 0; row < Form_sel->StringGrid1->rowCount(); ++row)
        if (Form_sel->StringGrid1->item(row, 0)->text() == field) return row;
    ADD_FAILURE() << "no row " << field.toStdString();
    return -1;
}

QString shownValue(const QString& field)
{
    const int row = rowOf(field);
    return row < 0 ? QString() : Form_sel->StringGrid1->item(row, 1)->text();
}

// The information tool's click at a map point.
void informationClick(RunningProgram& p, const QgsPointXY& point)
{
    RunningProgram::clickTool(F_main->Tool_Info);
    p.clickMap(point.x(), point.y());
    Form_sel->activateWindow();
    QApplication::setActiveWindow(Form_sel);
    settle();
}

// Typed into the value cell of a field and left there, its editor still open.
void typeWithoutEnter(const QString& field, const QString& text)
{
    QTableWidget* grid = Form_sel->StringGrid1;
    const QModelIndex index = grid->model()->index(rowOf(field), 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    settle();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor) << "no editor in the cell of " << field.toStdString();
    editor->selectAll();
    QTest::keyClicks(editor, text);
    settle();
}

void save()
{
    QTest::mouseClick(Form_sel->Button1, Qt::LeftButton);
    settle();
}

} // namespace

// A number typed with a comma or a point and a date typed in either form are stored as every box of
// the program reads them; a number the field cannot hold is refused in French, nothing written.
TEST_P(InformationWindowJourney, ANumberAndADateTypedAreStoredAsEveryBoxReadsThem)
{
    RunningProgram& p = program();
    const QgsPointXY track = importTrack(p);
    informationClick(p, track);
    ASSERT_TRUE(Form_sel->isVisible());
    ASSERT_EQ(Form_sel->shownLayer(), "Recup_garmin.shp");

    const struct {
        const char* field;
        const char* typed;
        QVariant stored;
    } cases[] = {
        {"Perimeter", "12,5", 12.5},
        {"Perimeter", "12.5", 12.5},
        {"Perimeter", "1 250,25", 1250.25},
        {"Date_r", "13/12/2026", "2026-12-13"},
        {"Date_r", "2026-12-14", "2026-12-14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        p.messages.shown.clear();
        RunningProgram::typeInCell(Form_sel->StringGrid1, rowOf(c.field), 1, QString::fromUtf8(c.typed));
        save();
        EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join('\n').toStdString();
        EXPECT_EQ(storedTrack(p).value(c.field), c.stored);
    }

    const QByteArray before = bytesOf(trackTable(p));
    const struct {
        const char* field;
        const char* typed;
        const char* refusal;
    } refused[] = {
        {"Perimeter", "12,123456789", "Champ Perimeter : « 12,123456789 » a trop de décimales : ce champ en accepte au plus 8."},
        {"Perimeter", "123456789", "Champ Perimeter : « 123456789 » ne tient pas dans les 16 caractères du champ."},
        {"Date_r", "31/02/2026", "Champ Date_r : « 31/02/2026 » n'est pas une date du calendrier."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        p.messages.shown.clear();
        RunningProgram::typeInCell(Form_sel->StringGrid1, rowOf(c.field), 1, QString::fromUtf8(c.typed));
        save();
        EXPECT_EQ(p.messages.shown, QStringList(QString::fromUtf8(c.refusal) + " Rien n'a été enregistré."));
        EXPECT_EQ(bytesOf(trackTable(p)), before);
        RunningProgram::typeInCell(Form_sel->StringGrid1, rowOf(c.field), 1,
                                   c.field == QLatin1String("Date_r") ? "2026-12-14" : "1250.25");
    }
}

// A value typed and left, its cell still open: the window's X asks (Non puts back the value stored);
// a click that finds nothing shows no shape, so that "Sauvegarder" writes nowhere; a new click with
// a value typed asks too (Annuler keeps it); Oui at the X saves it.
TEST_P(InformationWindowJourney, AValueTypedIsNeverDroppedUnaskedNorSavedOntoAShapeNotShown)
{
    RunningProgram& p = program();
    const QgsPointXY track = importTrack(p);
    informationClick(p, track);
    ASSERT_EQ(Form_sel->shownLayer(), "Recup_garmin.shp");
    const QString stored = shownValue("Perimeter");
    const QByteArray before = bytesOf(trackTable(p));
    const QString question = "Les valeurs saisies pour la forme 0 du thème Recup_garmin.shp ne sont pas enregistrées. "
                             "Enregistrer les modifications ?";

    typeWithoutEnter("Perimeter", "99");
    p.messages.answers = {Messages::Answer::No};
    Form_sel->close();
    settle();
    EXPECT_EQ(p.messages.asked, QStringList(question));
    EXPECT_FALSE(Form_sel->isVisible());
    EXPECT_EQ(shownValue("Perimeter"), stored);

    // Far from every shape: the window shows none, and its button writes nothing.
    const QgsRectangle extent = p.canvas()->extent();
    informationClick(p, QgsPointXY(extent.xMinimum() + 2, extent.yMinimum() + 2));
    ASSERT_TRUE(Form_sel->isVisible());
    for (int i = 0; i < Form_sel->TreeView1->topLevelItemCount(); ++i)
        ASSERT_EQ(Form_sel->TreeView1->topLevelItem(i)->text(0), "Temp_point");
    EXPECT_EQ(Form_sel->StringGrid1->rowCount(), 0);
    save();
    EXPECT_EQ(bytesOf(trackTable(p)), before);

    informationClick(p, track);
    ASSERT_EQ(Form_sel->shownLayer(), "Recup_garmin.shp");
    typeWithoutEnter("Perimeter", "77,5");
    p.messages.asked.clear();
    p.messages.answers = {Messages::Answer::Cancel};
    informationClick(p, QgsPointXY(extent.xMinimum() + 2, extent.yMinimum() + 2));
    EXPECT_EQ(p.messages.asked, QStringList(question));
    EXPECT_EQ(Form_sel->shownLayer(), "Recup_garmin.shp");
    EXPECT_EQ(shownValue("Perimeter"), "77,5");
    EXPECT_EQ(bytesOf(trackTable(p)), before);

    p.messages.answers = {Messages::Answer::Yes};
    Form_sel->close();
    settle();
    EXPECT_FALSE(Form_sel->isVisible());
    EXPECT_EQ(storedTrack(p).value("Perimeter"), 77.5);
}

INSTANTIATE_TEST_SUITE_P(Engines, InformationWindowJourney, testing::Values(Engine::Sqlite), engineName);
