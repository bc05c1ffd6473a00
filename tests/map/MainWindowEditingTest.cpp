// The drawing, plan and information tools driven through the main window and its dispatcher.
#include <QAction>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
#include "MapFixtures.h"
#include "TestSupport.h"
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
    void mouse(Event event, const QgsPointXY& point, Qt::MouseButtons buttons)
    {
        MapToolDispatcher::Context c;
        c.event = event;
        c.point = point;
        c.button = Qt::LeftButton;
        c.buttons = buttons;
        tools->dispatcher->dispatch(c);
    }
    // A press of the selection tool on the stand at point (its layer the active theme).
    void select(const QgsPointXY& point)
    {
        window.B_select->trigger();
        press(point);
        ASSERT_TRUE(tools->state.Activeshp) << "a stand picked";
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

// The stand's key ties the shape to its stand: its value cannot be edited in the window, and a
// text set over it is refused in French with nothing written, never dropped while the rest saves.
TEST_F(MainWindowEditing, InformationKeepsTheRecordKeyAndSaysSo)
{
    window.Tool_InfoClick();
    press(QgsPointXY(300205, 5000050));
    QTableWidget* grid = info.StringGrid1;
    ASSERT_EQ(grid->item(0, 0)->text(), "ID_PEUP");
    ASSERT_EQ(grid->item(0, 1)->text(), "S3");
    const auto f2 = [grid](int row) {
        grid->setCurrentCell(row, 1);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(grid, &key);
        const int editors = grid->viewport()->findChildren<QLineEdit*>().size();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport()->focusWidget() ? grid->viewport()->focusWidget() : grid, &escape);
        return editors;
    };
    EXPECT_EQ(f2(0), 0) << "the key's cell opens no editor";
    EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(f2(1), 1) << "the name's cell does";

    grid->item(0, 1)->setText("S9");
    grid->item(1, 1)->setText("cc");
    info.Button1Click();
    EXPECT_EQ(recorder.shown, QStringList{"Le champ ID_PEUP ne se modifie pas dans cette fenêtre : il lie la forme à sa "
                                          "fiche, ce que fait l'outil « Association » ; rien n'a été enregistré."});
    EXPECT_EQ(names(), QStringList({"a", "b", "c"}));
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

// Deleting the selected shapes cannot be undone: its question defaults to Non, so Return pressed on
// it (the default answer, where a plain question would say Oui) deletes nothing.
TEST_F(MainWindowEditing, DeletingTheSelectionDefaultsToNon)
{
    pick(0, false);
    QStringList confirmed;
    Messages::Sink sink = Messages::current();
    sink.ask = [](const QString&, bool) { return Messages::Answer::Yes; };
    sink.confirm = [&](const QString& question) {
        confirmed << question;
        return Messages::Answer::No;
    };
    const Messages::Sink previous = Messages::install(sink);
    window.ToolButton2Click();
    Messages::install(previous);
    EXPECT_EQ(confirmed, QStringList{"Désirez-vous réellement détruire les items cartographiques sélectionnés ?"});
    EXPECT_EQ(names(), QStringList({"a", "b", "c"}));
}

// The window's tree lists the shapes found by number; a stand deleted before them renumbers
// them in the rewritten layer. The tree is searched again: a number clicked opens the stand it
// named, and the stand shown stays shown.
TEST_F(MainWindowEditing, InformationTreeFollowsARewriteOfItsLayer)
{
    window.Tool_InfoClick();
    press(QgsPointXY(300205, 5000050)); // S2 and S3
    info.show();
    const auto children = [this] {
        QStringList numbers;
        const QTreeWidgetItem* node = info.TreeView1->topLevelItem(0);
        for (int i = 0; node && i < node->childCount(); ++i) numbers << node->child(i)->text(0);
        return numbers;
    };
    ASSERT_EQ(children(), QStringList({"1", "2"}));
    ASSERT_EQ(info.StringGrid1->item(1, 1)->text(), "c");
    pick(0, false);
    recorder.answers << Messages::Answer::Yes;
    window.ToolButton2Click();
    ASSERT_EQ(names(), QStringList({"b", "c"}));
    EXPECT_EQ(children(), QStringList({"0", "1"}));
    EXPECT_EQ(info.shownId(), 1);
    EXPECT_EQ(info.StringGrid1->item(1, 1)->text(), "c");

    QTreeWidgetItem* first = info.TreeView1->topLevelItem(0)->child(0);
    info.TreeView1->scrollToItem(first);
    const QPoint at = info.TreeView1->visualItemRect(first).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(info.TreeView1->viewport(), &click);
    }
    EXPECT_EQ(info.StringGrid1->item(1, 1)->text(), "b");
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

// With nothing selected, the deletion and the transfer change nothing and say so.
TEST_F(MainWindowEditing, DeletionAndTransferWithNothingSelectedSaySo)
{
    MapFixtures::shapefile(dir.path(), "parc.shp", {"ID_PRESC"}, {});
    window.AjoutTheme(dir.path(), "parc.shp");
    window.SelectLayer("peup.shp");
    Global_v::Theme_actif = "peup.shp";
    const auto before = TestSupport::folderFiles(dir.path(), {"peup.*", "parc.*"});
    window.ToolButton2Click();
    window.AddPolyTo("parc.shp");
    EXPECT_EQ(recorder.asked, QStringList());
    EXPECT_EQ(recorder.shown, (QStringList{"Aucun item cartographique n'est sélectionné : rien n'a été détruit.",
                                           "Aucun polygone n'est sélectionné : rien n'a été transféré vers parc.shp."}));
    EXPECT_EQ(names(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(tools->workspace.vectorLayer("parc.shp")->featureCount(), 0);
    EXPECT_EQ(TestSupport::folderFiles(dir.path(), {"peup.*", "parc.*"}), before);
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
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown.first().startsWith("Couche de base créée : ")) << recorder.shown.first().toStdString();
    recorder.shown.clear();
    window.Edit1->setText("un");
    window.Numrotationautomatiquedesstrates1Click();
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown.first().contains("nombre entier"));
}

// A corner dragged across the opposite side comes back to its place; Ctrl-presses on three of a
// stand's four corners, then the selection tool: the first corner goes (a triangle is a shape),
// the next two are refused with their reason, and the file keeps every stand with its shape.
TEST_F(MainWindowEditing, AVertexEditNeverLeavesAStandWithoutItsShape)
{
    select(QgsPointXY(300050, 5000050)); // S1, corners at 300000/300100 by 5000000/5000100
    window.B_edit_nodeClick();
    ASSERT_TRUE(window.B_edit_node->isChecked());
    QgsVectorLayer* layer = tools->workspace.vectorLayer("peup.shp");
    const qint64 id = tools->state.Activeshp->id;
    const QgsGeometry square = layer->getFeature(id).geometry();
    press(QgsPointXY(300000, 5000000));
    mouse(Event::Move, QgsPointXY(300150, 5000050), Qt::LeftButton);
    ASSERT_FALSE(layer->getFeature(id).geometry().isGeosValid()) << "the drag crossed the outline";
    mouse(Event::Release, QgsPointXY(300150, 5000050), Qt::NoButton);
    EXPECT_EQ(recorder.shown, QStringList{"Le noeud ne peut pas être placé là : le contour du polygone se croiserait "
                                          "lui-même. Il est remis à sa place."});
    EXPECT_TRUE(layer->getFeature(id).geometry().equals(square));

    recorder.shown.clear();
    press(QgsPointXY(300000, 5000000), Qt::ControlModifier);
    EXPECT_TRUE(recorder.shown.isEmpty()) << recorder.shown.join('|').toStdString();
    EXPECT_DOUBLE_EQ(layer->getFeature(id).geometry().area(), 5000);
    press(QgsPointXY(300100, 5000000), Qt::ControlModifier);
    press(QgsPointXY(300100, 5000100), Qt::ControlModifier);
    const QString refused = "Ce noeud ne peut pas être éliminé : le polygone doit garder au moins trois sommets.";
    EXPECT_EQ(recorder.shown, (QStringList{refused, refused}));
    EXPECT_DOUBLE_EQ(layer->getFeature(id).geometry().area(), 5000);

    window.B_select->trigger(); // ends the edit, which writes the file
    EXPECT_FALSE(window.B_edit_node->isChecked());
    const ExportReadBack::Table file = ExportReadBack::ogr(dir.filePath("peup.shp"));
    ASSERT_TRUE(file.error.isEmpty()) << file.error.toStdString();
    ASSERT_EQ(file.rows.size(), 3);
    ASSERT_EQ(file.geometries.size(), 3);
    for (int i = 0; i < file.rows.size(); ++i) {
        SCOPED_TRACE(file.rows[i].value("ID_PEUP").toString().toStdString());
        const QgsGeometry shape = QgsGeometry::fromWkt(file.geometries[i]);
        EXPECT_TRUE(shape.isGeosValid());
        EXPECT_DOUBLE_EQ(shape.area(), file.rows[i].value("ID_PEUP") == "S1" ? 5000 : 10000);
    }
}

// Whatever still spoils a shape when the edit ends is not written: the file stays as it was.
TEST_F(MainWindowEditing, AnEditEndingOnAnEmptiedShapeLeavesTheFileAsItWas)
{
    select(QgsPointXY(300150, 5000050)); // S2
    window.B_edit_nodeClick();
    QgsVectorLayer* layer = tools->workspace.vectorLayer("peup.shp");
    const qint64 id = tools->state.Activeshp->id;
    // Removed behind the tool's back, as another editor of the layer could.
    for (int i = 0; i < 3; ++i) layer->deleteVertex(id, 0);
    window.B_select->trigger();
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].startsWith("La modification des noeuds ne peut pas être enregistrée : le polygone doit "
                                             "garder au moins trois sommets.")) << recorder.shown[0].toStdString();
    const ExportReadBack::Table file = ExportReadBack::ogr(dir.filePath("peup.shp"));
    ASSERT_EQ(file.geometries.size(), 3);
    for (const QString& wkt : file.geometries) EXPECT_DOUBLE_EQ(QgsGeometry::fromWkt(wkt).area(), 10000) << wkt.toStdString();
    EXPECT_FALSE(layer->isEditable());
}

// Drawn shapes whose outline or line crosses itself are refused with their reason, and the layers
// keep what they had; while drawn, such a polygon is labelled for what it is.
TEST_F(MainWindowEditing, ShapesThatCrossThemselvesAreRefusedWithTheirReason)
{
    MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"}, {{QRectF(300000, 5003000, 100, 100), {"L1"}}});
    window.AjoutTheme(dir.path(), "lots.shp");
    window.FindLayers();
    Global_v::Layer_lot = "lots.shp";
    const auto bowTie = [&](double y) {
        window.B_select_editClick();
        for (const QgsPointXY& p : {QgsPointXY(300000, y), QgsPointXY(300100, y + 100), QgsPointXY(300100, y),
                                    QgsPointXY(300000, y + 100)})
            press(p);
    };
    const auto shapesOf = [&](const QString& name) { return tools->workspace.vectorLayer(name)->featureCount(); };

    bowTie(5000000);
    QgsFeature drawn;
    tools->workspace.vectorLayer("Temp_poly")->getFeatures().nextFeature(drawn);
    EXPECT_EQ(drawn.attribute("label").toString(), "contour croisé");
    window.SelectLayer("peup.shp");
    window.Crationdunlotpartirdupolygonedtermin1Click();
    EXPECT_EQ(recorder.shown, QStringList{"Le polygone dessiné se recoupe lui-même : corrigez son contour ; le thème "
                                          "peup.shp n'a pas été modifié."});
    EXPECT_EQ(names(), QStringList({"a", "b", "c"}));

    recorder.shown.clear();
    bowTie(5003000);
    Global_v::Champ_cle_courant = "ID_PROP";
    Global_v::Cle_courante = "L2";
    window.Sauvegarderlaproprit1Click();
    EXPECT_EQ(recorder.shown, QStringList{"Le polygone dessiné se recoupe lui-même : corrigez son contour ; le thème "
                                          "lots.shp n'a pas été modifié."});
    EXPECT_EQ(shapesOf("lots.shp"), 1);

    recorder.shown.clear();
    Global_v::Theme_actif = "peup.shp";
    window.B_splitClick();
    for (const QgsPointXY& p : {QgsPointXY(299990, 5000030), QgsPointXY(300080, 5000080), QgsPointXY(300080, 5000020),
                                QgsPointXY(300020, 5000080)})
        press(p);
    doubleClick();
    EXPECT_EQ(recorder.shown, QStringList{"La ligne de découpe se croise elle-même : tracez-la sans boucle ; le thème "
                                          "peup.shp n'a pas été modifié."});
    EXPECT_EQ(names(), QStringList({"a", "b", "c"}));
}

// The islet is drawn with the polygon tool, which leaves its own working layer selected in the
// legend: the islet goes into the stands, and a refusal names them.
TEST_F(MainWindowEditing, AnIsletDrawnGoesIntoTheStands)
{
    Global_v::Layer_peuplement = "peup.shp";
    const auto draw = [&](const QList<QgsPointXY>& points) {
        window.B_select_editClick();
        for (const QgsPointXY& p : points) press(p);
        ASSERT_EQ(tools->workspace.selectedLayerName(), "Temp_poly");
    };
    draw({QgsPointXY(300020, 5000020), QgsPointXY(300040, 5000040), QgsPointXY(300040, 5000020), QgsPointXY(300020, 5000040)});
    window.Crationdunlotpartirdupolygonedtermin1Click();
    EXPECT_EQ(recorder.shown, QStringList{"Le polygone dessiné se recoupe lui-même : corrigez son contour ; le thème "
                                          "peup.shp n'a pas été modifié."});
    EXPECT_EQ(names(), QStringList({"a", "b", "c"}));

    recorder.shown.clear();
    draw({QgsPointXY(300020, 5000020), QgsPointXY(300040, 5000020), QgsPointXY(300040, 5000040), QgsPointXY(300020, 5000040)});
    window.Crationdunlotpartirdupolygonedtermin1Click();
    EXPECT_TRUE(recorder.shown.isEmpty()) << recorder.shown.join('\n').toStdString();
    EXPECT_EQ(names(), QStringList({"a", "a", "b", "c"}));
}

// The vertex tool and the deletion (⌫) leave a stand layer alone once its table is found cut
// short: the user is told why, before any question, and the files stay as they are.
TEST_F(MainWindowEditing, ADamagedLayerIsNeitherReshapedNorDeletedFrom)
{
    select(QgsPointXY(300050, 5000050));
    {
        QFile dbf(dir.filePath("peup.dbf"));
        ASSERT_TRUE(dbf.resize(dbf.size() - 30));
    }
    const auto before = TestSupport::folderFiles(dir.path(), {"peup.*"});
    window.B_edit_nodeClick();
    EXPECT_FALSE(window.B_edit_node->isChecked());
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown.first().startsWith("Le thème peup.shp est endommagé (son fichier de données peup.dbf est "
                                                  "incomplet"))
        << recorder.shown.first().toStdString();

    recorder.shown.clear();
    recorder.answers = {Messages::Answer::Yes};
    window.ToolButton2Click();
    EXPECT_EQ(recorder.asked, QStringList());
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown.first().contains("aucun outil ne le modifie")) << recorder.shown.first().toStdString();
    EXPECT_EQ(TestSupport::folderFiles(dir.path(), {"peup.*"}), before);
}

// Escape abandons the polygon being drawn: the next press starts a new one, the tool still armed.
TEST_F(MainWindowEditing, EscapeAbandonsAPolygonBeingDrawn)
{
    window.B_select_editClick();
    for (const QgsPointXY& p : {QgsPointXY(300000, 5001000), QgsPointXY(300100, 5001000), QgsPointXY(300100, 5001100)})
        press(p);
    QAction* abandon = tools->workspace.canvas()->findChild<QAction*>("AbandonNoeuds");
    ASSERT_TRUE(abandon);
    abandon->trigger();
    EXPECT_TRUE(window.B_select_edit->isChecked());
    EXPECT_TRUE(tools->state.shpPolygon.isEmpty());
    EXPECT_FALSE(tools->state.Activeshp);
    EXPECT_EQ(tools->workspace.vectorLayer("Temp_poly")->featureCount(), 0);
    press(QgsPointXY(300500, 5001000));
    EXPECT_EQ(tools->state.shpPolygon, (QVector<QgsPointXY>{QgsPointXY(300500, 5001000)}));
}

// The annotation panel sits beside the map, not over it; its invitation is a hint that no click
// places: an empty text is refused with a word and nothing is added.
TEST_F(MainWindowEditing, TheAnnotationHintIsNeverPlacedAndThePanelLeavesTheMapFree)
{
    window.resize(1280, 800);
    window.show();
    window.Tool_annoClick();
    auto* panel = window.findChild<QFrame*>("P_anno");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    auto* text = panel->findChild<QLineEdit*>("Edit2");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "");
    EXPECT_EQ(text->placeholderText(), "Entrez votre annotation ...");
    QgsMapCanvas* canvas = tools->workspace.canvas();
    const QRect map(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());
    const QRect shown(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    EXPECT_FALSE(map.intersects(shown)) << "the panel hides no part of the map";

    QgsVectorLayer* annotations = tools->workspace.vectorLayer(tools->state.Couche_anno);
    ASSERT_TRUE(annotations);
    const qint64 before = annotations->featureCount();
    press(QgsPointXY(300050, 5000050));
    EXPECT_EQ(recorder.shown, QStringList{"Entrez le texte de l'annotation avant de la placer sur la carte."});
    EXPECT_EQ(annotations->featureCount(), before);
    text->setText("Érablière");
    press(QgsPointXY(300050, 5000050));
    EXPECT_EQ(annotations->featureCount(), before + 1);
}
