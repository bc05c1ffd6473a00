// The viewer's tools on the main window: the dispatcher's steps for selection, ruler, circle
// selection and read-outs, the tool buttons, zooms and the zoom history. The steps of the
// drawing, annotation and property-limit tools plug into the same dispatcher at their place.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRandomGenerator>
#include <QToolBar>

#include <qgsgeometry.h>
#include <qgsfillsymbol.h>
#include <qgslinesymbol.h>
#include <qgsmarkersymbol.h>
#include <qgsmapcanvas.h>
#include <qgsrubberband.h>
#include <qgssinglesymbolrenderer.h>
#include <qgsvectorlayer.h>

#include "map/EditingSupport.h"
#include "map/MapToolDispatcher.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

using Event = MapToolDispatcher::Event;
using Context = MapToolDispatcher::Context;
using Mode = MapToolDispatcher::Mode;

// The record of a picked shape, by the role of the active theme (TF_main_link.cpp).
void openPickedRecord(TF_main& window, MapTools& tools, const MapToolState::Shape& shape);
// The steps and popup items of the drawing, plan, annotation and information tools.
void installEditingTools(TF_main& window, MapTools& tools);
void installPlanTools(TF_main& window, MapTools& tools);
void installInfoTools(TF_main& window, MapTools& tools);

namespace {

const QString RulerLayer = QStringLiteral("Temp_mesure");
// Pick tolerance in screen pixels. tools.pixels turns it into map units, so picking feels the same
// at every scale.
constexpr int PickPixels = 20;

// Every status read-out goes through this one number format. Callers trim the coordinate values.
QString readOut(double value) { return Formats::significant(value, 9, 2); }

// An index with no status panel is ignored.
void setPanel(TF_main* w, int index, const QString& text)
{
    if (QLabel* panel = w->statusPanel(index)) panel->setText(text);
}

// The measured line drawn in its working layer.
void drawRuler(MapTools& tools)
{
    // The layer is emptied and rebuilt from every part at each call. A part with fewer than two
    // points is dropped, so after a single click nothing shows. When no part is left, the layer
    // stays empty.
    QgsVectorLayer* layer = tools.workspace.vectorLayer(RulerLayer);
    if (!layer) return;
    layer->dataProvider()->truncate();
    QgsMultiPolylineXY parts;
    for (const auto& part : tools.state.shpArc)
        if (part.size() > 1) parts << part;
    if (!parts.isEmpty()) {
        QgsFeature feature(layer->fields());
        feature.setGeometry(QgsGeometry::fromMultiPolylineXY(parts));
        layer->dataProvider()->addFeature(feature);
    }
    layer->updateExtents();
    layer->triggerRepaint();
}

void selectionStep(TF_main* w, MapTools& tools, const Context& c)
{
    MapToolState& state = tools.state;
    // Picks from the layer selected in the workspace, not from the active theme.
    QgsVectorLayer* layer = tools.workspace.vectorLayer(tools.workspace.selectedLayerName());
    state.Select_lyr = layer;
    if (!layer) return;
    const auto shape = tools.link.pick(layer, c.point, tools.pixels(PickPixels));
    state.Activeshp = shape;
    if (!shape) return;
    // Shift adds the shape to the multiple selection. Once the selection holds
    // MapToolState::SelectionSize shapes, further shapes are refused with a message and the
    // selection stays as it was.
    if (c.modifiers & Qt::ShiftModifier) {
        if (!state.shiftPick(*shape)) {
            Messages::show(QStringLiteral("La sélection multiple est limitée à %1 polygones : celui-ci n'y est pas ajouté.")
                               .arg(MapToolState::SelectionSize));
            return;
        }
        layer->select(shape->id);
    } else {
        // A plain click replaces both the map selection and the stored selection with this one
        // shape.
        layer->removeSelection();
        layer->select(shape->id);
        state.plainPick(*shape);
    }
    // The area is written to panel 3 only for polygons. For other shapes the panel keeps its last
    // text.
    if (shape->geometry.type() == QgsWkbTypes::PolygonGeometry) setPanel(w, 3, MapLink::areaText(shape->geometry.area()));
    Global_v::Item_associe = false;
    // Item_associe is reset at each pick. With Ctrl held the shape is selected without opening its
    // record.
    if (!(c.modifiers & Qt::ControlModifier)) openPickedRecord(*w, tools, *shape);
}

void rulerPress(TF_main* w, MapTools& tools, const Context& c)
{
    // Shift switches the dispatcher to Drag so that the view pans, and the next press without
    // Shift puts it back in Select.
    tools.dispatcher->setMode(c.modifiers & Qt::ShiftModifier ? Mode::Drag : Mode::Select);
    MapToolState& state = tools.state;
    // A press that follows an ended trace adds no point; it only clears Fin_trace, so the next
    // press adds one. The first point also creates the first part.
    if (!state.Fin_trace) {
        if (state.shpArc.isEmpty()) state.shpArc.append(QVector<QgsPointXY>());
        state.shpArc.last() << c.point;
        drawRuler(tools);
    }
    state.Fin_trace = false;
    Q_UNUSED(w);
}

// The centre half transparent blue (a marker of size 0), the circle 60 % transparent blue, filled
// and outlined.
const QVariantMap PointsStyle{{QStringLiteral("color"), QStringLiteral("0,0,255,128")}, {QStringLiteral("size"), QStringLiteral("0")}};
const QVariantMap BuffersStyle{{QStringLiteral("color"), QStringLiteral("0,0,255,102")},
                               {QStringLiteral("outline_color"), QStringLiteral("0,0,255,102")}};

// A working layer of one shape put on top of the map.
QgsVectorLayer* workingLayer(MapWorkspace& workspace, const QString& type, const QString& name, const QgsGeometry& shape,
                             const QVariantMap& style)
{
    // The memory layer takes the map's EPSG code when one is known, and no CRS otherwise. A
    // "Point" type gets a marker symbol, any other type a fill symbol. The caller keeps the
    // returned pointer to remove the layer later.
    const int epsg = workspace.mapEpsg();
    auto* layer = new QgsVectorLayer(epsg > 0 ? QStringLiteral("%1?crs=EPSG:%2").arg(type).arg(epsg) : type, name,
                                     QStringLiteral("memory"));
    QgsSymbol* symbol = type == QLatin1String("Point") ? static_cast<QgsSymbol*>(QgsMarkerSymbol::createSimple(style))
                                                        : static_cast<QgsSymbol*>(QgsFillSymbol::createSimple(style));
    layer->setRenderer(new QgsSingleSymbolRenderer(symbol));
    QgsFeature feature(layer->fields());
    feature.setGeometry(shape);
    layer->dataProvider()->addFeature(feature);
    layer->updateExtents();
    workspace.addLayerOnTop(layer);
    return layer;
}

// A release does one of two things. After a circle found a shape (Edit mode), the next release
// goes back to Select and runs the circle button again for a new circle. Otherwise a new circle is
// searched, which needs the button checked, Select mode and a nonzero radius.
void circleRelease(TF_main* w, MapTools& tools)
{
    MapToolState& state = tools.state;
    if (state.Cercle_en_cours && tools.dispatcher->mode() == Mode::Edit) {
        tools.dispatcher->setMode(Mode::Select);
        state.Cercle_en_cours = false;
        w->B_circle_select->setChecked(true);
        w->B_circle_selectClick();
        return;
    }
    if (!w->B_circle_select->isChecked() || tools.dispatcher->mode() != Mode::Select || state.oldRadius == 0) return;
    // The circle's working layers: its centre in "Points", the circle in "Buffers", read back
    // from there for the search; both leave the map before the release ends.
    const QgsMapToPixel* toMap = tools.workspace.canvas()->getCoordinateTransform();
    const QgsPointXY centre = toMap->toMapCoordinates(state.oldPos1);
    // The pixel radius becomes map units by converting a point that many pixels to the right and
    // taking the x difference. For example, at 2 m per pixel, 50 pixels give 100 m.
    const double radius = toMap->toMapCoordinates(state.oldPos1 + QPoint(state.oldRadius, 0)).x() - centre.x();
    QgsVectorLayer* points = workingLayer(tools.workspace, QStringLiteral("Point"), QStringLiteral("Points"),
                                          QgsGeometry::fromPointXY(centre), PointsStyle);
    QgsVectorLayer* buffers = workingLayer(tools.workspace, QStringLiteral("Polygon"), QStringLiteral("Buffers"),
                                           QgsGeometry::fromPointXY(centre).buffer(radius, 32), BuffersStyle);
    QgsFeature drawn;
    buffers->getFeatures().nextFeature(drawn);
    const QgsGeometry circle = drawn.geometry();
    QgsVectorLayer* layer = tools.workspace.vectorLayer(Global_v::Theme_actif);
    state.Select_lyr = layer;
    if (layer && !circle.isEmpty()) {
        QgsFeatureRequest request;
        // The bounding box only narrows the search. contains() keeps only shapes lying wholly
        // inside the circle; shapes that merely cross it are left out.
        request.setFilterRect(circle.boundingBox());
        QgsFeatureIterator it = layer->getFeatures(request);
        QgsFeature feature;
        QList<QgsFeature> inside;
        while (it.nextFeature(feature))
            if (feature.hasGeometry() && circle.contains(feature.geometry())) inside << feature;
        // The hits are sorted by id, and only the lowest id becomes the active, selected shape.
        // Edit mode then makes the next release take the first branch.
        std::sort(inside.begin(), inside.end(), [](const QgsFeature& a, const QgsFeature& b) { return a.id() < b.id(); });
        if (!inside.isEmpty()) {
            state.Activeshp = MapToolState::Shape{layer->name(), inside.first().id(), inside.first().geometry()};
            layer->select(inside.first().id());
            tools.dispatcher->setMode(Mode::Edit);
        }
    }
    // Both working layers and the drawn circle are removed whether or not anything was found, and
    // the button is released.
    tools.workspace.removeLayer(points);
    tools.workspace.removeLayer(buffers);
    if (auto* band = tools.findChild<QgsRubberBand*>(QStringLiteral("circle"))) band->reset(QgsWkbTypes::PolygonGeometry);
    w->B_circle_select->setChecked(false);
    tools.workspace.canvas()->refresh();
}

void circleMove(MapTools& tools, const Context& c)
{
    MapToolState& state = tools.state;
    // The circle grows only while the left button is held in Select mode. The radius is the
    // rounded pixel distance from the press point. For example, a press at (100, 100) and a move
    // to (130, 140) give 50.
    if (tools.dispatcher->mode() != Mode::Select || !(c.buttons & Qt::LeftButton)) return;
    state.oldRadius = qRound(std::hypot(c.pixel.x() - state.oldPos1.x(), c.pixel.y() - state.oldPos1.y()));
    // The band is created once, parented to the tools and found again by its object name, which
    // circleRelease also uses to clear it.
    auto* band = tools.findChild<QgsRubberBand*>(QStringLiteral("circle"));
    if (!band) {
        band = new QgsRubberBand(tools.workspace.canvas(), QgsWkbTypes::PolygonGeometry);
        band->setParent(&tools);
        band->setObjectName(QStringLiteral("circle"));
        band->setFillColor(Qt::transparent);
        band->setWidth(1);
    }
    // Drawn in a colour of its own at each move, so that it shows on any background.
    band->setStrokeColor(QColor::fromHsv(QRandomGenerator::global()->bounded(360), 255, 220));
    const QgsPointXY centre = tools.workspace.canvas()->getCoordinateTransform()->toMapCoordinates(state.oldPos1);
    band->setToGeometry(QgsGeometry::fromPointXY(centre).buffer(tools.pixels(state.oldRadius), 32), nullptr);
}

} // namespace

// Built on first use as a direct child of the window; later calls return that same object. Without
// a workspace it returns null, which is why every caller checks the result.
MapTools* TF_main::mapTools()
{
    if (auto* existing = findChild<MapTools*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    MapWorkspace* workspace = mapWorkspace();
    if (!workspace) return nullptr;
    auto* tools = new MapTools(*workspace, this);
    MapToolDispatcher* d = tools->dispatcher;
    MapToolState& state = tools->state;
    QgsMapCanvas* canvas = workspace->canvas();

    // Presses, in this order (the steps of the drawing and annotation tools take the places
    // between them).
    d->addStep(Event::Press, 2, B_circle_select, [&state](const Context& c) {
        state.Cercle_en_cours = true;
        state.oldPos1 = state.oldPos2 = c.pixel;
        state.oldRadius = 0;
    });
    d->addStep(Event::Press, 7, B_select, [this, tools](const Context& c) { selectionStep(this, *tools, c); });
    d->addStep(Event::Press, 8, B_rule, [this, tools](const Context& c) { rulerPress(this, *tools, c); });
    // The ruler's limit on navigation lasts while the ruler is down.
    connect(B_rule, &QAction::toggled, tools, [&state](bool down) {
        if (!down) state.navigationLimit = QgsRectangle();
    });
    // Moves.
    d->addStep(Event::Move, 1, nullptr, [this](const Context& c) {
        // Panels 4 and 6 carry the captions "X:" and "Y:": the values stand alone beside them.
        setPanel(this, 5, readOut(c.point.x()).trimmed());
        setPanel(this, 7, readOut(c.point.y()).trimmed());
    });
    d->addStep(Event::Move, 2, B_rule, [this, &state](const Context& c) {
        // The leg runs from the last clicked point to the cursor. The cumulative value adds it to
        // the length already clicked.
        const double leg = state.rulerLeg(c.point);
        setPanel(this, 1, QStringLiteral("Distance du troncon :") + readOut(leg));
        setPanel(this, 2, QStringLiteral("Distance cumulative :") + readOut(state.rulerLength() + leg));
    });
    d->addStep(Event::Move, 5, B_circle_select, [tools](const Context& c) { circleMove(*tools, c); });
    // Release, double click and wheel.
    d->addStep(Event::Release, 3, nullptr, [this, tools](const Context&) { circleRelease(this, *tools); });
    d->addStep(Event::DoubleClick, 1, B_rule, [tools](const Context&) {
        // A double click ends the trace: one empty part is left, so drawRuler empties the layer.
        tools->state.shpArc = {{}};
        drawRuler(*tools);
    });
    d->addStep(Event::Wheel, 1, nullptr, [canvas](const Context& c) {
        if (c.wheelDelta == 0) return;
        // zoomByFactor scales the map around the cursor point. Wheel up divides the scale by 1.2
        // and wheel down multiplies it by 1.25. For example, 1:10000 becomes about 1:8333 or
        // 1:12500.
        canvas->zoomByFactor(c.wheelDelta > 0 ? 1 / 1.2 : 1 / 0.8, &c.point);
    });

    // Scale read-out and zoom history.
    connect(canvas, &QgsMapCanvas::scaleChanged, this,
            [this](double scale) { setPanel(this, 9, QStringLiteral("1:") + QString::number(qRound(scale))); });
    // Each change of extent feeds the zoom history that Zoom précédent reads.
    connect(canvas, &QgsMapCanvas::extentsChanged, this, [canvas, &state] { state.zoomChanged(canvas->extent()); });
    // The scale signal fires only on a change, so the panel is filled once here. Jpeg1Click relies
    // on this "1:N" form.
    setPanel(this, 9, QStringLiteral("1:") + QString::number(qRound(canvas->scale())));
    state.startHistory(canvas->extent());

    // The map's popup menu.
    tools->PopupMenu1 = new QMenu(this);
    tools->PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each action gets an object name so that other code can find it in the menu by that name.
    const auto item = [&](const QString& caption, const char* name, void (TF_main::*handler)()) {
        QAction* action = tools->PopupMenu1->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
    };
    item(QStringLiteral("Zoom précédent"), "RevenirauZoomprcdent1", &TF_main::RevenirauZoomprcdent1Click);
    item(QStringLiteral("Zoom pleine grandeur"), "Zoompleinegrandeur1", &TF_main::Zoompleinegrandeur1Click);
    item(QStringLiteral("Zoom en fonction du thème actif"), "Zoomenfonctionduthemeactif1", &TF_main::Zoomenfonctionduthemeactif1Click);
    item(QStringLiteral("Zoom sur les items sélectionnés"), "Zoomsurlesitemsslectionns1", &TF_main::Zoomsurlesitemsslectionns1Click);
    item(QStringLiteral("Zoom 1:10000"), "Zoom1100001", &TF_main::Zoom1100001Click);
    item(QStringLiteral("Zoom 1:15000"), "Zoom1150001", &TF_main::Zoom1150001Click);
    item(QStringLiteral("Zoom 1:20000"), "Zoom1200001", &TF_main::Zoom1200001Click);
    item(QStringLiteral("Zoom sur échèlle variable"), "Zoomsurchllevariable1", &TF_main::Zoomsurchllevariable1Click);
    tools->PopupMenu1->addSeparator();
    item(QStringLiteral("Calculer la répartition de la superficie par lot"), "Calculerlarpartitiondelasuperficieparlot1",
         &TF_main::Calculerlarpartitiondelasuperficieparlot1Click);
    item(QStringLiteral("Rechercher un lot réformé dans la couche de lots réformés"),
         "Rechercherunlotrformdanslacouchedelotsrforms1", &TF_main::Rechercherunlotrformdanslacouchedelotsrforms1Click);
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvas, &QWidget::customContextMenuRequested, this,
            [canvas, tools](const QPoint& pos) { tools->PopupMenu1->popup(canvas->mapToGlobal(pos)); });
    // The other tools are installed after the tools built here, adding their own steps and popup
    // items.
    installEditingTools(*this, *tools);
    installPlanTools(*this, *tools);
    installInfoTools(*this, *tools);
    return tools;
}

// ---- Viewer events ----

void TF_main::GISMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& pos)
{
    // Each viewer event becomes a dispatcher context. The first event also builds the tools.
    if (MapTools* tools = mapTools()) tools->dispatcher->dispatch(tools->dispatcher->context(Event::Press, pos, Button, Shift));
}

void TF_main::GISMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, const QPoint& pos)
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // The context is built with no button, and the held buttons go into c.buttons, which
    // circleMove reads.
    Context c = tools->dispatcher->context(Event::Move, pos, Qt::NoButton, Shift);
    c.buttons = Buttons;
    tools->dispatcher->dispatch(c);
}

void TF_main::GISMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& pos)
{
    if (MapTools* tools = mapTools()) tools->dispatcher->dispatch(tools->dispatcher->context(Event::Release, pos, Button, Shift));
}

void TF_main::GISDblClick(const QPoint& pos)
{
    if (MapTools* tools = mapTools()) tools->dispatcher->dispatch(tools->dispatcher->context(Event::DoubleClick, pos));
}

void TF_main::GISMouseWheel(int delta, const QPoint& pos)
{
    MapTools* tools = mapTools();
    if (!tools) return;
    Context c = tools->dispatcher->context(Event::Wheel, pos);
    c.wheelDelta = delta;
    tools->dispatcher->dispatch(c);
}

// ---- Tool buttons ----

void TF_main::B_selectClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // Clears the selection on every vector layer before going back to Select mode and resetting
    // the stored selection.
    for (QgsMapLayer* layer : tools->workspace.layers())
        if (auto* vector = qobject_cast<QgsVectorLayer*>(layer)) vector->removeSelection();
    tools->dispatcher->setMode(Mode::Select);
    tools->state.resetSelection();
}

void TF_main::B_Annule_selectClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // With the annotation theme active, the active shape is kept.
    if (Global_v::Theme_actif != QLatin1String("Temp_anno") && tools->state.Activeshp) {
        if (tools->dispatcher->mode() == Mode::Edit) tools->dispatcher->setMode(Mode::Select);
        tools->state.Activeshp.reset();
    }
    for (QgsMapLayer* layer : tools->workspace.layers())
        if (auto* vector = qobject_cast<QgsVectorLayer*>(layer)) vector->removeSelection();
    // Removes the working layers of the drawing, road, point, measure and split tools by name,
    // then empties their stored lines and polygons.
    for (const char* name : {"temp_poly", "Temp_road", "temp_point", "temp_mesure", "temp_paf_split"})
        tools->workspace.removeLayer(QLatin1String(name));
    tools->state.shpArc.clear();
    tools->state.shpPolygon.clear();
    tools->state.splitLine.clear();
    tools->state.roadLine.clear();
    for (QAction* button : {B_select_edit, B_split, B_rule}) button->setChecked(false);
    tools->workspace.refresh();
}

void TF_main::B_panClick()
{
    if (MapTools* tools = mapTools()) tools->dispatcher->setMode(Mode::Drag);
}

void TF_main::B_zoom_inClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // Marks the zoom history as active for the zoom tool.
    tools->state.Historique_zoom_actif = true;
    tools->dispatcher->setMode(Mode::Zoom);
}

void TF_main::B_ruleClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    tools->dispatcher->setMode(Mode::Select);
    // Each ruler click starts over: the old measure layer is replaced by an empty one. While the
    // button is down, navigation is limited to the full extent.
    tools->workspace.removeLayer(RulerLayer);
    if (B_rule->isChecked()) tools->state.navigationLimit = tools->workspace.fullExtent();
    const int epsg = tools->workspace.mapEpsg();
    auto* layer = new QgsVectorLayer(epsg > 0 ? QStringLiteral("MultiLineString?crs=EPSG:%1").arg(epsg)
                                              : QStringLiteral("MultiLineString"),
                                     RulerLayer, QStringLiteral("memory"));
    auto* line = new QgsLineSymbol();
    line->setColor(Qt::black);
    line->setWidth(0.6);
    layer->setRenderer(new QgsSingleSymbolRenderer(line));
    tools->workspace.addLayerOnTop(layer);
    // One empty part, with Fin_trace cleared, so the next press adds the first point.
    tools->state.shpArc = {{}};
    tools->state.Fin_trace = false;
}

void TF_main::B_circle_selectClick()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    // Emptying the slots and zeroing the radius means a release before any move does nothing.
    tools->state.emptySlots();
    tools->state.oldRadius = 0;
    tools->dispatcher->setMode(Mode::Select);
}

void TF_main::AllButtonUp()
{
    // The map taken for another command writes a vertex edit, as another tool button does.
    if (MapTools* tools = mapTools()) EditingSupport::endVertexEdit(*this, *tools);
    // Every checkable action on ToolBar2 is released, after any vertex edit has been written.
    for (QAction* action : ToolBar2->actions())
        if (action->isCheckable()) action->setChecked(false);
}

// ---- Zooms ----

void TF_main::RevenirauZoomprcdent1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    const QgsRectangle previous = tools->state.previousZoom();
    // With no earlier zoom the extent stays as it is. History recording resumes only after the
    // jump has been drawn.
    if (!previous.isEmpty()) tools->workspace.canvas()->setExtent(previous);
    tools->workspace.refresh();
    tools->state.resumeHistory();
}

void TF_main::Zoompleinegrandeur1Click()
{
    if (MapTools* tools = mapTools()) tools->workspace.zoomToFullExtent();
}

void TF_main::Zoomenfonctionduthemeactif1Click()
{
    MapTools* tools = mapTools();
    if (!tools || Global_v::Theme_actif.isEmpty()) return;
    if (QgsMapLayer* layer = tools->workspace.layerByName(Global_v::Theme_actif)) {
        // The layer's extent is converted to the map's output CRS before it is used as the view
        // extent.
        tools->workspace.canvas()->setExtent(tools->workspace.canvas()->mapSettings().layerExtentToOutputExtent(layer, layer->extent()));
        tools->workspace.refresh();
    }
}

void TF_main::Zoomsurlesitemsslectionns1Click()
{
    MapTools* tools = mapTools();
    if (!tools || !tools->state.Activeshp) return;
    // Zooms to the bounding box of the active shape; nothing happens when there is none.
    tools->workspace.canvas()->setExtent(tools->state.Activeshp->geometry.boundingBox());
    tools->workspace.refresh();
}

void TF_main::Zoom1100001Click()
{
    if (MapTools* tools = mapTools()) tools->workspace.canvas()->zoomScale(10000);
}

void TF_main::Zoom1150001Click()
{
    if (MapTools* tools = mapTools()) tools->workspace.canvas()->zoomScale(15000);
}

void TF_main::Zoom1200001Click()
{
    if (MapTools* tools = mapTools()) tools->workspace.canvas()->zoomScale(20000);
}

void TF_main::Zoomsurchllevariable1Click()
{
    MapTools* tools = mapTools();
    if (!tools) return;
    QString answer = QStringLiteral("0");
    // A cancelled box changes nothing; a text that is no scale is told and the scale stays.
    if (!askText(QStringLiteral("KALDO Géomatique"), QStringLiteral("Entrez l'échelle désirée"), answer)) return;
    bool ok = false;
    const double scale = Formats::toNumber(answer, &ok);
    if (!ok || scale <= 0) {
        Messages::show(QStringLiteral("« %1 » n'est pas une échelle valide : entrez un nombre plus grand que 0.").arg(answer));
        return;
    }
    tools->workspace.canvas()->zoomScale(scale);
}
