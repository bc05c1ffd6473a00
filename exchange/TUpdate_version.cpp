/*
 * Asks whether to update the program, showing the current and the published version. Oui runs
 * install under a wait cursor and shows its message. Only a successful install accepts the dialog,
 * emits updateAccepted and calls quit, in that order. install and quit are replaceable
 * std::function members that the constructor fills with the real installer and the application
 * quit. FormActivate fills the two labels from the global version strings.
 */
#include "exchange/TUpdate_version.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/Messages.h"
#include "shell/Global_v.h"

TUpdate_version* Update_version = nullptr;

TUpdate_version::TUpdate_version(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Update_version"));
    setWindowTitle(QStringLiteral("Mise à jour"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Votre version actuelle est la :")), 0, 0);
    currentVersion_ = new QLabel;
    currentVersion_->setObjectName(QStringLiteral("L_version_courante"));
    grid->addWidget(currentVersion_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("La version disponible est la :")), 1, 0);
    publishedVersion_ = new QLabel;
    publishedVersion_->setObjectName(QStringLiteral("L_version_publiee"));
    grid->addWidget(publishedVersion_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Voulez-vous mettre à jour votre version actuelle ?")), 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto* yes = new QPushButton(QStringLiteral("Oui"));
    yes->setObjectName(QStringLiteral("B_oui"));
    // Oui ends the program: Return, even once Tab reached Oui, stays on "Pas maintenant".
    yes->setAutoDefault(false);
    auto* later = new QPushButton(QStringLiteral("Pas maintenant"));
    later->setObjectName(QStringLiteral("B_pas_maintenant"));
    // "Pas maintenant" is the default button and has the focus, so Return and Escape both leave
    // without updating.
    later->setDefault(true);
    later->setFocus();
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(later);
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(yes, &QPushButton::clicked, this, &TUpdate_version::onYes);
    // The default install builds an installer for this program with the server fetcher and runs
    // it.
    install = [] { return UpdateInstaller(UpdateInstaller::ofThisProgram(), UpdateInstaller::serverFetcher()).run(); };
    quit = [] { QCoreApplication::quit(); };
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
}

void TUpdate_version::FormActivate()
{
    currentVersion_->setText(Global_v::Version_courante);
    publishedVersion_->setText(Global_v::Version_publiee);
}

QString TUpdate_version::currentVersionText() const { return currentVersion_->text(); }
QString TUpdate_version::publishedVersionText() const { return publishedVersion_->text(); }

void TUpdate_version::onYes()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // With no install set, a default-constructed result is used and its message is shown.
    const UpdateInstaller::Result result = install ? install() : UpdateInstaller::Result{};
    QApplication::restoreOverrideCursor();
    Messages::show(result.message);
    // On failure the dialog stays open after the message.
    if (!result.installed()) return;
    // Accepted and signalled before quit, so listeners hear of the update before the program ends.
    accept();
    emit updateAccepted();
    if (quit) quit();
}
