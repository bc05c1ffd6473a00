#pragma once
// A menu command of the running program that opens a modal window, and the window driven once it
// shows, as a user does.
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <functional>

#include "shell/TF_main.h"

namespace ModalWindows {

// Runs the main window's command (its action's name) and drives the window it opens; false when
// it did not show.
template <class Window>
bool inWindow(const char* command, const std::function<void(Window*)>& drive)
{
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    QAction* action = F_main->findChild<QAction*>(QLatin1String(command));
    if (!action) return false;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window) return;
        shown = true;
        window->activateWindow();
        settle();
        drive(window);
        if (window->isVisible()) window->close();
    });
    action->trigger();
    settle();
    return shown;
}

} // namespace ModalWindows
