/*
 * Lists the files that make up a shapefile, builds its .qix spatial index through GDAL, and writes
 * a shapefile by handing the caller's writer a path in a staging folder. FileSetSwap then puts the
 * staged file set in place of the old one. The lists from parts and fieldIndexesBeside are what
 * both write and remove work on, so a name added to them is both swapped and deleted.
 */
#include "map/StagedShapefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cpl_error.h>
#include <gdal.h>

#include "platform/FileSetSwap.h"

namespace StagedShapefile {

QStringList parts(const QString& shp)
{
    const QFileInfo info(shp);
    QStringList list;
    // Names come from completeBaseName, so "a.b.shp" gives "a.b.dbf". All thirteen names are
    // listed whether or not the files exist.
    for (const char* ext : {"shp", "shx", "dbf", "prj", "cpg", "qpj", "qix", "sbn", "sbx", "ain", "aih", "ind", "idm"})
        list << info.dir().filePath(info.completeBaseName() + '.' + QLatin1String(ext));
    return list;
}

QStringList fieldIndexesBeside(const QString& shp)
{
    const QFileInfo info(shp);
    QStringList list;
    for (const QString& name : info.dir().entryList({info.completeBaseName() + QStringLiteral(".*.atx")}, QDir::Files))
        list << info.dir().filePath(name);
    return list;
}

bool hasSpatialIndex(const QString& shp)
{
    const QFileInfo info(shp);
    return QFileInfo::exists(info.dir().filePath(info.completeBaseName() + QStringLiteral(".qix")));
}

bool buildSpatialIndex(const QString& shp, QString* why)
{
    const QFileInfo info(shp);
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    CPLErrorReset();
    // Update mode is needed for CREATE SPATIAL INDEX, and the driver list limits the open to the
    // shapefile driver.
    GDALDatasetH ds = GDALOpenEx(QFile::encodeName(shp).constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, nullptr, nullptr);
    if (ds) {
        const QByteArray sql = "CREATE SPATIAL INDEX ON \"" + info.completeBaseName().toUtf8() + '"';
        if (OGRLayerH result = GDALDatasetExecuteSQL(ds, sql.constData(), nullptr, nullptr))
            GDALDatasetReleaseResultSet(ds, result);
        GDALClose(ds);
    }
    // Success needs three things: the dataset opened, no error of failure level since
    // CPLErrorReset, and a .qix present on disk. A statement that ran quietly without writing the
    // file still fails. The reason is whatever GDAL last reported.
    if (ds && CPLGetLastErrorType() < CE_Failure && hasSpatialIndex(shp)) return true;
    *why = QStringLiteral("son index spatial (.qix) n'a pas pu être refait : %1")
               .arg(QString::fromUtf8(CPLGetLastErrorMsg()).trimmed());
    return false;
}

bool write(const QString& target, const std::function<bool(const QString&, QString*)>& writer, QString* error)
{
    const QFileInfo info(target);
    QStringList names;
    // FileSetSwap receives bare file names, with the folder and base name passed separately. The
    // target's sidecars and its field indexes form the set it replaces.
    for (const QString& part : parts(info.absoluteFilePath()) + fieldIndexesBeside(info.absoluteFilePath()))
        names << QFileInfo(part).fileName();
    return FileSetSwap::replace(info.absolutePath(), info.completeBaseName(), names, [&](const QString& folder, QString* why) {
        QString reason;
        // The writer gets the target's own file name inside the staging folder, so the parts it
        // makes carry the target's base name.
        if (writer(QDir(folder).filePath(info.fileName()), &reason)) return true;
        *why = QStringLiteral("Impossible de créer le fichier %1 : %2").arg(target, reason);
        return false;
    }, error);
}

bool remove(const QString& shp)
{
    bool ok = true;
    for (const QString& part : parts(shp) + fieldIndexesBeside(shp))
        if (QFile::exists(part) && !QFile::remove(part)) ok = false;
    return ok;
}

} // namespace StagedShapefile
