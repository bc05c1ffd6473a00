/*
 * Reads an export back the way outside programs would. ogr() opens the shapefile in this process
 * through the GDAL C API, passing the code page its .cpg declares, and returns field descriptors,
 * the EPSG code, rows and WKT geometries. dbfread, dbfFields, dbfDeclared and dbfRaw each run a
 * short python3 dbfread script through runPython and parse what it prints, JSON or plain lines.
 * ogrinfo runs the ogrinfo command and scrapes its listing. A failure gives empty results plus an
 * error text instead of throwing.
 */
#include "ExportReadBack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

namespace ExportReadBack {

Table ogr(const QString& shp)
{
    Table table;
    GDALAllRegister();
    // As ogrinfo reads it in a process of its own: texts recoded from the code page the .cpg
    // declares (the map library turns that off for this whole process).
    char** options = nullptr;
    // The .cpg sits next to the .shp under the same base name; completeBaseName drops only the
    // last suffix, so "Export_gas.shp" gives "Export_gas".
    QFile cpg(QFileInfo(shp).dir().filePath(QFileInfo(shp).completeBaseName() + ".cpg"));
    if (cpg.open(QIODevice::ReadOnly)) {
        QByteArray name = cpg.readAll().trimmed();
        // A purely numeric code page such as "1252" becomes "CP1252" for the ENCODING open option;
        // names like "UTF-8" pass unchanged, and without a .cpg no option is set.
        if (!name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            name.prepend("CP");
        options = CSLSetNameValue(options, "ENCODING", name.constData());
    }
    GDALDatasetH ds = GDALOpenEx(shp.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, options, nullptr);
    CSLDestroy(options);
    if (!ds) {
        table.error = QStringLiteral("OGR cannot open ") + shp;
        return table;
    }
    // Only the first layer is read.
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
        OGRFieldDefnH f = OGR_FD_GetFieldDefn(defn, i);
        // Each field becomes "NAME Type(width.precision)" with OGR's type name, for instance
        // "SUP_TRAIT Real(8.1)".
        table.fields << QStringLiteral("%1 %2(%3.%4)")
                            .arg(QString::fromUtf8(OGR_Fld_GetNameRef(f)),
                                 QString::fromUtf8(OGR_GetFieldTypeName(OGR_Fld_GetType(f))))
                            .arg(OGR_Fld_GetWidth(f))
                            .arg(OGR_Fld_GetPrecision(f));
    }
    if (OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer)) {
        // The authority code is filled only when the layer's reference matches a known EPSG
        // definition; otherwise srs stays empty.
        OSRAutoIdentifyEPSG(srs);
        if (const char* code = OSRGetAuthorityCode(srs, nullptr)) table.srs = QString::fromUtf8(code);
    }
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        QVariantMap row;
        for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
            const QString name = QString::fromUtf8(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, i)));
            // Unset or null fields are still inserted as a null QVariant, so every row carries
            // every field name.
            if (!OGR_F_IsFieldSetAndNotNull(feature, i)) {
                row.insert(name, QVariant());
                continue;
            }
            switch (OGR_Fld_GetType(OGR_FD_GetFieldDefn(defn, i))) {
            // Reals become doubles, both integer types become 64-bit integers, and everything else
            // becomes text.
            case OFTReal: row.insert(name, OGR_F_GetFieldAsDouble(feature, i)); break;
            case OFTInteger:
            case OFTInteger64: row.insert(name, OGR_F_GetFieldAsInteger64(feature, i)); break;
            default: row.insert(name, QString::fromUtf8(OGR_F_GetFieldAsString(feature, i)));
            }
        }
        table.rows << row;
        // A feature without geometry adds an empty string, so geometries stays index-aligned with
        // rows.
        char* wkt = nullptr;
        if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) OGR_G_ExportToWkt(g, &wkt);
        table.geometries << QString::fromUtf8(wkt ? wkt : "");
        CPLFree(wkt);
        OGR_F_Destroy(feature);
    }
    GDALClose(ds);
    return table;
}

// Runs a reader script on one file; its standard output, or its error text when it failed.
static QByteArray runPython(const char* script, const QString& file, QString* error, bool* ok)
{
    QProcess python;
    // The script follows -c, so the file path reaches it as sys.argv[1].
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file});
    python.waitForFinished(60000);
    *ok = python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    if (!*ok) {
        if (error) *error = QString::fromLocal8Bit(python.readAllStandardError());
        return {};
    }
    return python.readAllStandardOutput();
}

QList<QVariantMap> dbfread(const QString& dbf, QString* error)
{
    // Strict cp1252 decoding makes an undecodable byte fail the run; dates are turned into ISO
    // text because json cannot serialise datetime.date.
    const char* script = R"(
import json, sys, datetime
from dbfread import DBF
rows = []
for record in DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict'):
    rows.append({k: (v.isoformat() if isinstance(v, datetime.date) else v) for k, v in record.items()})
print(json.dumps(rows))
)";
    bool ok = false;
    const QByteArray out = runPython(script, dbf, error, &ok);
    if (!ok) return {};
    QList<QVariantMap> rows;
    // The output is read as a JSON array, one map per record, in file order.
    for (const QJsonValue& v : QJsonDocument::fromJson(out).array())
        rows << v.toObject().toVariantMap();
    return rows;
}

QStringList dbfFields(const QString& dbf, QString* error)
{
    // load=False reads only the header; one line per field with the dBASE letter, length and
    // decimal count.
    const char* script = R"(
import sys
from dbfread import DBF
for f in DBF(sys.argv[1], encoding='cp1252', load=False).fields:
    print('%s %s(%d.%d)' % (f.name, f.type, f.length, f.decimal_count))
)";
    bool ok = false;
    const QByteArray out = runPython(script, dbf, error, &ok);
    if (!ok) return {};
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

// Decodes with the encoding the .cpg names: "1252" maps to cp1252, UTF-8 or UTF8 to utf-8, any
// other name passes through; without a .cpg the encoding is None and left to dbfread. declared
// receives the encoding dbfread actually used, and default=str turns values json cannot hold into
// strings.
QList<QVariantMap> dbfDeclared(const QString& dbf, QString* declared, QString* error)
{
    const char* script = R"(
import json, os, sys
from dbfread import DBF
path = sys.argv[1]
cpg = os.path.splitext(path)[0] + '.cpg'
encoding = None
if os.path.exists(cpg):
    name = open(cpg, 'rb').read().decode('ascii').strip()
    encoding = {'1252': 'cp1252', 'UTF-8': 'utf-8', 'UTF8': 'utf-8'}.get(name.upper(), name)
table = DBF(path, encoding=encoding, char_decode_errors='strict')
rows = [dict(record) for record in table]
print(json.dumps({'encoding': table.encoding, 'rows': rows}, default=str))
)";
    bool ok = false;
    const QByteArray out = runPython(script, dbf, error, &ok);
    if (!ok) return {};
    const QJsonObject answer = QJsonDocument::fromJson(out).object();
    if (declared) *declared = answer.value(QStringLiteral("encoding")).toString();
    QList<QVariantMap> rows;
    for (const QJsonValue& v : answer.value(QStringLiteral("rows")).toArray()) rows << v.toObject().toVariantMap();
    return rows;
}

QList<QMap<QString, QByteArray>> dbfRaw(const QString& dbf, QString* error)
{
    // raw=True leaves field bytes undecoded; they travel as hex through JSON and fromHex restores
    // the exact stored bytes, padding included.
    const char* script = R"(
import json, sys
from dbfread import DBF
print(json.dumps([{k: v.hex() for k, v in record.items()} for record in DBF(sys.argv[1], raw=True)]))
)";
    bool ok = false;
    const QByteArray out = runPython(script, dbf, error, &ok);
    QList<QMap<QString, QByteArray>> rows;
    if (!ok) return rows;
    for (const QJsonValue& v : QJsonDocument::fromJson(out).array()) {
        QMap<QString, QByteArray> row;
        const QJsonObject record = v.toObject();
        for (auto it = record.begin(); it != record.end(); ++it) row.insert(it.key(), QByteArray::fromHex(it.value().toString().toLatin1()));
        rows << row;
    }
    return rows;
}

Summary ogrinfo(const QString& shp)
{
    Summary s;
    QProcess reader;
    // -ro opens read-only and -al lists every layer with all its features.
    reader.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), shp});
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        s.error = QStringLiteral("ogrinfo : ") + QString::fromLocal8Bit(reader.readAllStandardError()) + reader.errorString();
        return s;
    }
    // Even on success, standard error is kept in error, so warnings reach the caller.
    s.error = QString::fromLocal8Bit(reader.readAllStandardError()).trimmed();
    bool header = true;
    for (const QString& line : QString::fromLocal8Bit(reader.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // mid(15) skips the 15 characters of "Feature Count: ", keeping the count the header
        // announces, for comparison with the features actually listed.
        if (line.startsWith(QLatin1String("Feature Count: "))) s.announced = line.mid(15).trimmed().toInt();
        if (line.startsWith(QLatin1String("OGRFeature("))) {
            header = false;
            ++s.read;
        }
        // Field lines of the layer's header: "NAME: Type (width.decimals)".
        if (header && !line.startsWith(QLatin1Char(' ')) && line.contains(QLatin1String(": "))
            && line.trimmed().endsWith(QLatin1Char(')')) && !line.startsWith(QLatin1String("Extent")))
            s.fields << line.section(QLatin1Char(':'), 0, 0);
    }
    return s;
}

} // namespace ExportReadBack
