// The main window's own behaviour around the sheets, in the running program: the map tool the user
// chose survives a refused edit, the hidden "Contrôle" menu takes no key, and closing the main
// window closes the program's other windows with it.
#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/TInfo_pres.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TForm_sel.h"

namespace {

class MainWindowJourney : public ProgramTest {};

} // namespace

TEST_P(MainWindowJourney, ARefusedEditLeavesTheMapToolTheUserChose)
{
    RunningProgram& p = program();
    // Owner 0001's prescription already sent: locked outside the administrator mode.
    p.openPrescription("0001", "DNPOEHIRYJ", "0403715230001");
    ASSERT_EQ(p.shownSheet(), Info_pres);
    RunningProgram::clickTool(F_main->B_pan);
    ASSERT_TRUE(F_main->B_pan->isChecked());
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1"), DbNavigator::Edit);
    EXPECT_EQ(p.messages.shown, QStringList{"Enregistrement vérouillé !!!"});
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
    EXPECT_TRUE(F_main->B_pan->isChecked());
    EXPECT_FALSE(F_main->B_zoom_in->isChecked());
    EXPECT_TRUE(F_main->B_select->isEnabled()) << "not in edit mode";
}

TEST_P(MainWindowJourney, NoKeyReachesTheHiddenControlMenu)
{
    RunningProgram& p = program();
    QSignalSpy next(F_main->findChild<QAction*>("Prochain1"), &QAction::triggered);
    QSignalSpy transfer(F_main->findChild<QAction*>("Transfert1"), &QAction::triggered);
    QTest::keyClick(F_main, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(F_main, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(next.count(), 0);
    EXPECT_FALSE(p.messages.shown.contains("Cette fonction n'est pas encore disponible."));
    EXPECT_EQ(transfer.count(), 1) << "a visible item's key still reaches it";
}

TEST_P(MainWindowJourney, ClosingTheMainWindowClosesTheInformationWindowToo)
{
    Form_sel->show();
    QApplication::processEvents();
    ASSERT_TRUE(Form_sel->isVisible());
    F_main->close();
    QApplication::processEvents();
    QStringList open;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) open << window->objectName() + ' ' + window->metaObject()->className();
    EXPECT_EQ(open, QStringList()) << "a window left open keeps the program running";
}

// None of these touches the database.
INSTANTIATE_TEST_SUITE_P(Engines, MainWindowJourney, testing::Values(Engine::Sqlite), engineName);
