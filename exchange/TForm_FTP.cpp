/*
 * Browses one FTP server in a window and also fetches web pictures. Connect_FTP logs in with the
 * stored account, records whether the server runs Windows, and lists the folder named in Edit4
 * into ListBox1. After that, double-clicking a line enters a folder, downloads a file or follows a
 * link, and the parent button goes up one level. Every transfer gets the progress callback from
 * progress(), which keeps the window responsive and stops the transfer once aborting_ is set.
 * TransferringData is true only around each blocking call. The browsing controls are enabled only
 * while connected_ is true and no command runs.
 */
#include "exchange/TForm_FTP.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "exchange/FtpListing.h"
#include "exchange/WebImage.h"
#include "platform/HttpsClient.h"
#include "platform/Messages.h"

// Shared by every instance: each successful login overwrites it, and the listing-line helpers read
// it to parse lines in the server's format.
bool TForm_FTP::serverIsWindows = false;

// Only stores the account and web security; nothing connects until Connect_FTP is called.
TForm_FTP::TForm_FTP(QWidget* parent, FtpClient::Account account, Transfer::Security webSecurity)
    : QWidget(parent, Qt::Window), account_(std::move(account)), webSecurity_(std::move(webSecurity))
{
    setObjectName(QStringLiteral("Form_FTP"));
    setWindowTitle(QStringLiteral("Client FTP"));
    resize(720, 440);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Gestion Fichiers"));
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Répertoire Distant")));
    Edit4 = new QLineEdit(QStringLiteral("/"));
    Edit4->setObjectName(QStringLiteral("Edit4"));
    // Changed only by navigation; it holds the remote folder, starting at "/", with each entered
    // folder appended as name plus '/'.
    Edit4->setReadOnly(true);
    row->addWidget(Edit4, 1);
    SpeedButton1 = new QToolButton;
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    SpeedButton1->setToolTip(QStringLiteral("Dossier parent"));
    row->addWidget(SpeedButton1);
    layout->addWidget(group);
    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(9);
    ListBox1->setFont(fixed); // the listing's columns line up
    layout->addWidget(ListBox1, 1);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm_FTP::SpeedButton1Click);
    // The item argument is dropped; the handler reads currentItem instead.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    // Replaceable prompt; the default suggests the remote name in the current directory, and
    // getFile treats an empty answer as cancel.
    askSaveFile = [this](const QString& name) {
        return QFileDialog::getSaveFileName(this, QString(), QDir::current().filePath(name));
    };
    // With connected_ still false, this leaves both controls disabled until a login succeeds.
    SetFtpControlsEnabled(true);
}

TForm_FTP::~TForm_FTP()
{
    // Set before CloseFTP so a progress callback still reached during teardown returns false.
    aborting_ = true;
    CloseFTP();
}

void TForm_FTP::closeEvent(QCloseEvent* event)
{
    aborting_ = true; // a transfer under way ends at its next progress call
    QWidget::closeEvent(event);
}

Transfer::Progress TForm_FTP::progress()
{
    // The window keeps repainting and answering while a transfer runs; its browsing controls
    // are disabled meanwhile.
    return [this] {
        // Handles pending events for at most 20 ms per call; returning false asks the transfer to
        // stop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !aborting_;
    };
}

void TForm_FTP::SetFtpControlsEnabled(bool enabled)
{
    // Both must hold: during a command enabled is false, and without a connection there is nothing
    // to browse.
    SpeedButton1->setEnabled(enabled && connected_);
    ListBox1->setEnabled(enabled && connected_);
}

void TForm_FTP::Connect_FTP()
{
    // Drops any previous session first; CloseFTP does nothing when not connected, so a first call
    // is harmless.
    CloseFTP();
    // Cleared so a window that was closed earlier can connect again.
    aborting_ = false;
    SetFtpControlsEnabled(false);
    // A fresh client per connection, with progress installed before login so the login itself can
    // be aborted.
    ftp_ = std::make_unique<FtpClient>(account_);
    ftp_->setProgress(progress());
    QString system, error;
    TransferringData = true;
    connected_ = ftp_->login(&system, &error);
    TransferringData = false;
    if (connected_) {
        // Edit4 is back to "/" here, because every navigation requires connected_ and CloseFTP
        // resets it, so the first listing is the root.
        serverIsWindows = DetectFtpServerSystem(system);
        listInto(Edit4->text());
    } else {
        // ftp_ is null whenever connected_ is false, so the other methods check connected_ before
        // using it.
        ftp_.reset();
        Messages::show(QStringLiteral("Connexion au serveur FTP impossible : %1").arg(error));
    }
    SetFtpControlsEnabled(true);
}

void TForm_FTP::CloseFTP()
{
    // Makes repeated calls harmless; both the destructor and Connect_FTP call it.
    if (!connected_) return;
    connected_ = false;
    ftp_.reset();
    // Resets the folder to "/" and empties the list, which leaves the controls disabled because
    // connected_ is now false.
    IdFTP1Disconnected();
}

void TForm_FTP::IdFTP1Disconnected()
{
    Edit4->setText(QStringLiteral("/"));
    ListBox1->clear();
    SetFtpControlsEnabled(true);
}

void TForm_FTP::listInto(const QString& folder)
{
    QStringList lines;
    TransferringData = true;
    const bool listed = ftp_->list(folder, &lines, nullptr);
    TransferringData = false;
    if (!listed) return; // the list keeps what it showed
    ListBox1->clear();
    ListBox1->addItems(lines);
}

bool TForm_FTP::EnvoyerFichiers(const QString& Origine, const QString& Le_fichier)
{
    // Nothing is sent, and no message is shown, without a live session.
    if (!connected_) return false;
    QString error;
    SetFtpControlsEnabled(false);
    TransferringData = true;
    // The shared progress callback lets closing the window abort the upload.
    const bool sent = ftp_->upload(Origine, Le_fichier, &error);
    TransferringData = false;
    SetFtpControlsEnabled(true);
    if (!sent) Messages::show(QStringLiteral("L'envoi du fichier %1 a échoué : %2").arg(Origine, error));
    return sent;
}

bool TForm_FTP::GetImageFromURL(const QString& URL_WEB, const QString& Dir_i, QString* error)
{
    aborting_ = false; // a window closed earlier may fetch again; closing it now stops this fetch
    // Created on first use and kept for the window's lifetime; it works with or without an FTP
    // connection.
    if (!http_) {
        http_ = std::make_unique<HttpsClient>(webSecurity_);
        http_->setHeaders({"Accept: text/html, */*"});
        http_->setUserAgent("Mozilla/3.0 (compatible; Kaldo)");
        http_->setProgress(progress());
    }
    Transfer::Failure failure;
    const WebImage::Result result = WebImage::save(*http_, URL_WEB, Dir_i, &failure);
    // One more pass of the event loop after the blocking save, so pending repaints and clicks are
    // handled.
    QCoreApplication::processEvents();
    switch (result) {
    case WebImage::Result::Saved: return true;
    case WebImage::Result::RequestFailed:
        // Only a failed request is shown to the user; the other failures are reported only through
        // *error.
        Messages::show(WebImage::failureMessage(failure));
        if (error) *error = failure.text;
        return false;
    case WebImage::Result::NotJpeg:
        if (error) *error = QStringLiteral("la réponse n'est pas une image JPEG");
        return false;
    case WebImage::Result::NotSaved:
        if (error) *error = QStringLiteral("impossible d'écrire le fichier %1").arg(Dir_i);
        return false;
    }
    // Reached only for a result value outside the four cases above.
    return false;
}

void TForm_FTP::ListBox1DblClick()
{
    // Needs a connection and a current line; a double-click on an empty list does nothing.
    if (ListBox1->count() == 0 || !ListBox1->currentItem() || !connected_) return;
    const QString line = ListBox1->currentItem()->text();
    SetFtpControlsEnabled(false);
    // Tried in order: folder, then file, then link. Each returns false when the line is not its
    // kind or is not readable, so a line that is none of these is ignored.
    if (!OpenDirectoryLine(line) && !DownloadFileLine(line)) OpenLinkLine(line);
    SetFtpControlsEnabled(true);
}

bool TForm_FTP::OpenDirectoryLine(const QString& line)
{
    if (!IsDirectoryLine(line, serverIsWindows) || !IsReadableLine(line, serverIsWindows)) return false;
    // For example, with Edit4 at "/data/" and the name "photos" this gives "/data/photos/".
    const QString folder = Edit4->text() + ListingFileName(line, serverIsWindows) + '/';
    QString error;
    // The folder shown changes only once the server lets the client in.
    if (!ftp_->enterFolder(folder, &error)) {
        Messages::show(QStringLiteral("Impossible d'ouvrir le dossier %1 : %2").arg(folder, error));
        // Returns true even on failure, so the caller does not go on to treat the line as a file.
        return true;
    }
    Edit4->setText(folder);
    listInto(folder);
    return true;
}

bool TForm_FTP::DownloadFileLine(const QString& line)
{
    if (!IsFileLine(line, serverIsWindows) || !IsReadableLine(line, serverIsWindows)) return false;
    getFile(ListingFileName(line, serverIsWindows));
    return true;
}

bool TForm_FTP::OpenLinkLine(const QString& line)
{
    if (!IsLinkLine(line, serverIsWindows) || !IsReadableLine(line, serverIsWindows)) return false;
    const QString name = LinkTargetName(ListingFileName(line, serverIsWindows));
    const QString folder = Edit4->text() + name + '/';
    // Entering the folder serves as the test: success means the link points to a folder, and
    // failure, with no message, falls back to downloading.
    if (ftp_->enterFolder(folder, nullptr)) {
        Edit4->setText(folder);
        listInto(folder);
    } else {
        getFile(name); // a link to a file
    }
    return true;
}

void TForm_FTP::getFile(const QString& name)
{
    // With no prompt installed, the chosen name is empty and nothing is downloaded.
    const QString chosen = askSaveFile ? askSaveFile(name) : QString();
    if (chosen.isEmpty()) return;
    // A relative answer is resolved against the process's current directory.
    const QString local = QDir::current().absoluteFilePath(chosen);
    QString error;
    TransferringData = true;
    // The remote path is the current folder plus the name, for example "/data/" + "a.jpg".
    const bool got = ftp_->download(Edit4->text() + name, local, &error);
    TransferringData = false;
    if (!got) Messages::show(QStringLiteral("Le téléchargement de %1 a échoué : %2").arg(name, error));
}

void TForm_FTP::SpeedButton1Click()
{
    // A one-character text can only be the root "/", which has no parent.
    if (!connected_ || Edit4->text().size() == 1) return;
    SetFtpControlsEnabled(false);
    const QString parent = ParentFtpDirectory(Edit4->text());
    QString error;
    if (ftp_->enterFolder(parent, &error)) {
        Edit4->setText(parent);
        listInto(parent);
    } else {
        Messages::show(QStringLiteral("Impossible d'ouvrir le dossier %1 : %2").arg(parent, error));
    }
    SetFtpControlsEnabled(true);
}
