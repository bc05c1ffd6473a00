#include "StandInServers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <unistd.h>

#include "TestSupport.h"

namespace StandIn {

// A port below the system's ephemeral range (32768 and up): a port the system handed out could be
// given again to another test's outgoing connection before the stand-in server binds it.
quint16 freePort()
{
    // Tries up to 200 random ports. Each QTcpServer closes at the end of its iteration, so a
    // successful listen only shows that the port was free at that moment; the caller binds it
    // again later.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // bounded(12000) gives 0 to 11999, so ports run from 20000 to 31999.
        const quint16 port = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, port)) return port;
    }
    // After 200 failures, it falls back to a port the system chooses by listening on port 0.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

bool run(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess p;
    p.start(program, arguments);
    // Success needs all three: the program finished within 30 s, did not crash, and exited with
    // code 0. A timeout leaves ok false.
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Standard error comes first in the combined text, so openssl's diagnostics lead the message
    // that fail() reports.
    if (output) *output = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
    return ok;
}

void openToAll(const QString& path)
{
    // Sets mode 0755: the owner keeps write access, while group and others get read and traverse
    // but no write.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

bool Pki::make(QString* error)
{
    const QDir d(dir.path());
    caFile = d.filePath("ca.pem");
    const QString caKey = d.filePath("ca.key");
    QString out;
    // fail pairs the step name with out. Every run call shares out, so out holds the output of the
    // call that just failed.
    auto fail = [&](const char* step) {
        if (error) *error = QStringLiteral("%1: %2").arg(QLatin1String(step), out);
        return false;
    };
    // The authority is self-signed in one step, with an unencrypted key (-nodes), and is valid for
    // two days.
    if (!run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Test CA",
                         "-keyout", caKey, "-out", caFile}, &out))
        return fail("ca");
    // openssl ca writes its own dates, past ones included, from a minimal configuration.
    TestSupport::writeFile(d.filePath("index.txt"), "");
    // `openssl ca` needs an empty index database and a serial file to exist before it signs
    // anything.
    TestSupport::writeFile(d.filePath("serial"), "1000\n");
    const QString config = TestSupport::writeFile(d.filePath("ca.cnf"), QStringLiteral(
        "[ca]\ndefault_ca=test\n[test]\ndatabase=%1/index.txt\nnew_certs_dir=%1\nserial=%1/serial\n"
        "default_md=sha256\npolicy=any\nunique_subject=no\nx509_extensions=ip\n"
        "[any]\ncommonName=supplied\n[ip]\nsubjectAltName=IP:127.0.0.1\n[other]\nsubjectAltName=DNS:other.invalid\n")
        .arg(dir.path()).toUtf8());
    // issue makes a key and a signing request, then signs the request with the authority. extra
    // carries the validity options. Because of the &&, a failed request skips signing and leaves
    // its error in out.
    auto issue = [&](const QString& name, const QString& cn, const QStringList& extra, QString* cert, QString* key) {
        *key = d.filePath(name + ".key");
        *cert = d.filePath(name + ".pem");
        const QString csr = d.filePath(name + ".csr");
        return run("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + cn, "-keyout", *key, "-out", csr},
                   &out)
            && run("openssl", QStringList{"ca", "-batch", "-notext", "-config", config, "-cert", caFile, "-keyfile", caKey,
                                          "-in", csr, "-out", *cert} + extra, &out);
    };
    if (!issue("good", "127.0.0.1", {"-days", "1"}, &goodCert, &goodKey)) return fail("good");
    // The start and end dates both lie in the past, so this certificate is expired from the moment
    // it is issued.
    if (!issue("expired", "127.0.0.1", {"-startdate", "20240101000000Z", "-enddate", "20240201000000Z"}, &expiredCert,
               &expiredKey))
        return fail("expired");
    // Uses the [other] section, so the only alternative name is DNS:other.invalid, even though the
    // key pair is otherwise valid.
    if (!issue("otherhost", "other.invalid", {"-days", "1", "-extensions", "other"}, &otherHostCert, &otherHostKey))
        return fail("other host");
    selfCert = d.filePath("self.pem");
    selfKey = d.filePath("self.key");
    if (!run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", selfKey, "-out", selfCert}, &out))
        return fail("self-signed");
    // Opens every file, then the folder itself; the folder's execute bit is what lets other users
    // reach the files inside it.
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files)) openToAll(d.filePath(f));
    openToAll(dir.path());
    return true;
}

namespace {
// Runs up to 100 rounds of a 100 ms connect attempt followed by a 50 ms pause. It gives up early
// once the child has exited, so a server that dies at start-up is reported without waiting out the
// loop.
bool waitListening(quint16 port, QProcess& server)
{
    for (int i = 0; i < 100; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(100)) return true;
        if (server.state() == QProcess::NotRunning) return false;
        QThread::msleep(50);
    }
    return false;
}

// Kills rather than terminates, and waits at most 3 s. A process that never started or already
// finished is left alone.
void stop(QProcess& server)
{
    if (server.state() == QProcess::NotRunning) return;
    server.kill();
    server.waitForFinished(3000);
}
} // namespace

bool Ftp::available(QString* why)
{
    // Root is checked first, then the binary. *why receives the first reason found and must not be
    // null.
    if (geteuid() != 0) *why = "vsftpd needs root here";
    else if (!QFile::exists("/usr/sbin/vsftpd")) *why = "vsftpd is not installed";
    else return true;
    return false;
}

Ftp::~Ftp() { stop(server_); }

bool Ftp::start(const QString& root, const QString& certFile, const QString& keyFile, bool writable, QString* error)
{
    // vsftpd's secure_chroot_dir, named in the configuration below, must exist.
    QDir().mkpath("/var/run/vsftpd/empty");
    // Both the configuration folder and root are opened so that the server's unprivileged users
    // can read them.
    openToAll(dir_.path());
    openToAll(root);
    port = freePort();
    // pasv_min_port and pasv_max_port are both set to this value, so every passive data connection
    // uses this one port.
    const quint16 pasv = freePort();
    // An empty certFile gives plain FTP. Otherwise TLS is required on anonymous control and data
    // connections, TLS 1.0, SSLv2 and SSLv3 are turned off, and session reuse is not required.
    const QString tls = certFile.isEmpty()
        ? QStringLiteral("ssl_enable=NO\n")
        : QStringLiteral("ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
                         "ssl_tlsv1=NO\nssl_sslv2=NO\nssl_sslv3=NO\nrequire_ssl_reuse=NO\n"
                         "rsa_cert_file=%1\nrsa_private_key_file=%2\n").arg(certFile, keyFile);
    const QString write = writable
        ? QStringLiteral("write_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\n")
        : QStringLiteral("write_enable=NO\n");
    // background=NO keeps vsftpd in the foreground, so server_ remains its handle and stop() can
    // kill it.
    const QString config = QStringLiteral(
        "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
        "anonymous_enable=YES\nno_anon_password=YES\nanon_root=%2\nlocal_enable=NO\n"
        "pasv_enable=YES\npasv_min_port=%3\npasv_max_port=%3\npasv_address=127.0.0.1\n"
        "seccomp_sandbox=NO\nsecure_chroot_dir=/var/run/vsftpd/empty\n").arg(port).arg(root).arg(pasv)
        + tls + write;
    const QString configFile = TestSupport::writeFile(QDir(dir_.path()).filePath("vsftpd.conf"), config.toUtf8());
    server_.start("/usr/sbin/vsftpd", {configFile});
    // Success means the process started and port accepts connections; otherwise vsftpd's standard
    // error explains the failure.
    if (server_.waitForStarted(5000) && waitListening(port, server_)) return true;
    if (error) *error = "vsftpd did not start: " + QString::fromLocal8Bit(server_.readAllStandardError());
    return false;
}

Web::~Web() { stop(server_); }

bool Web::start(const QString& root, const QString& certFile, const QString& keyFile, QString* error)
{
    const QString script = TestSupport::sourceDir() + "/tests/common/web_stand_in.py";
    // Arguments go through as given, so an empty certFile and keyFile reach the script as empty
    // strings.
    server_.start("/usr/bin/python3", {script, root, certFile, keyFile});
    // The script must print its first output line within 10 s.
    if (!server_.waitForStarted(5000) || !server_.waitForReadyRead(10000)) {
        if (error) *error = "python3 did not start: " + QString::fromLocal8Bit(server_.readAllStandardError());
        return false;
    }
    // Text that is not a number makes toUInt return 0, which fails the check below. For example,
    // "8443\n" trims to 8443.
    port = quint16(server_.readLine().trimmed().toUInt());
    // No error text is set when this check fails.
    return port != 0 && waitListening(port, server_);
}

} // namespace StandIn
