// Landscape layouts break their pages where the landscape page ends: every row is printed inside
// the page, and the page footer sits at its bottom.
#include <KReportRenderObjects>
#include <QSet>
#include <gtest/gtest.h>

#include "reports/ReportRenderer.h"
#include "shell/reference/ReferenceReports.h"

// Renders 100 rows of 11 columns through the landscape layout, then walks every text box of every
// page. Rows are recognised by their "r" prefix and the footer by its "Page " prefix.
TEST(LandscapePages, EveryRowInsideTheLandscapePageWithTheFooterAtItsBottom)
{
    // A landscape Letter list of eleven columns, one line per row.
    const QString layout = QStringLiteral(":/reference/unmatched_lots.kreport");
    QStringList names;
    for (int c = 0; c < 11; ++c) names << QStringLiteral("C%1").arg(c);
    names[0] = QStringLiteral("NO_ACT");
    QVector<QVector<QVariant>> rows;
    for (int r = 0; r < 100; ++r) rows << QVector<QVariant>(11, QStringLiteral("r%1").arg(r));
    QString error;
    auto report = ReferenceReports::renderList(layout, names, rows, &error);
    ASSERT_TRUE(report) << error.toStdString();
    ORODocument* document = report->document();
    // Pixels at 96 dpi are the unit the text boxes' positions are compared in below.
    const int pageHeight = document->pageLayout().fullRectPixels(96).height();
    // A height below the width proves the layout really is landscape, so the row checks run
    // against the shorter landscape page and not a portrait height.
    ASSERT_LT(pageHeight, document->pageLayout().fullRectPixels(96).width()); // landscape

    // A set counts each row text once, so 100 entries means every row was printed and none was
    // lost.
    QSet<QString> printed;
    for (int p = 0; p < document->pageCount(); ++p) {
        double footer = 0, lastRow = 0;
        for (int i = 0; i < document->page(p)->primitiveCount(); ++i) {
            auto* box = dynamic_cast<OROTextBox*>(document->page(p)->primitive(i));
            if (!box) continue;
            const double bottom = box->position().y() + box->size().height();
            EXPECT_LT(box->position().y(), pageHeight) << "page " << p + 1 << ": " << box->text().toStdString();
            if (box->text().startsWith(QLatin1String("Page "))) footer = box->position().y();
            else if (box->text().startsWith(QLatin1Char('r'))) {
                printed << box->text();
                lastRow = qMax(lastRow, bottom);
                EXPECT_LE(bottom, pageHeight) << "page " << p + 1 << ": " << box->text().toStdString();
            }
        }
        // The footer's top must lie in the last tenth of the page, and no row may reach below it.
        EXPECT_GT(footer, pageHeight * 0.9) << "page " << p + 1;
        EXPECT_LE(lastRow, footer) << "page " << p + 1;
    }
    EXPECT_EQ(printed.size(), 100);
    // At least three pages show that the rows really broke across pages.
    EXPECT_GE(document->pageCount(), 3);
}
