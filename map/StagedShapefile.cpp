#include "map/StagedShapefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
    QTemporaryDir staging(info.dir().filePath(QStringLiteral(".kaldo-XXXXXX")));
    if (!staging.isValid()) {
        if (error) *error = QStringLiteral("Impossible d'écrire dans le répertoire %1").arg(info.absolutePath());
        return false;
    }
    const QString staged = staging.filePath(info.completeBaseName() + QStringLiteral(".shp"));
    QString why;
    if (!writer(staged, &why)) {
        if (error) *error = QStringLiteral("Impossible de créer le fichier %1 : %2").arg(target, why);
        return false;
    }
    const QStringList targets = parts(info.absoluteFilePath());
    const QStringList sources = parts(staged);
    for (int i = 0; i < targets.size(); ++i) {
        QFile::remove(targets.at(i));
        if (!QFile::exists(sources.at(i))) continue;
        if (!QFile::rename(sources.at(i), targets.at(i))) {
            staging.setAutoRemove(false); // the new files stay where they were written
            if (error)
                *error = QStringLiteral("Impossible de remplacer le fichier %1 ; la nouvelle couche est dans %2")
                             .arg(targets.at(i), staging.path());
            return false;
        }
    }
    return true;
}

bool remove(const QString& shp)
{
    bool ok = true;
    for (const QString& part : parts(shp))
        if (QFile::exists(part) && !QFile::remove(part)) ok = false;
    return ok;
}

} // namespace StagedShapefile
