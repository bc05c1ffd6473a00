#include "map/StagedShapefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/FileSetSwap.h"

namespace StagedShapefile {

QStringList parts(const QString& shp)
{
    const QFileInfo info(shp);
    QStringList list;
    for (const char* ext : {"shp", "shx", "dbf", "prj", "cpg", "qpj", "sbn", "sbx"})
        list << info.dir().filePath(info.completeBaseName() + '.' + QLatin1String(ext));
    return list;
}

bool write(const QString& target, const std::function<bool(const QString&, QString*)>& writer, QString* error)
{
    const QFileInfo info(target);
    QStringList names;
    for (const QString& part : parts(info.absoluteFilePath())) names << QFileInfo(part).fileName();
    return FileSetSwap::replace(info.absolutePath(), info.completeBaseName(), names, [&](const QString& folder, QString* why) {
        QString reason;
        if (writer(QDir(folder).filePath(info.fileName()), &reason)) return true;
        *why = QStringLiteral("Impossible de créer le fichier %1 : %2").arg(target, reason);
        return false;
    }, error);
}

bool remove(const QString& shp)
{
    bool ok = true;
    for (const QString& part : parts(shp))
        if (QFile::exists(part) && !QFile::remove(part)) ok = false;
    return ok;
}

} // namespace StagedShapefile
