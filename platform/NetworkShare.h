#pragma once
// Whether a folder sits on a network filesystem. SQLite's write-ahead log keeps its index in
// shared memory that only processes of one host see: on an NFS or SMB share, two workstations
// writing through it corrupt the database. Such a file is opened with the rollback journal.
#include <QString>
#include <functional>

namespace NetworkShare {

// What the kernel says of a mount: the statfs() magic number and the mount's type name as
// /proc/self/mountinfo gives it ("nfs4", "cifs", "fuse.sshfs"). FUSE mounts share one magic
// number, local ones included: their type name tells a network one apart.
struct Filesystem {
    quint64 magic = 0;
    QString typeName;
};

bool isNetworkFilesystem(const Filesystem& fs);

// The filesystem of an existing path (its nearest existing parent folder otherwise).
Filesystem filesystemOf(const QString& path);

// Replaces how paths are probed (tests give a type instead of mounting a share); an empty
// function restores the real probe. Answers the previous one.
using Probe = std::function<Filesystem(const QString& path)>;
Probe setProbe(Probe probe);

// isNetworkFilesystem of the folder holding file, through the current probe.
bool isOnNetworkShare(const QString& file);

} // namespace NetworkShare
