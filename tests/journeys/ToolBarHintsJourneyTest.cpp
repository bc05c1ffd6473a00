// The hints a user reads by resting the mouse on a command of the running main window: every icon
// of its tool bars names its command in French (as the menu names it where a menu item runs it
// too), whichever window has the focus; while a record is edited, each command greyed by the edit
// says to save or cancel the record, and gets its own hint back when the edit ends.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbNavigator.h"
#include "sheets/TInfo_prod.h"
#include "shell/EditLockHints.h"
#include "shell/MainMenu.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

class ToolBarHintsJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The mouse brought over a point of a widget and left there: the tool tip that shows, "" when none
// shows within three seconds.
QString hintAt(QWidget* widget, const QPoint& point)
{
    // The former tip gone, and the mouse away first, so that the move onto the widget is a move.
    QToolTip::hideText();
    QElapsedTimer waited;
    waited.start();
    while (QToolTip::isVisible() && waited.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::mouseMove(widget->window(), QPoint(1, 1));
    settle();
    QTest::mouseMove(widget, point);
    waited.restart();
    while (waited.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (QToolTip::isVisible() && !QToolTip::text().isEmpty()) return QToolTip::text();
    }
    return {};
}

// The icons of the main window's tool bars, in order: their action and their button.
QList<QPair<QAction*, QToolButton*>> icons()
{
    QList<QPair<QAction*, QToolButton*>> out;
    for (QToolBar* bar : {F_main->ToolBar1, F_main->ToolBar2})
        for (QAction* action : bar->actions())
            if (!action->isSeparator() && !qobject_cast<QWidgetAction*>(action))
                if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) out << qMakePair(action, button);
    return out;
}

// The command a menu item runs as the tool bar's button does, where there is one.
const QMap<QString, MainMenu::Command>& sameCommandInMenu()
{
    static const QMap<QString, MainMenu::Command> commands{{"ToolButton5", &TF_main::CoucheRseauenSHP1Click}};
    return commands;
}

} // namespace

// The main window without the focus (another program has it, or no window has it yet, as at the
// start under a display without a window manager): every icon still shows its command's name.
TEST_P(ToolBarHintsJourney, EveryIconNamesItsCommandWhicheverWindowHasTheFocus)
{
    QApplication::setActiveWindow(nullptr);
    settle();
    ASSERT_FALSE(F_main->isActiveWindow());
    const auto all = icons();
    ASSERT_EQ(all.size(), 24);
    QStringList seen;
    for (const auto& [action, button] : all) {
        SCOPED_TRACE(action->objectName().toStdString());
        ASSERT_TRUE(button->isVisible());
        const QString hint = hintAt(button, button->rect().center());
        EXPECT_FALSE(hint.trimmed().isEmpty()) << "no tool tip";
        EXPECT_EQ(hint, action->toolTip());
        if (sameCommandInMenu().contains(action->objectName())) {
            const QString caption = MainMenu::captionOf(sameCommandInMenu().value(action->objectName()));
            ASSERT_FALSE(caption.isEmpty());
            EXPECT_EQ(hint, caption);
            EXPECT_TRUE(F_main->menuBar()->findChildren<QAction*>().end() !=
                        std::find_if(F_main->menuBar()->findChildren<QAction*>().begin(),
                                     F_main->menuBar()->findChildren<QAction*>().end(),
                                     [&](QAction* item) { return item->text() == caption && item->isVisible(); }));
        }
        seen << hint;
    }
    // 24 names of their own.
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), 24) << seen.join(" | ").toStdString();
}

// An owner in edit: the selection and association tools, the menus' commands and the search
// window's boxes are greyed, and each says why after its name; the ✘ gives every one its own hint
// back.
TEST_P(ToolBarHintsJourney, CommandsGreyedByAnEditSayToSaveOrCancelTheRecord)
{
    RunningProgram& p = program();
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    RunningProgram::press(navigator, DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->wwInf_prod->isEditing());
    settle();
    const QString reason = EditLockHints::reason();
    EXPECT_EQ(reason, "Enregistrez ou annulez la fiche en cours");

    for (QAction* tool : {F_main->B_select, F_main->ToolButton18}) {
        SCOPED_TRACE(tool->objectName().toStdString());
        QWidget* button = F_main->ToolBar2->widgetForAction(tool);
        ASSERT_FALSE(button->isEnabled());
        EXPECT_EQ(hintAt(button, button->rect().center()), tool->text() + "\n" + reason);
    }
    QPushButton* search = F_recherche->findChild<QPushButton*>("Button1");
    ASSERT_FALSE(search->isEnabled());
    EXPECT_EQ(hintAt(search, search->rect().center()), reason);

    // A command of a menu, greyed: its menu opened with a click, the mouse left on it.
    QAction* invoicing = F_main->findChild<QAction*>("Nouvellefacture1");
    ASSERT_FALSE(invoicing->isEnabled());
    auto* menu = qobject_cast<QMenu*>(invoicing->parent());
    ASSERT_TRUE(menu);
    QMenuBar* bar = F_main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    settle();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(hintAt(menu, menu->actionGeometry(invoicing).center()), invoicing->text() + "\n" + reason);
    menu->close();
    settle();

    RunningProgram::press(navigator, DbNavigator::Cancel);
    ASSERT_FALSE(DataModule1->wwInf_prod->isEditing());
    settle();
    EXPECT_TRUE(invoicing->isEnabled());
    EXPECT_EQ(invoicing->toolTip(), invoicing->text()) << "no hint of its own left on it";
    EXPECT_EQ(F_main->B_select->toolTip(), "Sélection");
    EXPECT_EQ(F_main->ToolButton18->toolTip(), "Association");
    EXPECT_TRUE(search->isEnabled());
    EXPECT_TRUE(search->toolTip().isEmpty());
    QWidget* select = F_main->ToolBar2->widgetForAction(F_main->B_select);
    EXPECT_EQ(hintAt(select, select->rect().center()), "Sélection");
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

// Commands greyed for another reason than an edit say theirs: a menu command not offered, and the
// "+" of a lot's visits while neither the lot nor its owner is being edited, which gets its own
// hint back within the edit.
TEST_P(ToolBarHintsJourney, CommandsGreyedOutsideAnEditSayWhy)
{
    RunningProgram& p = program();
    QAction* typeReports = F_main->findChild<QAction*>("Gestiondesrapportdexcutiontype1");
    ASSERT_TRUE(typeReports);
    ASSERT_FALSE(typeReports->isEnabled());
    auto* menu = qobject_cast<QMenu*>(typeReports->parent());
    ASSERT_TRUE(menu);
    QMenuBar* bar = F_main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    settle();
    ASSERT_TRUE(menu->isVisible());
    const QString why = hintAt(menu, menu->actionGeometry(typeReports).center());
    EXPECT_TRUE(why.startsWith("Gestion des rapports d'exécution type\nNon offert : ")) << why.toStdString();
    EXPECT_TRUE(why.contains("Fiche_ty") && why.contains("« Automatique »")) << why.toStdString();
    menu->close();
    settle();

    p.click(p.openLot("0002", "WAPO1TQDX8"));
    ASSERT_EQ(p.shownSheet(), Info_prod);
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Visites");
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook2"), "Gestion des fiches");
    auto* visits = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator8");
    QToolButton* add = visits->button(DbNavigator::Insert);
    ASSERT_TRUE(add->isVisible());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(hintAt(add, add->rect().center()),
              "Insérer un enregistrement\nModifiez d'abord la fiche (▲) : ces lignes s'enregistrent avec elle");
    auto* lot = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator2");
    RunningProgram::press(lot, DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->wwInf_prop->isEditing());
    settle();
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(hintAt(add, add->rect().center()), "Insérer un enregistrement");
    RunningProgram::press(lot, DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->wwInf_prop->isEditing());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

ON_BOTH_ENGINES(ToolBarHintsJourney);
