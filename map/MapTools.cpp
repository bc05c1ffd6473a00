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
}

MapTools::~MapTools() = default;

double MapTools::pixels(double n) const { return n * workspace.canvas()->mapUnitsPerPixel(); }

void MapTools::startHistory() { state.startHistory(workspace.canvas()->extent()); }
