// A technician edits a prescription in the running program: a works line and a plant row entered
// in the sheet's grids and saved; then a change the province refuses, refused with its French
// message and nothing of it written.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"

namespace {

class PrescriptionJourney : public ProgramTest {};

// Owner 0001's lot and its unsent prescription with one works line (CJAR) and no plant row.
const QString Owner = "0001", Lot = "DNPOEHIRYJ", Prescription = "0403715230002";

} // namespace

TEST_P(PrescriptionJourney, LinesEnteredInTheGridsAreSavedAndARefusedSaveWritesNothing)
{
    RunningProgram& p = program();
    ASSERT_EQ(p.value("SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC = :n", {{"n", Prescription}}).toInt(), 1);
    p.openPrescription(Owner, Lot, Prescription);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1");
    auto* plants = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid2");
    ASSERT_TRUE(navigator && works && plants);
    ASSERT_EQ(works->model()->rowCount(), 1);

    // Down on the last line starts nothing while the prescription is not being edited.
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    EXPECT_EQ(works->model()->rowCount(), 1);
    EXPECT_FALSE(DataModule1->Banque_t->isEditing());

    // Edit, then a second works line: Down past the last line, its work, area and envelope.
    RunningProgram::press(navigator, DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->Inf_pres->isEditing());
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    ASSERT_EQ(works->model()->rowCount(), 2);
    EXPECT_EQ(DataModule1->Banque_t->state(), Dataset::State::Insert);
    EXPECT_EQ(works->currentIndex().row(), 1);
    // Escape drops the line being entered; Insert starts it again.
    RunningProgram::key(works, Qt::Key_Escape);
    EXPECT_EQ(works->model()->rowCount(), 1);
    EXPECT_TRUE(DataModule1->Inf_pres->isEditing()) << "the grid's Escape cancels its own row only";
    RunningProgram::key(works, Qt::Key_Insert);
    ASSERT_EQ(works->model()->rowCount(), 2);
    RunningProgram::typeInCell(works, 1, 0, "009");  // VMAR, TP-MAR
    RunningProgram::typeInCell(works, 1, 2, "3.1");
    RunningProgram::typeInCell(works, 1, 5, "1");
    RunningProgram::chooseItem(RunningProgram::control<QComboBox>(Info_pres, "wwDBLookupCombo5"), "PAMV-AI");
    EXPECT_EQ(works->model()->index(1, 1).data().toString(), "TP-MAR");

    // A plant row on the "Plants" tab: Insert, species, quantity, plant type.
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_pres, "TabbedNotebook2"), "Plants");
    RunningProgram::clickCell(plants, 0, 0);
    RunningProgram::key(plants, Qt::Key_Insert);
    ASSERT_EQ(plants->model()->rowCount(), 1);
    RunningProgram::typeInCell(plants, 0, 1, "EPN");
    RunningProgram::typeInCell(plants, 0, 2, "1200");
    RunningProgram::typeInCell(plants, 0, 3, "RC");

    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC = :n", {{"n", Prescription}}).toInt(), 2);
    EXPECT_EQ(p.value("SELECT CODE_INT || '/' || NO_LIGNE || '/' || ENV_BUDGET || '/' || ETAT FROM Banque_t "
                      "WHERE NO_PRESC = :n AND CODE_INT = '009'",
                      {{"n", Prescription}})
                  .toString(),
              "009/2/PAMV-AI/PS");
    EXPECT_EQ(p.value("SELECT TAUX_TECH FROM Banque_t WHERE NO_PRESC = :n AND CODE_INT = '009'", {{"n", Prescription}})
                  .toDouble(),
              60.0);
    EXPECT_EQ(p.value("SELECT ESSENCE || '/' || QUANTITE_P || '/' || TYPE_PLANT FROM Demande WHERE NO_PRESC = :n",
                      {{"n", Prescription}})
                  .toString(),
              "EPN/1200/RC");

    // A stand of the lot visited (its sheet shows the stand's works lines) and the prescription
    // opened again: its two lines are back.
    QTreeWidgetItem* stand = nullptr;
    for (QTreeWidgetItemIterator it(p.tree()); *it && !stand; ++it)
        if (TreeNode* n = p.nodeOf(*it); n && n->kind == "M") stand = *it;
    ASSERT_TRUE(stand);
    p.click(stand);
    EXPECT_EQ(p.shownSheet(), Info_peup);
    p.click(p.node("C", Prescription));
    ASSERT_EQ(p.shownSheet(), Info_pres);
    EXPECT_EQ(works->model()->rowCount(), 2);

    // Land class 3 on the CJAR line: the province refuses it, nothing of the edit is written.
    p.messages.shown.clear();
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_pres, "TabbedNotebook2"), "Parcelle");
    RunningProgram::press(navigator, DbNavigator::Edit);
    RunningProgram::typeInCell(works, 0, 2, "5.5");
    RunningProgram::typeInCell(works, 0, 5, "3");
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_TRUE(DataModule1->Inf_pres->isEditing());
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_TRUE(p.messages.shown.first().contains("Classe de terrain incompatible avec un CJAR")) << p.messages.shown.first();
    EXPECT_EQ(p.value("SELECT CLASSE_T || '/' || SUPERF_P FROM Banque_t WHERE NO_PRESC = :n AND NO_LIGNE = '1'",
                      {{"n", Prescription}})
                  .toString(),
              "1/3.1");
}

namespace {

// The editor the sheet shows for a field: the plain editor or, where the agency's layout shows it
// instead, the list of the same field.
QLineEdit* shownEditor(const char* edit, const char* list)
{
    auto* line = RunningProgram::control<QLineEdit>(Info_pres, edit);
    if (line && line->isVisible()) return line;
    auto* combo = RunningProgram::control<QComboBox>(Info_pres, list);
    return combo && combo->isVisible() ? combo->lineEdit() : nullptr;
}

} // namespace

TEST_P(PrescriptionJourney, ASaveOverAnotherWorkstationsChangeIsRefusedShowingItsValues)
{
    RunningProgram& p = program();
    p.openPrescription(Owner, Lot, Prescription);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1");
    RunningProgram::press(navigator, DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->Inf_pres->isEditing());
    // Another workstation saves the same prescription meanwhile.
    p.exec("UPDATE Inf_pres SET AGE = 50, HAUT = 7 WHERE NO_PRESC = :n", {{"n", Prescription}});
    QLineEdit* age = shownEditor("E_17", "ComboBox_age");
    QLineEdit* height = shownEditor("E_16", "ComboBox_haut");
    ASSERT_TRUE(age && height);
    QTest::mouseClick(age, Qt::LeftButton);
    age->selectAll();
    QTest::keyClicks(age, "60");
    p.messages.shown.clear();
    RunningProgram::press(navigator, DbNavigator::Post);
    ASSERT_EQ(p.messages.shown.size(), 1) << p.messages.shown.join(" | ").toStdString();
    const QString told = p.messages.shown.first();
    EXPECT_TRUE(told.contains("L'enregistrement NO_PRESC " + Prescription + " de la table Inf_pres a été modifié par "
                              "un autre poste"))
        << told;
    EXPECT_TRUE(told.contains("AGE : « 50 » (la vôtre : « 60 »)")) << told;
    EXPECT_TRUE(DataModule1->Inf_pres->isEditing()) << "the user's edit stays";
    EXPECT_EQ(p.value("SELECT AGE FROM Inf_pres WHERE NO_PRESC = :n", {{"n", Prescription}}).toInt(), 50);
    // The other workstation's height shows; the user's age stays as typed.
    EXPECT_EQ(height->text(), "7");
    EXPECT_EQ(age->text(), "60");

    // Saved again, knowingly: the user's age, the other's height.
    p.messages.shown.clear();
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
    EXPECT_EQ(p.value("SELECT AGE || '/' || HAUT FROM Inf_pres WHERE NO_PRESC = :n", {{"n", Prescription}}).toString(),
              "60/7");
}

ON_BOTH_ENGINES(PrescriptionJourney);
