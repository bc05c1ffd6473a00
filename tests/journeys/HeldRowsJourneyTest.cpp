// Rows a user leaves in a record's grids and pages while the record is edited (a report's works
// lines, a stand's inventory, an owner's calls, a lot's visits) go with the record: its Cancel
// leaves the database and the sheet as they were, its Save stores them after its own rules, and
// Escape asks before dropping them. Another workstation, on a connection of its own, sees nothing
// of an edit before its Save.
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class HeldRowsJourney : public ProgramTest {};

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }

} // namespace

TEST_P(HeldRowsJourney, AReportsLinesLeftFollowItsCancelAndItsSave)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    openReport(p);
    const QString lines = p.readElsewhere(ReportLines, key);
    ASSERT_EQ(lines.count('\n'), 0) << "one reported line: " << lines.toStdString();
    ASSERT_EQ(p.readElsewhere(PrescribedStates, key), "DMEC|PE\nPMEC|PS");
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    ASSERT_EQ(works->model()->rowCount(), 1);
    const QString area = works->model()->index(0, 3).data().toString();

    // Cancel: the database and the sheet as before.
    leaveTwoLines(navigator, works);
    EXPECT_EQ(p.readElsewhere(ReportLines, key), lines) << "nothing seen elsewhere during the edit";
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing());
    EXPECT_EQ(p.readElsewhere(ReportLines, key), lines);
    EXPECT_EQ(p.readElsewhere(PrescribedStates, key), "DMEC|PE\nPMEC|PS") << "the prescribed work is not executed";
    ASSERT_EQ(works->model()->rowCount(), 1);
    EXPECT_EQ(works->model()->index(0, 0).data().toString(), "DMEC");
    EXPECT_EQ(works->model()->index(0, 3).data().toString(), area);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();

    // Save: both lines stored as the works-line rules make them, the prescribed work executed.
    leaveTwoLines(navigator, works);
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing()) << shown(p).toStdString();
    EXPECT_EQ(p.readElsewhere(ReportLines, key), "DMEC|3.5|PE|500\nPMEC|2|PE|600");
    EXPECT_EQ(p.readElsewhere(PrescribedStates, key), "DMEC|PE\nPMEC|PE");
    EXPECT_EQ(works->model()->rowCount(), 2);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

TEST_P(HeldRowsJourney, AStandsInventoryTypedFollowsItsCancelAndItsSave)
{
    RunningProgram& p = program();
    const QVariantMap key{{"s", Stand}};
    const QString before = p.readElsewhere(Spruce, key);
    ASSERT_EQ(before, "4.6|11|20.04");
    openStand(p, Stand);
    ASSERT_EQ(p.shownSheet(), Info_peup);
    ASSERT_EQ(DataModule1->Inf_peup->value("ID_PEUP").toString(), Stand);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");

    // Cancel: nothing stored, the old values shown, and still after another stand was visited.
    typeHeight();
    EXPECT_EQ(p.readElsewhere(Spruce, key), before) << "nothing seen elsewhere during the edit";
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(p.readElsewhere(Spruce, key), before);
    EXPECT_EQ(inventoryBox("EPN", 1)->text(), "11");
    EXPECT_EQ(inventoryBox("EPN", 2)->text(), "20.04");
    openStand(p, OtherStand);
    ASSERT_EQ(DataModule1->Inf_peup->value("ID_PEUP").toString(), OtherStand);
    openStand(p, Stand);
    EXPECT_EQ(p.readElsewhere(Spruce, key), before);
    EXPECT_EQ(inventoryBox("EPN", 1)->text(), "11");
    EXPECT_EQ(inventoryBox("EPN", 2)->text(), "20.04");
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();

    // Save: the height and its volume stored.
    typeHeight();
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing()) << shown(p).toStdString();
    EXPECT_EQ(p.readElsewhere(Spruce, key), "4.6|15|27.32");
    openStand(p, OtherStand);
    openStand(p, Stand);
    EXPECT_EQ(inventoryBox("EPN", 1)->text(), "15");
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

// Down on the changed last line appends a line; left blank, the report's ✔ stores the changed line
// and no blank works line.
// A stand's works line typed and left within the stand's edit goes with it: another workstation
// sees nothing before the ✔, the ✘ leaves it as stored, the ✔ stores it.
TEST_P(HeldRowsJourney, AStandsWorksLineFollowsItsCancelAndItsSave)
{
    RunningProgram& p = program();
    const QString area = "SELECT SUPERF_P FROM Banque_t WHERE ID_PEUP = 'PACHEFJT07'";
    const QString before = p.readElsewhere(area);
    ASSERT_TRUE(p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07"));
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_peup, "wwDBGrid1");
    ASSERT_TRUE(navigator && works);
    for (const DbNavigator::Button end : {DbNavigator::Cancel, DbNavigator::Post}) {
        SCOPED_TRACE(end == DbNavigator::Cancel ? "cancelled" : "saved");
        RunningProgram::press(navigator, DbNavigator::Edit);
        RunningProgram::typeInCell(works, 0, 3, "7.5");
        ASSERT_TRUE(DataModule1->Banque_t->post()) << "the line left";
        EXPECT_EQ(p.readElsewhere(area), before) << "nothing seen elsewhere during the edit";
        p.messages.answers = {Messages::Answer::Yes};
        RunningProgram::press(navigator, end);
        ASSERT_FALSE(DataModule1->Inf_peup->isEditing()) << shown(p).toStdString();
        EXPECT_EQ(p.readElsewhere(area), end == DbNavigator::Cancel ? before : QString("7.5"));
    }
}

TEST_P(HeldRowsJourney, ALineAppendedByDownAndLeftBlankIsNotStoredByTheSave)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    openReport(p);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    RunningProgram::press(navigator, DbNavigator::Edit);
    RunningProgram::typeInCell(works, 0, 3, "3.5");
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    ASSERT_EQ(works->model()->rowCount(), 2) << "Down appends a line";
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing()) << shown(p).toStdString();
    EXPECT_EQ(p.readElsewhere(ReportLines, key), "DMEC|3.5|PE|500");
    EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM Banque_f WHERE NO_PRESC = :n AND (CODE_INT IS NULL OR CODE_INT = '')", key),
              "0");
    EXPECT_EQ(works->model()->rowCount(), 1);
}

// A new report started from the tree, its two lines entered and left, then ✘: nothing of it was
// stored meanwhile nor after, and the tree no longer lists it.
TEST_P(HeldRowsJourney, ANewReportsLinesLeaveNothingAfterItsCancel)
{
    RunningProgram& p = program();
    const QString presc = "1203612230001";  // owner 0003: VMAR and EPCR prescribed, no report
    const QString stored = "SELECT (SELECT COUNT(*) FROM Inf_rap WHERE NO_PRESC = :n) || '/' || "
                           "(SELECT COUNT(*) FROM Rap_mem WHERE NO_PRESC = :n) || '/' || "
                           "(SELECT COUNT(*) FROM Banque_f WHERE NO_PRESC = :n)";
    const QVariantMap key{{"n", presc}};
    const QString states = p.readElsewhere(PrescribedStates, key);
    ASSERT_EQ(p.readElsewhere(stored, key), "0/0/0");
    QTreeWidgetItem* prescription = p.openPrescription("0003", "M0GQZB6KRS", presc);
    p.doubleClick(p.child(prescription, "Rapports"));
    ASSERT_EQ(p.shownSheet(), Info_exec);
    ASSERT_EQ(DataModule1->Inf_rap->state(), Dataset::State::Insert);
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    RunningProgram::typeInCell(works, 0, 0, "EPCR");
    RunningProgram::typeInCell(works, 0, 3, "2.5");
    RunningProgram::key(works, Qt::Key_Down);
    ASSERT_EQ(works->model()->rowCount(), 2);
    RunningProgram::typeInCell(works, 1, 0, "VMAR");
    RunningProgram::typeInCell(works, 1, 3, "1");
    RunningProgram::clickCell(works, 0, 0);
    EXPECT_FALSE(DataModule1->Banque_f->isEditing()) << "the lines were left";
    EXPECT_EQ(p.readElsewhere(stored, key), "0/0/0") << "nothing seen elsewhere during the insert";

    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"), DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing());
    EXPECT_EQ(p.readElsewhere(stored, key), "0/0/0");
    EXPECT_EQ(p.readElsewhere(PrescribedStates, key), states) << "no prescribed work executed";
    EXPECT_EQ(p.node("R", presc + "-1"), nullptr) << "the cancelled report is still listed";
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

// Escape in an open cell takes back the cell's typing only; Escape in the grid asks before dropping
// the line typed, and once the line was left it reaches the sheet, which asks before dropping the
// report with its lines.
TEST_P(HeldRowsJourney, EscapeUndoesTheCellThenAsksBeforeDroppingTheLinesLeft)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    openReport(p);
    const QString lines = p.readElsewhere(ReportLines, key);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    const QString area = works->model()->index(0, 3).data().toString();
    RunningProgram::press(navigator, DbNavigator::Edit);

    // The area cell opened and typed in, then Escape: the cell as it was, the report still edited.
    RunningProgram::clickCell(works, 0, 3);
    QTest::mouseDClick(works->viewport(), Qt::LeftButton, Qt::NoModifier,
                       works->visualRect(works->model()->index(0, 3)).center());
    settle();
    QWidget* cell = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(cell));
    QTest::keyClicks(cell, "9");
    QTest::keyClick(cell, Qt::Key_Escape);
    settle();
    EXPECT_EQ(works->model()->index(0, 3).data().toString(), area);
    EXPECT_TRUE(DataModule1->Inf_rap->isEditing());
    EXPECT_TRUE(p.messages.asked.isEmpty());

    // A new line typed: Escape in the grid asks before dropping the line; No keeps it.
    RunningProgram::key(works, Qt::Key_Down);
    RunningProgram::typeInCell(works, 1, 0, "PMEC");
    RunningProgram::typeInCell(works, 1, 3, "2");
    p.messages.answers = {Messages::Answer::No};
    RunningProgram::key(works, Qt::Key_Escape);
    EXPECT_EQ(p.messages.asked, QStringList{"Annuler les modifications ?"}) << "the typed line dropped unasked";
    EXPECT_EQ(DataModule1->Banque_f->state(), Dataset::State::Insert);
    EXPECT_EQ(works->model()->index(1, 0).data().toString(), "PMEC");

    // The line left; Escape in the grid: asked, No keeps the report and its lines.
    RunningProgram::clickCell(works, 0, 0);
    p.messages.asked.clear();
    p.messages.answers = {Messages::Answer::No};
    RunningProgram::key(works, Qt::Key_Escape);
    EXPECT_EQ(p.messages.asked, QStringList{"Annuler les modifications ?"});
    EXPECT_TRUE(DataModule1->Inf_rap->isEditing());
    EXPECT_EQ(works->model()->rowCount(), 2);
    // Yes: the report and the database as before.
    p.messages.answers = {Messages::Answer::Yes};
    RunningProgram::key(works, Qt::Key_Escape);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing());
    EXPECT_EQ(works->model()->rowCount(), 1);
    EXPECT_EQ(p.readElsewhere(ReportLines, key), lines);
}

// A height typed on the stand's "Inventaire" page is the stand's: Escape from another box asks
// before dropping it.
TEST_P(HeldRowsJourney, EscapeAsksBeforeDroppingAnInventoryTyped)
{
    RunningProgram& p = program();
    const QVariantMap key{{"s", Stand}};
    const QString before = p.readElsewhere(Spruce, key);
    openStand(p, Stand);
    ASSERT_EQ(p.shownSheet(), Info_peup);
    typeHeight();
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_peup, "TabbedNotebook2"), "Inventaire");
    QLineEdit* other = inventoryBox("SAB", 1);
    p.messages.answers = {Messages::Answer::No};
    RunningProgram::key(other, Qt::Key_Escape);
    EXPECT_EQ(p.messages.asked, QStringList{"Annuler les modifications ?"}) << "the typed height dropped unasked";
    EXPECT_TRUE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(inventoryBox("EPN", 1)->text(), "15");
    p.messages.answers = {Messages::Answer::Yes};
    RunningProgram::key(other, Qt::Key_Escape);
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(inventoryBox("EPN", 1)->text(), "11");
    EXPECT_EQ(p.readElsewhere(Spruce, key), before);
}

namespace {

// Owner 0002 edited, a call added and saved with the calls' own ✔, the first call's text changed.
void addACall(RunningProgram& p)
{
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->wwInf_prod->isEditing());
    int row = 0;
    saveACall(p, &row);
    auto* calls = RunningProgram::control<QTableView>(Info_prod, "wwDBGrid9");
    ASSERT_EQ(calls->model()->rowCount(), 2);
    RunningProgram::typeInCell(calls, 1 - row, 1, "Changé");
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator9"), DbNavigator::Post);
}

} // namespace

// The owner sheet's grids have ✔ of their own; while the owner is edited, what they saved goes
// with the owner: its ✘ takes back the calls saved meanwhile, its ✔ keeps them.
TEST_P(HeldRowsJourney, CallsSavedWhileTheOwnerIsEditedFollowTheOwnersCancelAndSave)
{
    RunningProgram& p = program();
    const QVariantMap key{{"a", "0002"}};
    const QString before = p.readElsewhere(Calls, key);
    ASSERT_EQ(before.count('\n'), 0) << before.toStdString();
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    auto* calls = RunningProgram::control<QTableView>(Info_prod, "wwDBGrid9");

    addACall(p);
    EXPECT_EQ(p.readElsewhere(Calls, key), before) << "nothing seen elsewhere during the edit";
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing());
    EXPECT_EQ(p.readElsewhere(Calls, key), before);
    ASSERT_EQ(calls->model()->rowCount(), 1);
    EXPECT_EQ(calls->model()->index(0, 1).data().toString(), before.section('|', 1));

    addACall(p);
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing()) << shown(p).toStdString();
    const QString after = p.readElsewhere(Calls, key);
    EXPECT_EQ(after.count('\n'), 1) << after.toStdString();
    EXPECT_TRUE(after.contains("2026-12-14|Rappeler pour la visite")) << after.toStdString();
    EXPECT_TRUE(after.contains("|Changé")) << after.toStdString();
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

// The owner's ✘ would drop a call the user saw saved with the calls' own ✔: it asks first, and No
// keeps the edit and the call; with nothing saved by its grids it asks nothing. Escape asks once.
TEST_P(HeldRowsJourney, TheOwnersCancelAsksBeforeDroppingACallSavedWithItsGrid)
{
    RunningProgram& p = program();
    const QVariantMap key{{"a", "0002"}};
    const QString before = p.readElsewhere(Calls, key);
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    auto* calls = RunningProgram::control<QTableView>(Info_prod, "wwDBGrid9");
    const int rows = calls->model()->rowCount();

    RunningProgram::press(navigator, DbNavigator::Edit);
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_TRUE(p.messages.asked.isEmpty()) << "nothing saved by the grids: nothing to ask";
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing());

    addACall(p);
    p.messages.answers = {Messages::Answer::No};
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_EQ(p.messages.asked, QStringList{"Annuler les modifications ?"}) << "the saved call dropped unasked";
    EXPECT_TRUE(DataModule1->wwInf_prod->isEditing()) << "No keeps the edit";
    EXPECT_EQ(calls->model()->rowCount(), rows + 1);

    p.messages.asked.clear();
    p.messages.answers = {Messages::Answer::Yes};
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_EQ(p.messages.asked, QStringList{"Annuler les modifications ?"});
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing());
    EXPECT_EQ(calls->model()->rowCount(), rows);
    EXPECT_EQ(p.readElsewhere(Calls, key), before);

    // Escape: one question, not one from Escape and another from the ✘ it presses.
    addACall(p);
    p.messages.asked.clear();
    p.messages.answers = {Messages::Answer::Yes};
    RunningProgram::key(Info_prod, Qt::Key_Escape);
    EXPECT_EQ(p.messages.asked, QStringList{"Annuler les modifications ?"});
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing());
    EXPECT_EQ(p.readElsewhere(Calls, key), before);
}

// A lot edited on the owner sheet: a visit saved with the visits' own ✔ goes with the lot's ✘,
// which asks first.
TEST_P(HeldRowsJourney, AVisitSavedWhileTheLotIsEditedFollowsTheLotsCancel)
{
    RunningProgram& p = program();
    const QString visits = "SELECT DATE_V, PEUPL_VIS FROM Suivie_p WHERE ID_PROP = :l ORDER BY DATE_V, ID";
    const QVariantMap key{{"l", "QIVANL440V"}};
    const QString before = p.readElsewhere(visits, key);
    ASSERT_EQ(before.count('\n'), 0) << before.toStdString();
    p.openLot("0004", "QIVANL440V");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* tabs = RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1");
    RunningProgram::chooseTab(tabs, "Gestion des lots");
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator2"), DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->wwInf_prop->isEditing());
    saveAVisit(p);
    EXPECT_EQ(DataModule1->wwSuivie_p->recordCount(), 2);

    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator2"), DbNavigator::Cancel);
    EXPECT_EQ(p.messages.asked, QStringList{"Annuler les modifications ?"}) << "the saved visit dropped unasked";
    EXPECT_FALSE(DataModule1->wwInf_prop->isEditing());
    EXPECT_EQ(p.readElsewhere(visits, key), before);
    EXPECT_EQ(DataModule1->wwSuivie_p->recordCount(), 1);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

ON_BOTH_ENGINES(HeldRowsJourney);
