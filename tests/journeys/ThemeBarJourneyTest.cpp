// Themes dragged in the theme bar, each to each place it offers: every theme stays on the map (in
// the legend with its symbol, drawn by the viewer, found by its name), and a stand clicked with the
// selection tool afterwards opens its sheet, as a stand chosen in the tree is still shown on the map.
#include <QApplication>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgslayertree.h>
#include <qgslayertreemodel.h>
#include <qgslayertreemodellegendnode.h>
#include <qgslayertreeview.h>
#include <qgsmapcanvas.h>
#include <qgsmaprendererparalleljob.h>
#include <qgsvectorlayer.h>

#include "RunningProgram.h"
#include "map/MapLink.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "sheets/TInfo_peup.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {

class ThemeBarJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

const QStringList Themes{"Peuplements.shp", "Parcelles_prescrites.shp", "Travaux_executes.shp", "Lots.shp"};

// The theme's row dragged to row `to` of the theme bar's top level, as the view's drag does it: the
// model encodes the row, takes the drop, and the view then removes the row it was dragged from.
void drag(const QString& theme, int to)
{
    MapWorkspace* w = F_main->mapWorkspace();
    QgsLayerTreeView* legend = w->legend();
    QAbstractItemModel* model = legend->model();
    const QModelIndex from = legend->node2index(w->project()->layerTreeRoot()->findLayer(w->layerByName(theme)));
    ASSERT_TRUE(from.isValid()) << theme.toStdString();
    const QPersistentModelIndex source(from);
    std::unique_ptr<QMimeData> data(model->mimeData({from}));
    ASSERT_TRUE(data);
    ASSERT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, to, 0, QModelIndex()));
    ASSERT_TRUE(source.isValid());
    model->removeRows(source.row(), 1, source.parent());
    settle();
}

// What is wrong with the themes as the user sees them: each one listed in the legend with its
// symbol, in the viewer's drawing, found by its name.
QStringList faults()
{
    MapWorkspace* w = F_main->mapWorkspace();
    QStringList found;
    const QList<QgsMapLayer*> drawn = w->viewSettings().layers();
    for (const QString& theme : Themes) {
        QgsMapLayer* layer = w->layerByName(theme);
        if (!layer) {
            found << theme + " not found by name";
            continue;
        }
        if (!drawn.contains(layer)) found << theme + " not drawn";
        QgsLayerTreeLayer* node = w->project()->layerTreeRoot()->findLayer(layer);
        if (!node || w->legend()->layerTreeModel()->layerLegendNodes(node, false).isEmpty())
            found << theme + " without its symbol";
    }
    int entries = 0;
    for (QgsLayerTreeLayer* node : w->project()->layerTreeRoot()->findLayers()) {
        ++entries;
        if (!node->layer()) found << node->name() + " tied to no layer";
    }
    if (entries != w->layers().size()) found << QStringLiteral("%1 entries for %2 layers").arg(entries).arg(w->layers().size());
    return found;
}

} // namespace

TEST_P(ThemeBarJourney, ThemesDraggedAnywhereInTheThemeBarStayOnTheMapAndTheirStandsOpen)
{
    RunningProgram& p = program();
    ASSERT_EQ(faults(), QStringList());
    const int rows = F_main->mapWorkspace()->project()->layerTreeRoot()->children().size();
    ASSERT_GE(rows, Themes.size());
    if (!F_main->legendArea()->isVisible()) RunningProgram::clickTool(F_main->B_show_panel_l);
    // Each theme to each place: above every row (0), between two rows, beneath the last one.
    for (const QString& theme : Themes) {
        for (int to = 0; to <= rows; ++to) {
            SCOPED_TRACE(QStringLiteral("%1 to row %2").arg(theme).arg(to).toStdString());
            drag(theme, to);
            EXPECT_EQ(faults(), QStringList());
        }
    }
    // On top, as the user put it first.
    drag("Peuplements.shp", 0);
    ASSERT_EQ(faults(), QStringList());

    // A stand in the open (no parcel or works polygon over it), its lot in view.
    QgsVectorLayer* stands = F_main->mapWorkspace()->vectorLayer(Global_v::Layer_peuplement);
    ASSERT_TRUE(stands) << Global_v::Layer_peuplement.toStdString();
    QString standKey;
    QgsFeature stand;
    QgsPointXY inside;
    QSqlQuery keys(p.db());
    ASSERT_TRUE(keys.exec("SELECT ID_PEUP FROM Inf_peup ORDER BY ID_PEUP"));
    standKey = RunningProgram::standInTheOpen(stands, keys, &stand, &inside);
    ASSERT_FALSE(standKey.isEmpty()) << "no stand in the open";
    QgsRectangle view = stand.geometry().boundingBox();
    view.scale(3);
    p.canvas()->setExtent(view);
    p.canvas()->refresh();

    p.chooseLayer(Global_v::Layer_peuplement);
    ASSERT_EQ(Global_v::Theme_actif, Global_v::Layer_peuplement);
    RunningProgram::clickTool(F_main->B_select);
    p.clickMap(inside.x(), inside.y());
    EXPECT_EQ(p.shownSheet(), Info_peup);
    EXPECT_EQ(DataModule1->Inf_peup->value("ID_PEUP").toString().trimmed(), standKey);
    EXPECT_EQ(stands->selectedFeatureIds(), QgsFeatureIds{stand.id()});

    // Drawn: the stand in the selection colour, where it was clicked.
    QgsMapRendererParallelJob job(p.canvas()->mapSettings());
    job.start();
    job.waitForFinished();
    const QgsPointXY at = p.canvas()->mapSettings().mapToPixel().transform(inside);
    EXPECT_EQ(QColor(job.renderedImage().pixel(int(at.x()), int(at.y()))), p.canvas()->selectionColor());

    // The other way: a stand chosen in the tree is found and selected on the map.
    const QStringList other = p.readElsewhere("SELECT P.NO_ACT, P.ID_PROP, S.ID_PEUP FROM Inf_peup S INNER JOIN Inf_prop P "
                                              "ON S.ID_PROP = P.ID_PROP WHERE S.ID_PEUP <> :k ORDER BY S.ID_PEUP",
                                              {{"k", standKey}})
                                  .split('\n', Qt::SkipEmptyParts);
    for (const QString& row : other) {
        const QStringList keys = row.split('|');
        const QList<QgsFeature> found = MapLink::matching(stands, "ID_PEUP", keys.value(2).trimmed());
        if (found.size() != 1) continue;
        ASSERT_TRUE(p.openStand(keys.value(0).trimmed(), keys.value(1).trimmed(), keys.value(2).trimmed()));
        EXPECT_EQ(stands->selectedFeatureIds(), QgsFeatureIds{found.first().id()}) << keys.value(2).toStdString();
        break;
    }
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ThemeBarJourney, testing::Values(Engine::Sqlite), engineName);

