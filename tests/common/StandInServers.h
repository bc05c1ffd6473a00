#pragma once
// Stand-in servers for the transfer tests, all on 127.0.0.1: a test certificate authority with
// good, expired, self-signed and wrong-host server certificates; vsftpd serving a folder over
// FTPS (or plain FTP); Debian's python3 serving a folder over HTTPS (or plain HTTP).
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace StandIn {

quint16 freePort();
// Runs a program to its end; false when it fails (its error output in *output).
bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
// Opens permissions so that the servers' unprivileged users can read the files.
void openToAll(const QString& path);

// Keys and certificates made by openssl for one test. Each server certificate is a PEM file
// holding the certificate; the key files sit beside.
struct Pki {
    bool make(QString* error);
    QTemporaryDir dir;
    QString caFile;       // the authority the clients trust
    QString goodCert, goodKey;       // 127.0.0.1, valid
    QString expiredCert, expiredKey; // 127.0.0.1, expired last year
    QString selfCert, selfKey;       // 127.0.0.1, signed by itself
    QString otherHostCert, otherHostKey; // valid, for another host
};

class Ftp {
public:
    ~Ftp();
    // Serves root (anonymous) with the given certificate, or plainly when certFile is empty;
    // writable: uploads and renames allowed in root's sub-folders that are open to all.
    bool start(const QString& root, const QString& certFile, const QString& keyFile, bool writable, QString* error);
    static bool available(QString* why);
    quint16 port = 0;
private:
    QTemporaryDir dir_;
    QProcess server_;
};

class Web {
public:
    ~Web();
    // Serves root; "/close" closes the connection without an answer, "/slow" answers after 5 s,
    // "/to?<address>" redirects.
    bool start(const QString& root, const QString& certFile, const QString& keyFile, QString* error);
    quint16 port = 0;
private:
    QProcess server_;
};

} // namespace StandIn
