#include "platform/FtpClient.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>
#include <curl/curl.h>

#include "platform/Settings.h"

FtpClient::Account FtpClient::updateServer()
{
    Account a;
    a.host = Settings::value(Settings::UpdateHost).toString();
    a.port = Settings::value(Settings::UpdatePort, 21).toInt();
    a.user = Settings::value(Settings::UpdateUser).toString();
    a.password = Settings::value(Settings::UpdatePassword).toString();
    a.caFile = Settings::value(Settings::UpdateCaFile).toString();
    a.timeoutMs = Settings::value(Settings::UpdateTimeoutMs, 3000).toInt();
    return a;
}

namespace {
size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    auto* out = static_cast<QSaveFile*>(file);
    return out->write(data, qint64(size * count)) == qint64(size * count) ? size * count : 0;
}
} // namespace

bool FtpClient::download(const QString& remotePath, const QString& localFile, QString* error)
{
    if (account_.host.isEmpty()) {
        if (error) *error = QStringLiteral("Le serveur de mise à jour n'est pas configuré.");
        return false;
    }
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
    CURL* curl = curl_easy_init();
    if (!curl) {
        if (error) *error = QStringLiteral("Client FTP indisponible.");
        return false;
    }
    QSaveFile out(localFile);
    if (!out.open(QIODevice::WriteOnly)) {
        curl_easy_cleanup(curl);
        if (error) *error = QStringLiteral("Impossible d'écrire le fichier %1").arg(localFile);
        return false;
    }
    QString path = remotePath;
    if (!path.startsWith('/')) path.prepend('/');
    const QByteArray url = QStringLiteral("ftp://%1:%2%3").arg(account_.host).arg(account_.port)
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))).toUtf8();
    const QByteArray user = account_.user.toUtf8();
    const QByteArray password = account_.password.toUtf8();
    const QByteArray caFile = account_.caFile.toLocal8Bit();
    char message[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(account_.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_FTP_RESPONSE_TIMEOUT, long((account_.timeoutMs + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, long(account_.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long((account_.timeoutMs + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
        out.cancelWriting();
        if (error) *error = QString::fromLocal8Bit(message[0] ? message : curl_easy_strerror(code));
        return false;
    }
    if (!out.commit()) {
        if (error) *error = QStringLiteral("Impossible d'écrire le fichier %1").arg(localFile);
        return false;
    }
    return true;
}
