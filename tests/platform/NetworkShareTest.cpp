// A SQLite file on a network share is opened without the write-ahead log, and the user is told
// once where several workstations belong.
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/DbConnection.h"
#include "platform/NetworkShare.h"

namespace {

using NetworkShare::Filesystem;

TEST(NetworkShare, TellsNetworkFilesystemsFromLocalOnes)
{
    struct Case {
        quint64 magic;
        const char* type;
        bool network;
    };
    const Case cases[] = {
        {0x6969, "nfs4", true},              // NFS
        {0xFF534D42, "cifs", true},          // SMB through cifs
        {0xFE534D42, "smb3", true},          // SMB 2 and later
        {0x517B, "smbfs", true},             // the old SMB client
        {0x65735546, "fuse.sshfs", true},    // sshfs
        {0x65735546, "fuse.rclone", true},   // cloud storage
        {0x65735546, "fuse.gvfsd-fuse", true}, // a desktop's SMB browser
        {0x65735546, "fuseblk", false},      // ntfs-3g on a local disk
        {0x65735546, "fuse.exfat", false},
        {0xEF53, "ext4", false},
        {0x58465342, "xfs", false},
        {0x01021994, "tmpfs", false},
        {0x9123683E, "btrfs", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(NetworkShare::isNetworkFilesystem(Filesystem{c.magic, c.type}), c.network);
    }
    // The folder of the tests is on a local disk.
    QTemporaryDir dir;
    EXPECT_FALSE(NetworkShare::isOnNetworkShare(dir.filePath("x.db")));
}

TEST(NetworkShare, AFileOnAShareOpensWithTheRollbackJournalAndSaysSoOnce)
{
    QTemporaryDir local, share;
    const QString sharePath = share.path();
    const NetworkShare::Probe previous = NetworkShare::setProbe([&](const QString& folder) {
        return folder.startsWith(sharePath) ? Filesystem{0xFF534D42, "cifs"} : Filesystem{0xEF53, "ext4"};
    });
    Messages::Recorder messages;
    auto journal = [](const QString& name, const QString& path) {
        QSqlQuery q(DbConnection::openSqlite(name, path, true));
        q.exec("PRAGMA journal_mode");
        return q.next() ? q.value(0).toString() : QString();
    };
    EXPECT_EQ(journal("share_a", share.filePath("MDB/DataKaldo.mdb")), "delete");
    EXPECT_EQ(journal("share_b", share.filePath("MDB/Bd1_be.mdb")), "delete");
    EXPECT_EQ(journal("local_a", local.filePath("DataKaldo.mdb")), "wal");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().contains("partage réseau")) << messages.shown.first();
    EXPECT_TRUE(messages.shown.first().contains("(voir le fichier README)")) << messages.shown.first();
    EXPECT_FALSE(messages.shown.first().contains("Several")) << "a section named in English";

    // A file once opened with the log on a local disk, then reached through a share, leaves it.
    const QString moved = local.filePath("DataKaldo.mdb");
    DbConnection::closeConnection("local_a");
    NetworkShare::setProbe([](const QString&) { return Filesystem{0x6969, "nfs"}; });
    EXPECT_EQ(journal("local_b", moved), "delete");
    for (const char* name : {"share_a", "share_b", "local_b"}) DbConnection::closeConnection(name);
    NetworkShare::setProbe(previous);
}

} // namespace
