#pragma once
// Shapefiles written beside their target first and then put in place of the old files, so that a
// failed or interrupted write leaves the old shapefile whole. Free of the map library: the writer
// is the caller's.
#include <QString>
#include <QStringList>
#include <functional>

namespace StagedShapefile {

// The files of a shapefile (.shp, .shx, .dbf and the sidecars a writer may add), its indexes
// included (spatial: .qix, .sbn, .sbx; of fields: .ain, .aih, .ind, .idm): an index left beside
// rewritten shapes no longer matches them, and the tools that trust it lose shapes.
QStringList parts(const QString& shp);

// The index files of fields other tools name after the field too ("<name>.<field>.atx"), found
// beside shp.
QStringList fieldIndexesBeside(const QString& shp);

// Whether shp has a spatial index of its own (.qix) that a rewrite must make again.
bool hasSpatialIndex(const QString& shp);

// Builds the spatial index (.qix) of the shapefile shp, as GIS tools make it; false with a French
// reason.
bool buildSpatialIndex(const QString& shp, QString* why);

// Calls write with a path in a staging folder beside target (same file name), then swaps every
// part written in place of the target's, removing the target's parts the writer did not make
// (FileSetSwap: an interruption leaves the old or the new shapefile whole). False with a French
// reason, the old files as they were, when the folder is not writable, the writer fails (its
// reason) or a part cannot be moved.
bool write(const QString& target, const std::function<bool(const QString& staged, QString* error)>& writer,
           QString* error);

// Removes every part of the shapefile; false when one of them stays.
bool remove(const QString& shp);

} // namespace StagedShapefile
