// The record sheets docked in the left panel, one shown at a time, and the search window placed
// over it. One sheet at a time, painted opaque: a sheet left visible beneath another would show
// through it and answer its clicks, and the search button would bring back whichever was hidden
// last rather than the one the user was looking at.
#include <QApplication>
#include <QGroupBox>
#include <QSplitter>
#include <QTimer>

#include "platform/Dataset.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/PaneRow.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

// The four sheets in the order the undocking looks at them.
QList<QPair<QString, QWidget*>> sheets()
{
    return {{QStringLiteral("Info_prod"), Info_prod},
            {QStringLiteral("Info_peup"), Info_peup},
            {QStringLiteral("Info_pres"), Info_pres},
            {QStringLiteral("Info_exec"), Info_exec}};
}

QWidget* sheetNamed(const QString& name)
{
    for (const auto& sheet : sheets())
        if (sheet.first == name) return sheet.second;
    return nullptr;
}

} // namespace

void TF_main::setPanelLeftOpen(bool open)
{
    panelLeftWidth_ = open ? PanelLeftOpenWidth : PanelLeftClosedWidth;
    Panel_left->setVisible(open);
    leftZone_->setVisible(open);
    if (!open) return;
    // The docking area takes its open width from the row's share (PaneRow), at once.
    if (auto* keeper = PaneRow::Keeper::of(horizontalSplitter_)) keeper->fit();
}

int TF_main::panelLeftWidth() const { return panelLeftWidth_; }

bool TF_main::isRecordSheet(const QObject* widget)
{
    for (const auto& sheet : sheets())
        if (sheet.second && sheet.second == widget) return true;
    return false;
}

void TF_main::hideOtherSheets(const QWidget* shown)
{
    for (const auto& sheet : sheets())
        if (sheet.second && sheet.second != shown && !sheet.second->isHidden()) sheet.second->hide();
}

void TF_main::dockSheet(QWidget* sheet)
{
    if (!sheet) return;
    if (sheet->parentWidget() != Panel_left) {
        sheet->setParent(Panel_left);
        sheet->installEventFilter(this); // its hiding may leave the area empty, its showing hides the others
        sheet->setAutoFillBackground(true);
    }
    if (isRecordSheet(sheet)) hideOtherSheets(sheet);
    sheet->setGeometry(Panel_left->rect());
    sheet->show();
    sheet->raise();
    // The area's width and scrolled room follow the window now shown in it.
    if (auto* keeper = PaneRow::Keeper::of(horizontalSplitter_)) keeper->fit();
}

void TF_main::closeEmptyDockingArea()
{
    // Checked once the hiding is over: a command hides one window before it shows the next.
    QTimer::singleShot(0, this, [this] {
        if (Panel_left->isHidden()) return;
        for (QWidget* docked : Panel_left->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!docked->isHidden()) return;
        if (F_recherche && F_recherche->isVisible()) return;
        setPanelLeftOpen(false);
    });
}

void TF_main::placeSearchWindow(const QPoint& topLeft, const QSize* size)
{
    if (!F_recherche) return;
    if (F_recherche->parentWidget() != centralWidget()) {
        F_recherche->setParent(centralWidget());
        F_recherche->installEventFilter(this);
    }
    F_recherche->move(topLeft);
    if (size) F_recherche->resize(*size);
    F_recherche->show();
    F_recherche->raise();
}

void TF_main::ShowFormSelect(const QString& SelectForm)
{
    setPanelLeftOpen(true);
    if (QWidget* sheet = sheetNamed(SelectForm)) dockSheet(sheet);
    // Back to its own size, should a map click have made it larger: the sheets leave it their
    // top-left corner at that size.
    const QSize size(247, 300);
    placeSearchWindow(QPoint(5, 15), &size);
}

void TF_main::CloseWindows()
{
    setPanelLeftOpen(false);
    for (const auto& sheet : sheets()) {
        // isHidden, not isVisible: the sheet's own state, whatever its parents show.
        if (sheet.second && !sheet.second->isHidden()) {
            rememberedSheet_ = sheet.first;
            sheet.second->hide();
        }
    }
}

void TF_main::N21Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setPanelLeftOpen(true);
    dockSheet(Info_prod);
    const QSize size(250, 300);
    placeSearchWindow(Panel_left->mapTo(centralWidget(), QPoint(0, 0)), &size);
    QApplication::restoreOverrideCursor();
}

void TF_main::ToolButton4Click()
{
    // The attribute grid gives its place back.
    if (auto* grid = findChild<Dataset*>(QStringLiteral("ADOTable_grid"))) grid->close();
    if (DataModule1)
        if (Dataset* grid = DataModule1->dataset(QStringLiteral("AdsGridTable"))) grid->close();
    Panel5->hide();

    if (Panel_left->isHidden() || panelLeftWidth() < 210) {
        ShowFormSelect(rememberedSheet_.isEmpty() ? QStringLiteral("Info_prod") : rememberedSheet_);
    } else {
        CloseWindows();
        if (F_recherche) F_recherche->hide();
    }
}
