// The management plan integrated from the map of the running program: a plan built on another lot's
// polygon is refused and the stand layer's file stays as it was; a plan built on the lot's own
// polygon is offered with a question that says which stands go.
#include <QAction>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "../map/ExportReadBack.h"
#include "RunningProgram.h"
#include "shell/SearchTree.h"
#include "exchange/PlanIntegration.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "sheets/TInfo_peup.h"

namespace {

class PlanIntegrationJourney : public ProgramTest {};

struct LotShape {
    QString idProp;
    QgsGeometry shape;
};

// The lot polygons of the map, by lot.
QList<LotShape> lotShapes()
{
    QList<LotShape> found;
    QgsVectorLayer* lots = F_main->mapWorkspace()->vectorLayer(Global_v::Layer_lot);
    if (!lots) return found;
    QgsFeatureIterator it = lots->getFeatures();
    for (QgsFeature f; it.nextFeature(f);)
        if (f.hasGeometry()) found << LotShape{f.attribute("ID_PROP").toString().trimmed(), f.geometry()};
    return found;
}

// The lot polygon clicked with the selection tool, the lots the active theme, then the plan's base
// layer made from it.
void planOn(RunningProgram& p, const QgsGeometry& lot)
{
    RunningProgram::clickTool(F_main->B_Annule_select);
    QgsRectangle view = lot.boundingBox();
    view.scale(1.5);
    p.canvas()->setExtent(view);
    p.canvas()->refresh();
    p.chooseLayer(Global_v::Layer_lot);
    RunningProgram::clickTool(F_main->B_select);
    const QgsPointXY inside = lot.pointOnSurface().asPoint();
    p.clickMap(inside.x(), inside.y());
    F_main->findChild<QAction*>("Mthodebasesurlaphotointerprtation1")->trigger();
}

QStringList fileRows(const QString& shp)
{
    const ExportReadBack::Table table = ExportReadBack::ogr(shp);
    QStringList rows;
    for (int i = 0; i < table.rows.size(); ++i)
        rows << table.rows[i].value("ID_PEUP").toString() + ' ' + table.geometries.value(i);
    rows.sort();
    return rows;
}

} // namespace

TEST_P(PlanIntegrationJourney, APlanOnAnotherLotIsRefusedAndTheQuestionSaysWhatGoes)
{
    RunningProgram& p = program();
    // A lot with stands and its polygon, and another lot's polygon elsewhere.
    const QList<LotShape> shapes = lotShapes();
    QString noAct, idProp;
    QgsGeometry own, other;
    QSqlQuery q(p.db());
    ASSERT_TRUE(q.exec("SELECT L.NO_ACT, L.ID_PROP FROM Inf_prop L WHERE EXISTS (SELECT 1 FROM Inf_peup S WHERE "
                       "S.ID_PROP = L.ID_PROP) ORDER BY L.NO_ACT, L.ID_PROP"));
    while (idProp.isEmpty() && q.next()) {
        for (const LotShape& s : shapes)
            if (s.idProp == q.value(1).toString().trimmed()) own = s.shape;
        if (own.isNull()) continue;
        for (const LotShape& s : shapes)
            if (s.idProp != q.value(1).toString().trimmed() && !s.shape.intersects(own)) other = s.shape;
        if (other.isNull()) continue;
        noAct = q.value(0).toString().trimmed();
        idProp = q.value(1).toString().trimmed();
    }
    ASSERT_FALSE(idProp.isEmpty()) << "no lot with stands and a polygon, beside another lot's polygon";
    // The lot and one of its stands opened from the tree (a lot clicked on the map becomes the
    // current one, its owner the tree's): the stand's sheet shows, its lot the current one.
    const auto openStand = [&] {
        p.openLot(noAct, idProp);
        QTreeWidgetItem* stand = nullptr;
        for (QTreeWidgetItemIterator it(p.tree()); *it && !stand; ++it)
            if (TreeNode* n = p.nodeOf(*it); n && n->kind == "M") stand = *it;
        ASSERT_TRUE(stand);
        p.click(stand);
        ASSERT_EQ(p.shownSheet(), Info_peup);
        ASSERT_EQ(DataModule1->wwInf_prop->value("ID_PROP").toString().trimmed(), idProp);
    };
    openStand();

    QgsVectorLayer* stands = F_main->mapWorkspace()->vectorLayer(Global_v::Layer_peuplement);
    ASSERT_TRUE(stands);
    const QString standFile = stands->source().section('|', 0, 0);
    const QStringList fileBefore = fileRows(standFile);
    ASSERT_FALSE(fileBefore.isEmpty());
    const auto lotRows = [&] {
        QStringList rows;
        QSqlQuery s(p.db());
        s.prepare("SELECT ID_PEUP, NO_PEUP, SUPERF FROM Inf_peup WHERE ID_PROP = :l ORDER BY ID_PEUP");
        s.bindValue(":l", idProp);
        s.exec();
        while (s.next()) rows << s.value(0).toString() + '|' + s.value(1).toString() + '|' + s.value(2).toString();
        return rows;
    };
    const QStringList standsBefore = lotRows();
    const QString lot = p.value("SELECT LOT FROM Inf_prop WHERE ID_PROP = :l", {{"l", idProp}}).toString().trimmed();
    const QString lotName = lot.isEmpty() ? idProp : lot + " (" + idProp + ")";

    // The plan made from the other lot's polygon is refused, before any question.
    planOn(p, other);
    ASSERT_FALSE(Global_v::Layer_paf.isEmpty()) << "the plan's base layer was made";
    QgsVectorLayer* plan = F_main->mapWorkspace()->vectorLayer(Global_v::Layer_paf);
    ASSERT_TRUE(plan);
    const int planPolygons = int(plan->featureCount());
    openStand();
    p.messages.shown.clear();
    p.messages.asked.clear();
    F_main->findChild<QAction*>("Plandegestion2")->trigger();
    EXPECT_EQ(p.messages.shown, QStringList{PlanIntegration::planOffLot(lotName, planPolygons, planPolygons)});
    EXPECT_TRUE(p.messages.asked.isEmpty()) << p.messages.asked.join(" | ").toStdString();
    EXPECT_EQ(lotRows(), standsBefore);
    EXPECT_EQ(fileRows(standFile), fileBefore);

    // On the lot's own polygon, the question names the lot's stands and their area; Cancel keeps them.
    planOn(p, own);
    openStand();
    p.messages.shown.clear();
    p.messages.asked.clear();
    p.messages.answers = {Messages::Answer::Cancel};
    F_main->findChild<QAction*>("Plandegestion2")->trigger();
    const double hectares =
        p.value("SELECT SUM(SUPERF) FROM Inf_peup WHERE ID_PROP = :l", {{"l", idProp}}).toDouble();
    ASSERT_EQ(p.messages.asked.size(), 1) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.messages.asked[0], PlanIntegration::Replace + "\n\n" +
                                       PlanIntegration::replacedStands(standsBefore.size(), lotName, hectares));
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(lotRows(), standsBefore);
    EXPECT_EQ(fileRows(standFile), fileBefore);
}

INSTANTIATE_TEST_SUITE_P(Engines, PlanIntegrationJourney, testing::Values(Engine::Sqlite), engineName);
