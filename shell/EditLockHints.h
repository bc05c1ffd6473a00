#pragma once
// A command greyed while a record is edited says why: its hint (tool tip and status-bar text)
// becomes the reason, after the command's name (an action's hint or caption, a widget's hint),
// and the command gets its own hint back with its use when the edit ends.
#include <QString>

class QAction;
class QWidget;

namespace EditLockHints {

// "Enregistrez ou annulez la fiche en cours"
QString reason();

// Greys the command and gives it the reason as hint; unlock gives back its use and its own hint.
// Unlocking what was never locked only enables it.
void lock(QAction* action);
void unlock(QAction* action);
void lock(QWidget* widget);
void unlock(QWidget* widget);

} // namespace EditLockHints
