// The update check's FTP client against a stand-in FTPS server (vsftpd) on 127.0.0.1, with a
// certificate made for the test.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/FtpClient.h"

namespace {

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class FtpsServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0 || !QFile::exists("/usr/sbin/vsftpd")) GTEST_SKIP() << "vsftpd needs root here";
        root = dir.filePath("pub");
        QDir().mkpath(root);
        QDir().mkpath("/var/run/vsftpd/empty");
        TestSupport::writeFile(root + "/KaldoVer.txt", "Kaldo Géomatique\r\n1.1.0.40\r\n");
        for (const QString& path : {dir.path(), root, root + "/KaldoVer.txt"})
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        cert = dir.filePath("cert.pem");
        const QString key = dir.filePath("key.pem");
        ASSERT_TRUE(run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert}));
        port = freePort();
        const quint16 pasv = freePort();
        const QString config = QStringLiteral(
            "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
            "anonymous_enable=YES\nno_anon_password=YES\nanon_root=%2\nlocal_enable=NO\nwrite_enable=NO\n"
            "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
            "ssl_tlsv1=NO\nssl_sslv2=NO\nssl_sslv3=NO\nrequire_ssl_reuse=NO\n"
            "rsa_cert_file=%3\nrsa_private_key_file=%4\npasv_enable=YES\npasv_min_port=%5\npasv_max_port=%5\n"
            "pasv_address=127.0.0.1\nseccomp_sandbox=NO\nsecure_chroot_dir=/var/run/vsftpd/empty\n")
            .arg(port).arg(root, cert, key).arg(pasv);
        const QString configFile = TestSupport::writeFile(dir.filePath("vsftpd.conf"), config.toUtf8());
        server.start("/usr/sbin/vsftpd", {configFile});
        ASSERT_TRUE(server.waitForStarted(5000));
        for (int i = 0; i < 50; ++i) { // wait until it listens
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(100)) return;
            QThread::msleep(100);
        }
        FAIL() << "vsftpd did not start: " << server.readAllStandardError().toStdString();
    }
    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(3000);
        }
    }
    FtpClient::Account account(bool trusted) const
    {
        FtpClient::Account a;
        a.host = "127.0.0.1";
        a.port = port;
        a.user = "anonymous";
        a.password = "kaldo@example.org";
        a.caFile = trusted ? cert : QString();
        return a;
    }

    QTemporaryDir dir;
    QString root;
    QString cert;
    quint16 port = 0;
    QProcess server;
};

} // namespace

TEST_F(FtpsServer, DownloadsOverVerifiedTls)
{
    QTemporaryDir work;
    const QString local = work.filePath("KaldoVer.txt");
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
    EXPECT_FALSE(QFile::exists(work.filePath("absent.txt")));
}

TEST(FtpClientErrors, NoServerOrNoSettings)
{
    QTemporaryDir work;
    QString error;
    FtpClient::Account a;
    EXPECT_FALSE(FtpClient(a).download("KaldoVer.txt", work.filePath("v.txt"), &error));
    EXPECT_EQ(error, "Le serveur de mise à jour n'est pas configuré.");
    a.host = "127.0.0.1";
    a.port = freePort(); // nothing listens there
    a.timeoutMs = 1000;
    error.clear();
    EXPECT_FALSE(FtpClient(a).download("KaldoVer.txt", work.filePath("v.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}
