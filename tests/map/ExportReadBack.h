#pragma once
// Export files read back by outside readers: GDAL/OGR for the shapefile, python3-dbfread for its
// dBASE table, as the recipients' tools would read them.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ExportReadBack {

struct Table {
    QStringList fields;          // "NAME Type(width.decimals)" in file order
    QList<QVariantMap> rows;     // values by field name
    QStringList geometries;      // WKT, one per row
    QString srs;                 // the .prj's authority code, e.g. "32188" (empty when unknown)
    QString error;
};

// The shapefile through the OGR API.
Table ogr(const QString& shp);
// The .dbf through python3-dbfread in the Windows code page; values as dbfread gives them
// (numbers as numbers, dates as "yyyy-mm-dd"). error set when the reader fails.
QList<QVariantMap> dbfread(const QString& dbf, QString* error);
// The .dbf's field descriptors as python3-dbfread reads them: "NAME T(width.decimals)".
QStringList dbfFields(const QString& dbf, QString* error);

// The .dbf's stored bytes as python3-dbfread decodes them in the code page the file declares
// (its .cpg, else its language byte), strictly: bytes of another code page come out garbled or
// fail. declared gets dbfread's name of that code page.
QList<QVariantMap> dbfDeclared(const QString& dbf, QString* declared, QString* error);

// The .dbf's records as python3-dbfread reads them raw: each field's stored bytes, blanks included,
// undecoded.
QList<QMap<QString, QByteArray>> dbfRaw(const QString& dbf, QString* error);

// The shapefile read whole by the ogrinfo program: the count its header announces, the features
// it read, its fields ("NAME" in file order); error holds what ogrinfo reported on its error
// output, or why it could not run.
struct Summary {
    int announced = -1;
    int read = 0;
    QStringList fields;
    QString error;
};
Summary ogrinfo(const QString& shp);

} // namespace ExportReadBack
