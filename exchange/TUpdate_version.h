#pragma once
#include <QDialog>
#include <functional>

#include "exchange/UpdateInstaller.h"

class QLabel;

// Offers the published version when it differs from the running one. Created hidden at start-up;
// the main window's first activation shows it modally.
class TUpdate_version : public QDialog {
    Q_OBJECT
public:
    explicit TUpdate_version(QWidget* parent = nullptr);
    // Fills the two version labels from Version_courante and Version_publiee.
    void FormActivate();
    QString currentVersionText() const;
    QString publishedVersionText() const;

    // "Oui" runs this installation (the update server's by default), shows its message and, once
    // installed, ends the program through quit.
    std::function<UpdateInstaller::Result()> install;
    std::function<void()> quit;

signals:
    // The update is installed: the program is about to end.
    void updateAccepted();

private:
    void onYes();
    QLabel* currentVersion_;
    QLabel* publishedVersion_;
};

extern TUpdate_version* Update_version;
