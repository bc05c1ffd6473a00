#pragma once
// The one map tool of the viewer. Each mouse event runs a list of steps in their order; a step
// runs when its tool button is down and enabled (or its own condition holds), so that several
// steps may act on one press. The tools of other work plug in with addStep at their place in the
// order. Pan and rectangle zoom are modes of the viewer: the dispatcher hands the events to the
// library's own tool for them after its steps.
#include <QList>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>

#include <qgsmaptool.h>
#include <qgspointxy.h>

class QAction;
class QgsMapToolPan;
class QgsMapToolZoom;

class MapToolDispatcher : public QgsMapTool {
    Q_OBJECT
public:
    enum class Event { Press, Move, Release, DoubleClick, Wheel };
    enum class Mode { Select, Drag, Zoom, Edit };

    struct Context {
        Event event = Event::Press;
        QPoint pixel;                   // position in the viewer
        QgsPointXY point;               // the same in map units
        Qt::MouseButton button = Qt::NoButton;
        Qt::MouseButtons buttons = Qt::NoButton;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        int wheelDelta = 0;             // positive: away from the user
    };
    using Step = std::function<void(const Context&)>;

    explicit MapToolDispatcher(QgsMapCanvas* canvas);
    ~MapToolDispatcher() override;

    // Adds a step to an event at its place (lower order first; equal orders keep their adding
    // order). With a tool, the step runs while the tool is down and enabled; with a condition,
    // while it answers true; with neither, always.
    void addStep(Event event, int order, QAction* tool, Step step, std::function<bool()> condition = {});

    // Runs the steps of one event. Presses do nothing on an empty map or with the right button
    // (it opens the popup menu).
    void dispatch(const Context& context);
    // The context of a viewer position.
    Context context(Event event, const QPoint& pixel, Qt::MouseButton button = Qt::NoButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;

    // Whether the map has no layer (presses then do nothing).
    std::function<bool()> mapEmpty;

    Mode mode() const { return mode_; }
    void setMode(Mode mode) { mode_ = mode; }

    void canvasPressEvent(QgsMapMouseEvent* e) override;
    void canvasMoveEvent(QgsMapMouseEvent* e) override;
    void canvasReleaseEvent(QgsMapMouseEvent* e) override;
    void canvasDoubleClickEvent(QgsMapMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    struct Entry {
        Event event;
        int order;
        QPointer<QAction> tool;
        bool hasTool;
        Step step;
        std::function<bool()> condition;
    };
    Context fromMouse(Event event, QgsMapMouseEvent* e) const;
    QgsMapTool* modeTool() const;

    QList<Entry> steps_;
    Mode mode_ = Mode::Select;
    std::unique_ptr<QgsMapToolPan> pan_;
    std::unique_ptr<QgsMapToolZoom> zoom_;
};
