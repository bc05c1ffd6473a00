#pragma once
// Records being edited in the running program, each brought to the point where its sheet holds
// rows the user typed and left: a report's works lines, a stand's inventory, an owner's calls.
// The journeys then save, cancel, press Escape or close the program and read the database back.
#include <QString>
#include <QStringList>

class DbGrid;
class DbNavigator;
class QLineEdit;
class RunningProgram;

namespace EditScenes {

// Owner 0003's prescription with its DMEC line reported in report 1 (3.9 ha, rate 525), and a
// PMEC line prescribed too, not reported yet.
extern const QString ReportOwner, ReportLot, ReportPresc;
// The report's lines (CODE_ACT|SUPERFICIE|ETAT|TAUX) and the prescription's works (CODE_ACT|ETAT),
// for the key n = ReportPresc.
extern const QString ReportLines, PrescribedStates;
// The PMEC line prescribed, then report 1 shown from the tree.
void openReport(RunningProgram& p);
// Edit, a PMEC line of 2 ha added and left with a click on the first row, the DMEC line's area
// changed to 3.5 and left too.
void leaveTwoLines(DbNavigator* navigator, DbGrid* works);

// Owner 0001's lot: a stand whose inventory holds black spruce (ST 4.6, height 11, volume 20.04),
// and another stand of the lot. Spruce reads ST|HAUT|VOL_H of EPN for the key s.
extern const QString Stand, OtherStand, Spruce;
void openStand(RunningProgram& p, const QString& id);
// The box of the species' inventory row: 0 prism count, 1 height, 2 volume.
QLineEdit* inventoryBox(const char* code, int column);
// Edit, the black spruce's height typed (15) on the "Inventaire" page, then the next page shown.
void typeHeight();

// Owner 0002's calls (DATE_APPEL|DESCRIPTIO for the key a).
extern const QString Calls;
// On the owner sheet shown: a call of 2026-12-14 "Rappeler pour la visite" added on the calls'
// page and saved with the calls' own ✔ (row: the grid row it was typed in).
void saveACall(RunningProgram& p, int* row = nullptr);
// On the lot shown on the owner sheet: a visit of stands "P1, P2" added on the visits' page and
// saved with the visits' own ✔; the lots' page shown again.
void saveAVisit(RunningProgram& p);

void settle();

// What Edit locks in the main window: the tree, its search, the map's selection and association,
// the menu commands (the sheets' field searches excepted). What is still unlocked, named; eight
// names when nothing is locked.
QStringList unlocked(RunningProgram& p);

} // namespace EditScenes
