/*
 * Sends HTTP requests for its caller over one libcurl handle (CurlEasy) that lives as long as the
 * client. get, post, put and download all pass through request. request first asks effectiveUrl
 * whether the address may be reached and whether it may go without TLS, then sets the handle from
 * the client's headers, user agent and redirect setting, performs the transfer and reads back the
 * status and body. isSecretHeader and the secret-body flag decide whether a request counts as
 * secret, and a secret request is never reached plainly.
 */
#include "platform/HttpsClient.h"

#include <QSaveFile>
#include <QUrl>

#include "platform/CurlEasy.h"

HttpsClient::HttpsClient(Transfer::Security security)
    : security_(std::move(security)), curl_(std::make_unique<CurlEasy>())
{
}

HttpsClient::~HttpsClient() = default;

void HttpsClient::setProgress(Transfer::Progress progress) { curl_->setProgress(std::move(progress)); }

bool HttpsClient::isSecretHeader(const QByteArray& line)
{
    // The name is the text before the first colon, trimmed and lower-cased. With no colon, indexOf
    // gives -1 and left(-1) keeps the whole line. For example, "X-Api-Key: abc" gives "x-api-key",
    // which holds "key".
    const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
    return name == "authorization" || name == "proxy-authorization" || name == "cookie" || name.contains("token")
           || name.contains("key") || name.contains("password");
}

QString HttpsClient::effectiveUrl(const QString& url, const Transfer::Security& security, Transfer::Failure* failure,
                                  bool* plain, bool secret)
{
    QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    const bool known = scheme == "http" || scheme == "https";
    // Refused here: an address StrictMode rejects, any scheme other than http or https (such as
    // "file:"), or an address with no host. The empty return is what request checks before
    // touching the handle.
    if (!u.isValid() || !known || u.host().isEmpty()) {
        if (failure) {
            failure->kind = Transfer::Failure::Refused;
            failure->libraryCode = QStringLiteral("CURLE_UNSUPPORTED_PROTOCOL");
            failure->text = QStringLiteral("Adresse refusée (seules les adresses http et https sont permises) : %1")
                                .arg(url);
        }
        return {};
    }
    // The exception list serves hosts reached without secrets: a token, key or password never
    // leaves without verified TLS.
    const bool isPlain = scheme == "http" && security.allowsPlain(u.host()) && !secret && u.userInfo().isEmpty();
    if (plain) *plain = isPlain;
    if (scheme == "http" && !isPlain) {
        u.setScheme(QStringLiteral("https"));
        if (u.port() == 80) u.setPort(-1);
    }
    return u.toString(QUrl::FullyEncoded);
}

HttpsClient::Reply HttpsClient::get(const QString& url) { return request(url, nullptr, {}, nullptr); }

HttpsClient::Reply HttpsClient::post(const QString& url, const QByteArray& body, const QByteArray& contentType)
{
    return request(url, &body, contentType, nullptr);
}

HttpsClient::Reply HttpsClient::put(const QString& url, const QByteArray& body, const QByteArray& contentType)
{
    // The body makes request set POST, then "PUT" replaces the verb through CURLOPT_CUSTOMREQUEST.
    return request(url, &body, contentType, nullptr, "PUT");
}

bool HttpsClient::download(const QString& url, const QString& localFile, Transfer::Failure* failure)
{
    // QSaveFile writes to a temporary file, and only commit puts it in place of localFile.
    QSaveFile out(localFile);
    if (!out.open(QIODevice::WriteOnly)) {
        if (failure) {
            failure->kind = Transfer::Failure::Local;
            failure->text = QStringLiteral("Impossible d'écrire le fichier %1").arg(localFile);
        }
        return false;
    }
    Reply reply = request(url, nullptr, {}, &out);
    if (!reply.ok) {
        // Discards the temporary file, so a failed transfer leaves any earlier file as it was.
        out.cancelWriting();
        if (failure) *failure = reply.failure;
        return false;
    }
    if (!out.commit()) {
        if (failure) {
            failure->kind = Transfer::Failure::Local;
            failure->text = QStringLiteral("Impossible d'écrire le fichier %1").arg(localFile);
        }
        return false;
    }
    return true;
}

HttpsClient::Reply HttpsClient::request(const QString& url, const QByteArray* postBody, const QByteArray& contentType,
                                        QIODevice* sink, const char* method)
{
    Reply reply;
    bool plain = false;
    // The request is secret when its body was marked so or any one of its header lines is secret.
    bool secret = secretBody_;
    for (const QByteArray& h : headers_) secret = secret || isSecretHeader(h);
    const QString asked = effectiveUrl(url, security_, &reply.failure, &plain, secret);
    // The reply keeps ok false, with the Refused failure that effectiveUrl filled in.
    if (asked.isEmpty()) return reply;
    CURL* c = curl_->handle();
    curl_->prepare(asked.toUtf8(), security_, !plain);
    curl_->writeTo(sink);
    // A plain host is reached plainly on its first request only; whatever it redirects to is TLS.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, plain ? "http,https" : "https");
    // Even a plain first request can only be redirected to https.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, followRedirects_ ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent_.constData());
    // The empty string makes libcurl offer every encoding it supports and decode the answer.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, ""); // cookies kept for the client's life, never on disk
    struct curl_slist* list = nullptr;
    for (const QByteArray& h : headers_) list = curl_slist_append(list, h.constData());
    QByteArray typeHeader;
    if (postBody) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, postBody->constData());
        // The size is given explicitly, so an empty or binary body is sent with exactly its bytes
        // instead of being measured up to a zero byte.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody->size()));
        if (method) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
        if (!contentType.isEmpty()) {
            typeHeader = "Content-Type: " + contentType;
            list = curl_slist_append(list, typeHeader.constData());
        }
    }
    if (list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    reply.ok = curl_->perform(&reply.failure);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    // A download's bytes went to the sink, so only get, post and put carry a body.
    if (!sink) reply.body = curl_->body();
    // Freed only after perform, because libcurl reads the list during the transfer.
    curl_slist_free_all(list);
    return reply;
}
