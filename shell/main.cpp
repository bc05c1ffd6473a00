// Program body: the application, its title, the windows created at start, the message loop.
#include <QApplication>
#include <QMessageBox>

#include "map/GisApplication.h"
#include "platform/ComboPopups.h"
#include "platform/EndSignals.h"
#include "platform/Messages.h"
#include "platform/Translations.h"
#include "shell/ProgramBody.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

int main(int argc, char** argv)
{
    Translations::useFrenchDates();
    // The map library's application: the map needs its data providers.
    auto app = GisApplication::create(argc, argv);
    // The application title; the main window sets its own caption ("Kaldo Géomatique <version>").
    QApplication::setApplicationName(QStringLiteral("KALDO 2018"));
    Messages::install(Messages::messageBoxSink());
    // Qt's own dialogs and buttons speak the program's language.
    QString translationError;
    if (!Translations::installQtFrench(&translationError)) qWarning("%s", qUtf8Printable(translationError));
    // The template designer too, as far as the report library's catalogues go.
    if (Translations::installReportFrench(&translationError) < 3) qWarning("%s", qUtf8Printable(translationError));
    Translations::installFrenchCalendars();
    ComboPopups::installWideDropDowns();
    TDataModule1::confirmNewMainDatabase = [](const QString& question) {
        // Enter or Escape creates nothing.
        return QMessageBox::question(nullptr, QApplication::applicationName(), question,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    createStartupWindows(QApplication::arguments().mid(1));
    F_main->showMaximized();
    // The session's end closes the program as its main window's closing does: the map project
    // saved, the session's work rows and the database locks let go; no one is there to answer,
    // so the records being edited are dropped whole.
    EndSignals::install([] {
        if (F_main) F_main->endSession();
        QCoreApplication::exit(0);
    });
    const int result = app->exec();
    destroyStartupWindows();
    return result;
}
