/*
 * Finds a receiver among mounted folders. The folder list comes from a replaceable lookup kept in
 * this file. find() keeps a folder only if it holds the GPX folder and a device file whose <Id>
 * line gives a non-empty identity.
 */
#include "map/GpsReceiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include "platform/Paths.h"

namespace GpsReceiver {

namespace {
std::function<QStringList()> lookup_;
}

std::function<QStringList()> setMountedFolders(std::function<QStringList()> lookup)
{
    // Swapping installs the new lookup and hands back the old one, so a test can put it back; an
    // empty function makes mountedFolders fall back to QStorageInfo.
    std::swap(lookup, lookup_);
    return lookup;
}

QStringList mountedFolders()
{
    if (lookup_) return lookup_();
    QStringList folders;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) folders << volume.rootPath();
    return folders;
}

namespace {

// The identity on the first line of the device file holding "<Id>".
QString identity(const QString& deviceFile)
{
    QFile file(deviceFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        const int start = line.indexOf(QLatin1String("<Id>"));
        if (start < 0) continue;
        const int end = line.indexOf(QLatin1String("</Id>"), start);
        // 4 is the length of "<Id>"; without "</Id>" on the same line, the rest of the line is
        // taken.
        return line.mid(start + 4, end < 0 ? -1 : end - start - 4).trimmed();
    }
    return {};
}

} // namespace

std::optional<Found> find(const QStringList& mounts)
{
    std::optional<Found> found;
    for (const QString& root : mounts) {
        const QString gpx = Paths::findExisting(QDir(root).filePath(QStringLiteral("Garmin/GPX")));
        if (gpx.isEmpty() || !QFileInfo(gpx).isDir()) continue;
        const QString device = Paths::findExisting(QDir(root).filePath(QStringLiteral("Garmin/GarminDevice.xml")));
        const QString id = device.isEmpty() ? QString() : identity(device);
        if (id.isEmpty()) continue;
        // Later matches overwrite earlier ones, so the last receiver in mounts wins.
        found = Found{root, gpx, id};
    }
    return found;
}

} // namespace GpsReceiver
