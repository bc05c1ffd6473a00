/*
 * Sets a dispatcher as the viewer's map tool and pulls the view back inside the navigation limit
 * in the shared state after every extent change. Pixel sizes and the zoom history read the
 * viewer's current scale and extent.
 */
#include "map/MapTools.h"

#include <QMenu>

#include <qgsmapcanvas.h>

#include "map/MapToolDispatcher.h"
#include "map/MapWorkspace.h"

MapTools::MapTools(MapWorkspace& ws, QObject* parent) : QObject(parent), workspace(ws), link(ws, state)
{
    dispatcher = new MapToolDispatcher(ws.canvas()); // the viewer owns its tools
    dispatcher->mapEmpty = [&ws] { return ws.layers().isEmpty(); };
    ws.canvas()->setMapTool(dispatcher);
    connect(ws.canvas(), &QgsMapCanvas::extentsChanged, this, &MapTools::keepWithinLimit);
}

void MapTools::keepWithinLimit()
{
    // limiting_ blocks re-entry, since setExtent below emits extentsChanged again.
    if (limiting_ || state.navigationLimit.isNull()) return;
    QgsMapCanvas* canvas = workspace.canvas();
    const QSize size = canvas->mapSettings().outputSize();
    // An empty output size would put a zero height in the aspect ratio.
    if (size.isEmpty()) return;
    const QgsRectangle extent = canvas->extent();
    const QgsRectangle kept = state.keptWithinLimit(extent, double(size.width()) / size.height());
    if (kept == extent) return;
    limiting_ = true;
    canvas->setExtent(kept);
    canvas->refresh();
    limiting_ = false;
}

MapTools::~MapTools() = default;

// For example, 10 pixels at 2.5 map units per pixel give 25.
double MapTools::pixels(double n) const { return n * workspace.canvas()->mapUnitsPerPixel(); }

void MapTools::startHistory() { state.startHistory(workspace.canvas()->extent()); }
