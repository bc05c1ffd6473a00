/*
 * Carries out single FTP requests through a CurlEasy handle that the client keeps. Each request
 * starts with begin(), which builds the URL and sets the security and login options. The request
 * then adds its own options and ends with finish(), which performs the transfer and records any
 * failure in failure_ for lastFailure(). The two static helpers build an Account from the
 * settings: the update server's never lists plain hosts, and the transfer server's takes its
 * certificate, time-out and plain hosts from Transfer's settings.
 */
#include "platform/FtpClient.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "platform/CurlEasy.h"
#include "platform/Settings.h"

FtpClient::Account FtpClient::updateServer()
{
    Account a;
    a.host = Settings::value(Settings::UpdateHost).toString();
    // The port defaults to 21 and the time-out to 3000 ms when the settings hold none.
    a.port = Settings::value(Settings::UpdatePort, 21).toInt();
    a.user = Settings::value(Settings::UpdateUser).toString();
    a.password = Settings::value(Settings::UpdatePassword).toString();
    a.caFile = Settings::value(Settings::UpdateCaFile).toString();
    a.timeoutMs = Settings::value(Settings::UpdateTimeoutMs, 3000).toInt();
    // plainHosts stays empty, so begin() never finds this host among the plain ones.
    return a;
}

FtpClient::Account FtpClient::transferServer()
{
    const Transfer::Security security = Transfer::fromSettings();
    Account a;
    a.host = Settings::value(Settings::TransferHost).toString();
    a.port = Settings::value(Settings::TransferPort, 21).toInt();
    a.user = Settings::value(Settings::TransferUser).toString();
    a.password = Settings::value(Settings::TransferPassword).toString();
    a.caFile = security.caFile;
    a.timeoutMs = security.timeoutMs;
    a.plainHosts = security.plainHosts;
    return a;
}

FtpClient::FtpClient(Account account) : account_(std::move(account)), curl_(std::make_unique<CurlEasy>()) {}

FtpClient::~FtpClient() = default;

void FtpClient::setProgress(Transfer::Progress progress) { curl_->setProgress(std::move(progress)); }

bool FtpClient::begin(const QString& remotePath, QString* error)
{
    // Each request starts with an empty failure, so lastFailure() only ever describes this
    // request.
    failure_ = {};
    if (account_.host.isEmpty()) {
        failure_.kind = Transfer::Failure::Refused;
        failure_.text = QStringLiteral("Le serveur FTP n'est pas configuré.");
        if (error) *error = failure_.text;
        return false;
    }
    // Paths are relative to the login folder: a leading "/" would ask libcurl for the server's root.
    QString path = remotePath;
    while (path.startsWith('/')) path.remove(0, 1);
    const QByteArray url = QStringLiteral("ftp://%1:%2/%3").arg(account_.host).arg(account_.port)
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))).toUtf8();
    Transfer::Security security;
    security.caFile = account_.caFile;
    security.timeoutMs = account_.timeoutMs;
    // A password never leaves without TLS: the hosts listed without TLS are for anonymous accounts
    // (whose "password" is only an e-mail address by custom).
    const bool anonymous = account_.password.isEmpty() || account_.user.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0
                           || account_.user.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0;
    // Plain FTP needs both conditions: an anonymous account and a host on the account's plain
    // list. Every other case passes true as prepare()'s last argument.
    const bool plain = anonymous && account_.plainHosts.contains(account_.host, Qt::CaseInsensitive);
    curl_->prepare(url, security, !plain);
    CURL* c = curl_->handle();
    user_ = account_.user.toUtf8();
    password_ = account_.password.toUtf8();
    // Limits the handle to the ftp scheme.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, user_.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password_.constData());
    // Asks the server for AUTH TLS first. EPSV gives extended passive mode, and TRANSFERTEXT 0
    // gives binary transfers.
    curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    return true;
}

bool FtpClient::finish(QString* error)
{
    // perform() fills failure_ when it fails, and its text becomes the caller's message.
    if (curl_->perform(&failure_)) return true;
    if (error) *error = failure_.text;
    return false;
}

bool FtpClient::download(const QString& remotePath, const QString& localFile, QString* error)
{
    // This check is made here, before the QSaveFile is opened, so an unconfigured server gives the
    // update server's message.
    if (account_.host.isEmpty()) {
        failure_ = {};
        failure_.kind = Transfer::Failure::Refused;
        failure_.text = QStringLiteral("Le serveur de mise à jour n'est pas configuré.");
        if (error) *error = failure_.text;
        return false;
    }
    // QSaveFile writes into a temporary file and only replaces localFile on commit().
    // cancelWriting() on failure leaves any existing file as it was.
    QSaveFile out(localFile);
    if (!out.open(QIODevice::WriteOnly)) {
        failure_ = {};
        failure_.kind = Transfer::Failure::Local;
        failure_.text = QStringLiteral("Impossible d'écrire le fichier %1").arg(localFile);
        if (error) *error = failure_.text;
        return false;
    }
    begin(remotePath, error);
    curl_->writeTo(&out);
    if (!finish(error)) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        failure_.kind = Transfer::Failure::Local;
        failure_.text = QStringLiteral("Impossible d'écrire le fichier %1").arg(localFile);
        if (error) *error = failure_.text;
        return false;
    }
    return true;
}

bool FtpClient::login(QString* system, QString* error)
{
    // An empty path asks for the login folder itself.
    if (!begin(QString(), error)) return false;
    struct curl_slist* quote = curl_slist_append(nullptr, "SYST");
    // NOBODY with the SYST command in QUOTE logs in and sends SYST without transferring a file.
    curl_easy_setopt(curl_->handle(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl_->handle(), CURLOPT_QUOTE, quote);
    const bool ok = finish(error);
    curl_slist_free_all(quote);
    if (!ok) return false;
    if (system) {
        system->clear();
        for (const QByteArray& line : curl_->headerLines())
            if (line.startsWith("215")) *system = QString::fromUtf8(line.mid(4)).trimmed();
    }
    return true;
}

// A URL ending in "/" makes libcurl treat the path as a folder. An empty folder stays empty and
// stands for the login folder.
static QString asFolder(const QString& folder)
{
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith('/')) path += '/';
    return path;
}

bool FtpClient::list(const QString& folder, QStringList* lines, QString* error)
{
    if (!begin(asFolder(folder), error)) return false;
    if (!finish(error)) return false;
    if (lines) {
        lines->clear();
        const QString text = QString::fromUtf8(curl_->body());
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
            // Lines come separated by CRLF. Splitting on "\n" leaves a "\r" at each end, which is
            // taken off here.
            const QString l = line.endsWith('\r') ? line.chopped(1) : line;
            if (!l.isEmpty()) lines->append(l);
        }
    }
    return true;
}

bool FtpClient::enterFolder(const QString& folder, QString* error)
{
    if (!begin(asFolder(folder), error)) return false;
    // Only entering the folder is tried. The request succeeds when the server accepts the folder
    // and fails with its reply otherwise.
    curl_easy_setopt(curl_->handle(), CURLOPT_NOBODY, 1L);
    return finish(error);
}

bool FtpClient::upload(const QString& localFile, const QString& remotePath, QString* error)
{
    QFile in(localFile);
    if (!in.open(QIODevice::ReadOnly)) {
        failure_ = {};
        failure_.kind = Transfer::Failure::Local;
        failure_.text = QStringLiteral("Impossible de lire le fichier %1").arg(localFile);
        if (error) *error = failure_.text;
        return false;
    }
    // For "docs/a.txt", slash is 4, folder is "docs/", name is "a.txt" and the temporary name is
    // ".a.txt.part". Without a slash, slash is -1, so folder is empty and the name is the whole
    // path.
    const int slash = remotePath.lastIndexOf('/');
    const QString folder = remotePath.left(slash + 1);
    const QString name = remotePath.mid(slash + 1);
    const QString temporary = QStringLiteral(".%1.part").arg(name);
    if (!begin(folder + temporary, error)) return false;
    // The rename runs in the folder the upload went to.
    const QByteArray from = "RNFR " + temporary.toUtf8();
    const QByteArray to = "RNTO " + name.toUtf8();
    struct curl_slist* after = curl_slist_append(nullptr, from.constData());
    after = curl_slist_append(after, to.constData());
    curl_->readFrom(&in);
    // POSTQUOTE commands run only after the transfer, so the rename to the real name follows a
    // completed upload.
    curl_easy_setopt(curl_->handle(), CURLOPT_POSTQUOTE, after);
    const bool ok = finish(error);
    // The command list is freed only after perform(), which uses it.
    curl_slist_free_all(after);
    return ok;
}
