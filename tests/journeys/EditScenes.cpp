/*
 * Helpers that drive the running program to a record in edit with rows typed and left, and that
 * name which main-window commands are still enabled. They work on the program's global sheets and
 * data module (Info_prod, Info_peup, Info_exec, DataModule1), so they only work once the running
 * program has built them. openReport, openStand and typeHeight each expect the step before them:
 * the report's prescription line inserted before its tree is loaded, the stand's node clicked
 * before its sheet is edited. Fatal assertions inside these helpers return from the helper only,
 * and the calling test goes on.
 */
#include "EditScenes.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/StandSheetLayout.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace EditScenes {

const QString ReportOwner = "0003", ReportLot = "17JEGKODCV", ReportPresc = "1203612230002";
// Ordered by NO_LIGNE and then ID, so two rows sharing a line number always read back in the same
// order.
const QString ReportLines = "SELECT CODE_ACT, SUPERFICIE, ETAT, TAUX FROM Banque_f WHERE NO_PRESC = :n ORDER BY NO_LIGNE, ID";
// The join turns each prescribed line's CODE_INT into the CODE_ACT it stands for.
const QString PrescribedStates =
    "SELECT T.CODE_ACT, B.ETAT FROM Banque_t B JOIN TRAVAUX T ON T.CODE_INT = B.CODE_INT WHERE B.NO_PRESC = :n "
    "ORDER BY B.NO_LIGNE";

const QString Stand = "F0KW8WQHF0", OtherStand = "0JSWC2DI7F";
const QString Spruce = "SELECT ST_EPN, HAUT_EPN, VOL_H_EPN FROM Inf_inv WHERE ID_PEUP = :s";

const QString Calls = "SELECT DATE_APPEL, DESCRIPTIO FROM Inf_appel WHERE NO_ACT = :a ORDER BY DATE_APPEL, ID";

void settle()
{
    // Three passes let events posted by the handlers of one pass run in the next; anything
    // deferred deeper than that is not waited for.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

QStringList unlocked(RunningProgram& p)
{
    // Eight controls are checked, always in the same order, so the joined names in a failure
    // message compare from run to run.
    QStringList found;
    if (p.tree()->isEnabled()) found << "tree";
    if (F_recherche->findChild<QPushButton*>("Button1")->isEnabled()) found << "Rechercher";
    if (F_recherche->findChild<QLineEdit*>("Edit2")->isEnabled()) found << "owner number box";
    if (F_main->B_select->isEnabled()) found << "selection tool";
    if (F_main->ToolButton18->isEnabled()) found << "association";
    for (const char* command : {"Nouvellefacture1", "Gestiondesconstantes1", "Mise1"})
        if (F_main->findChild<QAction*>(command)->isEnabled()) found << command;
    return found;
}

void openReport(RunningProgram& p)
{
    // Written straight to the database before the prescription is opened, so the tree and sheet
    // load with this second line; each call adds another such row.
    p.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ID_PROP, CODE_INT, CLASSE_T, ENV_BUDGET, ETAT, SUPERF_P, TEX_TEG) "
           "VALUES (:n, '2', :l, '001', '1', 'PAMV-AR', 'PS', 4.1, 'G')",
           {{"n", ReportPresc}, {"l", ReportLot}});
    QTreeWidgetItem* prescription = p.openPrescription(ReportOwner, ReportLot, ReportPresc);
    // The report node is named after the prescription number plus "-1", inside the prescription's
    // "Rapports" folder.
    p.click(p.child(p.child(prescription, "Rapports"), ReportPresc + "-1"));
    ASSERT_EQ(p.shownSheet(), Info_exec);
}

void leaveTwoLines(DbNavigator* navigator, DbGrid* works)
{
    ASSERT_TRUE(navigator && works);
    // The grid only takes typing within the report's edit, so the edit comes first.
    RunningProgram::press(navigator, DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->Inf_rap->isEditing());
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    // Down from the first row must leave two rows, the second being the newly added line.
    ASSERT_EQ(works->model()->rowCount(), 2);
    RunningProgram::typeInCell(works, 1, 0, "PMEC");  // the prescription's work, from the Act. list
    // The new line is the dataset's current record, so its CODE_ACT shows what the typing wrote.
    ASSERT_EQ(DataModule1->Banque_f->value("CODE_ACT").toString(), "PMEC");
    RunningProgram::typeInCell(works, 1, 3, "2");
    // Clicking back on the first row leaves the new line, which must post it.
    RunningProgram::clickCell(works, 0, 0);
    EXPECT_FALSE(DataModule1->Banque_f->isEditing()) << "the new line was left";
    RunningProgram::typeInCell(works, 0, 3, "3.5");
    RunningProgram::clickCell(works, 1, 0);
    EXPECT_FALSE(DataModule1->Banque_f->isEditing());
}

void saveACall(RunningProgram& p, int* typedRow)
{
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Appels téléphoniques");
    auto* calls = RunningProgram::control<QTableView>(Info_prod, "wwDBGrid9");
    auto* callsNavigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator9");
    ASSERT_TRUE(calls && callsNavigator);
    const int before = calls->model()->rowCount();
    RunningProgram::press(callsNavigator, DbNavigator::Insert);
    ASSERT_EQ(calls->model()->rowCount(), before + 1);
    // The inserted row is read from the current index rather than assumed to be the last row.
    const int row = calls->currentIndex().row();
    if (typedRow) *typedRow = row;
    RunningProgram::typeInCell(calls, row, 0, "2026-12-14");
    RunningProgram::typeInCell(calls, row, 1, "Rappeler pour la visite");
    RunningProgram::press(callsNavigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->wwinf_appel->isEditing()) << p.messages.shown.join(" | ").toStdString();
}

void saveAVisit(RunningProgram& p)
{
    auto* tabs = RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1");
    RunningProgram::chooseTab(tabs, "Visites");
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook2"), "Gestion des fiches");
    auto* visitsNavigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator8");
    // The count taken before the insert is what proves, after ✔, that one visit was stored.
    const int before = DataModule1->wwSuivie_p->recordCount();
    RunningProgram::press(visitsNavigator, DbNavigator::Insert);
    ASSERT_EQ(DataModule1->wwSuivie_p->state(), Dataset::State::Insert);
    RunningProgram::retype(RunningProgram::control<QLineEdit>(Info_prod, "E_84"), "P1, P2");
    RunningProgram::press(visitsNavigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->wwSuivie_p->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(DataModule1->wwSuivie_p->recordCount(), before + 1);
    // Back on the lots' page so the steps that follow find the lot's controls.
    RunningProgram::chooseTab(tabs, "Gestion des lots");
}

void openStand(RunningProgram& p, const QString& id)
{
    // The lot and its "Peuplements" folder are opened only when the stand's node is not in the
    // tree yet; a later call clicks the node directly.
    if (!p.node("M", id)) {
        p.openLot("0001", "DNPOEHIRYJ");
        p.click(p.child(p.node("L", "DNPOEHIRYJ"), "Peuplements"));
    }
    p.click(p.node("M", id));
}

QLineEdit* inventoryBox(const char* code, int column)
{
    // Null when the layout names no such editor on the stand sheet.
    return Info_peup->findChild<QLineEdit*>(StandSheetLayout::inventoryEditor(QLatin1String(code), column));
}

void typeHeight()
{
    // The inventory boxes are typed in within the stand's edit, so Edit is pressed first.
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1"), DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->Inf_peup->isEditing());
    auto* pages = RunningProgram::control<QTabWidget>(Info_peup, "TabbedNotebook2");
    RunningProgram::chooseTab(pages, "Inventaire");
    RunningProgram::retype(inventoryBox("EPN", 1), "15");
    // Retyping the height must recompute the volume box of the same row.
    EXPECT_EQ(inventoryBox("EPN", 2)->text(), "27.32") << "the volume follows the height";
    RunningProgram::chooseTab(pages, "suite ....");
}

} // namespace EditScenes
