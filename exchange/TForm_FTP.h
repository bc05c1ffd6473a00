#pragma once
// The transfer window: browses one FTP server (the Transfert/* settings), gets and sends files,
// and fetches web pictures as JPEG files. While a transfer runs the window keeps repainting, its
// browsing controls are disabled, and closing or destroying it aborts the transfer.
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/FtpClient.h"
#include "platform/Transfer.h"

class QLineEdit;
class QListWidget;
class QToolButton;
class HttpsClient;

class TForm_FTP : public QWidget {
    Q_OBJECT
public:
    explicit TForm_FTP(QWidget* parent = nullptr, FtpClient::Account account = FtpClient::transferServer(),
                       Transfer::Security webSecurity = Transfer::fromSettings());
    ~TForm_FTP() override;

    void Connect_FTP();
    void CloseFTP();
    // Sends the local file Origine to the server as Le_fichier (replacing it); false when not
    // connected or when the transfer fails (said to the user).
    bool EnvoyerFichiers(const QString& Origine, const QString& Le_fichier);
    // Saves the picture at URL_WEB as the JPEG file Dir_i. False when the request fails (its
    // message shown), when the answer is no JPEG image or the file cannot be written (*error).
    bool GetImageFromURL(const QString& URL_WEB, const QString& Dir_i, QString* error = nullptr);

    void ListBox1DblClick();
    void SpeedButton1Click();

    bool connected() const { return connected_; }
    bool TransferringData = false;
    // The server of the last connection is a Windows server (kept until the next connection).
    static bool serverIsWindows;
    // Asks where to save a remote file (the name filled in); empty when the user cancels.
    std::function<QString(const QString& name)> askSaveFile;

    QLineEdit* Edit4;
    QToolButton* SpeedButton1;
    QListWidget* ListBox1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool OpenDirectoryLine(const QString& line);
    bool DownloadFileLine(const QString& line);
    bool OpenLinkLine(const QString& line);
    void SetFtpControlsEnabled(bool enabled);
    void listInto(const QString& folder);
    void getFile(const QString& name);
    void IdFTP1Disconnected();
    Transfer::Progress progress();

    FtpClient::Account account_;
    Transfer::Security webSecurity_;
    std::unique_ptr<FtpClient> ftp_;
    std::unique_ptr<HttpsClient> http_;
    bool connected_ = false;
    bool aborting_ = false;
};
