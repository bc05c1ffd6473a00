// A stand's corner dragged with the vertex tool and not yet written: the main window's X asks about
// it (Oui writes it, as GDAL reads the stands' file; Non leaves the file as it was; Annuler keeps the
// window and the move), and the tool bar shows the vertex tool while the move waits, even after the
// stand sheet's ▲ and ✘. So does "−" on its theme. A move refused and put back asks nothing; one
// whose writing is refused (another workstation wrote the layer meanwhile) keeps the window open.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "../map/ExportReadBack.h"
#include "RunningProgram.h"
#include "map/MapLink.h"
#include "map/MapWorkspace.h"
#include "sheets/TInfo_peup.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

namespace {

class VertexEditJourney : public ProgramTest {
protected:
    struct Moved {
        QString shp;
        QString standKey;
        QgsGeometry before;  // the stand as its file had it
        QgsPointXY from, to;  // the corner dragged
    };

    // Where a corner is dragged, from the stand's shape and a point inside it.
    using Target = std::function<QgsPointXY(const QgsGeometry& stand, const QgsPointXY& inside)>;
    // A little towards the stand's inside.
    static QgsPointXY inwards(const QgsGeometry& stand, const QgsPointXY& inside)
    {
        const QgsPointXY from(stand.vertexAt(0));
        return QgsPointXY(from.x() + (inside.x() - from.x()) * 0.2, from.y() + (inside.y() - from.y()) * 0.2);
    }
    // Across the outline: the side from the last corner to the moved one then crosses the side
    // from the second corner to the third, through its middle.
    static QgsPointXY acrossTheOutline(const QgsGeometry& stand, const QgsPointXY&)
    {
        const QgsPolylineXY ring = stand.isMultipart() ? stand.asMultiPolygon().value(0).value(0) : stand.asPolygon().value(0);
        if (ring.size() < 5) return ring.value(0);
        const QgsPointXY last = ring.at(ring.size() - 2);
        const QgsPointXY middle((ring.at(1).x() + ring.at(2).x()) / 2, (ring.at(1).y() + ring.at(2).y()) / 2);
        return QgsPointXY(last.x() + (middle.x() - last.x()) * 1.5, last.y() + (middle.y() - last.y()) * 1.5);
    }

    // A stand in the open clicked with the selection tool, the vertex tool armed, a corner dragged
    // a little towards the stand's inside with the mouse.
    Moved moveACorner() { return dragACorner(inwards, true); }

    // The same drag to the target; kept: whether the map keeps the corner where it was dropped.
    Moved dragACorner(const Target& target, bool kept)
    {
        RunningProgram& p = program();
        Moved moved;
        QgsVectorLayer* stands = F_main->mapWorkspace()->vectorLayer(Global_v::Layer_peuplement);
        if (!stands) {
            ADD_FAILURE() << "no stand layer";
            return moved;
        }
        moved.shp = stands->source().section('|', 0, 0);
        QgsFeature stand;
        QgsPointXY inside;
        QSqlQuery keys(p.db());
        keys.exec("SELECT ID_PEUP FROM Inf_peup ORDER BY ID_PEUP");
        moved.standKey = RunningProgram::standInTheOpen(stands, keys, &stand, &inside);
        if (moved.standKey.isEmpty()) {
            ADD_FAILURE() << "no stand in the open";
            return moved;
        }
        moved.before = stand.geometry();
        QgsRectangle view = moved.before.boundingBox();
        view.scale(1.5);
        p.canvas()->setExtent(view);
        p.canvas()->refresh();
        p.chooseLayer(Global_v::Layer_peuplement);
        RunningProgram::clickTool(F_main->B_select);
        p.clickMap(inside.x(), inside.y());
        RunningProgram::clickTool(F_main->B_edit_node);
        EXPECT_TRUE(F_main->B_edit_node->isChecked());

        moved.from = QgsPointXY(moved.before.vertexAt(0));
        moved.to = target(moved.before, inside);
        QWidget* viewport = p.canvas()->viewport();
        const QPoint a = p.pixel(moved.from.x(), moved.from.y()), b = p.pixel(moved.to.x(), moved.to.y());
        mouse(viewport, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            mouse(viewport, QEvent::MouseMove, a + (b - a) * step / 4, Qt::NoButton, Qt::LeftButton);
        mouse(viewport, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        // The map shows it moved (or put back); the file does not have it yet.
        const QgsPointXY shown(stands->getFeature(stand.id()).geometry().vertexAt(0));
        if (kept) {
            moved.to = shown;
            EXPECT_GT(moved.to.distance(moved.from), 0) << "the corner did not move";
        } else {
            EXPECT_EQ(shown, moved.from) << "the corner was not put back";
        }
        EXPECT_TRUE(asItWas(moved));
        return moved;
    }

    // The stand as GDAL reads it from the file.
    static QgsGeometry storedStand(const Moved& moved)
    {
        const ExportReadBack::Table file = ExportReadBack::ogr(moved.shp);
        for (int i = 0; i < file.rows.size(); ++i)
            if (file.rows[i].value("ID_PEUP").toString().trimmed() == moved.standKey)
                return QgsGeometry::fromWkt(file.geometries.value(i));
        return {};
    }

    // The stand in the file still has its corner where it was (read back through text, its
    // coordinates are compared to the centimetre).
    static bool asItWas(const Moved& moved)
    {
        const QgsGeometry stored = storedStand(moved);
        return hasCorner(stored, moved.from) && !hasCorner(stored, moved.to);
    }
    static bool hasCorner(const QgsGeometry& shape, const QgsPointXY& point)
    {
        for (auto it = shape.vertices_begin(); it != shape.vertices_end(); ++it)
            if (QgsPointXY(*it).distance(point) < 0.01) return true;
        return false;
    }

    // The main window's X, the close's questions answered in turn.
    void closeTheWindow(QList<Messages::Answer> answers)
    {
        RunningProgram& p = program();
        p.messages.asked.clear();
        p.messages.shown.clear();
        p.messages.answers = answers;
        F_main->close();
        settle();
    }

    static const QString Question;

private:
    static void settle()
    {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    static void mouse(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
        settle();
    }
};

const QString VertexEditJourney::Question =
    "Les noeuds déplacés, ajoutés ou éliminés dans le thème Peuplements.shp ne sont pas enregistrés. Enregistrer "
    "les modifications ?";

} // namespace

TEST_P(VertexEditJourney, OuiAtTheCloseWritesTheMovedCorner)
{
    const Moved moved = moveACorner();
    ASSERT_FALSE(moved.standKey.isEmpty());
    closeTheWindow({Messages::Answer::Yes});
    EXPECT_EQ(program().messages.asked, QStringList(Question));
    EXPECT_FALSE(F_main->isVisible());
    const QgsGeometry stored = storedStand(moved);
    EXPECT_TRUE(hasCorner(stored, moved.to)) << stored.asWkt().toStdString();
    EXPECT_FALSE(hasCorner(stored, moved.from)) << stored.asWkt().toStdString();
}

TEST_P(VertexEditJourney, NonAtTheCloseLeavesTheFileAsItWas)
{
    const Moved moved = moveACorner();
    ASSERT_FALSE(moved.standKey.isEmpty());
    closeTheWindow({Messages::Answer::No});
    EXPECT_EQ(program().messages.asked, QStringList(Question));
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_TRUE(asItWas(moved));
}

// The stand sheet's ▲ then ✘ leave the vertex tool pressed while its move waits; Annuler at the
// close keeps the window and the move, which another tool then writes.
TEST_P(VertexEditJourney, TheMoveWaitingKeepsItsToolShownAndAnnulerKeepsIt)
{
    const Moved moved = moveACorner();
    ASSERT_FALSE(moved.standKey.isEmpty());
    ASSERT_EQ(program().shownSheet(), Info_peup);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");
    RunningProgram::press(navigator, DbNavigator::Edit);
    EXPECT_TRUE(F_main->B_edit_node->isChecked());
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_TRUE(F_main->B_edit_node->isChecked());
    EXPECT_FALSE(F_main->B_zoom_in->isChecked());

    closeTheWindow({Messages::Answer::Cancel});
    EXPECT_EQ(program().messages.asked, QStringList(Question));
    EXPECT_TRUE(F_main->isVisible());
    EXPECT_TRUE(F_main->B_edit_node->isChecked());
    EXPECT_TRUE(asItWas(moved));

    RunningProgram::clickTool(F_main->B_select);
    EXPECT_FALSE(F_main->B_edit_node->isChecked());
    EXPECT_TRUE(hasCorner(storedStand(moved), moved.to));
    closeTheWindow({});
    EXPECT_EQ(program().messages.asked, QStringList());
}

namespace {

// The bytes of a shapefile's parts, to tell whether anything rewrote them.
QByteArray digestOfParts(const QString& shp)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QFileInfo info(shp);
    for (const char* part : {"shp", "shx", "dbf"}) {
        QFile file(info.dir().filePath(info.completeBaseName() + "." + part));
        if (file.open(QIODevice::ReadOnly)) hash.addData(file.readAll());
    }
    return hash.result();
}

// Another workstation's program deleting a stand of the project's layer (as ⌫ then Oui does).
QString deleteElsewhere(const QString& project, const QString& standKey)
{
    QProcess other;
    other.start(QStringLiteral(KALDO_TEST_COMMANDE), {"--carte", project, standKey});
    if (!other.waitForFinished(60000)) return "still running";
    return QString::fromUtf8(other.readAllStandardOutput()).trimmed().section('\n', -1);
}

} // namespace

// "−" on the stand theme while its moved corner waits asks as the close does: Annuler keeps the
// theme, the move and the tool; Non drops the move with the theme; with the theme put back and a
// corner moved again, Oui writes it before the theme goes. The close then asks nothing.
TEST_P(VertexEditJourney, RemovingTheThemeAsksAboutItsMove)
{
    RunningProgram& p = program();
    const auto removeTheStands = [&](Messages::Answer answer) {
        p.messages.asked.clear();
        p.messages.answers = {answer};
        ASSERT_EQ(Global_v::Theme_actif, "Peuplements.shp");
        RunningProgram::clickTool(F_main->B_del_theme);
        EXPECT_EQ(p.messages.asked, QStringList(Question));
    };
    const Moved moved = moveACorner();
    ASSERT_FALSE(moved.standKey.isEmpty());

    removeTheStands(Messages::Answer::Cancel);
    EXPECT_NE(F_main->mapWorkspace()->layerByName("Peuplements.shp"), nullptr);
    EXPECT_TRUE(F_main->B_edit_node->isChecked());
    EXPECT_TRUE(asItWas(moved));

    removeTheStands(Messages::Answer::No);
    EXPECT_EQ(F_main->mapWorkspace()->layerByName("Peuplements.shp"), nullptr);
    EXPECT_FALSE(F_main->B_edit_node->isChecked());
    EXPECT_TRUE(asItWas(moved));

    const QFileInfo shp(moved.shp);
    ASSERT_TRUE(F_main->AjoutTheme(shp.absolutePath(), shp.fileName()));
    F_main->FindLayers();
    const Moved again = moveACorner();
    ASSERT_FALSE(again.standKey.isEmpty());
    removeTheStands(Messages::Answer::Yes);
    EXPECT_EQ(F_main->mapWorkspace()->layerByName("Peuplements.shp"), nullptr);
    EXPECT_FALSE(F_main->B_edit_node->isChecked());
    const QgsGeometry stored = storedStand(again);
    EXPECT_TRUE(hasCorner(stored, again.to)) << stored.asWkt().toStdString();
    EXPECT_FALSE(hasCorner(stored, again.from)) << stored.asWkt().toStdString();

    closeTheWindow({});
    EXPECT_EQ(program().messages.asked, QStringList());
    EXPECT_FALSE(F_main->isVisible());
}

// A corner dropped across the stand's outline is put back: nothing waits, so the close asks
// nothing and the stands' files are not rewritten.
TEST_P(VertexEditJourney, AMovePutBackAsksNothing)
{
    const Moved moved = dragACorner(acrossTheOutline, false);
    ASSERT_FALSE(moved.standKey.isEmpty());
    const QStringList shown = program().messages.shown;
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& m) { return m.startsWith("Le noeud ne peut pas être placé là"); }))
        << shown.join('\n').toStdString();
    const QByteArray before = digestOfParts(moved.shp);
    closeTheWindow({});
    EXPECT_EQ(program().messages.asked, QStringList());
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_EQ(digestOfParts(moved.shp), before);
}

// Another workstation deleted a stand while this one's moved corner waited: Oui at the close is
// refused in French, the layer read again as the other left it, and the window stays open so that
// the move can be done again; done again, the close writes it beside the other's deletion.
TEST_P(VertexEditJourney, AMoveRefusedAtTheCloseKeepsTheWindowOpen)
{
    RunningProgram& p = program();
    const Moved moved = moveACorner();
    ASSERT_FALSE(moved.standKey.isEmpty());
    QString deleted;
    const ExportReadBack::Table file = ExportReadBack::ogr(moved.shp);
    for (const auto& row : file.rows)
        if (row.value("ID_PEUP").toString().trimmed() != moved.standKey) deleted = row.value("ID_PEUP").toString().trimmed();
    ASSERT_FALSE(deleted.isEmpty());
    ASSERT_EQ(deleteElsewhere(QDir(p.dataRoot()).filePath("Projet/Defaut.ttkgp"), deleted), "fin");
    const auto storedKeys = [&] {
        QStringList keys;
        for (const auto& row : ExportReadBack::ogr(moved.shp).rows) keys << row.value("ID_PEUP").toString().trimmed();
        return keys;
    };
    ASSERT_FALSE(storedKeys().contains(deleted));

    closeTheWindow({Messages::Answer::Yes});
    EXPECT_EQ(p.messages.asked, QStringList(Question));
    ASSERT_EQ(p.messages.shown.size(), 1) << p.messages.shown.join('\n').toStdString();
    EXPECT_TRUE(p.messages.shown.first().contains("a été modifié par un autre poste") &&
                p.messages.shown.first().contains("refaites votre modification"))
        << p.messages.shown.first().toStdString();
    EXPECT_TRUE(F_main->isVisible());
    EXPECT_FALSE(F_main->B_edit_node->isChecked());
    EXPECT_TRUE(asItWas(moved));

    const Moved again = moveACorner();
    ASSERT_FALSE(again.standKey.isEmpty());
    closeTheWindow({Messages::Answer::Yes});
    EXPECT_EQ(p.messages.asked, QStringList(Question));
    EXPECT_EQ(p.messages.shown, QStringList());
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_TRUE(hasCorner(storedStand(again), again.to));
    EXPECT_FALSE(storedKeys().contains(deleted));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, VertexEditJourney, testing::Values(Engine::Sqlite), engineName);
