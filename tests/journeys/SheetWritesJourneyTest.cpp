// A sheet shown without its edit writes nothing, nor does a locked record (a sent prescription)
// whatever is done to it: every box, list, check box, grid cell, grid navigator and button of the
// owner, lot, stand, prescription and report sheets, found by walking the sheets, is used as a
// user would, and another workstation reads the same rows after each. A box of the record itself
// starts its edit, which the walk cancels.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "SheetWalk.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class SheetWritesJourney : public ProgramTest {};

DbNavigator* navigatorOf(QWidget* sheet, const char* name) { return RunningProgram::control<DbNavigator>(sheet, name); }

const QString Sent = "0403715230002";
const QString SentLines = "SELECT ENV_BUDGET, TAUX_EXEC, TAUX_TECH, SUPERF_P FROM Banque_t WHERE NO_PRESC = :n ORDER BY NO_LIGNE";

} // namespace

namespace {

// One sheet walked widget by widget: nothing it does without the record's edit writes a row.
struct WalkedSheet {
    std::function<void(RunningProgram&)> open;
    QWidget* (*sheet)();
    QStringList records;  // navigators
    QStringList leftOut;  // commands that stand on their own, prints, the layout's save
};

void walkWritesNothing(RunningProgram& p, const WalkedSheet& c)
{
    c.open(p);
    ASSERT_EQ(p.shownSheet(), c.sheet());
    SheetWalk::Walk walk;
    walk.sheet = c.sheet();
    for (const QString& name : c.records) walk.records << navigatorOf(walk.sheet, name.toLatin1().constData());
    walk.leftOut = c.leftOut;
    const SheetWalk::Result walked = SheetWalk::walk(p, walk);
    EXPECT_GT(walked.used, 20) << "the walk found the sheet's widgets";
    EXPECT_EQ(walked.writers.join(", ").toStdString(), "");
    EXPECT_EQ(unlocked(p).size(), 8) << "no edit left: " << unlocked(p).join(", ").toStdString();
}

} // namespace

// Each sheet in a case of its own: a walk of every widget takes minutes on the server.
TEST_P(SheetWritesJourney, NoWidgetOfTheOwnerAndLotSheetShownWithoutItsEditWritesAnything)
{
    walkWritesNothing(program(), {[](RunningProgram& p) { p.openLot("0004", "QIVANL440V"); },
                                  [] { return static_cast<QWidget*>(Info_prod); }, {"DBNavigator1", "DBNavigator2"},
                                  {"Button_transfert", "Button_D", "SpeedButton1", "Button_reorg"}});
}

TEST_P(SheetWritesJourney, NoWidgetOfTheStandSheetShownWithoutItsEditWritesAnything)
{
    walkWritesNothing(program(), {[](RunningProgram& p) { openStand(p, Stand); },
                                  [] { return static_cast<QWidget*>(Info_peup); }, {"DBNavigator1"},
                                  {"Button_transfert", "Button_epur", "Button_modele"}});
}

TEST_P(SheetWritesJourney, NoWidgetOfThePrescriptionSheetShownWithoutItsEditWritesAnything)
{
    walkWritesNothing(program(), {[](RunningProgram& p) { p.openPrescription("0001", "DNPOEHIRYJ", Sent); },
                                  [] { return static_cast<QWidget*>(Info_pres); }, {"DBNavigator1"},
                                  {"SpeedButton4", "SpeedButton5", "SpeedButton12", "Button6"}});
}

TEST_P(SheetWritesJourney, NoWidgetOfTheReportSheetShownWithoutItsEditWritesAnything)
{
    walkWritesNothing(program(), {[](RunningProgram& p) { openReport(p); },
                                  [] { return static_cast<QWidget*>(Info_exec); }, {"DBNavigator1"},
                                  {"SpeedButton3", "SpeedButton4", "Button5"}});
}

// A sent prescription: nothing of it can be written, its commands included (the renumbering and
// the move are refused, said), and the budget envelope lists change no line.
TEST_P(SheetWritesJourney, NothingWritesASentPrescription)
{
    RunningProgram& p = program();
    p.exec("UPDATE Inf_pres SET NO_ENVOI = '2023070005' WHERE NO_PRESC = :n", {{"n", Sent}});
    const QString lines = p.readElsewhere(SentLines, {{"n", Sent}});
    p.openPrescription("0001", "DNPOEHIRYJ", Sent);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    SheetWalk::Walk walk;
    walk.sheet = Info_pres;
    walk.records = {navigatorOf(Info_pres, "DBNavigator1")};
    walk.leftOut = QStringList{"SpeedButton12", "Button6"};
    p.messages.shown.clear();
    const SheetWalk::Result walked = SheetWalk::walk(p, walk);
    EXPECT_GT(walked.used, 20) << "the walk found the sheet's widgets";
    EXPECT_EQ(walked.writers.join(", ").toStdString(), "");
    EXPECT_EQ(p.readElsewhere(SentLines, {{"n", Sent}}), lines);
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
    // The renumbering and the move said why.
    EXPECT_EQ(p.messages.shown.count("Enregistrement vérouillé !!!"), 2) << p.messages.shown.join(" | ").toStdString();
    // One key typed into "Hauteur": refused aloud once, the box and the database as they were.
    auto* height = RunningProgram::control<QLineEdit>(Info_pres, "E_16");
    const QString shown = height->text();
    p.messages.shown.clear();
    height->setFocus();
    QTest::keyClick(height, Qt::Key_4);
    EXPECT_EQ(p.messages.shown, QStringList{"Enregistrement vérouillé !!!"});
    EXPECT_EQ(height->text(), shown);
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
}

// "Env.budgétaire en groupe" writes every works line within the prescription's edit only:
// unavailable without ▲, it gives each line the envelope within the edit; ✘ leaves the lines as
// stored, ✔ stores them.
TEST_P(SheetWritesJourney, TheGroupEnvelopeWritesTheLinesWithinTheEditOnly)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", Sent}};
    const QString envelopes = "SELECT ENV_BUDGET FROM Banque_t WHERE NO_PRESC = :n ORDER BY NO_LIGNE";
    const QString before = p.readElsewhere(SentLines, key);
    ASSERT_FALSE(p.readElsewhere(envelopes, key).contains("FONDS-REG"));
    p.openPrescription("0001", "DNPOEHIRYJ", Sent);
    auto* navigator = navigatorOf(Info_pres, "DBNavigator1");
    auto* group = RunningProgram::control<QComboBox>(Info_pres, "wwDBLookupCombo1");
    auto* line = RunningProgram::control<QComboBox>(Info_pres, "wwDBLookupCombo5");
    ASSERT_TRUE(navigator && group && line);
    EXPECT_FALSE(group->isEnabled());
    EXPECT_FALSE(line->isEnabled());
    for (const DbNavigator::Button end : {DbNavigator::Cancel, DbNavigator::Post}) {
        SCOPED_TRACE(end == DbNavigator::Cancel ? "cancelled" : "saved");
        RunningProgram::press(navigator, DbNavigator::Edit);
        ASSERT_TRUE(group->isEnabled());
        ASSERT_TRUE(RunningProgram::chooseItem(group, "FONDS-REG"));
        Dataset* lines = DataModule1->Banque_t;
        ASSERT_GT(lines->recordCount(), 0);
        for (int row = 0; row < lines->recordCount(); ++row)
            EXPECT_EQ(lines->valueAt(row, lines->fieldIndex("ENV_BUDGET")).toString(), "FONDS-REG");
        EXPECT_EQ(p.readElsewhere(SentLines, key), before) << "nothing stored before the edit's end";
        p.messages.answers = {Messages::Answer::Yes};
        RunningProgram::press(navigator, end);
        ASSERT_FALSE(DataModule1->Inf_pres->isEditing()) << p.messages.shown.join(" | ").toStdString();
    }
    QStringList stored = p.readElsewhere(envelopes, key).split('\n');
    stored.removeDuplicates();
    EXPECT_EQ(stored, QStringList{"FONDS-REG"});
    EXPECT_FALSE(group->isEnabled());
}

// A key typed into a record's rows without its edit is never dropped without a word: the report's
// description and a cell of the owner's lot grid start the record's edit, and the key goes in;
// their ✘ leaves what is stored.
TEST_P(SheetWritesJourney, TypingARecordsRowsWithoutItsEditStartsIt)
{
    RunningProgram& p = program();
    const QVariantMap report{{"n", ReportPresc}};
    const QString text = "SELECT DESCRIP FROM Rap_mem WHERE NO_PRESC = :n AND NO_RAP = '1'";
    const QString before = p.readElsewhere(text, report);
    openReport(p);
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_exec, "TabbedNotebook1"), "Description");
    auto* description = RunningProgram::control<QPlainTextEdit>(Info_exec, "DBMemo1");
    ASSERT_TRUE(description);
    ASSERT_FALSE(DataModule1->Inf_rap->isEditing());
    description->setFocus();
    description->moveCursor(QTextCursor::End);
    QTest::keyClicks(description, "Z");
    EXPECT_TRUE(DataModule1->Inf_rap->isEditing());
    EXPECT_TRUE(description->toPlainText().endsWith("Z")) << description->toPlainText().toStdString();
    p.messages.answers = {Messages::Answer::Yes};
    RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing());
    EXPECT_EQ(p.readElsewhere(text, report), before);

    const QString lots = "SELECT LOT FROM Inf_prop WHERE NO_ACT = '0001' ORDER BY ID_PROP";
    const QString lotsBefore = p.readElsewhere(lots);
    p.openLot("0001", "DNPOEHIRYJ");
    auto* grid = RunningProgram::control<DbGrid>(Info_prod, "wwDBGrid1");
    ASSERT_TRUE(grid);
    ASSERT_FALSE(DataModule1->wwInf_prop->isEditing());
    RunningProgram::clickCell(grid, std::max(0, grid->currentIndex().row()), 4);  // "Lot"
    QTest::keyClick(grid, Qt::Key_9);
    EXPECT_TRUE(DataModule1->wwInf_prop->isEditing());
    RunningProgram::key(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(DataModule1->wwInf_prop->value("LOT").toString(), "9") << "the key went into the lot";
    p.messages.answers = {Messages::Answer::Yes};
    RunningProgram::press(navigatorOf(Info_prod, "DBNavigator2"), DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->wwInf_prop->isEditing());
    EXPECT_EQ(p.readElsewhere(lots), lotsBefore);
}

ON_BOTH_ENGINES(SheetWritesJourney);
