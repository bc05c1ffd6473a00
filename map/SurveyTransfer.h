#pragma once
// Surveyed shapes turned into works polygons and temporary files, and the buffer conversions of
// point and line files into prescribed or executed works. Each command saves what it changes, so
// that a later import or close cannot find half-made layers. Runs without a screen.
#include <QList>
#include <QString>

class QgsGeometry;
class QgsVectorLayer;

namespace SurveyTransfer {

struct Result {
    bool ok = false;
    int added = 0;
    QString message; // to show (error, or what was made)
};

// The survey's current shape (feature fid of source, or a drawn geometry when fid < 0) copied
// into target: a polygon as it is, a line of positive length as a 2 m buffer; other shapes give
// nothing. Every source field except the first goes to the target field of the same name (case
// ignored) except keyField. The target is saved.
Result toWorks(QgsVectorLayer* source, qint64 fid, const QgsGeometry& drawn, QgsVectorLayer* target,
               const QString& keyField);

// Temp_poly_s.shp in folder with the source's fields less the record keys: the drawn geometry
// when given, else the features ids of source with their values.
Result toTemporaryFile(const QString& folder, QgsVectorLayer* source, const QgsGeometry& drawn,
                       const QList<qint64>& ids);

// The shapes a point or line file holds.
enum class FileKind { Points, Lines };

// Every shape of source buffered by distance into target, keyed with sourceKey's text in
// targetKey; the target is saved. The message says how many polygons were added, or that the
// source had nothing to convert. A source that is not a theme of that kind (the polygons of a
// works layer buffered into the works layer) is refused, named: nothing is added.
Result buffers(QgsVectorLayer* source, FileKind kind, const QString& sourceKey, double distance, QgsVectorLayer* target,
               const QString& targetKey);

inline const QString TemporaryFileName = QStringLiteral("Temp_poly_s.shp");

} // namespace SurveyTransfer
