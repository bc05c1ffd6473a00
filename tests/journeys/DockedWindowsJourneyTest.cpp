// The invoicing, transfer and quote windows docked over the map, the record's sheet brought back
// beside them by ⚲ (the map's place then narrower than they are laid out for): their controls
// keep their room, none over another and no button or caption cut; what the place lacks is
// scrolled to.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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

} // namespace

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
