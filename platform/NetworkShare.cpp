/*
 * Tells whether a file lives on a network filesystem. It reads the statfs type number and the
 * filesystem type name of the file's folder, or of its nearest existing ancestor. Known network
 * type numbers count as network filesystems; FUSE mounts count only when their subtype name is a
 * known remote client. setProbe can install a function that replaces the real probe, and it
 * returns the previous one so that it can be put back.
 */
#include "platform/NetworkShare.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <sys/vfs.h>

namespace NetworkShare {

namespace {

// statfs() magic numbers of the kernel's network filesystems (linux/magic.h and the drivers).
constexpr quint64 kNfs = 0x6969;
constexpr quint64 kSmb = 0x517B;
constexpr quint64 kCifs = 0xFF534D42;
constexpr quint64 kSmb2 = 0xFE534D42;
constexpr quint64 kAfs = 0x5346414F;
constexpr quint64 kCoda = 0x73757245;
constexpr quint64 kNcp = 0x564C;
constexpr quint64 kV9fs = 0x01021997;
constexpr quint64 kCeph = 0x00C36400;
constexpr quint64 kFuse = 0x65735546;

Probe& probeRef()
{
    static Probe probe;
    return probe;
}

Filesystem realProbe(const QString& path)
{
    QFileInfo info(path);
    QString existing = info.absoluteFilePath();
    // Walks up to the nearest existing ancestor so that a file not yet created still gets a
    // filesystem. For "/mnt/s/new/f.txt", with "new" missing, it stops at "/mnt/s". At the root,
    // absolutePath equals the path itself, which ends the loop.
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    Filesystem fs;
    struct statfs st {};
    // Only the low 32 bits are kept so they compare with the 32-bit constants whatever the width
    // of f_type. If statfs fails, magic keeps Filesystem's default.
    if (statfs(QFile::encodeName(existing).constData(), &st) == 0) fs.magic = quint64(st.f_type) & 0xFFFFFFFFu;
    fs.typeName = QString::fromLatin1(QStorageInfo(existing).fileSystemType());
    return fs;
}

} // namespace

bool isNetworkFilesystem(const Filesystem& fs)
{
    switch (fs.magic) {
    case kNfs: case kSmb: case kCifs: case kSmb2: case kAfs: case kCoda: case kNcp: case kV9fs: case kCeph:
        return true;
    default:
        break;
    }
    const QString type = fs.typeName.toLower();
    // A filesystem that is neither listed above nor FUSE is local, whatever its name.
    if (fs.magic != kFuse && !type.startsWith(QLatin1String("fuse"))) return false;
    // FUSE: sshfs, cloud and share clients are remote; ntfs-3g, exfat and the like are local disks.
    static const QStringList remote = {
        QStringLiteral("sshfs"), QStringLiteral("rclone"), QStringLiteral("s3fs"), QStringLiteral("gcsfuse"),
        QStringLiteral("curlftpfs"), QStringLiteral("smbnetfs"), QStringLiteral("gvfsd-fuse"),
        QStringLiteral("glusterfs"), QStringLiteral("ceph-fuse"), QStringLiteral("davfs"), QStringLiteral("webdav"),
        QStringLiteral("nfs"), QStringLiteral("cifs"), QStringLiteral("smb")};
    // The subtype is the text after the first dot. "fuse.sshfs" gives "sshfs", which is remote,
    // while "fuseblk" gives an empty subtype, which matches no name.
    const QString subtype = type.section(QLatin1Char('.'), 1);
    for (const QString& name : remote)
        if (subtype.startsWith(name)) return true;
    return false;
}

Filesystem filesystemOf(const QString& path) { return realProbe(path); }

Probe setProbe(Probe probe)
{
    Probe previous = probeRef();
    probeRef() = std::move(probe);
    return previous;
}

bool isOnNetworkShare(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    // The folder is probed, not the file, and an installed probe takes the place of the real one.
    return isNetworkFilesystem(probeRef() ? probeRef()(folder) : realProbe(folder));
}

} // namespace NetworkShare
