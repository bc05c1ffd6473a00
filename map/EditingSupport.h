#pragma once
// Helpers shared by the main window's editing, plan and annotation commands: working layers,
// the outcome of an operation told to the user, and the end of a vertex edit.
#include <QString>

#include <qgsgeometry.h>

#include "map/MapEditing.h"

class MapTools;
class QgsVectorLayer;
class TF_main;

namespace EditingSupport {

// Removes the working layer of that name and puts a new in-memory one on top ("Polygon",
// "LineString" or "Point" with a text field "label"), labelled from that field in red.
QgsVectorLayer* replaceWorkingLayer(MapTools& tools, const QString& name, const char* geometryType,
                                    const QColor& outline, const QColor& fill, Qt::BrushStyle pattern, double width);
// The working layer's only shape becomes geometry (with its label); answers its id.
qint64 setOnlyShape(QgsVectorLayer* layer, const QgsGeometry& geometry, const QString& label = {});
// Adds one more shape; answers its id.
qint64 addShape(QgsVectorLayer* layer, const QgsGeometry& geometry, const QString& label = {});

// After an operation: its failure told, the layer's ids forgotten when it was written, the map
// redrawn. Answers whether it succeeded.
bool done(TF_main& window, MapTools& tools, QgsVectorLayer* layer, const MapEditing::Outcome& outcome);

// Ends a vertex edit in progress: the edited shape saved through the replace step (nothing
// written when the shapes are as stored), mode Select. False when it could not be written (the
// reason told): the moves stay pending in the layer, or were dropped with it read again as
// another workstation wrote it.
bool endVertexEdit(TF_main& window, MapTools& tools);
// Abandons a vertex edit in progress (Escape): the moves undone, nothing saved, mode Select.
void cancelVertexEdit(TF_main& window, MapTools& tools);

// The map's coordinate system as a memory-layer parameter ("crs=EPSG:n&" or "").
QString crsParameter(MapTools& tools);

} // namespace EditingSupport
