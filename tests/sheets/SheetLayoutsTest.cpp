// The record sheets as the user sees them: every caption of the sheets and of the search window
// shows whole at the sheets' font (labels, check boxes, buttons, group titles and grid column
// titles: a French text cut short, "ar municipali" or "CheckBo", reads as a fault), and in the
// main window no control of a docked sheet lies under the search window.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QStatusBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "sheets/DbNavigator.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/ProgramBody.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

// Shown as the sheet stands, whatever tab page is in front: hidden neither itself nor through a
// parent other than a tab page.
bool shownWithin(const QWidget* top, const QWidget* w)
{
    for (; w && w != top; w = w->parentWidget()) {
        const bool page = qobject_cast<const QStackedWidget*>(w->parentWidget()) != nullptr;
        if (w->isHidden() && !page) return false;
    }
    return true;
}

// What of a control's caption does not show, "" when all of it does.
QString cutCaption(QWidget* w)
{
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QString text = label->text();
        if (text.isEmpty()) return {};
        if (label->wordWrap())
            return label->heightForWidth(label->width()) > label->height()
                       ? text + QStringLiteral(" (h %1/%2)").arg(label->heightForWidth(label->width())).arg(label->height())
                       : QString();
        return fm.horizontalAdvance(text) > label->contentsRect().width()
                   ? text + QStringLiteral(" (%1/%2)").arg(fm.horizontalAdvance(text)).arg(label->contentsRect().width())
                   : QString();
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        auto* box = static_cast<QAbstractButton*>(w);
        // A box only as wide as its tick shows no caption at all, on purpose (a label beside it).
        if (box->text().isEmpty() || box->width() < 24) return {};
        return box->sizeHint().width() > box->width()
                   ? box->text() + QStringLiteral(" (%1/%2)").arg(box->sizeHint().width()).arg(box->width())
                   : QString();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty()) return {};
        return fm.horizontalAdvance(button->text()) + 4 > button->width()
                   ? button->text() + QStringLiteral(" (%1/%2)").arg(fm.horizontalAdvance(button->text()) + 4).arg(button->width())
                   : QString();
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty()) return {};
        return fm.horizontalAdvance(group->title()) + 12 > group->width()
                   ? group->title() + QStringLiteral(" (%1/%2)").arg(fm.horizontalAdvance(group->title()) + 12).arg(group->width())
                   : QString();
    }
    if (auto* grid = qobject_cast<QTableView*>(w)) {
        QHeaderView* header = grid->horizontalHeader();
        if (!grid->model() || header->isHidden()) return {};
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        QStringList cut;
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i)) continue;
            const QString title = grid->model()->headerData(i, Qt::Horizontal).toString();
            const int need = QFontMetrics(header->font()).horizontalAdvance(title) + margins;
            if (need > header->sectionSize(i)) cut << title + QStringLiteral(" (%1/%2)").arg(need).arg(header->sectionSize(i));
        }
        return cut.join(QStringLiteral(", "));
    }
    return {};
}

QStringList cutCaptions(QWidget* top)
{
    // Controls made of a layout (radio groups) take their size as they would on screen.
    for (QWidget* w : top->findChildren<QWidget*>())
        if (w->layout()) w->layout()->setGeometry(w->rect());
    QStringList found;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!shownWithin(top, w)) continue;
        const QString cut = cutCaption(w);
        if (!cut.isEmpty())
            found << (w->objectName().isEmpty() ? w->parentWidget()->objectName() : w->objectName()) + QStringLiteral(": ") + cut;
    }
    return found;
}

// The four sheets built over the data module of an empty main database, the search window and
// the main window, as the program makes them at start.
class SheetLayouts : public testing::Test {
protected:
    void SetUp() override
    {
        Global_v::reset();
        QString error;
        ASSERT_TRUE(MainSchema::ensure(sqlite.db(), &error)) << error;
        auto* module = new TDataModule1;
        module->createCatalogue(module, sqlite.db());
        DataModule1 = module;
        Info_prod = new TInfo_prod;
        Info_peup = new TInfo_peup(nullptr, module);
        Info_pres = new TInfo_pres;
        Info_exec = new TInfo_exec;
        Info_prod->build();
        Info_peup->build();
        Info_pres->build();
        Info_exec->build();
        F_recherche = new TF_recherche;
    }
    void TearDown() override
    {
        destroyStartupWindows();
        Global_v::reset();
    }
    static QList<QWidget*> sheets() { return {Info_prod, Info_peup, Info_pres, Info_exec}; }
    TestSupport::SqliteDb sqlite;
};

} // namespace

TEST_F(SheetLayouts, EveryCaptionShowsWhole)
{
    QList<QWidget*> windows = sheets();
    windows << F_recherche;
    for (QWidget* window : windows) EXPECT_EQ(cutCaptions(window), QStringList()) << window->objectName().toStdString();
}

TEST_F(SheetLayouts, NoSheetControlLiesUnderTheSearchWindow)
{
    F_main = new TF_main;
    for (const QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
        F_main->resize(size);
        F_main->show();
        QApplication::processEvents();
        for (QWidget* sheet : sheets()) {
            // Docked as the search tree docks it, and as a map click docks the owner sheet.
            const bool fromMap = sheet == Info_prod && size.width() > 1280;
            if (fromMap)
                F_main->N21Click();
            else
                F_main->ShowFormSelect(sheet->objectName());
            QApplication::processEvents();
            ASSERT_TRUE(sheet->isVisible() && F_recherche->isVisible()) << sheet->objectName().toStdString();
            const QRect search(F_recherche->mapTo(F_main, QPoint(0, 0)), F_recherche->size());
            const QRect area(sheet->mapTo(F_main, QPoint(0, 0)), sheet->size());
            QStringList under;
            for (QWidget* w : sheet->findChildren<QWidget*>()) {
                if (!w->isVisible() || !TestSupport::isUserControl(w)) continue;
                QRect place(w->mapTo(F_main, QPoint(0, 0)), w->size());
                if (auto* group = qobject_cast<QGroupBox*>(w)) place.setHeight(group->fontMetrics().height());
                if (place.intersected(area).intersects(search))
                    under << w->objectName() + QLatin1Char(' ') + QLatin1String(w->metaObject()->className());
            }
            EXPECT_EQ(under, QStringList()) << sheet->objectName().toStdString() << " at " << size.width() << " x "
                                            << size.height() << (fromMap ? " (map click)" : "");
        }
    }
}

// The sheets' groups, pages, grids and buttons lie side by side: one drawn over another hides
// the lower one's last rows (a stand's works grid over the foot of its pages).
TEST_F(SheetLayouts, NoSheetPartLiesOverAnother)
{
    F_main = new TF_main;
    F_main->resize(1280, 800);
    F_main->show();
    QApplication::processEvents();
    for (QWidget* sheet : sheets()) {
        F_main->ShowFormSelect(sheet->objectName());
        QApplication::processEvents();
        QList<QWidget*> parts;
        for (QWidget* w : sheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible() && !w->objectName().isEmpty()) parts << w;
        QStringList over;
        for (int i = 0; i < parts.size(); ++i)
            for (int j = i + 1; j < parts.size(); ++j)
                if (parts[i]->geometry().intersects(parts[j]->geometry()))
                    over << parts[i]->objectName() + QLatin1Char('/') + parts[j]->objectName();
        EXPECT_EQ(over, QStringList()) << sheet->objectName().toStdString();
    }
}

// On a screen of 1024 x 768 every navigator of the sheets, on every page, lies above the status
// bar: the foot of the owner's visits was out of sight.
TEST_F(SheetLayouts, EveryNavigatorIsInSightOnASmallScreen)
{
    F_main = new TF_main;
    F_main->resize(1024, 768);
    F_main->show();
    QApplication::processEvents();
    const int foot = F_main->statusBar()->mapTo(F_main, QPoint(0, 0)).y();
    for (QWidget* sheet : sheets()) {
        F_main->ShowFormSelect(sheet->objectName());
        QApplication::processEvents();
        QStringList cut;
        const QList<QTabWidget*> tabs = sheet->findChildren<QTabWidget*>();
        for (QTabWidget* pages : tabs)
            for (int page = 0; page < pages->count(); ++page) {
                pages->setCurrentIndex(page);
                QApplication::processEvents();
                for (DbNavigator* navigator : sheet->findChildren<DbNavigator*>()) {
                    if (!navigator->isVisible()) continue;
                    const int bottom = navigator->mapTo(F_main, QPoint(0, navigator->height())).y();
                    if (bottom > foot && !cut.contains(navigator->objectName())) cut << navigator->objectName();
                }
            }
        EXPECT_EQ(cut, QStringList()) << sheet->objectName().toStdString();
    }
}

