/*
 * Fetches a picture through HttpsClient and stores it again as a JPEG through QSaveFile, and turns
 * a transfer failure into the text users see. save stops at the first failing step with a distinct
 * Result, filling failure only when the request itself failed.
 */
#include "exchange/WebImage.h"

#include <QImage>
#include <QSaveFile>
#include <cstring>

#include "platform/HttpsClient.h"

namespace WebImage {

Result save(HttpsClient& client, const QString& url, const QString& file, Transfer::Failure* failure)
{
    const HttpsClient::Reply reply = client.get(url);
    if (!reply.ok) {
        // failure is written only for RequestFailed; the other results leave it as it was.
        if (failure) *failure = reply.failure;
        return Result::RequestFailed;
    }
    // Decoding with the "JPEG" format named makes any other kind of image come out null, which
    // gives NotJpeg.
    const QImage image = QImage::fromData(reply.body, "JPEG");
    if (image.isNull()) return Result::NotJpeg;
    QSaveFile out(file);
    // QSaveFile writes a temporary file that commit renames over the target. A failure before
    // commit discards the temporary.
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "JPEG") || !out.commit()) return Result::NotSaved;
    return Result::Saved;
}

QString failureMessage(const Transfer::Failure& f)
{
    // These boxes quote the transfer library's own words.
    const QString said = f.detail.isEmpty() ? f.text : f.detail;
    switch (f.kind) {
    case Transfer::Failure::Http:
        return QStringLiteral("ZOZERA raised a protocol error!\nHTTP status code: %1\nError message%2")
            .arg(f.httpStatus).arg(said);
    case Transfer::Failure::Closed:
        return QStringLiteral("ZOZERA reports, that connection was closed gracefully!");
    case Transfer::Failure::Socket:
        return QStringLiteral("ZOZERA raised a socket error!\nError code: %1\nError message%2")
            .arg(f.socketError)
            .arg(f.socketError ? QString::fromLocal8Bit(strerror(f.socketError)) : said);
    case Transfer::Failure::None:
    case Transfer::Failure::Local:
        return QStringLiteral("A non-KALDO related exception has been raised!");
    // Any other kind of failure shows the library's code alongside its words.
    default:
        return QStringLiteral("ZOZERA raised an exception!\nException class: %1\nError message: %2")
            .arg(f.libraryCode, said);
    }
}

} // namespace WebImage
