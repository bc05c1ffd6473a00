// Buttons that used to end without a word: "Ajouter une première fiche" on a node where it adds
// nothing, and "Sauver" under the prescription's description. Each does what it says, and says so
// or why not.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "platform/Dataset.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"
#include "shell/TF_recherche.h"

namespace {

class SilentButtonsJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

} // namespace

TEST_P(SilentButtonsJourney, AddAFirstRecordOnALotNodeSaysWhereAndOnAFolderAddsIt)
{
    RunningProgram& p = program();
    ASSERT_TRUE(F_recherche);
    auto* addFirst = RunningProgram::control<QPushButton>(F_recherche, "Button2");
    ASSERT_TRUE(addFirst);
    QTreeWidgetItem* lot = p.openLot("0002", "WAPO1TQDX8");
    ASSERT_TRUE(lot);
    p.click(lot);
    p.messages.shown.clear();
    QTest::mouseClick(addFirst, Qt::LeftButton);
    settle();
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_TRUE(p.messages.shown.first().contains("« Peuplements » ou « Prescriptions »")) << p.messages.shown.first().toStdString();
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing());
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing());

    // On the lot's stands folder it adds a stand, with nothing to say.
    QTreeWidgetItem* stands = p.child(lot, "Peuplements");
    ASSERT_TRUE(stands);
    p.click(stands);
    p.messages.shown.clear();
    QTest::mouseClick(addFirst, Qt::LeftButton);
    settle();
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(DataModule1->Inf_peup->state(), Dataset::State::Insert);
    EXPECT_EQ(p.shownSheet(), Info_peup);
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1"), DbNavigator::Cancel);
}

TEST_P(SilentButtonsJourney, SaveUnderTheDescriptionSaysWhatItDid)
{
    RunningProgram& p = program();
    const QString prescription = "0403715230002";
    ASSERT_TRUE(p.openPrescription("0001", "DNPOEHIRYJ", prescription));
    ASSERT_EQ(p.shownSheet(), Info_pres);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1");
    auto* show = RunningProgram::control<QToolButton>(Info_pres, "Button1");
    auto* memo = RunningProgram::control<QPlainTextEdit>(Info_pres, "DBMemo1");
    auto* save = RunningProgram::control<QToolButton>(Info_pres, "Button10");
    ASSERT_TRUE(navigator && show && memo && save);
    QTest::mouseClick(show, Qt::LeftButton);
    settle();
    ASSERT_TRUE(memo->isVisible() && save->isVisible());
    const QString stored = "SELECT DESCRIP FROM Pres_mem WHERE NO_PRESC = '" + prescription + "'";

    // Browsing: "Sauver" waits for the prescription's edit; typing in the text starts that edit
    // (the keys go in), whose ✘ leaves the text as stored.
    {
        const QString before = p.readElsewhere(stored);
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_FALSE(save->isEnabled());
        QTest::mouseClick(memo->viewport(), Qt::LeftButton);
        memo->selectAll();
        QTest::keyClicks(memo, "Coupe de jardinage.");
        settle();
        EXPECT_TRUE(DataModule1->Inf_pres->isEditing());
        EXPECT_TRUE(memo->toPlainText().contains("oupe de jardinage.")) << memo->toPlainText().toStdString();
        EXPECT_TRUE(save->isEnabled());
        EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
        EXPECT_EQ(p.readElsewhere(stored), before);
        p.messages.answers = {Messages::Answer::Yes};
        RunningProgram::press(navigator, DbNavigator::Cancel);
        EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
        EXPECT_FALSE(DataModule1->Pres_memo->isEditing());
        EXPECT_EQ(p.readElsewhere(stored), before);
    }
    // Within the edit: kept with it, said so, written by its ✔.
    const QString before = p.readElsewhere(stored);
    RunningProgram::press(navigator, DbNavigator::Edit);
    EXPECT_FALSE(memo->isReadOnly());
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    memo->selectAll();
    QTest::keyClicks(memo, "Coupe progressive.");
    p.messages.shown.clear();
    QTest::mouseClick(save, Qt::LeftButton);
    settle();
    ASSERT_EQ(p.messages.shown.size(), 1) << p.messages.shown.join(" | ").toStdString();
    EXPECT_TRUE(p.messages.shown.first().startsWith("La description est gardée avec la prescription en cours de modification"))
        << p.messages.shown.first().toStdString();
    EXPECT_EQ(p.readElsewhere(stored), before);
    // The edit's ✔ writes what "Sauver" kept.
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.readElsewhere(stored), "Coupe progressive.");
}

// A new execution report's works grid is empty: no last line to go down from. Its "+" starts a
// line as Insert in the grid does; outside the report's edit it is greyed and says why.
TEST_P(SilentButtonsJourney, ANewReportsWorksGridTakesALineByItsPlus)
{
    RunningProgram& p = program();
    EditScenes::openReport(p);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    auto* plus = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator2");
    ASSERT_TRUE(navigator && works && plus);
    QToolButton* add = plus->button(DbNavigator::Insert);
    ASSERT_TRUE(add->isVisible());
    EXPECT_EQ(add->text(), "+");
    for (const DbNavigator::Button other : {DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post, DbNavigator::Cancel})
        EXPECT_FALSE(plus->button(other)->isVisible()) << "only the + beside the grid";
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->toolTip(), "Insérer un enregistrement\nModifiez d'abord la fiche (▲) : ces lignes s'enregistrent avec elle");

    RunningProgram::press(navigator, DbNavigator::Insert);
    ASSERT_EQ(DataModule1->Inf_rap->state(), Dataset::State::Insert) << p.messages.shown.join(" | ").toStdString();
    ASSERT_EQ(works->model()->rowCount(), 0);
    EXPECT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    ASSERT_EQ(works->model()->rowCount(), 1) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(DataModule1->Banque_f->state(), Dataset::State::Insert);
    EXPECT_EQ(works->currentIndex().row(), 0);
    EXPECT_TRUE(works->hasFocus()) << "the keyboard goes to the new line";
    // A second "+" on the line nobody typed in yet keeps that one line.
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    EXPECT_EQ(works->model()->rowCount(), 1);
    RunningProgram::typeInCell(works, 0, 0, "PMEC");
    EXPECT_EQ(DataModule1->Banque_f->value("CODE_ACT").toString(), "PMEC");
    p.messages.answers = {Messages::Answer::Yes};
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing());
}

INSTANTIATE_TEST_SUITE_P(Engines, SilentButtonsJourney, testing::Values(Engine::Sqlite), engineName);
