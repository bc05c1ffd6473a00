#pragma once
// HTTP client of the program: TLS verified, "http://" addresses asked over "https://" unless the
// host is one allowed without TLS and the request carries no secret (an Authorization, cookie,
// token or key header, a user in the address, or a body the caller marks secret), redirects
// followed to "https" only, no other scheme ("file:" and the like are refused). One client per
// caller; it keeps its connection between requests.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

#include "platform/Transfer.h"

class CurlEasy;
class QIODevice;

class HttpsClient {
public:
    explicit HttpsClient(Transfer::Security security = Transfer::fromSettings());
    ~HttpsClient();

    // Request header lines ("Accept: text/html, */*") sent with every request.
    void setHeaders(const QList<QByteArray>& headers) { headers_ = headers; }
    void setUserAgent(const QByteArray& agent) { userAgent_ = agent; }
    void setProgress(Transfer::Progress progress);
    // Off: a redirect answer is handed back as it is (its 3xx status) instead of followed, for
    // requests whose headers must not go anywhere else.
    void setFollowRedirects(bool follow) { followRedirects_ = follow; }
    // The requests' bodies hold a secret (a password posted): never sent without TLS.
    void setCarriesSecret(bool secret) { secretBody_ = secret; }

    struct Reply {
        bool ok = false;
        long status = 0;
        QByteArray body;
        Transfer::Failure failure;
    };
    Reply get(const QString& url);
    Reply post(const QString& url, const QByteArray& body, const QByteArray& contentType);
    Reply put(const QString& url, const QByteArray& body, const QByteArray& contentType);
    // GET into localFile through a temporary name, renamed once complete: an existing file is
    // never truncated by a failed download.
    bool download(const QString& url, const QString& localFile, Transfer::Failure* failure);

    // The address that is actually asked: scheme checked, "http" upgraded (always when the request
    // carries a secret); empty with a Refused failure when the address may not be reached.
    static QString effectiveUrl(const QString& url, const Transfer::Security& security, Transfer::Failure* failure,
                                bool* plain = nullptr, bool secret = false);
    // Whether a header line carries a secret (Authorization, Cookie, or a name holding "token",
    // "key" or "password").
    static bool isSecretHeader(const QByteArray& line);

private:
    Reply request(const QString& url, const QByteArray* postBody, const QByteArray& contentType, QIODevice* sink,
                  const char* method = nullptr);
    Transfer::Security security_;
    std::unique_ptr<CurlEasy> curl_;
    QList<QByteArray> headers_;
    QByteArray userAgent_ = "Kaldo";
    bool followRedirects_ = true;
    bool secretBody_ = false;
};
