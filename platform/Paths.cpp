#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Paths {

QString native(const QString& stored)
{
    QString p = stored;
    p.replace('\\', '/');
    return p;
}

QString join(const QString& folder, const QString& relative)
{
    QString a = native(folder);
    QString b = native(relative);
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    while (a.endsWith('/') && a.size() > 1) a.chop(1);
    while (b.startsWith('/')) b.remove(0, 1);
    return a + '/' + b;
}

QString join(const QStringList& parts)
{
    QString result;
    for (const QString& part : parts) result = result.isEmpty() ? native(part) : join(result, part);
    return result;
}

QString findExisting(const QString& path)
{
    const QString p = native(path);
    if (p.isEmpty()) return {};
    if (QFileInfo::exists(p)) return p;
    const bool absolute = p.startsWith('/');
    const QStringList parts = p.split('/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString& part : parts) {
        const QString exact = QDir(current).filePath(part);
        if (part == "." || part == ".." || QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QStringList entries =
            QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QString found;
        for (const QString& entry : entries)
            if (entry.compare(part, Qt::CaseInsensitive) == 0) { found = entry; break; }
        if (found.isEmpty()) return {};
        current = QDir(current).filePath(found);
    }
    if (!absolute && current.startsWith("./")) current.remove(0, 2);
    return current;
}

QString resolve(const QString& path)
{
    const QString found = findExisting(path);
    return found.isEmpty() ? native(path) : found;
}

bool exists(const QString& path) { return !findExisting(path).isEmpty(); }

QString safeFileName(const QString& name)
{
    QString n = name;
    n.replace('/', '_').replace('\\', '_').replace(QChar(0), '_');
    while (n.contains("..")) n.replace("..", "_");
    return n;
}

bool safeFileName(const QString& name, const QString& what, QString* safe, QString* error)
{
    const QString result = safeFileName(name).trimmed();
    if (result.isEmpty()) {
        if (error) *error = QStringLiteral("Le nom de fichier ne peut pas être formé : %1 est vide.").arg(what);
        return false;
    }
    if (safe) *safe = result;
    return true;
}

QString userFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + "/.kaldo";
    QDir().mkpath(folder);
    return folder;
}

QString programFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty()) dir = QDir::currentPath();
    return dir.endsWith('/') ? dir : dir + '/';
}

} // namespace Paths
