// A clerk types into the list cells of the sheets' grids whose lists hold codes (a fixed list, a
// dictionary): an item typed in other letters is taken in the list's own spelling, a text that is
// no item is refused in French and the cell keeps its value, and the saved row holds the code.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"

namespace {

// Adds nothing to ProgramTest: each TEST_P below reaches the running program through program().
class ListCellsJourney : public ProgramTest {};

// Three rounds, not one, so that events posted while the previous round was handled are also
// delivered before the checks read the grid or the messages.
void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The cell's editor opened (double-click), its text replaced by keys typed one by one, Enter.
void typeKeysInCell(QTableView* grid, int row, int column, const QString& text)
{
    // The single click first makes the cell current, so the double-click that follows opens the
    // editor on this cell and not on the one the grid last had.
    RunningProgram::clickCell(grid, row, column);
    const QModelIndex index = grid->model()->index(row, column);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    settle();
    // The opened editor is found as the widget holding the keyboard; if focus stayed on the grid,
    // no editor opened and the cell cannot be typed into.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != grid) << "no editor opened in the cell " << row << ", " << column;
    auto* combo = qobject_cast<QComboBox*>(editor);
    ASSERT_TRUE(combo && combo->isEditable()) << "the cell's editor is no list taking typed text";
    // Selecting the whole text makes the first typed key replace the cell's value rather than add
    // to it.
    combo->lineEdit()->selectAll();
    // Each character goes as its own key event carrying only text, so whatever the list does on
    // each key runs as it would for a clerk typing.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // Enter goes to whichever widget holds focus after the typing, since that may no longer be the
    // editor found above.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
}

// One list cell of a grid and the three texts tried in it.
struct ListCell {
    const char* name;
    QTableView* grid;
    int row, column;
    QString typed;     // an item of the list in other letters
    QString code;      // what the cell then shows and the row keeps
    // Must be no item of the list, so that it is refused and the cell still shows code afterwards.
    QString notListed; // refused: the cell keeps the code
    QString stored;    // query reading the saved value back
};

// Each cell: the item typed in other letters, then a text that is no item.
void typeEachCell(RunningProgram& p, const std::vector<ListCell>& cells)
{
    // The order matters: the listed item is typed first so that the cell holds code; then the
    // refused text must leave it unchanged, e.g. "e" shows "E", then "X" is refused and the cell
    // still shows "E".
    for (const ListCell& c : cells) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.grid);
        // Cleared for each cell so that the counts below see only this cell's messages.
        p.messages.shown.clear();
        typeKeysInCell(c.grid, c.row, c.column, c.typed);
        EXPECT_EQ(c.grid->model()->index(c.row, c.column).data().toString(), c.code);
        EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
        typeKeysInCell(c.grid, c.row, c.column, c.notListed);
        EXPECT_EQ(c.grid->model()->index(c.row, c.column).data().toString(), c.code);
        // named by the column's title the user reads above the cell
        const QString title = c.grid->model()->headerData(c.column, Qt::Horizontal).toString().simplified();
        ASSERT_FALSE(title.isEmpty());
        // Exactly one message, the refusal, e.g. "« title » : « X » n'est pas une valeur de la
        // liste : choisissez une valeur de la liste."
        EXPECT_EQ(p.messages.shown, QStringList{"« " + title + " » : « " + c.notListed +
                                                " » n'est pas une valeur de la liste : choisissez une valeur de la liste."});
    }
}

void expectStored(RunningProgram& p, const std::vector<ListCell>& cells)
{
    // Compares what the database holds with code, so it is only meaningful after the Post that
    // saves the rows.
    for (const ListCell& c : cells) EXPECT_EQ(p.value(c.stored).toString(), c.code) << c.name;
}

} // namespace

TEST_P(ListCellsJourney, PrescriptionWorksAndPlantsCells)
{
    RunningProgram& p = program();
    // Owner 0001's lot and its prescription with one works line.
    const QString prescription = "0403715230002";
    p.openPrescription("0001", "DNPOEHIRYJ", prescription);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1");
    auto* plants = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid2");
    ASSERT_TRUE(navigator && works && plants);
    // The works grid must start with one line, so that row 0 in the cells below is that line.
    ASSERT_EQ(works->model()->rowCount(), 1);
    // The record is put in edit before any cell is typed, so that the one Post at the end saves
    // the works and plant cells together.
    RunningProgram::press(navigator, DbNavigator::Edit);
    const QString line = "SELECT %1 FROM Banque_t WHERE NO_PRESC = '" + prescription + "'";
    const std::vector<ListCell> workCells = {
        {"programme", works, 0, 3, "2025", "2025", "2031", line.arg("PROGRAM")},
        {"rate type", works, 0, 8, "e", "E", "X", line.arg("TEX_TEG")},
    };
    typeEachCell(p, workCells);

    // The plants grid's tab is chosen so that the clicks land on a visible grid.
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_pres, "TabbedNotebook2"), "Plants");
    RunningProgram::clickCell(plants, 0, 0);
    // Insert adds a plant row; exactly one row is then required, so row 0 is the new one.
    RunningProgram::key(plants, Qt::Key_Insert);
    ASSERT_EQ(plants->model()->rowCount(), 1);
    // The species and a count are typed before the list cells are tried, so the new row has them
    // when it is posted.
    RunningProgram::typeInCell(plants, 0, 1, "EPN");
    RunningProgram::typeInCell(plants, 0, 2, "1200");
    const QString plant = "SELECT %1 FROM Demande WHERE NO_PRESC = '" + prescription + "'";
    const std::vector<ListCell> plantCells = {
        {"plant type", plants, 0, 3, "rs", "RS", "RX", plant.arg("TYPE_PLANT")},
        {"method", plants, 0, 4, "MANUELLE", "Manuelle", "A la main", plant.arg("METHODE")},
    };
    typeEachCell(p, plantCells);

    // The record must have left edit, which shows the Post went through; only then are the stored
    // values read back.
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing()) << p.messages.shown.join(" | ").toStdString();
    expectStored(p, workCells);
    expectStored(p, plantCells);
}

TEST_P(ListCellsJourney, StandWorksCells)
{
    RunningProgram& p = program();
    ASSERT_TRUE(p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07"));
    ASSERT_EQ(p.shownSheet(), Info_peup);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_peup, "wwDBGrid1");
    ASSERT_TRUE(navigator && works);
    ASSERT_EQ(works->model()->rowCount(), 1);
    RunningProgram::press(navigator, DbNavigator::Edit);
    const QString line = "SELECT %1 FROM Banque_t WHERE ID_PEUP = 'PACHEFJT07'";
    const std::vector<ListCell> cells = {
        {"priority", works, 0, 4, "2", "2", "9", line.arg("PRIORITE")},
        {"programme", works, 0, 5, "2026", "2026", "demain", line.arg("PROGRAM")},
    };
    typeEachCell(p, cells);
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing()) << p.messages.shown.join(" | ").toStdString();
    expectStored(p, cells);
}

TEST_P(ListCellsJourney, OwnerActionsAndCallsCells)
{
    RunningProgram& p = program();
    // The action row is added only when owner 0002 has none, so the test runs with or without it;
    // the next line then requires exactly one, making row 0 that row.
    if (p.value("SELECT COUNT(*) FROM Action WHERE NO_ACT = '0002'").toInt() == 0)
        p.exec("INSERT INTO Action (NO_ACT, TYPE_ACT, NO_CERT, NB_ACT, ANNULE) VALUES ('0002', 'Ordinaire', 'C-0002', 1, 'N')");
    ASSERT_EQ(p.value("SELECT COUNT(*) FROM Action WHERE NO_ACT = '0002'").toInt(), 1);
    // A call row for the owner must already exist, since none is inserted here.
    ASSERT_EQ(p.value("SELECT COUNT(*) FROM Inf_appel WHERE NO_ACT = '0002'").toInt(), 1);
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* tabs = RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1");
    auto* actions = RunningProgram::control<QTableView>(Info_prod, "wwDBGrid3");
    auto* calls = RunningProgram::control<QTableView>(Info_prod, "wwDBGrid9");
    auto* owner = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    ASSERT_TRUE(tabs && actions && calls && owner);
    // The owner's certificates and calls are typed within its edit, and saved with it.
    RunningProgram::press(owner, DbNavigator::Edit);

    // Share certificates change in administrator mode only.
    Global_v::Mode_administrateur = true;
    // Its destructor turns administrator mode off on any exit from the test, including the early
    // return of a failing ASSERT.
    struct Restore {
        ~Restore() { Global_v::Mode_administrateur = false; }
    } restore;
    RunningProgram::chooseTab(tabs, "Gestion des actions");
    const std::vector<ListCell> actionCells = {
        {"action type", actions, 0, 0, "privilégiée", "Privilégiée", "Spéciale",
         "SELECT TYPE_ACT FROM Action WHERE NO_ACT = '0002'"},
    };
    typeEachCell(p, actionCells);
    // The actions grid is posted through its own navigator before the tab is left; the calls grid
    // has its own navigator too, and the owner's Post comes last.
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator3"), DbNavigator::Post);

    RunningProgram::chooseTab(tabs, "Appels téléphoniques");
    const std::vector<ListCell> callCells = {
        {"responsible", calls, 0, 2, "SOPHIE FORTIN", "Sophie Fortin", "Jean Untel",
         "SELECT RESP FROM Inf_appel WHERE NO_ACT = '0002'"},
    };
    typeEachCell(p, callCells);
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator9"), DbNavigator::Post);
    // Closes the owner's edit opened before the tabs, after which both grids' values are read
    // back.
    RunningProgram::press(owner, DbNavigator::Post);
    expectStored(p, actionCells);
    expectStored(p, callCells);
}

TEST_P(ListCellsJourney, ReportEnvelopeAndMethodCells)
{
    RunningProgram& p = program();
    // Owner 0003's prescription without a report: a new report from its "Rapports" folder.
    const QString prescription = "1203612230001";
    QTreeWidgetItem* node = p.openPrescription("0003", "M0GQZB6KRS", prescription);
    ASSERT_TRUE(node);
    // The "Rapports" folder must be among the prescription's child nodes; double-clicking it shows
    // the report sheet.
    QTreeWidgetItem* reports = nullptr;
    for (int i = 0; i < node->childCount(); ++i)
        if (TreeNode* n = p.nodeOf(node->child(i)); n && n->key == "Rapports") reports = node->child(i);
    ASSERT_TRUE(reports);
    p.doubleClick(reports);
    ASSERT_EQ(p.shownSheet(), Info_exec);
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    ASSERT_TRUE(works);
    RunningProgram::clickCell(works, 0, 0);
    // Down in the works grid leaves it with one line, which the next assert requires.
    RunningProgram::key(works, Qt::Key_Down);
    ASSERT_EQ(works->model()->rowCount(), 1);
    // Typing "EPCR" in the first column sets the envelope to "PAMV-AR", asserted next, so the
    // envelope cell starts from a known code before "pamv-ai" replaces it.
    RunningProgram::typeInCell(works, 0, 0, "EPCR");
    ASSERT_EQ(DataModule1->Banque_f->value("ENV_BUDGET").toString(), "PAMV-AR");
    // A plantation row of the report, its method typed.
    auto* plants = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid2");
    ASSERT_TRUE(plants);
    RunningProgram::clickCell(plants, 0, 0);
    RunningProgram::key(plants, Qt::Key_Insert);
    ASSERT_EQ(plants->model()->rowCount(), 1);
    const std::vector<ListCell> cells = {
        {"budget envelope", works, 0, 1, "pamv-ai", "PAMV-AI", "PAMV-XX",
         "SELECT ENV_BUDGET FROM Banque_f WHERE NO_PRESC = '" + prescription + "'"},
        {"method", plants, 0, 5, "mécanisée", "Mécanisée", "A la main",
         "SELECT METHODE FROM Demande WHERE NO_PRESC = '" + prescription + "' AND NO_RAP = '1'"},
    };
    typeEachCell(p, cells);
    // The report's navigator saves the works and plant rows; Inf_rap having left edit shows the
    // Post went through.
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"), DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing()) << p.messages.shown.join(" | ").toStdString();
    expectStored(p, cells);
}

ON_BOTH_ENGINES(ListCellsJourney);
