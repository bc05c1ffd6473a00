#pragma once
// A GPS receiver plugged in as a drive: a mounted folder holding Garmin/GPX (any letter case) and
// Garmin/GarminDevice.xml with the receiver's <Id>. The bus the drive sits on is not asked: the
// folder and the identity decide. Callers hand the mounted folders (tests make their own).
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace GpsReceiver {

struct Found {
    QString root;      // the mounted folder
    QString gpxFolder; // its Garmin/GPX folder as it is spelled on the disk
    QString id;        // text between <Id> and </Id>
};

// The mounted folders of the machine (QStorageInfo::mountedVolumes()), unless a lookup was put in
// place with setMountedFolders.
QStringList mountedFolders();
// Puts a lookup of the mounted folders in place (tests plug in folders they made); an empty one
// gives back the machine's. Answers the previous lookup.
std::function<QStringList()> setMountedFolders(std::function<QStringList()> lookup);

// The last mounted folder that is a receiver with an identity, as the drives were tried in order.
std::optional<Found> find(const QStringList& mounts);

} // namespace GpsReceiver
