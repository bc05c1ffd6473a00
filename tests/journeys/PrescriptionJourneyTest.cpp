// A technician edits a prescription in the running program: a works line and a plant row entered
// in the sheet's grids and saved; then a change the province refuses, refused with its French
// message and nothing of it written.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/SheetWidgets.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "shell/SearchTree.h"
#include "shell/Global_v.h"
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
    RunningProgram::typeInCell(works, 1, 0, "VMAR");  // the code the cell shows: work 009, TP-MAR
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

// The "Act." cell's editor of a works line, opened by a double click.
DbLookupCombo* openWorkCell(DbGrid* works, int row)
{
    RunningProgram::clickCell(works, row, 0);
    const QModelIndex cell = works->model()->index(row, 0);
    QTest::mouseDClick(works->viewport(), Qt::LeftButton, Qt::NoModifier, works->visualRect(cell).center());
    QApplication::processEvents();
    return qobject_cast<DbLookupCombo*>(QApplication::focusWidget());
}

QString linesOf(RunningProgram& p, const QString& number)
{
    QSqlQuery q(p.db());
    q.prepare("SELECT CODE_INT, SUPERF_P FROM Banque_t WHERE NO_PRESC = :n ORDER BY NO_LIGNE, ID");
    q.bindValue(":n", number);
    q.exec();
    QStringList lines;
    while (q.next()) lines << q.value(0).toString() + ':' + QString::number(q.value(1).toDouble());
    return lines.join(',');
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
    EXPECT_TRUE(told.contains("La prescription " + Prescription + " a été modifiée entre-temps")) << told;
    EXPECT_TRUE(told.contains("Age : « 50 » (la vôtre : « 60 »)")) << told << " (the field named by its caption)";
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

// A new prescription from the lot's folder: its first work chosen in the open "Act." list with the
// mouse, its second one by typing its code; each stays with its line as the envelope is picked.
TEST_P(PrescriptionJourney, ANewPrescriptionsWorksAreChosenFromTheActListByMouseAndByTyping)
{
    RunningProgram& p = program();
    p.openLot(Owner, Lot);
    QTreeWidgetItem* folder = nullptr;
    for (QTreeWidgetItem* l = p.node("L", Lot); l && !folder;)
        for (int i = 0; i < l->childCount() && !folder; ++i)
            if (p.nodeOf(l->child(i))->key == "Prescriptions") folder = l->child(i);
    ASSERT_TRUE(folder);
    p.doubleClick(folder);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    Dataset* presc = DataModule1->Inf_pres;
    ASSERT_EQ(presc->state(), Dataset::State::Insert);
    const QString number = presc->value("NO_PRESC").toString();
    auto* navigator = RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1");
    auto* plants = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid2");
    auto* envelope = RunningProgram::control<QComboBox>(Info_pres, "wwDBLookupCombo5");
    ASSERT_TRUE(navigator && works && plants && envelope);
    const int active = p.value("SELECT COUNT(*) FROM TRAVAUX WHERE ACTIF = 1").toInt();

    // First line: the list opened with a click, PMEC clicked in it.
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Insert);
    ASSERT_EQ(works->model()->rowCount(), 1);
    DbLookupCombo* cell = openWorkCell(works, 0);
    ASSERT_TRUE(cell) << "no list in the Act. cell";
    QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
    QAbstractItemView* list = cell->view();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->model()->rowCount(), active) << "the active works are offered";
    EXPECT_EQ(cell->currentKey(), "") << "opening the list chooses nothing";
    const QRect popup = list->window()->geometry();
    EXPECT_TRUE(QApplication::primaryScreen()->geometry().contains(popup)) << "the list fits on the screen";
    const int pmec = cell->findKey("001");
    ASSERT_GE(pmec, 0);
    list->scrollTo(list->model()->index(pmec, 0));
    const QRect row = list->visualRect(list->model()->index(pmec, 0));
    EXPECT_TRUE(list->viewport()->rect().contains(row.center())) << "the works are drawn in the list";
    // The user looks for the work, moves onto it, then clicks it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseMove(list->viewport(), row.center());
    QApplication::processEvents();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(works->model()->index(0, 0).data().toString(), "PMEC");
    RunningProgram::typeInCell(works, 0, 2, "2");
    ASSERT_TRUE(RunningProgram::chooseItem(envelope, "PAMV-AR"));
    EXPECT_EQ(DataModule1->Banque_t->value("CODE_INT").toString(), "001") << "the work stays with its line";
    EXPECT_EQ(works->model()->index(0, 0).data().toString(), "PMEC");

    // Second line: its code typed in the closed cell.
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    ASSERT_EQ(works->model()->rowCount(), 2);
    RunningProgram::clickCell(works, 1, 0);
    QTest::keyClick(works, Qt::Key_P);  // opens the cell's list editor with the letter
    QApplication::processEvents();
    QWidget* typed = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<DbLookupCombo*>(typed));
    QTest::keyClicks(typed, "LRE");
    EXPECT_EQ(static_cast<DbLookupCombo*>(typed)->currentKey(), "002");
    QTest::keyClick(typed, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(works->model()->index(1, 0).data().toString(), "PLRE");
    RunningProgram::typeInCell(works, 1, 2, "1.5");
    ASSERT_TRUE(RunningProgram::chooseItem(envelope, "PAMV-AR"));
    EXPECT_EQ(works->model()->index(1, 0).data().toString(), "PLRE");

    // A plant row, then the save.
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_pres, "TabbedNotebook2"), "Plants");
    RunningProgram::clickCell(plants, 0, 0);
    RunningProgram::key(plants, Qt::Key_Insert);
    RunningProgram::typeInCell(plants, 0, 1, "EPN");
    RunningProgram::typeInCell(plants, 0, 2, "1200");
    RunningProgram::typeInCell(plants, 0, 3, "RC");
    // Nothing of the new prescription is stored before its save.
    EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC = :n", {{"n", number}}), "0")
        << "seen from another workstation";
    // The province's checks of a whole prescription have journeys of their own.
    Global_v::Valid_sigga_actif = false;
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(presc->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Inf_pres WHERE NO_PRESC = :n", {{"n", number}}).toInt(), 1);
    EXPECT_EQ(linesOf(p, number), "001:2,002:1.5");
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC = :n AND ENV_BUDGET = 'PAMV-AR'", {{"n", number}}).toInt(), 2);
    EXPECT_EQ(p.value("SELECT ESSENCE || '/' || QUANTITE_P FROM Demande WHERE NO_PRESC = :n", {{"n", number}}).toString(),
              "EPN/1200");
}

// Rows left while the prescription is edited (a line changed, a line added, a plant) are all
// undone by its Cancel; nothing was written meanwhile that another workstation could see.
TEST_P(PrescriptionJourney, CancelAfterLeavingChangedRowsRestoresEveryRow)
{
    RunningProgram& p = program();
    const QString before = linesOf(p, Prescription);
    const QString classes = p.value("SELECT CLASSE_T FROM Banque_t WHERE NO_PRESC = :n", {{"n", Prescription}}).toString();
    p.openPrescription(Owner, Lot, Prescription);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1");
    ASSERT_TRUE(navigator && works);
    RunningProgram::press(navigator, DbNavigator::Edit);
    RunningProgram::typeInCell(works, 0, 2, "7.5");
    RunningProgram::typeInCell(works, 0, 5, "3");
    RunningProgram::key(works, Qt::Key_Down);
    ASSERT_EQ(works->model()->rowCount(), 2);
    RunningProgram::typeInCell(works, 1, 0, "ECOM");
    RunningProgram::typeInCell(works, 1, 2, "2");
    RunningProgram::clickCell(works, 0, 0);  // leaving the new line writes it
    EXPECT_FALSE(DataModule1->Banque_t->isEditing());
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
    EXPECT_EQ(linesOf(p, Prescription), before);
    EXPECT_EQ(p.value("SELECT CLASSE_T FROM Banque_t WHERE NO_PRESC = :n", {{"n", Prescription}}).toString(), classes);
    EXPECT_EQ(works->model()->rowCount(), 1);
    EXPECT_EQ(DataModule1->Banque_t->value("SUPERF_P").toDouble(), before.section(':', 1).toDouble());
    // The next record shown writes nothing either.
    QTreeWidgetItem* stand = nullptr;
    for (QTreeWidgetItemIterator it(p.tree()); *it && !stand; ++it)
        if (TreeNode* n = p.nodeOf(*it); n && n->kind == "M") stand = *it;
    ASSERT_TRUE(stand);
    p.click(stand);
    EXPECT_EQ(linesOf(p, Prescription), before);
}

ON_BOTH_ENGINES(PrescriptionJourney);
