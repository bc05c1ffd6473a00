#pragma once
// FTP over explicit TLS (TLS 1.2 or later, server certificate verified), passive mode, binary
// transfers, IPv4, time-outs in milliseconds.
#include <QString>

class FtpClient {
public:
    struct Account {
        QString host;
        int port = 21;
        QString user;
        QString password;
        QString caFile;       // extra certificate authority to trust (self-signed servers)
        int timeoutMs = 3000;
    };
    // The account of the update server, from the settings.
    static Account updateServer();

    explicit FtpClient(Account account) : account_(std::move(account)) {}
    // Downloads remotePath into localFile (overwritten, no resume). False with a message when the
    // transfer fails; a partial download never replaces an existing file.
    bool download(const QString& remotePath, const QString& localFile, QString* error);
private:
    Account account_;
};
