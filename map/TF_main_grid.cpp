// The attribute grid of the active theme under the map (Panel5): the shapefile's attributes
// through the map library's attribute model, sorted by a clicked title, a Ctrl-click showing the
// row's feature on the map.
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <qgsattributetablefiltermodel.h>
#include <qgsattributetablemodel.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayercache.h>

#include "map/BlankNullDelegate.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

// The most features the QgsVectorLayerCache keeps for one load of the grid.
constexpr int CacheSize = 10000;

// Ctrl-clicks on the grid's rows go to the window; plain clicks only move the cursor.
class GridClicks : public QObject {
public:
    // Parented to the grid, so the filter is deleted with it.
    GridClicks(TF_main* window, QTableView* grid) : QObject(grid), window_(window), grid_(grid) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = grid_->indexAt(mouse->pos());
            // Only a press on a real cell with Ctrl held is forwarded; the row is the view's row,
            // which wwDBGrid2MouseDown maps back to a feature.
            if (index.isValid() && (mouse->modifiers() & Qt::ControlModifier))
                window_->wwDBGrid2MouseDown(index.row(), mouse->modifiers());
        }
        // Never consumes the event, so the view still moves its cursor and selection.
        return false;
    }
private:
    TF_main* window_;
    QTableView* grid_;
};

// wwDBGrid2 is held as a generic widget; this gives null until ShowTableGrid has made the table.
QTableView* gridOf(MapTools* tools) { return qobject_cast<QTableView*>(tools->wwDBGrid2.data()); }

QgsAttributeTableFilterModel* modelOf(QTableView* grid)
{
    return grid ? qobject_cast<QgsAttributeTableFilterModel*>(grid->model()) : nullptr;
}

// Frees everything one load of the grid made. The model is detached from the view before it is
// deleted. The cache and source model are direct children of the grid, and deleting them here
// keeps repeated reloads from piling them up.
void closeGrid(QTableView* grid)
{
    if (!grid) return;
    QAbstractItemModel* model = grid->model();
    grid->setModel(nullptr);
    delete model;
    for (auto* cache : grid->findChildren<QgsVectorLayerCache*>(QString(), Qt::FindDirectChildrenOnly)) delete cache;
    for (auto* source : grid->findChildren<QgsAttributeTableModel*>(QString(), Qt::FindDirectChildrenOnly)) delete source;
}

} // namespace

// Acts as a toggle. If the grid is showing, its models are freed and Panel5 is hidden. Otherwise,
// with an active theme, other windows close, the search window hides, the legend panel is shown
// and the grid is loaded.
void TF_main::ToolButton_tableClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    if (!Panel5->isHidden()) {
        closeGrid(gridOf(tools));
        Panel5->hide();
        return;
    }
    if (Global_v::Theme_actif.isEmpty()) {
        Messages::show(QStringLiteral("Vous devez sélectionner un thème actif"));
        return;
    }
    CloseWindows();
    if (F_recherche) F_recherche->hide();
    B_show_panel_lClick();
    ShowTableGrid();
    Panel5->show();
}

void TF_main::ShowTableGrid()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QgsVectorLayer* layer = tools->workspace.vectorLayer(Global_v::Theme_actif);
    // Only shapefiles have a table here; any other layer leaves the grid as it was.
    if (!layer || layer->providerType() != QLatin1String("ogr") || !layer->source().toUpper().contains(QLatin1String(".SHP")))
        return;
    // The table is built once and stored in wwDBGrid2, with its event filter, delegate and
    // connections; every later call reuses it.
    QTableView* grid = gridOf(tools);
    if (!grid) {
        grid = new QTableView(Panel5);
        grid->setObjectName(QStringLiteral("wwDBGrid2"));
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setItemDelegate(new BlankNullDelegate(grid));
        grid->viewport()->installEventFilter(new GridClicks(this, grid));
        if (!Panel5->layout()) new QVBoxLayout(Panel5);
        Panel5->layout()->setContentsMargins(0, 0, 0, 0);
        Panel5->layout()->addWidget(grid);
        // A header click maps the view column through masterModel's fieldIdx to a field name. That
        // name becomes the sort field, and wwDBGrid2TitleButtonClick reloads the grid with it.
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, grid](int column) {
            if (QgsAttributeTableFilterModel* model = modelOf(grid))
                if (QgsVectorLayer* shown = model->layer()) {
                    const int field = model->masterModel()->fieldIdx(column);
                    if (field >= 0) wwDBGrid2TitleButtonClick(shown->fields().at(field).name());
                }
        });
        // Another theme chosen in the legend forgets the sort.
        connect(&tools->workspace, &MapWorkspace::selectedLayerChanged, this, [this] { Champ_tri_grille.clear(); });
        tools->wwDBGrid2 = grid;
    }
    // A reload always starts from fresh models, so the grid reads the layer as it is now.
    closeGrid(grid);
    auto* cache = new QgsVectorLayerCache(layer, CacheSize, grid);
    auto* source = new QgsAttributeTableModel(cache, grid);
    source->loadLayer();
    auto* model = new QgsAttributeTableFilterModel(tools->workspace.canvas(), source, grid);
    grid->setModel(model);
    // The sort field is looked up by name in the current layer. A field the layer lacks gives -1,
    // and the rows stay unsorted, but Champ_tri_grille is kept for a later layer that has it.
    const int field = Champ_tri_grille.isEmpty() ? -1 : layer->fields().lookupField(Champ_tri_grille);
    if (field >= 0) model->sort(source->fieldCol(field), Qt::AscendingOrder);
}

void TF_main::wwDBGrid2TitleButtonClick(const QString& AFieldName)
{
    Champ_tri_grille = AFieldName;
    ShowTableGrid();
}

// Shows and selects on the map the feature behind a grid row; only a Ctrl press does anything.
void TF_main::wwDBGrid2MouseDown(int row, Qt::KeyboardModifiers Shift)
{
    MapTools* tools = mapTools();
    if (!tools || !(Shift & Qt::ControlModifier)) return;
    QgsAttributeTableFilterModel* model = modelOf(gridOf(tools));
    QgsVectorLayer* layer = tools->workspace.vectorLayer(Global_v::Theme_actif);
    if (!model || !layer || row < 0 || row >= model->rowCount()) return;
    layer->removeSelection();
    // rowToId goes through the filter model, so the right feature is found whatever the sort
    // order.
    const QgsFeatureId id = model->rowToId(model->index(row, 0));
    const auto shape = MapLink::shape(layer, id);
    if (!shape) return;
    tools->state.Activeshp = shape;
    layer->select(id);
    QgsRectangle extent = shape->geometry.boundingBox();
    // A point's bounding box has no size; it is grown by 50 on each side so the map has an area to
    // show.
    if (shape->geometry.type() == QgsWkbTypes::PointGeometry) extent.grow(50);
    tools->workspace.canvas()->setExtent(extent);
    tools->workspace.refresh();
}
