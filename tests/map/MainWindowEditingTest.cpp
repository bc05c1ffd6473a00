// The drawing, plan and information tools driven through the main window and its dispatcher.
#include <QAction>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "MapFixtures.h"
#include "map/LayerReplace.h"
#include "map/ManagementPlan.h"
#include "map/MapLink.h"
#include "map/MapToolDispatcher.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"
#include "shell/TForm_sel.h"

namespace {

using Event = MapToolDispatcher::Event;

class MainWindowEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        Global_v::reset();
        Global_v::Path_projet = dir.path() + '/';
        MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP", "NOM"},
                               {{QRectF(300000, 5000000, 100, 100), {"S1", "a"}},
                                {QRectF(300100, 5000000, 100, 100), {"S2", "b"}},
                                {QRectF(300200, 5000000, 100, 100), {"S3", "c"}}});
        window.showUpdateOffer = [] {};
        window.mapWorkspace()->setMapEpsg(32188);
        window.AjoutTheme(dir.path(), "peup.shp");
        window.FindLayers();
        window.SelectLayer("peup.shp");
        Global_v::Theme_actif = "peup.shp";
        tools = window.mapTools();
        Form_sel = &info;
    }
    void TearDown() override { Form_sel = nullptr; }

    void press(const QgsPointXY& point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        MapToolDispatcher::Context c;
        c.event = Event::Press;
        c.point = point;
        c.button = Qt::LeftButton;
        c.modifiers = modifiers;
        tools->dispatcher->dispatch(c);
    }
    void doubleClick()
    {
        MapToolDispatcher::Context c;
        c.event = Event::DoubleClick;
        c.button = Qt::LeftButton;
        tools->dispatcher->dispatch(c);
    }
    void pick(qint64 id, bool shift)
    {
        QgsVectorLayer* layer = tools->workspace.vectorLayer("peup.shp");
        tools->state.Select_lyr = layer;
        const auto shape = MapLink::shape(layer, id);
        if (shift) tools->state.shiftPick(*shape);
        else tools->state.plainPick(*shape);
    }
    QStringList names()
    {
        QStringList result;
        QgsFeatureIterator it = tools->workspace.vectorLayer("peup.shp")->getFeatures();
        for (QgsFeature f; it.nextFeature(f);) result << f.attribute("NOM").toString();
        result.sort();
        return result;
    }

    QTemporaryDir dir;
    Messages::Recorder recorder;
    TF_main window;
    TForm_sel info;
    MapTools* tools = nullptr;
};

} // namespace

TEST_F(MainWindowEditing, MergeNeedsTwoPicksAndEmptiesTheSelection)
{
    pick(0, true);
    window.Fusionner1Click();
    EXPECT_EQ(recorder.shown, QStringList{"Vous devez sélectionner au moins 2 polygones "});
    EXPECT_TRUE(tools->state.selectedIds().isEmpty());
    EXPECT_FALSE(tools->state.Uid1);

    pick(0, true);
    pick(1, true);
    window.Fusionner1Click();
    EXPECT_EQ(names(), QStringList({"a", "c"}));
    EXPECT_TRUE(tools->state.selectedIds().isEmpty());

    // A deletion after the merge cannot reach a shape renumbered by it.
    pick(1, false);
    tools->state.forgetLayer("peup.shp");
    recorder.answers << Messages::Answer::Yes;
    window.ToolButton2Click();
    EXPECT_EQ(names(), QStringList({"a", "c"}));
}

TEST_F(MainWindowEditing, CuttingLineDrawnWithPresses)
{
    window.B_splitClick();
    ASSERT_TRUE(window.B_split->isChecked());
    press(QgsPointXY(299990, 5000050));
    press(QgsPointXY(300250, 5000050)); // ends inside S3, which stays whole
    doubleClick();
    EXPECT_EQ(names(), QStringList({"a", "a", "b", "b", "c"}));
    // The tool stays armed with a new empty line.
    EXPECT_TRUE(window.B_split->isChecked());
    EXPECT_TRUE(tools->state.splitLine.isEmpty());
}

TEST_F(MainWindowEditing, InformationShowsARealShapeAndSavesTheGrid)
{
    window.Tool_InfoClick();
    // 5 m from S2 and S3; the click's own point is found too but never shown first.
    press(QgsPointXY(300205, 5000050));
    ASSERT_EQ(info.TreeView1->topLevelItemCount(), 2);
    EXPECT_EQ(info.TreeView1->topLevelItem(0)->text(0), "peup.shp");
    EXPECT_EQ(info.TreeView1->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(info.shownLayer(), "peup.shp");
    EXPECT_EQ(info.StringGrid1->item(1, 1)->text(), "c");
    info.StringGrid1->item(1, 1)->setText("cc");
    info.Button1Click();
    EXPECT_EQ(names(), QStringList({"a", "b", "cc"}));
    EXPECT_TRUE(recorder.shown.isEmpty()) << recorder.shown.join('|').toStdString();
}

// The window keeps showing a stand while another one is deleted (the layer is rewritten and the
// shapes after it renumbered): the save goes into the stand shown, found again by its key.
TEST_F(MainWindowEditing, InformationSavesIntoTheShapeShownAfterARewrite)
{
    window.Tool_InfoClick();
    press(QgsPointXY(300150, 5000050)); // S2 only
    ASSERT_EQ(info.StringGrid1->item(1, 1)->text(), "b");
    pick(0, false);
    recorder.answers << Messages::Answer::Yes;
    window.ToolButton2Click();
    ASSERT_EQ(names(), QStringList({"b", "c"}));
    info.StringGrid1->item(1, 1)->setText("bb");
    info.Button1Click();
    EXPECT_EQ(names(), QStringList({"bb", "c"}));
    EXPECT_TRUE(recorder.shown.isEmpty()) << recorder.shown.join('|').toStdString();

}

// "Transfert de polygones sélectionnés vers..." takes the polygon just drawn (it is the selection);
// one whose outline crosses itself is refused and the target keeps what it had.
TEST_F(MainWindowEditing, ADrawnPolygonIsTransferredAndACrossingOneRefused)
{
    MapFixtures::shapefile(dir.path(), "parc.shp", {"ID_PRESC"}, {});
    window.AjoutTheme(dir.path(), "parc.shp");
    QgsVectorLayer* target = tools->workspace.vectorLayer("parc.shp");
    ASSERT_TRUE(target);
    const qint64 before = target->featureCount();
    const auto draw = [&](const QList<QgsPointXY>& points) {
        window.B_select_editClick();
        for (const QgsPointXY& p : points) press(p);
    };
    draw({{300000, 5001000}, {300100, 5001000}, {300100, 5001100}, {300000, 5001100}});
    window.AddPolyTo("parc.shp");
    EXPECT_TRUE(recorder.shown.isEmpty()) << recorder.shown.join('|').toStdString();
    EXPECT_EQ(target->featureCount(), before + 1);

    draw({{300000, 5002000}, {300100, 5002100}, {300100, 5002000}, {300000, 5002100}}); // a bow tie
    window.AddPolyTo("parc.shp");
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].contains("se recoupe lui-même")) << recorder.shown[0].toStdString();
    EXPECT_EQ(target->featureCount(), before + 1);
}

// Adding a theme first cancels the selection and the drawing under way: they aimed at the layers
// as they were.
TEST_F(MainWindowEditing, AddingAThemeCancelsTheSelectionAndTheDrawing)
{
    MapFixtures::shapefile(dir.path(), "autre.shp", {"NOM"}, {{QRectF(301000, 5000000, 100, 100), {"x"}}});
    pick(0, false);
    QgsVectorLayer* stands = tools->workspace.vectorLayer("peup.shp");
    stands->selectByIds({0});
    window.B_splitClick();
    press(QgsPointXY(299990, 5000050));
    ASSERT_TRUE(tools->state.Activeshp && window.B_split->isChecked() && !tools->state.splitLine.isEmpty());
    ASSERT_TRUE(window.AjoutTheme(dir.path(), "autre.shp"));
    EXPECT_FALSE(tools->state.Activeshp);
    EXPECT_TRUE(stands->selectedFeatureIds().isEmpty());
    EXPECT_FALSE(window.B_split->isChecked());
    EXPECT_TRUE(tools->state.splitLine.isEmpty());
    EXPECT_TRUE(tools->workspace.vectorLayer("autre.shp"));
}

// Escape abandons a vertex edit: the shape stays as it was, in the layer and in its file.
TEST_F(MainWindowEditing, EscapeAbandonsAVertexEdit)
{
    pick(0, false);
    window.B_edit_nodeClick();
    ASSERT_TRUE(window.B_edit_node->isChecked());
    QgsVectorLayer* layer = tools->workspace.vectorLayer("peup.shp");
    const QgsGeometry was = layer->getFeature(0).geometry();
    ASSERT_TRUE(layer->isEditable());
    layer->moveVertex(299950, 4999950, 0, 0); // a corner dragged
    ASSERT_FALSE(layer->getFeature(0).geometry().equals(was)) << "the corner moved";
    QAction* abandon = tools->workspace.canvas()->findChild<QAction*>("AbandonNoeuds");
    ASSERT_TRUE(abandon);
    EXPECT_EQ(abandon->shortcut(), QKeySequence(Qt::Key_Escape));
    abandon->trigger();
    EXPECT_FALSE(window.B_edit_node->isChecked());
    EXPECT_FALSE(layer->isEditable());
    EXPECT_TRUE(layer->getFeature(0).geometry().equals(was));
    QgsVectorLayer fromFile(dir.filePath("peup.shp"), "fichier", "ogr");
    EXPECT_TRUE(fromFile.getFeature(0).geometry().equals(was));
}

TEST_F(MainWindowEditing, PlanBaseFromThePickedPolygonIsNumbered)
{
    pick(0, false);
    window.Mthodebasesurlaphotointerprtation1Click();
    QgsVectorLayer* plan = tools->workspace.vectorLayer(ManagementPlan::LayerName);
    ASSERT_TRUE(plan);
    EXPECT_EQ(Global_v::Theme_actif, ManagementPlan::LayerName);
    QgsFeature f;
    plan->getFeatures().nextFeature(f);
    EXPECT_EQ(f.attribute("No_peup").toString(), "1");
    window.Edit1->setText("un");
    window.Numrotationautomatiquedesstrates1Click();
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown.first().contains("nombre entier"));
}
