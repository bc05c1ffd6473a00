// An edit begun by a key is the edit ▲ begins: the record read again, with its rows, and its own
// choices listed (a report's works, a prescription's lots), whatever record was edited before; a
// line its rules lock says why at the first key and opens nothing; a text shared by an owner and
// its lot goes with the record whose ✔ the user sees; a new stand saved is the one the tree selects.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class EditEntryJourney : public ProgramTest {};

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }

DbNavigator* navigatorOf(QWidget* sheet, const char* name) { return RunningProgram::control<DbNavigator>(sheet, name); }

// A key typed in a box of the sheet, or in a cell of its grid, outside the edit.
void keyIn(QWidget* sheet, const char* box, const char* grid, int column)
{
    if (box) {
        auto* line = RunningProgram::control<QLineEdit>(sheet, box);
        ASSERT_TRUE(line);
        QTest::mouseClick(line, Qt::LeftButton);
        QTest::keyClick(line, Qt::Key_1);
    } else {
        auto* view = RunningProgram::control<DbGrid>(sheet, grid);
        ASSERT_TRUE(view);
        RunningProgram::clickCell(view, 0, column);
        QTest::keyClick(view, Qt::Key_1);
        // The cell's typing undone: what is checked is what the edit read.
        if (QWidget* editor = QApplication::focusWidget(); editor && editor != view) QTest::keyClick(editor, Qt::Key_Escape);
    }
    settle();
}

QStringList items(const QComboBox* combo)
{
    QStringList list;
    for (int i = 0; combo && i < combo->count(); ++i) list << combo->itemText(i);
    return list;
}

QStringList worksListed()
{
    Dataset* works = DataModule1->Liste_trav;
    QStringList codes;
    for (int row = 0; works->active() && row < works->recordCount(); ++row)
        codes << works->valueAt(row, works->fieldIndex("Code_act")).toString().trimmed();
    codes.sort();
    return codes;
}

} // namespace

// ▲ then ✘ on another prescription's report first: the report's works list (the lines' "Act."
// choices) is this report's prescription's, however its edit began.
TEST_P(EditEntryJourney, AReportsEditBegunByAKeyListsItsOwnPrescriptionsWorks)
{
    RunningProgram& p = program();
    const QString other = "0403715230002";
    p.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:n, '1')", {{"n", other}});
    const auto showReport = [&p](const QString& owner, const QString& lot, const QString& presc) {
        p.click(p.child(p.child(p.openPrescription(owner, lot, presc), "Rapports"), presc + "-1"));
        ASSERT_EQ(p.shownSheet(), Info_exec);
    };
    showReport("0001", "DNPOEHIRYJ", other);
    RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Edit);
    const QStringList otherWorks = worksListed();
    RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Cancel);

    openReport(p);
    RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Edit);
    const QStringList ownWorks = worksListed();
    RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Cancel);
    ASSERT_NE(ownWorks, otherWorks);

    struct Way {
        const char* name;
        const char* box;
        const char* grid;
    };
    for (const Way& way : {Way{"a key in a box", "E_7", nullptr}, Way{"a key in the works grid", nullptr, "wwDBGrid1"}}) {
        SCOPED_TRACE(way.name);
        showReport("0001", "DNPOEHIRYJ", other);
        RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Edit);
        RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Cancel);
        ASSERT_EQ(worksListed(), otherWorks);
        showReport(ReportOwner, ReportLot, ReportPresc);
        if (way.box)
            RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_exec, "TabbedNotebook1"), "Page 1");
        keyIn(Info_exec, way.box, way.grid, 3);
        ASSERT_TRUE(DataModule1->Inf_rap->isEditing()) << shown(p).toStdString();
        EXPECT_EQ(worksListed(), ownWorks);
        p.messages.answers = {Messages::Answer::Yes};
        RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Cancel);
        ASSERT_FALSE(DataModule1->Inf_rap->isEditing());
    }
}

// The lot choices of the prescription ("Lot(s)") are its own property's, and its works lines are
// read again: a line another workstation changed since the sheet was shown is edited as stored.
TEST_P(EditEntryJourney, APrescriptionsEditBegunByAKeyListsItsOwnLotsAndReadsItsLinesAgain)
{
    RunningProgram& p = program();
    const QString own = "0403715230002", other = "0303507230003";
    p.openPrescription("0001", "DNPOEHIRYJ", own);
    auto* lots = RunningProgram::control<QComboBox>(Info_pres, "e_3");
    ASSERT_TRUE(lots);
    RunningProgram::press(navigatorOf(Info_pres, "DBNavigator1"), DbNavigator::Edit);
    const QStringList ownLots = items(lots);
    RunningProgram::press(navigatorOf(Info_pres, "DBNavigator1"), DbNavigator::Cancel);

    struct Way {
        const char* name;
        const char* box;
        const char* grid;
    };
    int round = 0;
    for (const Way& way : {Way{"▲", nullptr, nullptr}, Way{"a key in a box", "E_16", nullptr},
                           Way{"a key in the works grid", nullptr, "wwDBGrid1"}}) {
        SCOPED_TRACE(way.name);
        p.openPrescription("0004", "QIVANL440V", other);
        RunningProgram::press(navigatorOf(Info_pres, "DBNavigator1"), DbNavigator::Edit);
        ASSERT_NE(items(lots), ownLots);
        RunningProgram::press(navigatorOf(Info_pres, "DBNavigator1"), DbNavigator::Cancel);
        p.openPrescription("0001", "DNPOEHIRYJ", own);
        // Another workstation changes the first line's area meanwhile.
        const QString area = QString::number(8.1 + round++);
        ASSERT_TRUE(p.writeElsewhere({{"UPDATE Banque_t SET SUPERF_P = " + area + " WHERE ID = (SELECT MIN(ID) FROM "
                                       "Banque_t WHERE NO_PRESC = :n)",
                                       {{"n", own}}}}));
        if (way.box || way.grid) keyIn(Info_pres, way.box, way.grid, 2);
        else RunningProgram::press(navigatorOf(Info_pres, "DBNavigator1"), DbNavigator::Edit);
        ASSERT_TRUE(DataModule1->Inf_pres->isEditing()) << shown(p).toStdString();
        EXPECT_EQ(items(lots), ownLots);
        Dataset* lines = DataModule1->Banque_t;
        int first = 0;
        for (int row = 1; row < lines->recordCount(); ++row)
            if (lines->valueAt(row, lines->fieldIndex("ID")).toLongLong() < lines->valueAt(first, lines->fieldIndex("ID")).toLongLong())
                first = row;
        EXPECT_EQ(lines->valueAt(first, lines->fieldIndex("SUPERF_P")).toString(), area) << "the line as stored now";
        p.messages.answers = {Messages::Answer::Yes};
        RunningProgram::press(navigatorOf(Info_pres, "DBNavigator1"), DbNavigator::Cancel);
        ASSERT_FALSE(DataModule1->Inf_pres->isEditing());
    }
}

// An invoiced line: the first key in one of its cells says why, opens nothing and leaves the report
// as it was, within the report's edit or outside it.
TEST_P(EditEntryJourney, AKeyInAnInvoicedLineSaysWhyAndOpensNothing)
{
    RunningProgram& p = program();
    p.exec("UPDATE Banque_f SET NO_FACT = '2023070009', ETAT = 'PF' WHERE NO_PRESC = :n AND CODE_ACT = 'DMEC'",
           {{"n", ReportPresc}});
    openReport(p);
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    const QString refusal = "La ligne de travaux DMEC est facturée (facture 2023070009) : seul le mode administrateur "
                            "permet de la modifier.";
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "within the edit" : "outside the edit");
        if (editing) RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Edit);
        p.messages.shown.clear();
        RunningProgram::clickCell(works, 0, 3);
        QTest::keyClick(works, Qt::Key_1);
        settle();
        EXPECT_EQ(p.messages.shown, QStringList{refusal});
        EXPECT_EQ(QApplication::focusWidget(), works) << "no cell opened";
        EXPECT_EQ(DataModule1->Inf_rap->isEditing(), editing) << "the key began no edit";
        EXPECT_FALSE(DataModule1->Banque_f->isEditing());
    }
    RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Cancel);
    EXPECT_EQ(p.readElsewhere("SELECT SUPERFICIE, ETAT FROM Banque_f WHERE NO_PRESC = :n AND CODE_ACT = 'DMEC'",
                              {{"n", ReportPresc}}),
              "3.9|PF");
}

// The remarks are the owner's and its lots': typed outside any edit, they go with the owner's
// edit, whose ✔ and ✘ the user sees beside them; typed within the lot's, with the lot's.
TEST_P(EditEntryJourney, RemarksTypedOutsideAnEditGoWithTheRecordWhoseSaveIsInSight)
{
    RunningProgram& p = program();
    p.openLot("0001", "DNPOEHIRYJ");
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Remarques");
    auto* remarks = RunningProgram::control<QPlainTextEdit>(Info_prod, "Memo1");
    ASSERT_TRUE(remarks);
    remarks->setFocus();
    remarks->moveCursor(QTextCursor::End);
    QTest::keyClicks(remarks, "Z");
    settle();
    EXPECT_TRUE(DataModule1->wwInf_prod->isEditing());
    EXPECT_FALSE(DataModule1->wwInf_prop->isEditing());
    EXPECT_TRUE(navigatorOf(Info_prod, "DBNavigator1")->button(DbNavigator::Post)->isVisible());
    EXPECT_TRUE(navigatorOf(Info_prod, "DBNavigator1")->button(DbNavigator::Post)->isEnabled());
    EXPECT_TRUE(remarks->toPlainText().endsWith("Z"));
    p.messages.answers = {Messages::Answer::Yes};
    RunningProgram::press(navigatorOf(Info_prod, "DBNavigator1"), DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing());
}

// A new stand saved: the tree selects it, as the sheet shows it.
TEST_P(EditEntryJourney, ANewStandSavedIsTheOneTheTreeSelects)
{
    RunningProgram& p = program();
    p.openLot("0001", "DNPOEHIRYJ");
    p.click(p.child(p.node("L", "DNPOEHIRYJ"), "Peuplements"));
    p.doubleClick(p.child(p.node("L", "DNPOEHIRYJ"), "Peuplements"));
    ASSERT_EQ(DataModule1->Inf_peup->state(), Dataset::State::Insert);
    RunningProgram::retype(RunningProgram::control<QLineEdit>(Info_peup, "E_1"), "99");
    RunningProgram::press(navigatorOf(Info_peup, "DBNavigator1"), DbNavigator::Post);
    ASSERT_FALSE(DataModule1->Inf_peup->isEditing()) << shown(p).toStdString();
    const QString id = DataModule1->Inf_peup->value("ID_PEUP").toString().trimmed();
    QTreeWidgetItem* node = p.node("M", id);
    ASSERT_TRUE(node) << "the tree lists the new stand";
    EXPECT_EQ(p.tree()->currentItem(), node);
}

ON_BOTH_ENGINES(EditEntryJourney);
