// The association button on a stand whose area another workstation saved since the sheet read it:
// refused, and the search tree then shows the area stored, as the sheet does.
#include <QAction>
#include <QApplication>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <qgsfeature.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "RunningProgram.h"
#include "map/MapLink.h"
#include "map/MapWorkspace.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

namespace {

class AssociationJourney : public ProgramTest {};

} // namespace

TEST_P(AssociationJourney, ARefusedAssociationLeavesTheTreeShowingTheAreaStored)
{
    RunningProgram& p = program();
    QgsVectorLayer* stands = F_main->mapWorkspace()->vectorLayer(Global_v::Layer_peuplement);
    ASSERT_TRUE(stands);
    // A stand with its polygon on the map, opened from the tree.
    QString noAct, idProp, idPeup;
    QgsFeature polygon;
    const QStringList rows = p.readElsewhere("SELECT P.NO_ACT, P.ID_PROP, S.ID_PEUP FROM Inf_peup S INNER JOIN Inf_prop P "
                                             "ON S.ID_PROP = P.ID_PROP ORDER BY S.ID_PEUP")
                                 .split('\n', Qt::SkipEmptyParts);
    for (const QString& row : rows) {
        const QStringList keys = row.split('|');
        const QList<QgsFeature> found = MapLink::matching(stands, "ID_PEUP", keys.value(2).trimmed());
        if (found.size() != 1) continue;
        noAct = keys.value(0).trimmed();
        idProp = keys.value(1).trimmed();
        idPeup = keys.value(2).trimmed();
        polygon = found.first();
        break;
    }
    ASSERT_FALSE(idPeup.isEmpty()) << "no stand with its polygon";
    ASSERT_TRUE(p.openStand(noAct, idProp, idPeup));

    // Its polygon picked with Ctrl (selected, no record opened) with the selection tool.
    QgsRectangle view = polygon.geometry().boundingBox();
    view.scale(3);
    p.canvas()->setExtent(view);
    p.canvas()->refresh();
    p.chooseLayer(Global_v::Layer_peuplement);
    RunningProgram::clickTool(F_main->B_select);
    const QgsPointXY inside = polygon.geometry().pointOnSurface().asPoint();
    p.clickMap(inside.x(), inside.y(), Qt::ControlModifier);

    ASSERT_TRUE(p.writeElsewhere({{"UPDATE Inf_peup SET SUPERF = 77.7 WHERE ID_PEUP = :k", {{"k", idPeup}}}}));
    p.messages.shown.clear();
    RunningProgram::clickTool(F_main->ToolButton18);
    ASSERT_EQ(p.messages.shown.size(), 1) << p.messages.shown.join(" | ").toStdString();
    EXPECT_TRUE(p.messages.shown.first().contains("modifiée par un autre poste")) << p.messages.shown.first().toStdString();
    QTreeWidgetItem* node = p.node("M", idPeup);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->text(0).endsWith("(77.7ha)")) << node->text(0).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, AssociationJourney, testing::Values(Engine::Sqlite), engineName);
