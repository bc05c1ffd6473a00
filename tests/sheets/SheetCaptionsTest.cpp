// Every caption of the record sheets and of the search window shows whole at the sheets' font:
// labels, check boxes, buttons, group titles and grid column titles (a French text cut short,
// "ar municipali" or "CheckBo", reads as a fault).
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/TDataModule1.h"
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

class SheetCaptions : public testing::Test {
protected:
    void SetUp() override
    {
        Global_v::reset();
        QString error;
        ASSERT_TRUE(MainSchema::ensure(sqlite.db(), &error)) << error;
        module.createCatalogue(&module, sqlite.db());
        DataModule1 = &module;
    }
    void TearDown() override
    {
        DataModule1 = nullptr;
        module.destroyCatalogue();
        Global_v::reset();
    }
    TestSupport::SqliteDb sqlite;
    TDataModule1 module;
};

} // namespace

TEST_F(SheetCaptions, EveryCaptionShowsWhole)
{
    TInfo_prod owner;
    TInfo_peup stand(nullptr, &module);
    TInfo_pres prescription;
    TInfo_exec report;
    owner.build();
    stand.build();
    prescription.build();
    report.build();
    TF_recherche search;
    for (QWidget* sheet : {static_cast<QWidget*>(&owner), static_cast<QWidget*>(&stand),
                           static_cast<QWidget*>(&prescription), static_cast<QWidget*>(&report),
                           static_cast<QWidget*>(&search)})
        EXPECT_EQ(cutCaptions(sheet), QStringList()) << sheet->objectName().toStdString();
}
