#pragma once
// "Échange Kizeo": fetches one field-form record of the current owner as the workbook to import.
// The user picks a form of the account (step 1), then one of the owner's records of that form
// (step 2); the record is exported with the account's export named "KALDO" and the dialog closes
// with OK once the workbook is saved. The requests run one at a time while the window keeps
// repainting; "Annuler" stops the one under way. The requests are FieldFormService's.
//
// The program body also creates one hidden instance at start-up, which does no work.
#include <QDialog>
#include <memory>

#include "platform/Transfer.h"

class HttpsClient;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class TDDM_TestKizeoRest : public QDialog {
    Q_OBJECT
public:
    explicit TDDM_TestKizeoRest(QWidget* parent = nullptr);
    ~TDDM_TestKizeoRest() override;

    // The service reached: address, account key, certificates and time-out. Read from the
    // settings and Global_v::Kizeo_api_key when the dialog is made.
    struct Service {
        QString address;
        QString key;
        Transfer::Security security;
    };
    Service service;

    // Stores the context and starts again at step 1.
    void InitFormulaire(QObject* Sender, const QString& sCurPresc, const QString& sCurNoAct, const QString& sNomProprio,
                        const QString& sCurIdLot, const QString& sType);

    // Opens the dialog over owner for that context; true when it ended with OK and the workbook
    // is there. Without a key or an address nothing is sent and the user is told why.
    static bool download(QWidget* owner, const QString& sCurPresc, const QString& sCurNoAct, const QString& sNomProprio,
                         const QString& sCurIdLot, const QString& sType);

    QTabWidget* PageControl1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QPushButton* SpeedButton2 = nullptr; // "Confirmer"
    QPushButton* SpeedButton1 = nullptr; // "Annuler"

    // Handlers, public so that tests run them as the window does.
    void FormActivate();
    void ListView1SelectItem();
    void SpeedButton2Click();
    void SpeedButton1Click();

    int step() const { return step_; }
    QString workbookPath() const { return workbookPath_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void log(const QString& line);
    std::unique_ptr<HttpsClient> openClient();
    void setColumns(const QList<QPair<QString, int>>& columns);
    void chooseRecord();
    void exportRecord();
    // Runs a request step with the buttons off; false when "Annuler" stopped it.
    template <typename F>
    void running(F&& step);

    QString curPresc_, curNoAct_, nomProprio_, curIdLot_, type_;
    int step_ = 1;
    qint64 selectedKey_ = 0;
    qint64 formId_ = 0;
    qint64 exportId_ = 0;
    QString workbookPath_;
    bool activated_ = false;
    bool busy_ = false;
    bool cancelled_ = false;
};

extern TDDM_TestKizeoRest* DDM_TestKizeoRest;
