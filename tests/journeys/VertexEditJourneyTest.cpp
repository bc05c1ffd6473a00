// A stand's corner dragged with the vertex tool and not yet written: the main window's X asks about
// it (Oui writes it, as GDAL reads the stands' file; Non leaves the file as it was; Annuler keeps the
// window and the move), and the tool bar shows the vertex tool while the move waits, even after the
// stand sheet's ▲ and ✘.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSqlQuery>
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

    // A stand in the open clicked with the selection tool, the vertex tool armed, a corner dragged
    // a little towards the stand's inside with the mouse.
    Moved moveACorner()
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
        moved.to = QgsPointXY(moved.from.x() + (inside.x() - moved.from.x()) * 0.2,
                              moved.from.y() + (inside.y() - moved.from.y()) * 0.2);
        QWidget* viewport = p.canvas()->viewport();
        const QPoint a = p.pixel(moved.from.x(), moved.from.y()), b = p.pixel(moved.to.x(), moved.to.y());
        mouse(viewport, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            mouse(viewport, QEvent::MouseMove, a + (b - a) * step / 4, Qt::NoButton, Qt::LeftButton);
        mouse(viewport, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        // The map shows it moved; the file does not have it yet.
        moved.to = QgsPointXY(stands->getFeature(stand.id()).geometry().vertexAt(0));
        EXPECT_GT(moved.to.distance(moved.from), 0) << "the corner did not move";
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

INSTANTIATE_TEST_SUITE_P(Sqlite, VertexEditJourney, testing::Values(Engine::Sqlite), engineName);
