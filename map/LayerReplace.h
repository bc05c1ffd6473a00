#pragma once
// The one way a map operation changes a layer. A file layer is written whole into a staging copy
// beside its files, swapped in only once complete (FileSetSwap: an interruption leaves the old or
// the new files whole, and the next start settles them), and reloaded: a failure at any point
// leaves the files as they were. An in-memory working layer is changed in place.
//
// Shapefile feature ids are row numbers: after a replace that deletes shapes they shift, so the
// callers forget every id of the layer they held (see MapToolState::forgetLayer).
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

#include <qgsfeature.h>

#include "platform/FileSetSwap.h"

class QgsCoordinateReferenceSystem;
class QgsVectorLayer;

struct LayerEdit {
    QSet<qint64> deleted;
    QgsFeatureList added; // attributes in the layer's field order
    QHash<qint64, QgsGeometry> geometries;
    QHash<qint64, QgsAttributeMap> values;

    bool isEmpty() const { return deleted.isEmpty() && added.isEmpty() && geometries.isEmpty() && values.isEmpty(); }
};

namespace LayerReplace {

// Applies the edit together with the layer's own pending edits (which it settles). False with a
// French message when nothing was changed: among others, a file layer found damaged (it is never
// rewritten), or one another program changed since this one read it (it is then read again, see
// LayerFileState).
bool apply(QgsVectorLayer* layer, const LayerEdit& edit, QString* error = nullptr);

// How many times the layer's files were rewritten by apply() since it was opened: a shape number
// held from before a rewrite may name another shape since.
int rewrites(const QgsVectorLayer* layer);

// Writes the layer again as it stands (settling its pending edits).
inline bool save(QgsVectorLayer* layer, QString* error = nullptr) { return apply(layer, LayerEdit(), error); }

// Writes a shapefile with these features in place of any at that path, through the same staging
// and swap.
bool create(const QString& shp, const QgsFields& fields, QgsWkbTypes::Type type, const QgsCoordinateReferenceSystem& crs,
            const QgsFeatureList& features = {}, QString* error = nullptr);

// Whether the layer is read from a shapefile (else it is changed in place).
bool isFileLayer(const QgsVectorLayer* layer);

// The files of a shapefile beside it, its indexes included (StagedShapefile::parts).
QStringList shapefileParts(const QString& shp);

// For tests: called before each file is moved into place; answering false makes that move fail.
inline std::function<bool(const QString& target)>& beforeMove = FileSetSwap::beforeMove;

} // namespace LayerReplace
