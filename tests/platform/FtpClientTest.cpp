// The update check's FTP client against a stand-in FTPS server (vsftpd) on 127.0.0.1, with a
// certificate made for the test.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "StandInServers.h"
#include "TestSupport.h"
#include "platform/FtpClient.h"

namespace {

class FtpsServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!StandIn::Ftp::available(&why)) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(pki.make(&why)) << why;
        root = dir.filePath("pub");
        QDir().mkpath(root);
        // The content has CRLF line ends and an accented character, and the tests compare raw
        // bytes, so the download must keep the file byte for byte.
        TestSupport::writeFile(root + "/KaldoVer.txt", "Kaldo Géomatique\r\n1.1.0.40\r\n");
        // The file itself and each directory on its path are opened, not the file alone.
        for (const QString& path : {dir.path(), root, root + "/KaldoVer.txt"}) StandIn::openToAll(path);
        ASSERT_TRUE(server.start(root, pki.goodCert, pki.goodKey, false, &why)) << why;
        port = server.port;
    }
    // Passing false leaves caFile empty; the untrusted test shows the download is then refused.
    FtpClient::Account account(bool trusted) const
    {
        FtpClient::Account a;
        a.host = "127.0.0.1";
        a.port = port;
        a.user = "anonymous";
        a.password = "kaldo@example.org";
        a.caFile = trusted ? pki.caFile : QString();
        return a;
    }

    StandIn::Pki pki;
    QTemporaryDir dir;
    QString root;
    quint16 port = 0;
    // Members are destroyed in reverse order of declaration, so the server is destroyed first,
    // before dir removes the files it serves.
    StandIn::Ftp server;
};

} // namespace

TEST_F(FtpsServer, DownloadsOverVerifiedTls)
{
    QTemporaryDir work;
    const QString local = work.filePath("KaldoVer.txt");
    // The file already exists, so the test shows a download replaces it.
    TestSupport::writeFile(local, "old content");
    QString error;
    ASSERT_TRUE(FtpClient(account(true)).download("KaldoVer.txt", local, &error)) << error;
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Kaldo Géomatique\r\n1.1.0.40\r\n"));
}

TEST_F(FtpsServer, RefusesAnUntrustedCertificateAndKeepsTheOldFile)
{
    QTemporaryDir work;
    const QString local = work.filePath("KaldoVer.txt");
    // The failed download must leave this earlier content unchanged.
    TestSupport::writeFile(local, "old content");
    QString error;
    EXPECT_FALSE(FtpClient(account(false)).download("KaldoVer.txt", local, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old content"));
}

TEST_F(FtpsServer, MissingFileIsAnError)
{
    QTemporaryDir work;
    QString error;
    EXPECT_FALSE(FtpClient(account(true)).download("absent.txt", work.filePath("absent.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
    // A missing remote file must not leave an empty local file behind.
    EXPECT_FALSE(QFile::exists(work.filePath("absent.txt")));
}

TEST(FtpClientErrors, NoServerOrNoSettings)
{
    QTemporaryDir work;
    QString error;
    FtpClient::Account a;
    // A default Account has no host, so the client gives the not-configured message.
    EXPECT_FALSE(FtpClient(a).download("KaldoVer.txt", work.filePath("v.txt"), &error));
    EXPECT_EQ(error, "Le serveur de mise à jour n'est pas configuré.");
    a.host = "127.0.0.1";
    a.port = StandIn::freePort(); // nothing listens there
    // Nothing listens on the free port; the short timeout keeps the failure quick.
    a.timeoutMs = 1000;
    error.clear();
    EXPECT_FALSE(FtpClient(a).download("KaldoVer.txt", work.filePath("v.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}
