// The main window's own behaviour around the sheets, in the running program: the map tool the user
// chose survives a refused edit, the hidden "Contrôle" menu takes no key, and closing the main
// window closes the program's other windows with it.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"
#include "map/TF_gestion_theme.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"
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

// "Ajouter un thème" with the search window and the owner sheet shown: the theme panel opens in
// front, every control of it under the pointer; closed, it gives the place back to both.
TEST_P(MainWindowJourney, TheThemePanelOpensInFrontOfTheSearchWindow)
{
    RunningProgram& p = program();
    p.openOwner("0001");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    ASSERT_TRUE(F_recherche->isVisible());
    RunningProgram::clickTool(F_main->B_add_theme);
    ASSERT_TRUE(F_gestion_theme->isVisible());
    for (QWidget* control : std::initializer_list<QWidget*>{F_gestion_theme->DriveComboBox1, F_gestion_theme->DirectoryListBox1,
                                                            F_gestion_theme->Edit1, F_gestion_theme->FileListBox1,
                                                            F_gestion_theme->Button1, F_gestion_theme->Button2}) {
        // Its left end, its middle and its right end.
        for (const QPoint& point : {QPoint(4, control->height() / 2), control->rect().center(),
                                    QPoint(control->width() - 4, control->height() / 2)}) {
            QWidget* under = F_main->childAt(control->mapTo(F_main, point));
            EXPECT_TRUE(under == control || control->isAncestorOf(under))
                << control->objectName().toStdString() << " lies under "
                << (under ? under->objectName().toStdString() : "nothing") << " at " << point.x();
        }
    }
    RunningProgram::clickTool(F_main->B_add_theme);  // a second click while it is open
    ASSERT_TRUE(F_gestion_theme->isVisible());
    QTest::mouseClick(F_gestion_theme->Button2, Qt::LeftButton);  // "Retour"
    EXPECT_FALSE(F_gestion_theme->isVisible());
    EXPECT_TRUE(F_recherche->isVisible());
    EXPECT_EQ(p.shownSheet(), Info_prod);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

// None of these touches the database.
INSTANTIATE_TEST_SUITE_P(Engines, MainWindowJourney, testing::Values(Engine::Sqlite), engineName);
