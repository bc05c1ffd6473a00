// The program closed while a sheet holds values the user typed (a record being edited with the
// rows left in its grids, a grid row being typed): the user is asked whether to save them; nothing
// is dropped unasked and nothing is half saved. A session's end, with no one to answer, drops the
// record whole.
#include <QTabWidget>
#include <QTableView>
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
#include "shell/TF_main.h"

using namespace EditScenes;

namespace {

class ClosingJourney : public ProgramTest {};

const QString Question = "Une fiche est en cours de modification. Enregistrer les modifications avant de quitter ?";

void closeTheProgram(RunningProgram& p, Messages::Answer answer)
{
    p.messages.asked.clear();
    p.messages.answers = {answer};
    F_main->close();
    settle();
}

} // namespace

// A report holding lines left in its grid: Annuler keeps the program and the edit; Oui saves the
// report as its ✔ does before the program ends.
TEST_P(ClosingJourney, AReportsLinesAreSavedWhenTheUserSaysSo)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    openReport(p);
    leaveTwoLines(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"),
                  RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1"));

    closeTheProgram(p, Messages::Answer::Cancel);
    EXPECT_EQ(p.messages.asked, QStringList{Question});
    EXPECT_TRUE(F_main->isVisible()) << "Annuler keeps the program";
    EXPECT_TRUE(DataModule1->Inf_rap->isEditing());

    closeTheProgram(p, Messages::Answer::Yes);
    EXPECT_EQ(p.messages.asked, QStringList{Question});
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing());
    EXPECT_EQ(p.readElsewhere(ReportLines, key), "DMEC|3.5|PE|500\nPMEC|2|PE|600");
    EXPECT_EQ(p.readElsewhere(PrescribedStates, key), "DMEC|PE\nPMEC|PE");
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

// A prescription whose save the province refuses: Oui shows the refusal and keeps the program and
// the edit for the correction, nothing of it stored; Non then drops it.
TEST_P(ClosingJourney, ARefusedSaveKeepsTheProgramOpen)
{
    RunningProgram& p = program();
    const QString lines = "SELECT CLASSE_T, SUPERF_P FROM Banque_t WHERE NO_PRESC = :n ORDER BY NO_LIGNE";
    const QVariantMap key{{"n", "0403715230002"}};
    const QString before = p.readElsewhere(lines, key);
    p.openPrescription("0001", "DNPOEHIRYJ", "0403715230002");
    ASSERT_EQ(p.shownSheet(), Info_pres);
    auto* works = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1");
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1"), DbNavigator::Edit);
    RunningProgram::typeInCell(works, 0, 2, "5.5");
    RunningProgram::typeInCell(works, 0, 5, "3");  // land class 3: refused for a CJAR

    closeTheProgram(p, Messages::Answer::Yes);
    EXPECT_EQ(p.messages.asked, QStringList{Question});
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_TRUE(p.messages.shown.first().contains("Classe de terrain incompatible avec un CJAR")) << p.messages.shown.first();
    EXPECT_TRUE(F_main->isVisible()) << "the program stays for the correction";
    EXPECT_TRUE(DataModule1->Inf_pres->isEditing());
    EXPECT_EQ(p.readElsewhere(lines, key), before);

    closeTheProgram(p, Messages::Answer::No);
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
    EXPECT_EQ(p.readElsewhere(lines, key), before);
}

// A stand holding a height typed in its inventory: Non drops it all.
TEST_P(ClosingJourney, AStandsInventoryIsDroppedWhenTheUserSaysSo)
{
    RunningProgram& p = program();
    const QVariantMap key{{"s", Stand}};
    const QString before = p.readElsewhere(Spruce, key);
    openStand(p, Stand);
    ASSERT_EQ(p.shownSheet(), Info_peup);
    typeHeight();
    closeTheProgram(p, Messages::Answer::No);
    EXPECT_EQ(p.messages.asked, QStringList{Question}) << "the typed height dropped unasked";
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(p.readElsewhere(Spruce, key), before);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

// A call being typed in its grid within the owner's edit: asked, and saved with the owner on Oui.
TEST_P(ClosingJourney, ACallBeingTypedIsSavedWhenTheUserSaysSo)
{
    RunningProgram& p = program();
    p.openOwner("0002");
    // The owner's calls are typed within its edit.
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Edit);
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Appels téléphoniques");
    auto* calls = RunningProgram::control<QTableView>(Info_prod, "wwDBGrid9");
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator9"), DbNavigator::Insert);
    const int row = calls->currentIndex().row();
    RunningProgram::typeInCell(calls, row, 0, "2026-12-14");
    RunningProgram::typeInCell(calls, row, 1, "Rappeler pour la visite");
    ASSERT_TRUE(DataModule1->wwinf_appel->isEditing());
    closeTheProgram(p, Messages::Answer::Yes);
    EXPECT_EQ(p.messages.asked, QStringList{Question});
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_TRUE(p.readElsewhere(Calls, {{"a", "0002"}}).contains("2026-12-14|Rappeler pour la visite"));
}

// The session ends (a signal) mid-edit: no one is there to answer; the stand is dropped whole and
// the program ends.
TEST_P(ClosingJourney, TheSessionsEndDropsTheRecordUnasked)
{
    RunningProgram& p = program();
    const QVariantMap key{{"s", Stand}};
    const QString before = p.readElsewhere(Spruce, key);
    openStand(p, Stand);
    typeHeight();
    F_main->endSession();
    settle();
    EXPECT_TRUE(p.messages.asked.isEmpty());
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(p.readElsewhere(Spruce, key), before);
}

ON_BOTH_ENGINES(ClosingJourney);
