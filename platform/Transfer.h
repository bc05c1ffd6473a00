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
        Redirect,  // a redirect refused (to a plain or unknown scheme) or too many of them
        Other,
    };
    Kind kind = None;
    long httpStatus = 0;
    int socketError = 0;   // errno of the failed connection
    QString libraryCode;   // the transfer library's name for the failure
    QString text;          // French, for the user (describe(), or the program's own reason)
    QString detail;        // the transfer library's own text (an HTTP status line), empty when none
    bool isNetwork() const
    {
        return kind == Closed || kind == Socket || kind == Tls || kind == Timeout || kind == Redirect || kind == Other;
    }
};

// What the user reads of a failed transfer: one French sentence per kind (time-out, certificate
// not trusted, certificate of another host, no TLS offered, refused redirect, server error,
// server unreachable, file missing) naming the server's host, then a detail line in French: what
// the transfer library's code means (its name for the codes few users meet), or the server's
// status line. libraryText, the library's own English words, only helps choose the sentence.
// status: the HTTP status for an Http failure.
QString describe(Failure::Kind kind, const QString& libraryCode, const QString& libraryText, const QString& host,
                 int timeoutMs, long status = 0);

// The transfer library's code ("CURLE_COULDNT_CONNECT") in French; the code itself for the rare
// ones ("erreur CURLE_… de la bibliothèque de transfert").
QString libraryCodeInFrench(const QString& libraryCode);

} // namespace Transfer
