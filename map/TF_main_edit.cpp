// The drawing and editing tools of the main window: polygon, adjacent polygon, cutting line,
// road, culvert, vertex editing, hole filling, deletion, merge and multipart split. The tools
// collect points and picks; the geometry work is MapEditing's.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

#include <qgsmapcanvas.h>
#include <qgsmapsettings.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>

#include "map/EditingSupport.h"
#include "map/LayerFileState.h"
#include "map/LayerReplace.h"
#include "map/MapEditing.h"
#include "map/MapLink.h"
#include "map/MapToolDispatcher.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Questions.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

using Event = MapToolDispatcher::Event;
using Context = MapToolDispatcher::Context;
using Mode = MapToolDispatcher::Mode;
using namespace EditingSupport;

namespace {

// The names of the working layers the tools draw into. The workspace looks these up by name, and
// abandonDrawing also matches the active shape's layer against them.
const QString PolygonLayer = QStringLiteral("Temp_poly");
const QString SplitLayer = QStringLiteral("Temp_paf_split");
const QString RoadLayer = QStringLiteral("Temp_road");
const QString PointLayer = QStringLiteral("Temp_point");
const QString PlanLayer = QStringLiteral("Temp_paf.shp");
// The pick tolerance in screen pixels, converted to map units by tools.pixels in hitAt.
constexpr int VertexPixels = 10;

QgsGeometry polygonOf(const QVector<QgsPointXY>& points)
{
    // One or two points cannot make a polygon, so they are shown as a line. For example, the
    // second click shows a segment and the third turns it into a triangle.
    if (points.size() < 3) return QgsGeometry::fromPolylineXY(points);
    return QgsGeometry::fromPolygonXY({points});
}

// Presses of the polygon tools: Shift pans, else a vertex is added; the drawn shape becomes current.
void polygonPress(TF_main& w, MapTools& tools, const Context& c)
{
    MapToolState& state = tools.state;
    QgsVectorLayer* layer = tools.workspace.vectorLayer(PolygonLayer);
    if (!layer) return;
    if (c.modifiers & Qt::ShiftModifier) {
        tools.dispatcher->setMode(Mode::Drag);
    } else {
        tools.dispatcher->setMode(Mode::Select);
        state.shpPolygon << c.point;
    }
    const QgsGeometry shape = polygonOf(state.shpPolygon);
    // The area label is given only once the shape is a polygon, that is from the third point.
    const qint64 id = setOnlyShape(layer, shape, state.shpPolygon.size() >= 3 ? MapEditing::areaLabel(shape) : QString());
    state.Activeshp = MapToolState::Shape{PolygonLayer, id, shape};
    // The first selection slot holds the drawn shape, so later actions that read the selection act
    // on it.
    state.Tab_uid_selection.ids[0] = id;
    Q_UNUSED(w);
}

void adjacentDoubleClick(TF_main& w, MapTools& tools)
{
    MapToolState& state = tools.state;
    if (Global_v::Theme_actif.isEmpty()) {
        Messages::show(QStringLiteral("Vous devez sélectionner un thème actif"));
        return;
    }
    QgsVectorLayer* layer = tools.workspace.vectorLayer(PolygonLayer);
    if (!layer || state.shpPolygon.size() < 3) return;
    // The new polygon is built from the drawn one against the layer of the active theme.
    const QgsGeometry shape = MapEditing::adjacentPolygon(tools.workspace.vectorLayer(Global_v::Theme_actif),
                                                          polygonOf(state.shpPolygon));
    const qint64 id = setOnlyShape(layer, shape, MapEditing::areaLabel(shape));
    w.B_add_poly_line->setChecked(false);
    state.Activeshp = MapToolState::Shape{PolygonLayer, id, shape};
    state.Tab_uid_selection.ids[0] = id;
    // The working layer becomes the active theme. Because of this, B_add_poly_lineClick refuses
    // until the user selects another theme.
    Global_v::Theme_actif = PolygonLayer;
    tools.workspace.refresh();
}

void splitPress(MapTools& tools, const Context& c)
{
    MapToolState& state = tools.state;
    tools.dispatcher->setMode(c.modifiers & Qt::ShiftModifier ? Mode::Drag : Mode::Select);
    if (c.modifiers & Qt::ShiftModifier) return;
    state.splitLine << c.point;
    if (QgsVectorLayer* layer = tools.workspace.vectorLayer(SplitLayer))
        setOnlyShape(layer, QgsGeometry::fromPolylineXY(state.splitLine));
}

void splitDoubleClick(TF_main& w, MapTools& tools)
{
    MapToolState& state = tools.state;
    // The plan layer is cut when it is loaded. Otherwise the active theme is cut, but only if it
    // is among the layers the map currently draws.
    QgsVectorLayer* target = tools.workspace.vectorLayer(PlanLayer);
    if (!target) {
        QgsVectorLayer* theme = tools.workspace.vectorLayer(Global_v::Theme_actif);
        if (theme && tools.workspace.viewSettings().layers().contains(theme)) target = theme;
    }
    if (target && state.splitLine.size() >= 2) {
        const auto outcome = MapEditing::cutWithLine(target, QgsGeometry::fromPolylineXY(state.splitLine));
        // Automatic numbering runs only when the cut succeeded, changed at least one polygon, was
        // made on the plan layer, and numbering is not turned off.
        if (done(w, tools, target, outcome) && outcome.changed > 0 && target->name() == PlanLayer
            && !Global_v::Sans_numerotation_paf)
            w.Numrotationautomatiquedesstrates1Click();
    }
    // A new empty line; the tool stays armed.
    w.B_splitClick();
    // The split tool stays armed through B_splitClick, but the polygon selection tool is released.
    w.B_select_edit->setChecked(false);
}

void roadPress(MapTools& tools, const Context& c)
{
    MapToolState& state = tools.state;
    tools.dispatcher->setMode(c.modifiers & Qt::ShiftModifier ? Mode::Drag : Mode::Select);
    state.roadLine << c.point;
    const QgsGeometry line = QgsGeometry::fromPolylineXY(state.roadLine);
    QgsVectorLayer* layer = tools.workspace.vectorLayer(RoadLayer);
    // The first press leaves a line of one point and zero length, so a road polygon appears only
    // from the second point on.
    if (!layer || line.length() <= 0) return;
    const QgsGeometry road = MapEditing::roadPolygon(line);
    const qint64 id = addShape(layer, road, MapEditing::roadLabel(road));
    state.Activeshp = MapToolState::Shape{RoadLayer, id, road};
    state.Tab_uid_selection.ids[0] = id;
}

void culvertPress(MapTools& tools, const Context& c)
{
    QgsVectorLayer* layer = tools.workspace.vectorLayer(PointLayer);
    if (!layer) return;
    const qint64 id = setOnlyShape(layer, QgsGeometry::fromPointXY(c.point));
    // The layer holds the point, while the active shape carries the culvert polygon built around
    // it.
    tools.state.Activeshp = MapToolState::Shape{PointLayer, id, MapEditing::culvertPolygon(c.point)};
}

void fillHolePress(TF_main& w, MapTools& tools, const Context& c)
{
    MapToolState& state = tools.state;
    if (!state.Activeshp) {
        Messages::show(QStringLiteral("Vous devez sélectionner un polygone !!"));
        tools.workspace.refresh();
        return;
    }
    QgsVectorLayer* layer = tools.workspace.vectorLayer(Global_v::Theme_actif);
    // The hole is filled in the active theme's layer, in the feature of the active shape's id, at
    // the pressed point.
    done(w, tools, layer, MapEditing::fillHole(layer, state.Activeshp->id, c.point));
}

// ---- Vertex editing: drag a vertex, press on a segment to add one, Ctrl-press to remove one ----

struct VertexHit {
    int vertex = -1;       // the vertex under the pointer
    int segmentAfter = -1; // else the vertex a new one goes before
};

VertexHit hitAt(MapTools& tools, const QgsGeometry& shape, const QgsPointXY& point)
{
    VertexHit hit;
    const double tolerance = tools.pixels(VertexPixels);
    int vertex = -1;
    double squared = 0;
    // The vertex distance comes back squared, so it is compared with the squared tolerance. For
    // example, 10 pixels worth 0.5 map units accept a squared distance up to 0.25.
    shape.closestVertex(point, vertex, hit.segmentAfter, hit.segmentAfter, squared);
    if (vertex >= 0 && squared <= tolerance * tolerance) {
        hit.vertex = vertex;
        return hit;
    }
    QgsPointXY onSegment;
    int after = -1;
    const double distance = shape.closestSegmentWithContext(point, onSegment, after);
    // A negative return means no segment was found and is refused, as is any squared distance
    // beyond the squared tolerance.
    hit.segmentAfter = distance >= 0 && distance <= tolerance * tolerance ? after : -1;
    return hit;
}

void vertexPress(MapTools& tools, const Context& c)
{
    MapToolState& state = tools.state;
    QgsVectorLayer* layer = tools.workspace.vectorLayer(state.vertexLayer);
    if (!layer || !state.Activeshp || c.button != Qt::LeftButton) return;
    const qint64 id = state.Activeshp->id;
    // The geometry is read from the layer, not from the cached active shape, because earlier
    // presses may have changed it.
    const QgsGeometry shape = layer->getFeature(id).geometry();
    const VertexHit hit = hitAt(tools, shape, c.point);
    // The shape before this press is kept, so that vertexRelease can judge the whole drag against
    // it.
    state.draggedShape = shape;
    if (hit.vertex >= 0 && (c.modifiers & Qt::ControlModifier)) {
        // The removal is tried on a copy first. The layer loses the vertex only if
        // vertexEditProblem finds nothing wrong.
        QgsGeometry after = shape;
        after.deleteVertex(hit.vertex);
        const QString why = MapEditing::vertexEditProblem(shape, after);
        if (!why.isEmpty()) {
            Messages::show(QStringLiteral("Ce noeud ne peut pas être éliminé : %1.").arg(why));
            return;
        }
        layer->deleteVertex(id, hit.vertex);
    } else if (hit.vertex >= 0) {
        state.draggedVertex = hit.vertex;
        state.draggedFrom = QgsPointXY(shape.vertexAt(hit.vertex));
    } else if (hit.segmentAfter >= 0) {
        // The new vertex is inserted at the found index and dragged at once, starting from the
        // pressed point. If the drop is refused, the vertex goes back to that point and stays
        // inserted.
        layer->insertVertex(QgsPoint(c.point), id, hit.segmentAfter);
        state.draggedVertex = hit.segmentAfter;
        state.draggedFrom = c.point;
    }
    // The cached geometry follows every change, so that the tools reading the active shape see the
    // edited one.
    state.Activeshp->geometry = layer->getFeature(id).geometry();
    layer->triggerRepaint();
}

void vertexMove(MapTools& tools, const Context& c)
{
    MapToolState& state = tools.state;
    QgsVectorLayer* layer = tools.workspace.vectorLayer(state.vertexLayer);
    // A vertex moves only while the left button is held and a vertex was picked at the press.
    if (!layer || !state.Activeshp || state.draggedVertex < 0 || !(c.buttons & Qt::LeftButton)) return;
    layer->moveVertex(c.point.x(), c.point.y(), state.Activeshp->id, state.draggedVertex);
    layer->triggerRepaint();
}

void vertexRelease(MapTools& tools)
{
    MapToolState& state = tools.state;
    QgsVectorLayer* layer = tools.workspace.vectorLayer(state.vertexLayer);
    const int dragged = state.draggedVertex;
    // The drag ends before any other check, so that even an early return leaves no vertex
    // following the pointer.
    state.draggedVertex = -1;
    if (!layer || !state.Activeshp) return;
    const qint64 id = state.Activeshp->id;
    if (dragged >= 0) {
        // The shape is compared as it was before the press with its state after the drop. If there
        // is a problem, the vertex goes back to where it started.
        const QString why = MapEditing::vertexEditProblem(state.draggedShape, layer->getFeature(id).geometry());
        if (!why.isEmpty()) {
            layer->moveVertex(state.draggedFrom.x(), state.draggedFrom.y(), id, dragged);
            layer->triggerRepaint();
            Messages::show(QStringLiteral("Le noeud ne peut pas être placé là : %1. Il est remis à sa place.").arg(why));
        }
    }
    state.Activeshp->geometry = layer->getFeature(id).geometry();
}

// Escape while a shape is being drawn: its points go and the tool stays armed, so that the next
// press starts a new one.
void abandonDrawing(MapTools& tools)
{
    MapToolState& state = tools.state;
    bool abandoned = false;
    const auto abandon = [&](QVector<QgsPointXY>& points, const QString& layerName) {
        // An empty point list is skipped, so Escape with nothing drawn changes no layer and
        // triggers no refresh.
        if (points.isEmpty()) return;
        points.clear();
        abandoned = true;
        if (QgsVectorLayer* layer = tools.workspace.vectorLayer(layerName)) {
            // Truncating empties the whole working layer of its drawn shape.
            layer->dataProvider()->truncate();
            layer->triggerRepaint();
        }
        // The active shape and the first selection slot are cleared only when they came from the
        // layer just emptied.
        if (state.Activeshp && state.Activeshp->layer == layerName) {
            state.Activeshp.reset();
            state.Tab_uid_selection.ids[0].reset();
        }
    };
    abandon(state.shpPolygon, PolygonLayer);
    abandon(state.splitLine, SplitLayer);
    abandon(state.roadLine, RoadLayer);
    if (abandoned) tools.workspace.refresh();
}

} // namespace

// Called once the viewer's dispatcher exists (TF_main_tools.cpp).
void installEditingTools(TF_main& w, MapTools& tools)
{
    MapToolDispatcher* d = tools.dispatcher;
    // The vertex steps take no button. They run only while a vertex edit is open, that is while
    // vertexLayer names a layer.
    const auto editing = [&tools] { return !tools.state.vertexLayer.isEmpty(); };
    d->addStep(Event::Press, 0, nullptr, [&tools](const Context& c) { vertexPress(tools, c); }, editing);
    d->addStep(Event::Move, 0, nullptr, [&tools](const Context& c) { vertexMove(tools, c); }, editing);
    d->addStep(Event::Release, 0, nullptr, [&tools](const Context&) { vertexRelease(tools); }, editing);
    d->addStep(Event::Press, 6, w.B_add_point, [&tools](const Context& c) { culvertPress(tools, c); });
    d->addStep(Event::Press, 8, w.B_split, [&tools](const Context& c) { splitPress(tools, c); });
    d->addStep(Event::Press, 9, w.B_select_edit, [&w, &tools](const Context& c) { polygonPress(w, tools, c); });
    // Both polygon buttons draw with the same presses. Only the adjacent-polygon button finishes
    // with a double-click.
    d->addStep(Event::Press, 9, w.B_add_poly_line, [&w, &tools](const Context& c) { polygonPress(w, tools, c); });
    d->addStep(Event::Press, 10, w.B_fill_hole, [&w, &tools](const Context& c) { fillHolePress(w, tools, c); });
    d->addStep(Event::Press, 11, w.B_add_road, [&tools](const Context& c) { roadPress(tools, c); });
    d->addStep(Event::DoubleClick, 2, w.B_add_poly_line, [&w, &tools](const Context&) { adjacentDoubleClick(w, tools); });
    d->addStep(Event::DoubleClick, 3, w.B_split, [&w, &tools](const Context&) { splitDoubleClick(w, tools); });

    // Escape on the map abandons a vertex edit, or else the shape being drawn.
    auto* abandon = new QAction(QStringLiteral("Abandonner la modification des noeuds"), tools.workspace.canvas());
    abandon->setObjectName(QStringLiteral("AbandonNoeuds"));
    abandon->setShortcut(QKeySequence(Qt::Key_Escape));
    // The shortcut fires only while the canvas or one of its children has focus, so Escape
    // elsewhere in the window is left alone.
    abandon->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tools.workspace.canvas()->addAction(abandon);
    QObject::connect(abandon, &QAction::triggered, &w, [&w, &tools] {
        // An open vertex edit takes precedence: the first Escape cancels it, and a later Escape
        // abandons the drawing.
        if (!tools.state.vertexLayer.isEmpty()) cancelVertexEdit(w, tools);
        else abandonDrawing(tools);
    });

    // A layer leaving the map (its theme removed, the project read again) takes its pending
    // vertex moves with it: they are asked about first, as at the close.
    QPointer<MapTools> alive(&tools);
    tools.workspace.keepsLayer = [&w, alive](QgsMapLayer* layer) {
        // Only the layer under vertex edit, compared ignoring letter case, goes through
        // settleMapEdit. Returning false keeps the layer on the map.
        if (!alive || alive->state.vertexLayer.compare(layer->name(), Qt::CaseInsensitive) != 0) return true;
        return w.settleMapEdit();
    };

    // Whichever tool ends a vertex edit commits it.
    for (QAction* action : w.ToolBar2->actions()) {
        // The vertex edit button is left out because B_edit_nodeClick toggles the edit itself.
        if (action == w.B_edit_node) continue;
        QObject::connect(action, &QAction::triggered, &w, [&w, &tools] { endVertexEdit(w, tools); });
    }

    QMenu* menu = tools.PopupMenu1;
    menu->addSeparator();
    const auto item = [&](const QString& caption, const char* name, void (TF_main::*handler)(), const QKeySequence& keys) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        QObject::connect(action, &QAction::triggered, &w, handler);
    };
    item(QStringLiteral("Fusionner"), "Fusionner1", &TF_main::Fusionner1Click, QKeySequence(QStringLiteral("Ctrl+F")));
    item(QStringLiteral("Split polygone multi partie"), "Splitmultipartpolygon1", &TF_main::Splitmultipartpolygon1Click,
         QKeySequence(QStringLiteral("Ctrl+S")));
    item(QStringLiteral("Afficher la longueur du chemin sélectionné (en mode polygone)"),
         "Afficherlalongueurduncheminenmodepolygone1", &TF_main::Afficherlalongueurduncheminenmodepolygone1Click, {});
    item(QStringLiteral("Création d'un îlot à partir du polygone déterminé"), "Crationdunlotpartirdupolygonedtermin1",
         &TF_main::Crationdunlotpartirdupolygonedtermin1Click, {});
    item(QStringLiteral("Découper un polygone avec la ligne sélectionnée"), "Dcouperunpolygoneaveclaligneslectionne1",
         &TF_main::Dcouperunpolygoneaveclaligneslectionne1Click, {});
    // The shortcuts work over the map, not only while the menu is open.
    for (QAction* action : menu->actions()) {
        if (action->shortcut().isEmpty()) continue;
        action->setShortcutContext(Qt::WidgetShortcut);
        tools.workspace.canvas()->addAction(action);
    }
}

// ---- Tool buttons ----

void TF_main::B_select_editClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // A pending vertex edit is committed before the working layer is replaced.
    endVertexEdit(*this, *tools);
    replaceWorkingLayer(*tools, PolygonLayer, "Polygon", Qt::red, QColor(), Qt::NoBrush, 0.5);
    Global_v::Theme_actif = PolygonLayer;
    SelectLayer(PolygonLayer);
    tools->state.shpPolygon.clear();
    B_select_edit->setChecked(true);
}

void TF_main::B_add_poly_lineClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    endVertexEdit(*this, *tools);
    if (Global_v::Theme_actif.isEmpty()) {
        Messages::show(QStringLiteral("Vous devez sélectionner un thème actif"));
        B_add_poly_line->setChecked(false);
        return;
    }
    // The adjacent polygon is built against the active theme, so the working layer itself cannot
    // play that role.
    if (Global_v::Theme_actif == PolygonLayer) {
        Messages::show(QStringLiteral("Vous devez re-sélectionner un thème actif"));
        B_add_poly_line->setChecked(false);
        return;
    }
    const QString theme = Global_v::Theme_actif;
    replaceWorkingLayer(*tools, PolygonLayer, "Polygon", Qt::red, Qt::yellow, Qt::DiagCrossPattern, 0.5);
    // The active theme stays the one the new polygon must not overlap.
    Global_v::Theme_actif = theme;
    tools->state.shpPolygon.clear();
}

void TF_main::B_splitClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    endVertexEdit(*this, *tools);
    if (Global_v::Theme_actif.isEmpty()) {
        Messages::show(QStringLiteral("Vous devez sélectionner un thème actif"));
        B_split->setChecked(false);
        return;
    }
    // The dispatcher leaves pan or vertex mode, so that the next press adds a point to the cutting
    // line.
    tools->dispatcher->setMode(Mode::Select);
    replaceWorkingLayer(*tools, SplitLayer, "LineString", Qt::red, QColor(), Qt::NoBrush, 0.8);
    tools->state.splitLine.clear();
    B_split->setChecked(true);
}

void TF_main::B_add_roadClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    tools->dispatcher->setMode(Mode::Select);
    replaceWorkingLayer(*tools, RoadLayer, "Polygon", QColor(0, 128, 0), Qt::yellow, Qt::NoBrush, 1.06);
    Global_v::Theme_actif = RoadLayer;
    tools->state.roadLine.clear();
}

void TF_main::B_add_pointClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    tools->dispatcher->setMode(Mode::Select);
    replaceWorkingLayer(*tools, PointLayer, "Point", Qt::red, QColor(), Qt::DiagCrossPattern, 0.5);
    Global_v::Theme_actif = PointLayer;
}

void TF_main::B_edit_nodeClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // A second press on the button ends the open edit and commits it.
    if (!tools->state.vertexLayer.isEmpty()) {
        endVertexEdit(*this, *tools);
        return;
    }
    // The button stays unchecked until every check below passes. With no active theme, the press
    // does nothing.
    B_edit_node->setChecked(false);
    if (Global_v::Theme_actif.isEmpty()) return;
    if (!tools->state.Activeshp) {
        Messages::show(QStringLiteral("Vous devez sélectionner un polygone !!!"));
        return;
    }
    QgsVectorLayer* layer = tools->workspace.vectorLayer(Global_v::Theme_actif);
    // A damaged layer, or one another workstation changed since it was read, is not edited.
    QString refused;
    // Writability is checked before editing starts, so a refused layer never enters edit mode.
    if (layer && !LayerFileState::mayWrite(layer, &refused)) {
        Messages::show(refused);
        return;
    }
    // The active shape must belong to the active theme, names compared ignoring letter case, and
    // the layer must accept editing.
    if (!layer || layer->name().compare(tools->state.Activeshp->layer, Qt::CaseInsensitive) != 0 || !layer->startEditing()) {
        Messages::show(QStringLiteral("Le polygone sélectionné ne peut pas être modifié dans le thème %1.").arg(Global_v::Theme_actif));
        return;
    }
    // Naming the layer arms the vertex steps of installEditingTools through their editing
    // condition.
    tools->state.vertexLayer = layer->name();
    tools->dispatcher->setMode(Mode::Edit);
    B_edit_node->setChecked(true);
}

bool TF_main::mapEditPending()
{
    MapTools* tools = mapTools();
    return tools && !tools->state.vertexLayer.isEmpty();
}

bool TF_main::settleMapEdit()
{
    MapTools* tools = mapTools();
    // With no open vertex edit, there is nothing to settle and the caller may go on.
    if (!tools || tools->state.vertexLayer.isEmpty()) return true;
    QgsVectorLayer* layer = tools->workspace.vectorLayer(tools->state.vertexLayer);
    // An edit that changed nothing is dropped without asking.
    if (!MapEditing::editChangesLayer(layer)) {
        cancelVertexEdit(*this, *tools);
        return true;
    }
    const QString theme = tools->state.vertexLayer;
    const Messages::Answer answer = Questions::ask(Questions::Id::SaveVertexMoves, {theme});
    // Cancel returns false, so the caller (the close, the theme's removal) stops.
    if (answer == Messages::Answer::Cancel) return false;
    if (answer == Messages::Answer::No) {
        cancelVertexEdit(*this, *tools);
        return true;
    }
    if (endVertexEdit(*this, *tools)) return true;
    // A layer that could not be written keeps the moves pending, the tool armed on them; one read
    // again as another workstation wrote it meanwhile lost them: what asked for the answer (the
    // close, the theme's removal) does not go on either, so that the move can be done again.
    if (layer->isEditable()) {
        tools->state.vertexLayer = theme;
        tools->dispatcher->setMode(Mode::Edit);
        B_edit_node->setChecked(true);
    }
    return false;
}

void TF_main::ToolButton2Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    endVertexEdit(*this, *tools);
    MapToolState& state = tools->state;
    QgsVectorLayer* layer = state.Select_lyr;
    // Deletion needs at least the first selection slot filled and a selected layer.
    if (!state.Tab_uid_selection.ids[0] || !layer) {
        Messages::show(QStringLiteral("Aucun item cartographique n'est sélectionné : rien n'a été détruit."));
        return;
    }
    // A damaged layer, or one another workstation changed since it was read, is refused before
    // the question: the answer would change nothing.
    QString refused;
    if (!LayerFileState::mayWrite(layer, &refused)) {
        Messages::show(refused);
        return;
    }
    if (!Questions::yes(Questions::Id::DeleteMapItems)) return;
    LayerEdit edit;
    // Each filled slot among the first 100 selection slots adds its id to the deletion list.
    for (int i = 0; i < 100; ++i)
        if (state.Tab_uid_selection.ids[i]) edit.deleted << *state.Tab_uid_selection.ids[i];
    QString error;
    if (!LayerReplace::apply(layer, edit, &error)) {
        Messages::show(error);
        return;
    }
    // The layer's selection state is forgotten, since the deleted ids no longer exist.
    state.forgetLayer(layer->name());
    tools->workspace.refresh();
}

// ---- Popup items ----

void TF_main::Fusionner1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    MapToolState& state = tools->state;
    // A merge needs both picked ids and a second selection slot filled.
    if (!state.Uid1 || !state.Uid2 || !state.Tab_uid_selection.ids[1]) {
        Messages::show(QStringLiteral("Vous devez sélectionner au moins 2 polygones "));
    } else if (QgsVectorLayer* layer = state.Select_lyr) {
        // The layer's selection is removed only when the merge succeeded.
        if (done(*this, *tools, layer, MapEditing::merge(layer, state.selectedIds()))) layer->removeSelection();
    }
    // The picks and the selection are cleared in every case, including a refusal, so the next
    // merge starts from new picks.
    state.Uid1.reset();
    state.Uid2.reset();
    state.resetSelection();
    state.ActiveMergeshp = QgsGeometry();
}

void TF_main::Splitmultipartpolygon1Click()
{
    MapTools* tools = mapTools();
    // Without a picked feature or a selected layer, the item does nothing and shows no message.
    if (!tools || !tools->state.Uid1 || !tools->state.Select_lyr) return;
    QgsVectorLayer* layer = tools->state.Select_lyr;
    done(*this, *tools, layer, MapEditing::splitMultipart(layer, *tools->state.Uid1));
}

void TF_main::Afficherlalongueurduncheminenmodepolygone1Click()
{
    MapTools* tools = mapTools();
    if (!tools || !tools->state.Activeshp) {
        Messages::show(QStringLiteral("Vous devez sélectionner un chemin en format polygone"));
        return;
    }
    // The length is measured on the active shape's cached geometry, which vertexRelease and
    // vertexPress keep up to date.
    Messages::show(MapEditing::lengthText(tools->state.Activeshp->geometry));
}
