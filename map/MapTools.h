#pragma once
// The main window's map tools in one place: the shared tool state, the map-record link over the
// workspace, the dispatcher set as the viewer's map tool, the popup menu, and what the print
// layout must restore.
#include <QObject>
#include <QPointer>

#include "map/MapLink.h"
#include "map/MapToolState.h"

class MapToolDispatcher;
class MapWorkspace;
class QMenu;
class QWidget;

class MapTools : public QObject {
    Q_OBJECT
public:
    MapTools(MapWorkspace& workspace, QObject* parent);
    ~MapTools() override;

    MapWorkspace& workspace;
    MapToolState state;
    MapLink link;
    MapToolDispatcher* dispatcher = nullptr;  // the viewer's map tool, owned here
    QMenu* PopupMenu1 = nullptr;

    // Print layout: the left panel was open when the print began.
    bool Panel_data_visible = false;
    // The attribute grid in Panel5 (made on first use).
    QPointer<QWidget> wwDBGrid2;

    // The zoom history starts again from the visible extent.
    void startHistory();
    // Map units of n pixels at the current zoom.
    double pixels(double n) const;

private:
    // Puts the view back within the ruler's limit after any zoom or pan.
    void keepWithinLimit();
    bool limiting_ = false;
};
