// The panels laid beside or under the map leave every control in reach: the GPS panel gives way to
// a window docked over the map (its "Fermer" seen and clickable), and the attribute table leaves
// every tool of the map's left tool bar on screen.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

namespace {

class MapPanelsJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

QAction* menuItem(const char* name) { return F_main->findChild<QAction*>(QLatin1String(name)); }

// The widget's place in the main window.
QRect placeOf(const QWidget* w) { return QRect(w->mapTo(F_main, QPoint(0, 0)), w->size()); }

// Whether the user sees the widget whole: shown, inside every parent, and the widget found there
// under its centre (nothing laid over it).
bool inReach(QWidget* w)
{
    if (!w || !w->isVisible()) return false;
    QRect place = placeOf(w);
    for (QWidget* p = w->parentWidget(); p && p != F_main; p = p->parentWidget())
        if (!placeOf(p).contains(place)) return false;
    if (!F_main->rect().contains(place)) return false;
    QWidget* found = F_main->childAt(place.center());
    while (found && found != w) found = found->parentWidget();
    return found == w;
}

} // namespace

TEST_P(MapPanelsJourney, AWindowDockedOverTheMapKeepsItsFermerInReachBesideTheGpsPanel)
{
    RunningProgram& p = program();
    menuItem("ConversiondesdonnesenfichierSHPMTM831")->trigger();
    settle();
    ASSERT_TRUE(F_main->gpsPanel()->isVisible());
    menuItem("Transfertdefacture1")->trigger();
    settle();
    QAbstractButton* close = nullptr;
    for (QAbstractButton* button : F_main->findChildren<QAbstractButton*>())
        if (button->text() == "Fermer" && button->isVisible()) close = button;
    ASSERT_TRUE(close) << "no Fermer shown";
    EXPECT_TRUE(inReach(close)) << "Fermer at " << placeOf(close).x() << "," << placeOf(close).y();
    if (!inReach(close)) p.grab().save("/tmp/fermer-hidden.png");
    // Closed, the window gives the GPS panel back.
    close->click();
    settle();
    EXPECT_TRUE(F_main->gpsPanel()->isVisible());
}

TEST_P(MapPanelsJourney, TheAttributeTableLeavesEveryMapToolInReach)
{
    RunningProgram& p = program();
    p.chooseLayer(Global_v::Layer_peuplement);
    RunningProgram::clickTool(F_main->ToolButton_table);
    settle();
    ASSERT_TRUE(F_main->gridPanel()->isVisible());
    QStringList hidden;
    for (QAction* tool : F_main->ToolBar2->actions()) {
        if (!tool->isVisible() || tool->isSeparator()) continue;
        if (!inReach(F_main->ToolBar2->widgetForAction(tool))) hidden << tool->objectName();
    }
    EXPECT_EQ(hidden, QStringList());
    if (!hidden.isEmpty()) p.grab().save("/tmp/tools-hidden.png");
    EXPECT_GE(F_main->gridPanel()->height(), 100) << "the table keeps a few rows";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, MapPanelsJourney, testing::Values(Engine::Sqlite), engineName);
