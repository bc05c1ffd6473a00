/*
 * Runs a list-synchronisation job once, the first time the dialog is shown, and writes each
 * progress line into Memo1. showEvent queues FormActivate on a zero timer so the window appears
 * before the blocking job starts. running_, cancelled_ and ran_ tie the button, window closing and
 * job together: while the job runs, both only request cancellation, which the job sees through its
 * cancelled callback. defaultJob builds the options from settings and globals and runs over an
 * HTTPS client whose progress also stops on cancel.
 */
#include "exchange/TMAJListesKizeo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include "exchange/FieldFormService.h"
#include "platform/HttpsClient.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"

TMAJListesKizeo* MAJListesKizeo = nullptr;

// With an empty job the dialog shows and runs nothing; ran_ stays false.
TMAJListesKizeo::TMAJListesKizeo(QWidget* parent, Job job) : QDialog(parent), job_(std::move(job))
{
    setObjectName(QStringLiteral("MAJListesKizeo"));
    setWindowTitle(QStringLiteral("Mise à jour des listes Kizeo"));
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1);
    SpeedButton1 = new QPushButton(QStringLiteral("Fermer"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    layout->addWidget(SpeedButton1, 0, Qt::AlignHCenter);
    connect(SpeedButton1, &QPushButton::clicked, this, &TMAJListesKizeo::SpeedButton1Click);
}

void TMAJListesKizeo::SpeedButton1Click()
{
    // While running, the click only raises the flag, and the job stops at its next cancelled
    // check.
    if (running_) cancelled_ = true;
    else accept();
}

void TMAJListesKizeo::closeEvent(QCloseEvent* event)
{
    if (running_) {
        cancelled_ = true; // the window closes once the run has stopped
        // Ignoring the event keeps the window open while the job unwinds.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TMAJListesKizeo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (job_ && !ran_) {
        ran_ = true; // later activations do nothing
        // The zero-delay timer runs FormActivate after this show event returns.
        QTimer::singleShot(0, this, &TMAJListesKizeo::FormActivate);
    }
}

void TMAJListesKizeo::FormActivate()
{
    running_ = true;
    cancelled_ = false;
    SpeedButton1->setText(QStringLiteral("Annuler"));
    const ListSync::Result result = job_(
        [this](const QString& line) {
            Memo1->appendPlainText(line);
            Memo1->repaint();
            // User input is excluded here so a click is handled only inside the cancelled
            // callback.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        [this] {
            // The button's click comes through here, between requests and while one runs.
            QApplication::processEvents(QEventLoop::AllEvents, 40);
            return cancelled_;
        });
    running_ = false;
    SpeedButton1->setText(QStringLiteral("Fermer"));
    // A failed run's message is shown only after the button reads "Fermer" again.
    if (!result.ok) Messages::show(result.message);
}

TMAJListesKizeo::Job TMAJListesKizeo::defaultJob()
{
    return [](const std::function<void(const QString&)>& progress, const std::function<bool()>& cancelled) {
        ListSync::Options options;
        options.address = ListSync::addressSetting();
        options.token = ListSync::tokenSetting();
        options.group = Global_v::Code_groupement;
        // The global session key is used when set; otherwise each run gets a new UUID.
        options.session = Global_v::Cle_session.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                          : Global_v::Cle_session;
        options.today = QDate::currentDate();
        options.quoteAvailable = QFileInfo::exists(TDataModule1::quoteDatabasePath());
        options.cancelled = cancelled;
        // The service's own settings: its certificates and time-out, no host without TLS.
        HttpsClient client(FieldFormService::securitySetting());
        // Inverts the cancel question, so a request in flight is aborted as soon as the user
        // cancels.
        client.setProgress([cancelled] { return !cancelled(); });
        return ListSync::run({DataModule1->ADOConnection_kaldo(), DataModule1->ADOConnection_FDM()}, client, options,
                             progress);
    };
}
