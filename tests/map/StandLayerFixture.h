#pragma once
// A stand layer on disk for the tests of its rewrites: Peuplements.shp with stands S1..Sn in a row
// of squares, a map project that lists it, and what GDAL's own reader finds in it.
#include <QRectF>
#include <QString>
#include <QStringList>

class QgsVectorLayer;

namespace StandLayerFixture {

inline const char* const Stands = "Peuplements.shp";

QRectF standSquare(int column);

// Peuplements.shp in folder: ID_PEUP C10 and NOM C30, the table in the code page given (declared
// in its .cpg).
void writeStands(const QString& folder, const QStringList& names, const QString& encoding = QStringLiteral("UTF-8"));

// "peuplement 1" … "peuplement count".
QStringList standNames(int count);

// Defaut.ttkgp in folder, listing the stand layer; its path.
QString saveProject(const QString& folder);

// The feature id of a stand in a layer as that layer reads it; -1 when absent.
qint64 idOf(QgsVectorLayer* layer, const QString& stand);

// The stands of the file as the GDAL command-line reader lists them.
QStringList ogrinfoStands(const QString& folder);

} // namespace StandLayerFixture
