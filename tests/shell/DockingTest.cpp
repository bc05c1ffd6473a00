// Record sheets docked in the main window's left panel, the search window over it, and the edit
// mode that locks the map and the search tree.
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "map/TF_gestion_theme.h"
#include "shell/Global_v.h"
#include "shell/ProgramBody.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

class Docking : public ::testing::Test {
protected:
    void SetUp() override
    {
        Global_v::reset();
        F_main = new TF_main;
        F_recherche = new TF_recherche;
        Info_prod = new TInfo_prod;
        Info_peup = new TInfo_peup;
        Info_pres = new TInfo_pres;
        Info_exec = new TInfo_exec;
        // The search window's tree and buttons, when its own work has not put them there yet.
        if (!F_recherche->findChild<QWidget*>("TreeView1")) (new QTreeWidget(F_recherche))->setObjectName("TreeView1");
        for (const char* name : {"Button1", "Button2"})
            if (!F_recherche->findChild<QWidget*>(name)) (new QPushButton(F_recherche))->setObjectName(name);
        F_main->resize(1280, 800);
        F_main->show();
        QApplication::processEvents();
    }
    void TearDown() override { destroyStartupWindows(); }

    static QWidget* sheet(const QString& name)
    {
        for (QWidget* w : {static_cast<QWidget*>(Info_prod), static_cast<QWidget*>(Info_peup),
                           static_cast<QWidget*>(Info_pres), static_cast<QWidget*>(Info_exec)})
            if (w->objectName() == name) return w;
        return nullptr;
    }
    // The sheets shown in the docking area, and the one on top.
    static QStringList shownSheets()
    {
        QStringList names;
        for (const char* name : {"Info_prod", "Info_peup", "Info_pres", "Info_exec"})
            if (!sheet(name)->isHidden() && sheet(name)->parentWidget() == F_main->Panel_left) names << name;
        return names;
    }
    static QString topSheet()
    {
        QApplication::processEvents();
        QWidget* w = F_main->Panel_left->childAt(F_main->Panel_left->rect().center());
        while (w && w->parentWidget() != F_main->Panel_left) w = w->parentWidget();
        return w ? w->objectName() : QString();
    }
    static void dockAll()
    {
        for (const char* name : {"Info_prod", "Info_peup", "Info_pres", "Info_exec"}) F_main->dockSheet(sheet(name));
    }

    Messages::Recorder messages;
};

} // namespace

// One sheet at a time, whichever was shown before: a sheet left beneath would show through the
// one on top and take its clicks.
TEST_F(Docking, EachSheetIsTheOnlyOneShown)
{
    struct Case {
        const char* before;
        const char* shown;
        QStringList expected;
        const char* top;
    };
    const Case cases[] = {
        {"Info_exec", "Info_prod", {"Info_prod"}, "Info_prod"},
        {"Info_pres", "Info_peup", {"Info_peup"}, "Info_peup"},
        {"Info_exec", "Info_pres", {"Info_pres"}, "Info_pres"},
        {"Info_prod", "Info_exec", {"Info_exec"}, "Info_exec"},
        {"Info_pres", "Autre", {"Info_pres"}, "Info_pres"}, // opens, docks nothing
    };
    for (const Case& c : cases) {
        F_main->CloseWindows();
        F_recherche->hide();
        dockAll();
        EXPECT_EQ(shownSheets(), QStringList{"Info_exec"}); // each docking hid the one before
        F_main->ShowFormSelect(c.before);
        F_main->ShowFormSelect(c.shown);
        QApplication::processEvents();
        EXPECT_EQ(shownSheets(), c.expected) << c.shown;
        EXPECT_EQ(topSheet(), c.top) << c.shown;
        EXPECT_FALSE(F_main->Panel_left->isHidden());
        EXPECT_EQ(F_main->Panel_left->width(), TF_main::PanelLeftOpenWidth) << c.shown;
        EXPECT_EQ(sheet(c.top)->geometry(), F_main->Panel_left->rect()) << c.shown;
        EXPECT_TRUE(sheet(c.top)->autoFillBackground()) << c.shown; // opaque
        EXPECT_TRUE(F_recherche->isVisible());
        EXPECT_EQ(F_recherche->pos(), QPoint(5, 15));
    }
}

TEST_F(Docking, ASheetShownAnyWayHidesTheOthers)
{
    dockAll();
    F_main->ShowFormSelect("Info_pres");
    F_main->ShowFormSelect("Info_prod");
    EXPECT_EQ(shownSheets(), QStringList{"Info_prod"});
    EXPECT_EQ(topSheet(), "Info_prod");
    Info_exec->show(); // a command that shows its sheet itself
    EXPECT_EQ(shownSheets(), QStringList{"Info_exec"});
    // Closing with the search button brings back the sheet the user was looking at.
    F_main->ToolButton4Click();
    F_main->ToolButton4Click();
    EXPECT_EQ(shownSheets(), QStringList{"Info_exec"});
}

TEST_F(Docking, UndockingRemembersTheLastSheetHidden)
{
    struct Case {
        QStringList shown;
        const char* remembered;
    };
    const Case cases[] = {
        {{"Info_pres"}, "Info_pres"},
        {{"Info_prod", "Info_exec"}, "Info_exec"},
        {{"Info_peup", "Info_pres"}, "Info_pres"},
        {{}, "Info_pres"}, // nothing hidden: the earlier name stays
    };
    for (const Case& c : cases) {
        for (const QString& name : c.shown) F_main->dockSheet(sheet(name));
        F_main->CloseWindows();
        EXPECT_EQ(F_main->rememberedSheet(), c.remembered);
        EXPECT_TRUE(shownSheets().isEmpty());
        EXPECT_TRUE(F_main->Panel_left->isHidden());
        EXPECT_EQ(F_main->panelLeftWidth(), TF_main::PanelLeftClosedWidth);
    }
}

TEST_F(Docking, SearchButtonReopensTheRememberedSheetThenCloses)
{
    F_main->ToolButton4Click(); // nothing remembered: the owner sheet
    EXPECT_EQ(shownSheets(), QStringList{"Info_prod"});

    F_main->ShowFormSelect("Info_pres");
    F_main->ToolButton4Click(); // open: closes and hides the search window
    EXPECT_TRUE(shownSheets().isEmpty());
    EXPECT_TRUE(F_main->Panel_left->isHidden());
    EXPECT_FALSE(F_recherche->isVisible());
    EXPECT_EQ(F_main->rememberedSheet(), "Info_pres");

    F_main->gridPanel()->show();
    F_main->ToolButton4Click(); // closed: the prescription comes back with the search window
    EXPECT_EQ(shownSheets(), QStringList{"Info_pres"});
    EXPECT_TRUE(F_recherche->isVisible());
    EXPECT_TRUE(F_main->gridPanel()->isHidden());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Docking, MapClickDocksTheOwnerSheetWithASmallSearchWindow)
{
    F_main->ShowFormSelect("Info_exec");
    F_main->N21Click();
    QApplication::processEvents();
    EXPECT_EQ(topSheet(), "Info_prod");
    EXPECT_TRUE(Info_exec->isHidden());
    EXPECT_EQ(F_recherche->size(), QSize(250, 300));
    EXPECT_EQ(F_recherche->pos(), F_main->Panel_left->mapTo(F_main->centralWidget(), QPoint(0, 0)));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Docking, EditModeLocksMapSelectionAndSearchTree)
{
    F_main->B_pan->setChecked(true);
    const QList<QWidget*> tree{F_recherche->findChild<QWidget*>("TreeView1"), F_recherche->findChild<QWidget*>("Button1"),
                               F_recherche->findChild<QWidget*>("Button2")};
    for (bool statut : {false, true}) {
        F_main->ActiveModeEdition(statut);
        EXPECT_TRUE(F_main->B_zoom_in->isChecked());
        EXPECT_FALSE(F_main->B_pan->isChecked());
        EXPECT_EQ(F_main->B_select->isEnabled(), statut);
        EXPECT_EQ(F_main->ToolButton18->isEnabled(), statut);
        for (QWidget* control : tree) EXPECT_EQ(control->isEnabled(), statut) << control->objectName();
        EXPECT_TRUE(F_main->B_rule->isEnabled()); // the other tools stay usable
    }
}

TEST_F(Docking, SheetsOutliveTheFrame)
{
    F_main->ShowFormSelect("Info_peup");
    delete F_main;
    F_main = nullptr;
    EXPECT_EQ(Info_peup->parentWidget(), nullptr);
    EXPECT_EQ(F_recherche->parentWidget(), nullptr);
}

TEST_F(Docking, WindowGivenThePanelsParentAndPlaceCoversIt)
{
    // Other windows dock the way the sheets always did: the panel's parent, the panel's geometry.
    F_main->ShowFormSelect("Info_prod");
    QApplication::processEvents();
    auto* other = new QWidget(F_main->Panel_left->parentWidget());
    other->setGeometry(F_main->Panel_left->geometry());
    other->show();
    QApplication::processEvents();
    EXPECT_EQ(other->geometry(), F_main->Panel_left->geometry());
    EXPECT_EQ(other->mapTo(F_main, QPoint(0, 0)), F_main->Panel_left->mapTo(F_main, QPoint(0, 0)));
    EXPECT_EQ(F_main->Panel_left->width(), TF_main::PanelLeftOpenWidth);
    delete other;
}

TEST_F(Docking, ThemePanelOpensAtTheSheetsWidthAndLeavesNoEmptyArea)
{
    F_main->B_show_panel_lClick(); // the legend, as at the first activation
    QApplication::processEvents();
    const int legendWidth = F_main->legendArea()->width();
    F_gestion_theme = new TF_gestion_theme;
    struct Case { const char* name; const char* sheetUnder; };
    const Case cases[] = {{"Theme panel alone", nullptr}, {"Theme panel over the owner sheet", "Info_prod"}};
    for (const Case& c : cases) {
        if (c.sheetUnder) F_main->ShowFormSelect(c.sheetUnder);
        F_recherche->hide();
        F_main->Ajout1Click();
        QApplication::processEvents();
        EXPECT_TRUE(F_gestion_theme->isVisible()) << c.name;
        EXPECT_EQ(F_main->Panel_left->width(), TF_main::PanelLeftOpenWidth) << c.name;
        EXPECT_EQ(F_gestion_theme->width(), TF_main::PanelLeftOpenWidth) << c.name;
        F_gestion_theme->Button2Click();
        QApplication::processEvents();
        // Nothing left in the area: it closes and the legend has its width back.
        EXPECT_EQ(F_main->Panel_left->isHidden(), c.sheetUnder == nullptr) << c.name;
        if (!c.sheetUnder) EXPECT_EQ(F_main->legendArea()->width(), legendWidth) << c.name;
    }
    // The last sheet or the search window closing empties the area too.
    F_main->ShowFormSelect("Info_prod");
    QApplication::processEvents();
    Info_prod->hide();
    QApplication::processEvents();
    EXPECT_FALSE(F_main->Panel_left->isHidden()) << "the search window is still over it";
    F_recherche->hide();
    QApplication::processEvents();
    EXPECT_TRUE(F_main->Panel_left->isHidden());
}
