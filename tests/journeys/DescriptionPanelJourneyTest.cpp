// The prescription's description panel, once shown, leaves the pages above it whole: the plants
// grid and its buttons stay visible and can be clicked, in the main window at its default size.
#include <QApplication>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "sheets/TInfo_pres.h"
#include "shell/TF_main.h"

namespace {

class DescriptionPanelJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

QRect placeIn(const QWidget* w, const QWidget* ancestor) { return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size()); }

} // namespace

TEST_P(DescriptionPanelJourney, ThePlantsGridAndItsButtonsStayVisibleBesideIt)
{
    RunningProgram& p = program();
    ASSERT_TRUE(p.openPrescription("0001", "DNPOEHIRYJ", "0403715230002"));
    ASSERT_EQ(p.shownSheet(), Info_pres);
    auto* show = RunningProgram::control<QToolButton>(Info_pres, "Button1");
    auto* panel = RunningProgram::control<QWidget>(Info_pres, "Panel_description");
    auto* tabs = RunningProgram::control<QTabWidget>(Info_pres, "TabbedNotebook2");
    auto* plants = RunningProgram::control<QTableView>(Info_pres, "wwDBGrid2");
    auto* buttons = RunningProgram::control<QWidget>(Info_pres, "DBNavigator2");
    ASSERT_TRUE(show && panel && tabs && plants && buttons);
    RunningProgram::chooseTab(tabs, "Plants");
    QTest::mouseClick(show, Qt::LeftButton);
    settle();
    ASSERT_TRUE(panel->isVisible() && plants->isVisible() && buttons->isVisible());

    // Nothing of the pages lies under the panel.
    EXPECT_FALSE(placeIn(panel, Info_pres).intersects(placeIn(tabs, Info_pres)))
        << "panel " << placeIn(panel, Info_pres).y() << " tabs end " << placeIn(tabs, Info_pres).bottom();
    // Both are within what the main window shows.
    const QRect shown = F_main->rect();
    for (const QWidget* w : std::initializer_list<const QWidget*>{panel, plants, buttons}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QRect place = placeIn(w, F_main);
        EXPECT_TRUE(shown.contains(place)) << place.y() << "+" << place.height() << " in " << shown.height();
        EXPECT_EQ(w->visibleRegion().boundingRect().size(), w->size());
    }
    // A click on the buttons reaches them.
    auto* add = buttons->findChildren<QToolButton*>().value(4);  // "+", the fifth button
    ASSERT_TRUE(add);
    EXPECT_EQ(Info_pres->childAt(add->mapTo(Info_pres, add->rect().center())), add);
}

INSTANTIATE_TEST_SUITE_P(Engines, DescriptionPanelJourney, testing::Values(Engine::Sqlite), engineName);
