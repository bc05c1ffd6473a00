// Program body: the application, its title, the windows created at start, the message loop.
#include <QApplication>
#include <QLabel>

#include "map/GisApplication.h"
#include "platform/ComboPopups.h"
#include "platform/ComboTyping.h"
#include "platform/EndSignals.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/Translations.h"
#include "platform/WaitNotice.h"
#include "shell/ProgramBody.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/WaitShown.h"

int main(int argc, char** argv)
{
    Translations::useFrenchDates();
    // The map library's application: the map needs its data providers.
    auto app = GisApplication::create(argc, argv);
    // The application title; the main window sets its own caption ("Kaldo Géomatique <version>").
    QApplication::setApplicationName(QStringLiteral("KALDO 2018"));
    Messages::install(Messages::messageBoxSink());
    // The session may end at any moment from here on, a start-up message on screen included: nobody
    // is there to answer, so what is left to say goes to the log, every dialog's loop ends and none
    // opens again; once started, the program closes as its main window's closing does (the map
    // project saved, the session's work rows let go, the records being edited dropped whole).
    // The database locks go as the windows are destroyed below.
    bool started = false;
    EndSignals::install([&started] {
        Messages::install(Messages::unattendedSink());
        QCoreApplication::exit(0);
        if (started && F_main) F_main->endSession();
    });
    // Qt's own dialogs and buttons speak the program's language.
    QString translationError;
    if (!Translations::installQtFrench(&translationError)) qWarning("%s", qUtf8Printable(translationError));
    // The template designer too, as far as the report library's catalogues go.
    if (Translations::installReportFrench(&translationError) < 3) qWarning("%s", qUtf8Printable(translationError));
    Translations::installFrenchCalendars();
    // A wait on another program (its write to the database file) is said in the status bar's first
    // panel, the windows kept painted meanwhile.
    WaitShown::install([]() -> QLabel* { return F_main ? F_main->statusPanel(0) : nullptr; });
    ComboPopups::installWideDropDowns();
    ComboTyping::installTypedTextKept();
    const QString straySettings = Settings::strayFileMessage();
    if (!straySettings.isEmpty()) Messages::show(straySettings);
    createStartupWindows(QApplication::arguments().mid(1));
    if (EndSignals::received()) {
        destroyStartupWindows();
        return 0;
    }
    F_main->showMaximized();
    started = true;
    const int result = app->exec();
    destroyStartupWindows();
    return result;
}
