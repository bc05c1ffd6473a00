#pragma once
// The main menu tree as a table: one row per item, in display order, with its depth, exact
// caption, object name, command, visibility, state and shortcut. The window builds its menu bar
// from it, and the tests read the built bar against the expected tree.
#include <QString>
#include <QVector>

class QMenuBar;
class QMenu;
class TF_main;

namespace MainMenu {

using Command = void (TF_main::*)();

struct Item {
    int level;              // 0: a menu of the bar; n + 1: inside the item of level n above it
    const char* caption;    // shown exactly
    const char* name;       // object name of the action (or of the submenu's action)
    Command command;        // nullptr: a submenu, or an item that is never reachable
    bool hidden;
    bool disabled;
    const char* shortcut;   // portable key text ("Ctrl+P", "F1") or nullptr
};

const QVector<Item>& items();

// Object names of the two submenus filled at run time.
inline const char* AgencyMenuName = "Crationdelacoucheannuellepourlemffp1";
inline const char* PolygonTransferMenuName = "Transfertdepolygonesslectionnsvers1";

// The caption of the shown menu item that runs command; "" when no menu item does.
QString captionOf(Command command);

// Builds the menus into bar, each command bound to window (their menus show the hints of
// their items).
void build(QMenuBar* bar, TF_main* window);

} // namespace MainMenu
