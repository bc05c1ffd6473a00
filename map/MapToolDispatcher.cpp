/*
 * A single QgsMapTool that turns each canvas event into a Context and runs the steps registered
 * for that event kind, in order. It then passes press, move and release to the library's pan or
 * zoom tool when the mode asks for it. Steps are kept sorted by event and then by order, and each
 * one is gated by its action's checked and enabled state and by its optional condition. The pan
 * and zoom tools are owned here and built on the same canvas; the zoom tool is built with false,
 * so it zooms in.
 */
#include "map/MapToolDispatcher.h"

#include <QAction>
#include <QWheelEvent>

#include <qgsmapcanvas.h>
#include <qgsmapmouseevent.h>
#include <qgsmaptoolpan.h>
#include <qgsmaptoolzoom.h>

#include "map/LayerFileState.h"
#include "platform/Messages.h"

MapToolDispatcher::MapToolDispatcher(QgsMapCanvas* canvas)
    : QgsMapTool(canvas), pan_(std::make_unique<QgsMapToolPan>(canvas)),
      zoom_(std::make_unique<QgsMapToolZoom>(canvas, false))
{
}

MapToolDispatcher::~MapToolDispatcher() = default;

void MapToolDispatcher::addStep(Event event, int order, QAction* tool, Step step, std::function<bool()> condition)
{
    // hasTool is kept apart from the QPointer so that a step whose action was destroyed is skipped
    // rather than run as if it had no tool.
    Entry entry{event, order, tool, tool != nullptr, std::move(step), std::move(condition)};
    // upper_bound places the new entry after every entry of the same event and order. For example,
    // adding order 10 to [10, 20] gives [10, 10(new), 20].
    auto at = std::upper_bound(steps_.begin(), steps_.end(), entry, [](const Entry& a, const Entry& b) {
        return a.event == b.event ? a.order < b.order : a.event < b.event;
    });
    steps_.insert(at, entry);
}

MapToolDispatcher::Context MapToolDispatcher::context(Event event, const QPoint& pixel, Qt::MouseButton button,
                                                      Qt::KeyboardModifiers modifiers) const
{
    Context c;
    c.event = event;
    c.pixel = pixel;
    // Both button and buttons take the one given button.
    c.point = canvas()->getCoordinateTransform()->toMapCoordinates(pixel);
    c.button = button;
    c.buttons = button;
    c.modifiers = modifiers;
    return c;
}

void MapToolDispatcher::dispatch(const Context& c)
{
    const bool empty = mapEmpty ? mapEmpty() : canvas()->layers().isEmpty();
    // Only presses are blocked; move, release, double-click and wheel steps still run on an empty
    // map.
    if (c.event == Event::Press && (empty || c.button == Qt::RightButton)) return;
    // A copy: a step may add or remove tools.
    const QList<Entry> steps = steps_;
    for (const Entry& entry : steps) {
        if (entry.event != c.event) continue;
        if (entry.condition && !entry.condition()) continue;
        // A tool step runs only while its action still exists, is checked and is enabled.
        if (entry.hasTool && !(entry.tool && entry.tool->isChecked() && entry.tool->isEnabled())) continue;
        entry.step(c);
    }
}

MapToolDispatcher::Context MapToolDispatcher::fromMouse(Event event, QgsMapMouseEvent* e) const
{
    Context c;
    c.event = event;
    c.pixel = e->pos();
    c.point = e->mapPoint();
    c.button = e->button();
    c.buttons = e->buttons();
    c.modifiers = e->modifiers();
    return c;
}

QgsMapTool* MapToolDispatcher::modeTool() const
{
    if (mode_ == Mode::Drag) return pan_.get();
    if (mode_ == Mode::Zoom) return zoom_.get();
    return nullptr;
}

void MapToolDispatcher::canvasPressEvent(QgsMapMouseEvent* e)
{
    // What the click reads is the layers as they are now, another program's rewrite included.
    const QStringList finished = LayerFileState::catchUp(canvas()->layers());
    if (!finished.isEmpty()) Messages::show(finished.join(QLatin1Char('\n')));
    dispatch(fromMouse(Event::Press, e));
    // The mode tool gets the event after the steps; double-clicks are never passed to it.
    if (QgsMapTool* tool = modeTool()) tool->canvasPressEvent(e);
}

void MapToolDispatcher::canvasMoveEvent(QgsMapMouseEvent* e)
{
    dispatch(fromMouse(Event::Move, e));
    if (QgsMapTool* tool = modeTool()) tool->canvasMoveEvent(e);
}

void MapToolDispatcher::canvasReleaseEvent(QgsMapMouseEvent* e)
{
    dispatch(fromMouse(Event::Release, e));
    if (QgsMapTool* tool = modeTool()) tool->canvasReleaseEvent(e);
}

void MapToolDispatcher::canvasDoubleClickEvent(QgsMapMouseEvent* e)
{
    dispatch(fromMouse(Event::DoubleClick, e));
}

void MapToolDispatcher::wheelEvent(QWheelEvent* e)
{
    // A wheel context carries no button; its delta is the vertical angle in eighths of a degree,
    // 120 for one usual notch.
    Context c = context(Event::Wheel, e->position().toPoint());
    c.modifiers = e->modifiers();
    c.wheelDelta = e->angleDelta().y();
    dispatch(c);
    // Accepted whatever the steps did.
    e->accept();
}
