#pragma once
// An export shapefile being filled: Export_<id>.shp with a fixed field set, NAD83 / MTM, texts in
// the Windows code page that the recipients' tools read (declared in a .cpg). Polygons are taken
// from a source layer by feature id and read in one pass when the file is written, and the file
// is written once, to a staging name, then put in place: a failed export leaves the previous file
// whole. The header stays free of the map library's headers.
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include "map/ExportFieldSets.h"

class QgsVectorLayer;

class ExportLayer {
public:
    // folder: where the file goes; id: the text after "Export_"; epsg: 32180 + MTM zone.
    ExportLayer(const QString& folder, const QString& id, const QVector<ExportFieldSets::Field>& fields, int epsg);

    // "Export_<id>.shp", the layer's name in the viewer as well.
    QString fileName() const;
    QString path() const;
    const QVector<ExportFieldSets::Field>& fields() const { return fields_; }

    // One polygon: the geometry of feature fid of source, values by field name (others empty).
    void add(QgsVectorLayer* source, qint64 fid, const QVariantMap& values);
    int count() const { return pending_.size(); }

    // Writes the file. False, with a French reason, when it cannot be written or a source
    // polygon has gone; the previous file then stays as it was.
    bool save(QString* error);
    // After a save: how many texts were cut to their field's width, by field ("" when none), in
    // French, for the closing message.
    QString cutNotice() const;

private:
    struct Pending {
        QgsVectorLayer* source;
        qint64 fid;
        QVariantMap values;
    };
    QString folder_;
    QString id_;
    QVector<ExportFieldSets::Field> fields_;
    int epsg_;
    QVector<Pending> pending_;
    QMap<QString, int> cut_; // field → texts cut to its width by the last save
};
