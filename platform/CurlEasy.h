#pragma once
// The libcurl handle shared by the transfer clients: TLS 1.2 or later with the peer and host
// verified, time-outs, the progress hook, and libcurl's result turned into a Transfer::Failure.
// Internal to platform/: callers use FtpClient and HttpsClient.
#include <QByteArray>
#include <QList>
#include <atomic>
#include <curl/curl.h>

#include "platform/Transfer.h"

class QIODevice;

class CurlEasy {
public:
    CurlEasy();
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* handle() const { return curl_; }
    // Resets the options (the connection stays open for the next request to the same server),
    // then sets the common ones. tls: TLS required; otherwise plain transfer.
    void prepare(const QByteArray& url, const Transfer::Security& security, bool tls);
    void setProgress(Transfer::Progress progress) { progress_ = std::move(progress); }
    // Answer bodies go to this device (or to body() when none).
    void writeTo(QIODevice* device) { sink_ = device; }
    void readFrom(QIODevice* device);
    // Lines of the server's answers (FTP replies, HTTP header lines).
    const QList<QByteArray>& headerLines() const { return headers_; }
    const QByteArray& body() const { return body_; }

    // Runs the request; false with the failure described. With a progress hook the request runs
    // on a worker thread while this thread calls the hook every 50 ms.
    bool perform(Transfer::Failure* failure);

private:
    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static size_t onRead(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    CURL* curl_ = nullptr;
    QByteArray url_;
    QByteArray caFile_;
    QIODevice* sink_ = nullptr;
    QIODevice* source_ = nullptr;
    bool writeFailed_ = false;
    QByteArray body_;
    QList<QByteArray> headers_;
    Transfer::Progress progress_;
    std::atomic<bool> abort_{false};
    char error_[CURL_ERROR_SIZE] = {0};
    int timeoutMs_ = 0;
};
