/*
 * Wraps one libcurl easy handle that runs one request at a time. prepare resets the handle and
 * sets the security, timeout and callback options. readFrom can then turn the request into an
 * upload, and perform runs it and reports a Transfer::Failure. The static callbacks get the object
 * through their data pointer: they send bodies to a sink device or to an in-memory buffer, collect
 * header lines and abort when the caller's hook asks. perform must follow prepare, which clears
 * the per-request state it relies on.
 */
#include "platform/CurlEasy.h"

#include <QIODevice>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The global initialisation runs once per process, through a static local, when the first handle
// is created; its result is not acted on.
void initialiseOnce()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
}

// libcurl has no function for the names of its result codes: the ones a user may meet.
QString codeName(CURLcode code)
{
// CODE(x) expands to a case returning the literal name, so CODE(GOT_NOTHING) yields
// "CURLE_GOT_NOTHING"; any unlisted code falls to a numeric text.
#define CODE(name) \
    case CURLE_##name: return QStringLiteral("CURLE_" #name);
    switch (code) {
    CODE(UNSUPPORTED_PROTOCOL)
    CODE(URL_MALFORMAT)
    CODE(COULDNT_RESOLVE_PROXY)
    CODE(COULDNT_RESOLVE_HOST)
    CODE(COULDNT_CONNECT)
    CODE(WEIRD_SERVER_REPLY)
    CODE(REMOTE_ACCESS_DENIED)
    CODE(FTP_ACCEPT_FAILED)
    CODE(FTP_WEIRD_PASS_REPLY)
    CODE(FTP_ACCEPT_TIMEOUT)
    CODE(FTP_WEIRD_PASV_REPLY)
    CODE(FTP_CANT_GET_HOST)
    CODE(HTTP2)
    CODE(FTP_COULDNT_SET_TYPE)
    CODE(PARTIAL_FILE)
    CODE(FTP_COULDNT_RETR_FILE)
    CODE(QUOTE_ERROR)
    CODE(HTTP_RETURNED_ERROR)
    CODE(WRITE_ERROR)
    CODE(UPLOAD_FAILED)
    CODE(READ_ERROR)
    CODE(OUT_OF_MEMORY)
    CODE(OPERATION_TIMEDOUT)
    CODE(FTP_PORT_FAILED)
    CODE(FTP_COULDNT_USE_REST)
    CODE(RANGE_ERROR)
    CODE(SSL_CONNECT_ERROR)
    CODE(BAD_DOWNLOAD_RESUME)
    CODE(ABORTED_BY_CALLBACK)
    CODE(TOO_MANY_REDIRECTS)
    CODE(GOT_NOTHING)
    CODE(SEND_ERROR)
    CODE(RECV_ERROR)
    CODE(SSL_CERTPROBLEM)
    CODE(SSL_CIPHER)
    CODE(PEER_FAILED_VERIFICATION)
    CODE(BAD_CONTENT_ENCODING)
    CODE(FILESIZE_EXCEEDED)
    CODE(USE_SSL_FAILED)
    CODE(LOGIN_DENIED)
    CODE(REMOTE_DISK_FULL)
    CODE(REMOTE_FILE_EXISTS)
    CODE(SSL_CACERT_BADFILE)
    CODE(REMOTE_FILE_NOT_FOUND)
    CODE(SSL_SHUTDOWN_FAILED)
    CODE(SSL_CRL_BADFILE)
    CODE(SSL_ISSUER_ERROR)
    CODE(HTTP2_STREAM)
    default: return QStringLiteral("CURLcode %1").arg(int(code));
    }
#undef CODE
}

// Sorts libcurl result codes into the failure kinds the callers tell apart; every unlisted code
// becomes Other.
Transfer::Failure::Kind kindOf(CURLcode code)
{
    using F = Transfer::Failure;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return F::Socket;
    case CURLE_GOT_NOTHING: return F::Closed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_USE_SSL_FAILED: return F::Tls;
    case CURLE_OPERATION_TIMEDOUT: return F::Timeout;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE: return F::Missing;
    case CURLE_ABORTED_BY_CALLBACK: return F::Aborted;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS: return F::Redirect;
    default: return F::Other;
    }
}

} // namespace

CurlEasy::CurlEasy()
{
    initialiseOnce();
    curl_ = curl_easy_init();
}

CurlEasy::~CurlEasy()
{
    // Only a handle that was obtained is cleaned up.
    if (curl_) curl_easy_cleanup(curl_);
}

void CurlEasy::prepare(const QByteArray& url, const Transfer::Security& security, bool tls)
{
    // The reset clears the earlier options, so every option a request needs is set again below.
    // The members are cleared too, so no sink, body, header line or error text of the previous
    // request remains.
    curl_easy_reset(curl_);
    // Kept for perform, which reads the scheme and the host from it.
    url_ = url;
    caFile_ = security.caFile.toLocal8Bit();
    sink_ = nullptr;
    source_ = nullptr;
    writeFailed_ = false;
    body_.clear();
    headers_.clear();
    error_[0] = 0;
    // The timeout is at least 100 ms. The options in whole seconds round up, so 2500 ms gives 3 s
    // for the FTP response and stall limits.
    const long timeoutMs = qMax(100, security.timeoutMs);
    timeoutMs_ = int(timeoutMs);
    curl_easy_setopt(curl_, CURLOPT_URL, url_.constData());
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
    // Timeouts use no signals, as needed when perform runs the transfer on a worker thread.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    // No proxy is used for any host, and only IPv4 addresses are resolved.
    curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl_, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(curl_, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    // With no CA file given, libcurl's default certificate store applies.
    if (!caFile_.isEmpty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile_.constData());
    // When tls is false the transfer is plain (CURLUSESSL_NONE), not TLS made optional.
    curl_easy_setopt(curl_, CURLOPT_USE_SSL, long(tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl_, CURLOPT_ACCEPTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl_, CURLOPT_FTP_RESPONSE_TIMEOUT, long((timeoutMs + 999) / 1000));
    // A stalled transfer (less than one byte a second for the delay) ends.
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, long((timeoutMs + 999) / 1000));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlEasy::onWrite);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &CurlEasy::onHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlEasy::onProgress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    // Progress callbacks are turned on so that onProgress can stop the transfer through abort_.
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
}

// Must come after prepare, whose reset clears these upload options. The device's size is announced
// as the upload size.
void CurlEasy::readFrom(QIODevice* device)
{
    source_ = device;
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &CurlEasy::onRead);
    curl_easy_setopt(curl_, CURLOPT_READDATA, this);
    curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, curl_off_t(device->size()));
}

bool CurlEasy::perform(Transfer::Failure* failure)
{
    CURLcode code = CURLE_OK;
    // abort_ is atomic because the calling thread sets it while the worker's progress callback
    // reads it.
    abort_ = false;
    // Without a hook the request runs on the calling thread.
    if (!progress_) {
        code = curl_easy_perform(curl_);
    } else {
        // The caller's thread stays free for its hook (a window repainting, a cancel button);
        // the worker alone touches the handle and the sink until it is done.
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::thread worker([&] {
            const CURLcode result = curl_easy_perform(curl_);
            std::lock_guard<std::mutex> lock(mutex);
            code = result;
            done = true;
            finished.notify_one();
        });
        std::unique_lock<std::mutex> lock(mutex);
        // Each 50 ms without completion, the hook is called with the mutex released so the worker
        // can report done meanwhile. A false answer sets abort_, and the next progress callback
        // turns it into CURLE_ABORTED_BY_CALLBACK.
        while (!finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
            lock.unlock();
            if (!progress_()) abort_ = true;
            lock.lock();
        }
        lock.unlock();
        // The join comes before code or the handle is read, so the worker is finished with both.
        worker.join();
    }
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    const bool http = url_.startsWith("http");
    // Success needs libcurl's success and, for http and https addresses only, a status below 400.
    if (code == CURLE_OK && !(http && status >= 400)) return true;
    Transfer::Failure f;
    const QString host = QUrl(QString::fromUtf8(url_)).host();
    // libcurl succeeded but the HTTP status is 400 or more: an Http failure named by the last
    // status line.
    if (code == CURLE_OK) {
        f.kind = Transfer::Failure::Http;
        f.httpStatus = status;
        QString statusLine;
        for (const QByteArray& line : headers_) // the status line of the last answer (after redirects)
            if (line.startsWith("HTTP/")) statusLine = QString::fromLatin1(line);
        f.detail = statusLine;
        f.text = Transfer::describe(f.kind, {}, statusLine, host, timeoutMs_, status);
    } else {
        // A refused sink write reaches libcurl as a write error; writeFailed_ marks it Local so a
        // fault of the local device is not reported as network trouble.
        f.kind = writeFailed_ ? Transfer::Failure::Local : kindOf(code);
        // The address was checked before the request: an unsupported scheme comes from a redirect.
        if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_TOO_MANY_REDIRECTS) f.kind = Transfer::Failure::Redirect;
        f.libraryCode = codeName(code);
        // libcurl's detailed error buffer is preferred; when it is empty, the generic text of the
        // code is used.
        const QString library = QString::fromLocal8Bit(error_[0] ? error_ : curl_easy_strerror(code));
        f.detail = library;
        f.text = Transfer::describe(f.kind, f.libraryCode, library, host, timeoutMs_);
        long osError = 0;
        curl_easy_getinfo(curl_, CURLINFO_OS_ERRNO, &osError);
        f.socketError = int(osError);
    }
    if (failure) *failure = f;
    return false;
}

size_t CurlEasy::onWrite(char* data, size_t size, size_t count, void* self)
{
    auto* me = static_cast<CurlEasy*>(self);
    const qint64 n = qint64(size * count);
    // With no sink the data accumulates in body_.
    if (!me->sink_) {
        me->body_.append(data, int(n));
        return size_t(n);
    }
    // A short write returns 0, which makes libcurl stop with CURLE_WRITE_ERROR.
    if (me->sink_->write(data, n) == n) return size_t(n);
    me->writeFailed_ = true;
    return 0;
}

size_t CurlEasy::onRead(char* data, size_t size, size_t count, void* self)
{
    auto* me = static_cast<CurlEasy*>(self);
    const qint64 n = me->source_->read(data, qint64(size * count));
    // A read error aborts the upload; zero bytes read ends it normally.
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

size_t CurlEasy::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* me = static_cast<CurlEasy*>(self);
    // Each call brings one line. Trimming drops the line ending, and the blank line that ends an
    // answer is kept as an empty entry.
    me->headers_.append(QByteArray(data, int(size * count)).trimmed());
    return size * count;
}

int CurlEasy::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero answer stops the transfer.
    return static_cast<CurlEasy*>(self)->abort_ ? 1 : 0;
}
