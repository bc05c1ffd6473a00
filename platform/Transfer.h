#pragma once
// What every network transfer of the program shares (FTP over TLS, HTTPS): certificate checks,
// time-outs, the few hosts allowed without TLS, a progress hook, and how a failure is described.
// The clients (FtpClient, HttpsClient) are thin users of this layer.
#include <QString>
#include <QStringList>
#include <functional>

namespace Transfer {

struct Security {
    QString caFile;         // extra certificate authority to trust (PEM), besides the system's
    int timeoutMs = 3000;   // connection, answer and stall time-out
    QStringList plainHosts; // hosts that cannot speak TLS and may be reached without it
    bool allowsPlain(const QString& host) const;
};

// Transfert/Certificats, Transfert/DelaiMs, Transfert/HotesSansTls.
Security fromSettings();

// Called about every 50 ms, on the caller's thread, while a transfer runs; answer false to abort
// the transfer.
using Progress = std::function<bool()>;

struct Failure {
    enum Kind {
        None,
        Refused,   // the program refused the address (scheme, plain transfer not allowed)
        Http,      // the server answered with an HTTP error status
        Closed,    // the server closed the connection without an answer
        Socket,    // the connection could not be made (nothing listening, unreachable host)
        Tls,       // certificate refused or TLS handshake failed
        Timeout,
        Missing,   // the remote file or folder does not exist or cannot be entered
        Local,     // a local file could not be read or written
        Aborted,   // the progress hook stopped the transfer
        Other,
    };
    Kind kind = None;
    long httpStatus = 0;
    int socketError = 0;   // errno of the failed connection
    QString libraryCode;   // the transfer library's name for the failure
    QString text;
    bool isNetwork() const { return kind == Closed || kind == Socket || kind == Tls || kind == Timeout || kind == Other; }
};

} // namespace Transfer
