// Rows a user leaves in a record's grids and pages while the record is edited (a report's works
// lines, a stand's inventory) go with the record: its Cancel leaves the database and the sheet as
// they were, its Save stores them after its own rules. Another workstation reads the database on
// a connection of its own; nothing of an edit reaches it before the Save.
#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "sheets/DbGrid.h"
#include "sheets/StandSheetLayout.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {

class HeldRowsJourney : public ProgramTest {};

const QString ClosingQuestion = "Une fiche est en cours de modification. Enregistrer les modifications avant de quitter ?";

// What another workstation reads: the rows of sql, one line each, fields joined by "|".
QString readElsewhere(RunningProgram& p, const QString& sql, const QVariantMap& values = {})
{
    QStringList rows;
    {
        QSqlDatabase other = QSqlDatabase::cloneDatabase(p.db(), QStringLiteral("autre_poste"));
        if (!other.open()) return QStringLiteral("<not open>");
        QSqlQuery q(other);
        q.prepare(sql);
        for (auto it = values.begin(); it != values.end(); ++it) q.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!q.exec()) return QStringLiteral("<refused>");
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i) row << DatasetValue::text(q.value(i));
            rows << row.join(QLatin1Char('|'));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("autre_poste"));
    return rows.join(QLatin1Char('\n'));
}

QTreeWidgetItem* childNamed(RunningProgram& p, QTreeWidgetItem* parent, const QString& key)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (TreeNode* n = p.nodeOf(parent->child(i)); n && n->key == key) return parent->child(i);
    return nullptr;
}

// Owner 0003's prescription with its DMEC line reported in report 1; a PMEC line prescribed too,
// not reported yet.
const QString ReportOwner = "0003", ReportLot = "17JEGKODCV", ReportPresc = "1203612230002";
const QString ReportLines = "SELECT CODE_ACT, SUPERFICIE, ETAT, TAUX FROM Banque_f WHERE NO_PRESC = :n ORDER BY NO_LIGNE, ID";
const QString PrescribedStates =
    "SELECT T.CODE_ACT, B.ETAT FROM Banque_t B JOIN TRAVAUX T ON T.CODE_INT = B.CODE_INT WHERE B.NO_PRESC = :n "
    "ORDER BY B.NO_LIGNE";

// Edit, a PMEC line of 2 ha added and left with a click on the first row, the DMEC line's area
// changed to 3.5 and left too.
void leaveTwoLines(DbNavigator* navigator, DbGrid* works)
{
    RunningProgram::press(navigator, DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->Inf_rap->isEditing());
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    ASSERT_EQ(works->model()->rowCount(), 2);
    RunningProgram::typeInCell(works, 1, 0, "PMEC");  // the prescription's work, from the Act. list
    ASSERT_EQ(DataModule1->Banque_f->value("CODE_ACT").toString(), "PMEC");
    RunningProgram::typeInCell(works, 1, 3, "2");
    RunningProgram::clickCell(works, 0, 0);
    EXPECT_FALSE(DataModule1->Banque_f->isEditing()) << "the new line was left";
    RunningProgram::typeInCell(works, 0, 3, "3.5");
    RunningProgram::clickCell(works, 1, 0);
    EXPECT_FALSE(DataModule1->Banque_f->isEditing());
}

} // namespace

TEST_P(HeldRowsJourney, AReportsLinesLeftFollowItsCancelAndItsSave)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    p.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ID_PROP, CODE_INT, CLASSE_T, ENV_BUDGET, ETAT, SUPERF_P, TEX_TEG) "
           "VALUES (:n, '2', :l, '001', '1', 'PAMV-AR', 'PS', 4.1, 'G')",
           {{"n", ReportPresc}, {"l", ReportLot}});
    const QString lines = readElsewhere(p, ReportLines, key);
    ASSERT_EQ(lines.count('\n'), 0) << "one reported line: " << lines.toStdString();
    ASSERT_EQ(readElsewhere(p, PrescribedStates, key), "DMEC|PE\nPMEC|PS");

    QTreeWidgetItem* prescription = p.openPrescription(ReportOwner, ReportLot, ReportPresc);
    p.click(childNamed(p, childNamed(p, prescription, "Rapports"), ReportPresc + "-1"));
    ASSERT_EQ(p.shownSheet(), Info_exec);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    ASSERT_TRUE(navigator && works);
    ASSERT_EQ(works->model()->rowCount(), 1);
    const QString area = works->model()->index(0, 3).data().toString();

    // Cancel: the database and the sheet as before.
    leaveTwoLines(navigator, works);
    EXPECT_EQ(readElsewhere(p, ReportLines, key), lines) << "nothing seen elsewhere during the edit";
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing());
    EXPECT_EQ(readElsewhere(p, ReportLines, key), lines);
    EXPECT_EQ(readElsewhere(p, PrescribedStates, key), "DMEC|PE\nPMEC|PS") << "the prescribed work is not executed";
    ASSERT_EQ(works->model()->rowCount(), 1);
    EXPECT_EQ(works->model()->index(0, 0).data().toString(), "DMEC");
    EXPECT_EQ(works->model()->index(0, 3).data().toString(), area);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();

    // Save: both lines stored as the works-line rules make them, the prescribed work executed.
    leaveTwoLines(navigator, works);
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(readElsewhere(p, ReportLines, key), "DMEC|3.5|PE|525\nPMEC|2|PE|600");
    EXPECT_EQ(readElsewhere(p, PrescribedStates, key), "DMEC|PE\nPMEC|PE");
    EXPECT_EQ(works->model()->rowCount(), 2);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

namespace {

// Owner 0001's lot: a stand whose inventory holds black spruce (ST 4.6, height 11, volume 20.04),
// and another stand of the lot.
const QString StandOwner = "0001", StandLot = "DNPOEHIRYJ", Stand = "F0KW8WQHF0", OtherStand = "0JSWC2DI7F";
const QString Spruce = "SELECT ST_EPN, HAUT_EPN, VOL_H_EPN FROM Inf_inv WHERE ID_PEUP = :s";

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A box's text replaced as a user does: a click in it, all selected, the text typed, Tab.
void retype(QLineEdit* box, const QString& text)
{
    ASSERT_TRUE(box);
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
    settle();
}

QLineEdit* inventoryBox(const char* code, int column)
{
    return Info_peup->findChild<QLineEdit*>(StandSheetLayout::inventoryEditor(QLatin1String(code), column));
}

void openStand(RunningProgram& p, const QString& id)
{
    if (!p.node("M", id)) {
        p.openLot(StandOwner, StandLot);
        p.click(childNamed(p, p.node("L", StandLot), "Peuplements"));
    }
    p.click(p.node("M", id));
}

// Edit, the black spruce's height typed on the "Inventaire" page, then the next page brought forward.
void typeHeight()
{
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1"), DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->Inf_peup->isEditing());
    auto* pages = RunningProgram::control<QTabWidget>(Info_peup, "TabbedNotebook2");
    RunningProgram::chooseTab(pages, "Inventaire");
    retype(inventoryBox("EPN", 1), "15");
    EXPECT_EQ(inventoryBox("EPN", 2)->text(), "27.32") << "the volume follows the height";
    RunningProgram::chooseTab(pages, "suite ....");
}

} // namespace

TEST_P(HeldRowsJourney, AStandsInventoryTypedFollowsItsCancelAndItsSave)
{
    RunningProgram& p = program();
    const QVariantMap key{{"s", Stand}};
    const QString before = readElsewhere(p, Spruce, key);
    ASSERT_EQ(before, "4.6|11|20.04");
    openStand(p, Stand);
    ASSERT_EQ(p.shownSheet(), Info_peup);
    ASSERT_EQ(DataModule1->Inf_peup->value("ID_PEUP").toString(), Stand);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");

    // Cancel: nothing stored, the old values shown, and still after another stand was visited.
    typeHeight();
    EXPECT_EQ(readElsewhere(p, Spruce, key), before) << "nothing seen elsewhere during the edit";
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(readElsewhere(p, Spruce, key), before);
    EXPECT_EQ(inventoryBox("EPN", 1)->text(), "11");
    EXPECT_EQ(inventoryBox("EPN", 2)->text(), "20.04");
    openStand(p, OtherStand);
    ASSERT_EQ(DataModule1->Inf_peup->value("ID_PEUP").toString(), OtherStand);
    openStand(p, Stand);
    EXPECT_EQ(readElsewhere(p, Spruce, key), before);
    EXPECT_EQ(inventoryBox("EPN", 1)->text(), "11");
    EXPECT_EQ(inventoryBox("EPN", 2)->text(), "20.04");
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();

    // Save: the height and its volume stored.
    typeHeight();
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(readElsewhere(p, Spruce, key), "4.6|15|27.32");
    openStand(p, OtherStand);
    openStand(p, Stand);
    EXPECT_EQ(inventoryBox("EPN", 1)->text(), "15");
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

// Escape in an open cell takes back the cell's typing only; Escape in the grid once its line was
// left reaches the sheet, which asks before dropping the report with its lines.
TEST_P(HeldRowsJourney, EscapeUndoesTheCellThenAsksBeforeDroppingTheLinesLeft)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    p.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ID_PROP, CODE_INT, CLASSE_T, ENV_BUDGET, ETAT, SUPERF_P, TEX_TEG) "
           "VALUES (:n, '2', :l, '001', '1', 'PAMV-AR', 'PS', 4.1, 'G')",
           {{"n", ReportPresc}, {"l", ReportLot}});
    const QString lines = readElsewhere(p, ReportLines, key);
    QTreeWidgetItem* prescription = p.openPrescription(ReportOwner, ReportLot, ReportPresc);
    p.click(childNamed(p, childNamed(p, prescription, "Rapports"), ReportPresc + "-1"));
    ASSERT_EQ(p.shownSheet(), Info_exec);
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

    // A new line entered and left; Escape in the grid: asked, No keeps the report and its lines.
    RunningProgram::key(works, Qt::Key_Down);
    RunningProgram::typeInCell(works, 1, 0, "PMEC");
    RunningProgram::typeInCell(works, 1, 3, "2");
    RunningProgram::clickCell(works, 0, 0);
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
    EXPECT_EQ(readElsewhere(p, ReportLines, key), lines);
}

// A height typed on the stand's "Inventaire" page is the stand's: Escape from another box asks
// before dropping it.
TEST_P(HeldRowsJourney, EscapeAsksBeforeDroppingAnInventoryTyped)
{
    RunningProgram& p = program();
    const QVariantMap key{{"s", Stand}};
    const QString before = readElsewhere(p, Spruce, key);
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
    EXPECT_EQ(readElsewhere(p, Spruce, key), before);
}

// The program closed while a report holds lines left in its grid: the user is asked; Annuler keeps
// the program and the edit, Oui saves the report as its ✔ does before the program ends.
TEST_P(HeldRowsJourney, ClosingTheProgramMidEditAsksAndSavesWhenTold)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    p.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ID_PROP, CODE_INT, CLASSE_T, ENV_BUDGET, ETAT, SUPERF_P, TEX_TEG) "
           "VALUES (:n, '2', :l, '001', '1', 'PAMV-AR', 'PS', 4.1, 'G')",
           {{"n", ReportPresc}, {"l", ReportLot}});
    QTreeWidgetItem* prescription = p.openPrescription(ReportOwner, ReportLot, ReportPresc);
    p.click(childNamed(p, childNamed(p, prescription, "Rapports"), ReportPresc + "-1"));
    ASSERT_EQ(p.shownSheet(), Info_exec);
    leaveTwoLines(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"),
                  RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1"));

    p.messages.answers = {Messages::Answer::Cancel};
    F_main->close();
    settle();
    EXPECT_EQ(p.messages.asked, QStringList{ClosingQuestion});
    EXPECT_TRUE(F_main->isVisible()) << "Annuler keeps the program";
    EXPECT_TRUE(DataModule1->Inf_rap->isEditing());

    p.messages.asked.clear();
    p.messages.answers = {Messages::Answer::Yes};
    F_main->close();
    settle();
    EXPECT_EQ(p.messages.asked, QStringList{ClosingQuestion});
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing());
    EXPECT_EQ(readElsewhere(p, ReportLines, key), "DMEC|3.5|PE|525\nPMEC|2|PE|600");
    EXPECT_EQ(readElsewhere(p, PrescribedStates, key), "DMEC|PE\nPMEC|PE");
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

// The program closed while a stand holds a height typed in its inventory: Non drops it all; a
// stand in edit holding nothing typed closes without a question.
TEST_P(HeldRowsJourney, ClosingTheProgramMidEditDropsWhatTheUserDoesNotKeep)
{
    RunningProgram& p = program();
    const QVariantMap key{{"s", Stand}};
    const QString before = readElsewhere(p, Spruce, key);
    openStand(p, Stand);
    ASSERT_EQ(p.shownSheet(), Info_peup);
    typeHeight();
    p.messages.answers = {Messages::Answer::No};
    F_main->close();
    settle();
    EXPECT_EQ(p.messages.asked, QStringList{ClosingQuestion});
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(readElsewhere(p, Spruce, key), before);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

// The session ends (a signal) mid-edit: no one is there to answer; the stand is dropped whole and
// the program ends.
TEST_P(HeldRowsJourney, TheSessionsEndMidEditDropsTheRecordUnasked)
{
    RunningProgram& p = program();
    const QVariantMap key{{"s", Stand}};
    const QString before = readElsewhere(p, Spruce, key);
    openStand(p, Stand);
    typeHeight();
    F_main->endSession();
    settle();
    EXPECT_TRUE(p.messages.asked.isEmpty());
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(readElsewhere(p, Spruce, key), before);
}

ON_BOTH_ENGINES(HeldRowsJourney);
