#pragma once
// A wait on another program (its write to the database file) as the desktop program shows it: in
// the main window's first status panel, wrapped to the room the window has, under the wait cursor.
// While it lasts the windows are painted again as they are uncovered or changed; nothing the user
// does meanwhile starts other work (clicks and keys are refused, timers wait their turn), since
// the wait holds the program in the middle of a statement.
#include <QString>

class QLabel;

namespace WaitShown {

// Installs the notice's sink and the windows' painting (WaitNotice); panel answers the status
// panel that says it (null when there is none yet).
void install(QLabel* (*panel)());

} // namespace WaitShown
