#pragma once
// A sheet's widgets used one after the other as a user would, found by walking the sheet, not
// from a list kept by hand: every box typed in, every list chosen from, every check box and radio
// button clicked, every grid cell typed in, every grid navigator's + and ✔, every button pressed
// (modal windows closed, questions answered Yes). After each, an edit the typing started is
// cancelled and the rows another workstation reads are compared with those before: the widgets
// after which they changed are named.
#include <QList>
#include <QString>
#include <QStringList>

class DbNavigator;
class QWidget;
class RunningProgram;

namespace SheetWalk {

struct Walk {
    QWidget* sheet = nullptr;
    // The sheet's record navigators: not walked; an edit one of them shows after a widget was used
    // is cancelled.
    QList<DbNavigator*> records;
    // Buttons left out (by object name): commands that stand on their own and say what they did,
    // prints, the layout's save.
    QStringList leftOut;
};

struct Result {
    int used = 0;          // widgets used
    QStringList writers;   // those after which another workstation read a change: "box E_16", …
};
Result walk(RunningProgram& p, const Walk& walk);

// The rows of the tables the record sheets write, on a connection of its own, as one text.
QString sheetTables(RunningProgram& p);

} // namespace SheetWalk
