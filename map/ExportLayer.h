#pragma once
// An export shapefile being filled: Export_<id>.shp with a fixed field set, NAD83 / MTM, texts in
// the Windows code page that the recipients' tools read (declared in a .cpg). Polygons are taken
// from a source layer by feature id and read in one pass when the file is written, and the file
// is written once, in memory, then saved under a staging name and put in place: a failed export
// leaves the previous file whole. The header stays free of the map library's headers.
#include <QHash>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <initializer_list>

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
    // The same with the values in the set's field order (missing ones empty), as ordered() gives
    // them: the polygons of one line share the vector.
    void addOrdered(QgsVectorLayer* source, qint64 fid, const QVector<QVariant>& values);
    // values, given in the order of names, put in the set's field order; names that the set lacks
    // are dropped. names is the caller's static list: its fields are found on its first use only.
    QVector<QVariant> ordered(const QStringList& names, std::initializer_list<QVariant> values);
    int count() const { return pending_.size(); }

    // Writes the file. False, with a French reason, when it cannot be written or a source
    // polygon has gone; the previous file then stays as it was. A number field given a text that
    // is not a number, or a number it cannot hold as it is, stays empty (notWrittenNotice()).
    bool save(QString* error);
    // After a save: how many texts were cut to their field's width, by field ("" when none), in
    // French, for the closing message.
    QString cutNotice() const;
    // The same for any count of texts cut, by field.
    static QString cutNotice(const QMap<QString, int>& cut);
    // After a save: the values left out of number fields, by field with the first of them, in
    // French ("" when none).
    QString notWrittenNotice() const;

private:
    struct Pending {
        QgsVectorLayer* source;
        qint64 fid;
        QVector<QVariant> values; // in field order
    };
    int column(const QString& name) const;
    QString folder_;
    QString id_;
    QVector<ExportFieldSets::Field> fields_;
    int epsg_;
    QVector<Pending> pending_;
    QMap<QString, int> cut_; // field → texts cut to its width by the last save
    QMap<QString, QPair<QString, int>> notWritten_; // field → first value left out, how many
    QHash<const QStringList*, QVector<int>> columns_; // ordered()'s names → their fields
};
