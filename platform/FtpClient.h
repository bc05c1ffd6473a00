#pragma once
// FTP over explicit TLS (TLS 1.2 or later, server certificate verified), passive mode, binary
// transfers, IPv4, time-outs in milliseconds. Plain FTP only to a host the account lists as
// unable to speak TLS, and only for an anonymous account: a password never leaves without TLS. The client keeps its connection from one request to the next; remote
// paths are taken from the folder the account logs into ("/" is that folder).
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/Transfer.h"

class CurlEasy;

class FtpClient {
public:
    struct Account {
        QString host;
        int port = 21;
        QString user;
        QString password;
        QString caFile;         // extra certificate authority to trust (self-signed servers)
        int timeoutMs = 3000;
        QStringList plainHosts; // hosts reached without TLS
    };
    // The account of the update server, from the settings (always over TLS).
    static Account updateServer();
    // The transfer window's server: Transfert/* settings.
    static Account transferServer();

    explicit FtpClient(Account account);
    ~FtpClient();
    void setProgress(Transfer::Progress progress);

    // Downloads remotePath into localFile (overwritten, no resume) through a temporary name.
    // False with a message when the transfer fails; a partial download never replaces an
    // existing file.
    bool download(const QString& remotePath, const QString& localFile, QString* error);
    // Logs in and answers the server's system description (its answer to SYST).
    bool login(QString* system, QString* error);
    // The raw lines of the folder's detailed listing.
    bool list(const QString& folder, QStringList* lines, QString* error);
    // True when the server lets the client into the folder.
    bool enterFolder(const QString& folder, QString* error);
    // Sends localFile as remotePath: written under a temporary remote name, then renamed, so
    // that a failed upload never leaves a half file under the real name.
    bool upload(const QString& localFile, const QString& remotePath, QString* error);
    // What the last failed request met.
    const Transfer::Failure& lastFailure() const { return failure_; }

private:
    bool begin(const QString& remotePath, QString* error);
    bool finish(QString* error);
    Account account_;
    std::unique_ptr<CurlEasy> curl_;
    Transfer::Failure failure_;
    QByteArray user_, password_;
};
