// The drawing, plan and information tools driven through the main window and its dispatcher.
#include <QAction>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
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
