/*
 * Lists the folders that hold a project's layer files by reading the datasource elements of the
 * project XML directly. It then runs FileSetSwap::recover on each folder, so interrupted rewrites
 * are settled before any layer is loaded. The project's own folder always comes first, even when
 * the file can't be read.
 */
#include "map/ProjectFolders.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include "platform/FileSetSwap.h"

namespace ProjectFolders {

QStringList of(const QString& projectFile)
{
    const QFileInfo project(projectFile);
    QStringList folders{project.absolutePath()};
    QFile file(projectFile);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file)) return folders;
    const QDomNodeList sources = doc.elementsByTagName(QStringLiteral("datasource"));
    for (int i = 0; i < sources.count(); ++i) {
        // "./Peuplements.shp|layername=Peuplements": the file is the part before the options.
        const QString path = sources.at(i).toElement().text().section(QLatin1Char('|'), 0, 0).trimmed();
        // Sources with "://" (services) or "=" (provider options with no file before the bar) name
        // no local file and add no folder.
        if (path.isEmpty() || path.contains(QLatin1String("://")) || path.contains(QLatin1Char('='))) continue;
        const QFileInfo layer(QDir(project.absolutePath()).absoluteFilePath(path));
        const QString folder = QDir::cleanPath(layer.absolutePath());
        if (!folders.contains(folder) && QFileInfo(folder).isDir()) folders << folder;
    }
    return folders;
}

QStringList recoverInterruptedWrites(const QString& projectFile, const QStringList& moreFolders)
{
    QStringList folders = of(projectFile);
    for (const QString& f : moreFolders)
        if (!f.isEmpty() && !folders.contains(QDir::cleanPath(f))) folders << QDir::cleanPath(f);
    QStringList lines;
    for (const QString& folder : folders) lines << FileSetSwap::recover(folder);
    return lines;
}

} // namespace ProjectFolders
