// The invoicing, transfer and quote windows docked over the map, the record's sheet brought back
// beside them by ⚲ (the map's place then narrower than they are laid out for): their controls
// keep their room, none over another and no button or caption cut; what the place lacks is
// scrolled to.
#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QSplitter>
#include <functional>
#include <gtest/gtest.h>

#include "CommandWindows.h"
#include "RunningProgram.h"
#include "billing/TDDM_DevisOperation.h"
#include "billing/TF_facturation.h"
#include "billing/TTrans_fact.h"
#include "shell/TF_main.h"

namespace {

class DockedWindowsJourney : public ProgramTest {};

// The controls a user reads or clicks: buttons, captions, boxes, lists and grids (not the parts
// they are made of).
QList<QWidget*> controls(QWidget* window)
{
    QList<QWidget*> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w);
        if (!control) continue;
        bool part = false;
        for (QWidget* up = w->parentWidget(); up && up != window && !part; up = up->parentWidget())
            part = qobject_cast<QAbstractItemView*>(up) || qobject_cast<QComboBox*>(up) || qobject_cast<QLineEdit*>(up) ||
                   qobject_cast<QAbstractButton*>(up);
        if (!part) found << w;
    }
    return found;
}

QString name(QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    return QStringLiteral("%1 « %2 »").arg(w->metaObject()->className(), text.isEmpty() ? w->objectName() : text);
}

// A button or one-line caption narrower than its text.
bool cut(QWidget* w)
{
    auto* label = qobject_cast<QLabel*>(w);
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (label && !label->wordWrap()) return w->width() < label->fontMetrics().horizontalAdvance(label->text());
    if (qobject_cast<QPushButton*>(w)) return w->width() < button->fontMetrics().horizontalAdvance(button->text()) + 4;
    return button && w->width() < w->minimumSizeHint().width();  // a radio button or check box with its text
}

// Controls laid one over another, and buttons or captions narrower than their text.
QStringList faults(QWidget* window)
{
    const QList<QWidget*> all = controls(window);
    QStringList out;
    for (int i = 0; i < all.size(); ++i) {
        const QRect a(all[i]->mapTo(window, QPoint()), all[i]->size());
        if (cut(all[i])) out << name(all[i]) + " cut";
        for (int j = i + 1; j < all.size(); ++j) {
            if (all[i]->isAncestorOf(all[j]) || all[j]->isAncestorOf(all[i])) continue;
            const QRect b(all[j]->mapTo(window, QPoint()), all[j]->size());
            if (a.intersected(b).width() > 1 && a.intersected(b).height() > 1) out << name(all[i]) + " over " + name(all[j]);
        }
    }
    return out;
}

// Where a widget is seen in the main window: its rectangle cut by each of its parents'.
QRect seen(const QWidget* w)
{
    QRect r(w->mapTo(F_main, QPoint()), w->size());
    for (const QWidget* up = w->parentWidget(); up && up != F_main; up = up->parentWidget())
        r &= QRect(up->mapTo(F_main, QPoint()), up->size());
    return r & F_main->rect();
}

QScrollArea* scrolledIn(const QWidget* w)
{
    for (QWidget* up = w->parentWidget(); up && up != F_main; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) return area;
    return nullptr;
}

// Why a widget cannot be seen whole: cut by its parents, or lying in a scrolled area that is
// itself out of reach, beyond that area's content or without the bar that scrolls to it.
QString outOfReach(const QWidget* w)
{
    QScrollArea* area = scrolledIn(w);
    if (!area) return seen(w) == QRect(w->mapTo(F_main, QPoint()), w->size()) ? QString() : QStringLiteral("cut");
    if (!area->widget()->rect().contains(QRect(w->mapTo(area->widget(), QPoint()), w->size())))
        return QStringLiteral("beyond its scrolled area %1").arg(area->objectName());
    const QWidget* view = area->viewport();
    const bool lacksWidth = area->widget()->width() > view->width(), lacksHeight = area->widget()->height() > view->height();
    if ((lacksWidth && !area->horizontalScrollBar()->isVisible()) || (lacksHeight && !area->verticalScrollBar()->isVisible()))
        return QStringLiteral("in %1 without a scroll bar").arg(area->objectName());
    // The area itself, its bars included, seen whole or scrolled to in its turn.
    const QString why = outOfReach(area);
    return why.isEmpty() ? QString() : QStringLiteral("in %1, itself %2").arg(area->objectName(), why);
}

// The main window's row of panes: each shown one's name, width and least width.
QString panes()
{
    QStringList out;
    auto* row = F_main->findChild<QSplitter*>(QStringLiteral("Splitter_gauche"));
    for (int i = 0; row && i < row->count(); ++i)
        if (!row->widget(i)->isHidden())
            out << QStringLiteral("%1 %2 (least %3, hint %4)").arg(row->widget(i)->objectName()).arg(row->widget(i)->width())
                       .arg(row->widget(i)->minimumWidth()).arg(row->widget(i)->minimumSizeHint().width());
    return QStringLiteral("window least %1 (status bar %2, menus %3); ")
               .arg(F_main->minimumSizeHint().width())
               .arg(F_main->statusBar()->minimumSizeHint().width())
               .arg(F_main->menuBar()->minimumSizeHint().width()) +
           out.join(QStringLiteral(", "));
}

// The controls of a docked window that a user can neither see nor scroll to.
QStringList unreachable(QWidget* window)
{
    QStringList out;
    for (QWidget* control : controls(window)) {
        const QString why = outOfReach(control);
        if (!why.isEmpty()) out << name(control) + " " + why;
    }
    return out;
}

} // namespace

// The owner sheet docked, and the transfer and invoicing windows docked over the map, each beside
// the theme bar at 1 280 × 800 and at 1 024 × 768: every control is in view or reachable with a
// scroll bar, and the theme bar and the map keep a usable width.
TEST_P(DockedWindowsJourney, EveryControlOfADockedWindowIsInViewOrScrolledToBesideTheThemeBar)
{
    RunningProgram& p = program();
    const auto showThemeBar = [] {
        if (!F_main->legendArea()->isVisible()) RunningProgram::clickTool(F_main->B_show_panel_l);
        QApplication::processEvents();
    };
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
    };
    const Case cases[] = {
        {"owner sheet", [&p] { p.openOwner("0004"); return p.shownSheet(); }},
        {"transfer", [] { CommandWindows::openTransfer("2023070001"); return static_cast<QWidget*>(Trans_fact); }},
        {"invoicing", [] { CommandWindows::openInvoicing(false); return static_cast<QWidget*>(F_facturation); }},
    };
    for (const QSize screen : {QSize(1280, 800), QSize(1024, 768)}) {
        F_main->showNormal();
        F_main->resize(screen);
        QApplication::processEvents();
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 × %3").arg(c.name).arg(screen.width()).arg(screen.height()).toStdString());
            QWidget* window = c.open();
            ASSERT_TRUE(window && window->isVisible());
            showThemeBar();
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            ASSERT_EQ(F_main->size(), screen) << panes().toStdString();
            EXPECT_EQ(unreachable(window), QStringList());
            EXPECT_GE(F_main->legendArea()->width(), 100) << "the theme bar keeps a usable width";
            if (window == p.shownSheet()) EXPECT_GE(F_main->Panel1->width(), 250) << "the map keeps a usable width";
            if (window != p.shownSheet()) {
                CommandWindows::closeDocked();
                QApplication::processEvents();
            }
        }
    }
}

TEST_P(DockedWindowsJourney, TheWindowsDockedOverTheMapKeepTheirControlsApartBesideASheet)
{
    RunningProgram& p = program();
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<QWidget*()> window;
    };
    const Case cases[] = {
        {"invoicing", [] { CommandWindows::openInvoicing(false); }, [] { return static_cast<QWidget*>(F_facturation); }},
        {"transfer", [] { CommandWindows::openTransfer("2023070001"); }, [] { return static_cast<QWidget*>(Trans_fact); }},
        {"quotes", [] { CommandWindows::openQuotes("Morin, Louise"); }, [] { return static_cast<QWidget*>(DDM_DevisOperation); }},
    };
    p.openOwner("0004");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        QWidget* window = c.window();
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_TRUE(faults(window).isEmpty()) << "over the map: " << faults(window).join(", ").toStdString();
        RunningProgram::clickTool(F_main->ToolButton4);
        ASSERT_TRUE(p.shownSheet()) << "⚲ brings the sheet back beside the window";
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(faults(window).isEmpty()) << "beside the sheet: " << faults(window).join(", ").toStdString();
        // What the narrower place lacks is scrolled to.
        const QRect place = F_main->mapArea()->geometry();
        if (window->minimumSizeHint().width() > place.width()) {
            auto* area = qobject_cast<QScrollArea*>(window->parentWidget() ? window->parentWidget()->parentWidget() : nullptr);
            ASSERT_TRUE(area);
            EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
        }
        CommandWindows::closeDocked();
        ASSERT_FALSE(c.window());
        RunningProgram::clickTool(F_main->ToolButton4);  // the docking area closed, as before the window
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DockedWindowsJourney, testing::Values(Engine::Sqlite), engineName);
