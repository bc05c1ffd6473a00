// A report's totals are never laid out alone at the top of its last page, nor a group's heading
// alone at the foot of a page: whatever the number of rows, the last page shows at least one row
// above the totals, every row is printed once, inside its page's body, and a group's heading is on
// the page of its first row unless that page has no room left for it.
#include <KReportRenderObjects>
#include <QDomDocument>
#include <QMap>
#include <gtest/gtest.h>

#include "reports/ReportDataSource.h"
#include "reports/ReportPipelines.h"
#include "reports/ReportRenderer.h"

namespace {

QString section(const QString& type, double height, const QString& items = {})
{
    return QStringLiteral("<report:section report:section-type=\"%1\" svg:height=\"%2cm\" fo:background-color=\"#ffffff\">%3"
                          "</report:section>")
        .arg(type)
        .arg(height)
        .arg(items);
}

QString text(const QString& kind, const QString& value, double height = 0.6)
{
    const QString attribute = kind == QLatin1String("label") ? QStringLiteral("report:caption") : QStringLiteral("report:item-data-source");
    return QStringLiteral("<report:%1 report:name=\"%2\" %3=\"%2\" report:horizontal-align=\"left\" "
                          "report:vertical-align=\"center\" svg:x=\"0cm\" svg:y=\"0.1cm\" svg:width=\"8cm\" svg:height=\"%4cm\">"
                          "<report:text-style fo:font-family=\"DejaVu Sans\" fo:font-size=\"9\" fo:font-weight=\"normal\" "
                          "fo:font-style=\"normal\" fo:foreground-color=\"#000000\" fo:background-color=\"#ffffff\" "
                          "fo:background-opacity=\"0%\"/><report:line-style report:line-style=\"nopen\" report:line-weight=\"1\" "
                          "report:line-color=\"#7f7f7f\"/></report:%1>")
        .arg(kind, value, attribute)
        .arg(height);
}

// A Letter page: heading 2 cm, footer 1 cm, totals 1.5 cm; the group and detail sections given.
QDomDocument layout(const QString& groups, const QString& detail)
{
    const QString xml =
        QStringLiteral("<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
                       "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                       "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"><report:title>Essai</report:title>"
                       "<report:page-style report:page-size=\"Letter\" report:print-orientation=\"portrait\" "
                       "fo:margin-top=\"1cm\" fo:margin-bottom=\"1cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\">predefined"
                       "</report:page-style><report:body>")
        + section("header-page-any", 2, text("label", "En-tête")) + section("footer-page-any", 1, text("label", "Pied"))
        + section("footer-report", 1.5, text("label", "TOTAL")) + "<report:detail>" + groups + detail
        + "</report:detail></report:body></report:content>";
    QDomDocument document;
    document.setContent(xml);
    return document;
}

QString group(const QString& column, const QString& header, const QString& footer = {})
{
    return QStringLiteral("<report:group report:group-column=\"%1\" report:group-page-break=\"none\" "
                          "report:group-sort=\"ascending\">%2%3</report:group>")
        .arg(column, header, footer);
}

// Layout units (screen pixels at 96 dpi offscreen) in a centimetre.
constexpr qreal Centimetre = 96 / 2.54;

struct Box {
    int page;
    qreal top;
    qreal bottom;
};

// Every text printed, where.
QMultiMap<QString, Box> boxes(const ORODocument& document)
{
    QMultiMap<QString, Box> found;
    for (int p = 0; p < document.pageCount(); ++p)
        for (int i = 0; i < document.page(p)->primitiveCount(); ++i)
            if (const auto* box = dynamic_cast<const OROTextBox*>(document.page(p)->primitive(i)))
                found.insert(box->text(), {p, box->position().y(), box->position().y() + box->size().height()});
    return found;
}

TEST(TotalWithItsRows, TheLastPageShowsARowAboveTheTotalsWhateverTheNumberOfRows)
{
    struct Case {
        const char* what;
        QString groups;
        QString detail;
        bool rowsAreHeadings; // the row's text is printed by its group heading
        double heading;       // the heading's height (cm)
    };
    const Case cases[] = {
        {"rows of 1 cm under a heading every five rows",
         group("GRP", section("group-header", 1, text("field", "TITRE"))), section("detail", 1, text("field", "LIB")), false, 1},
        // Three groups fill a page up to 2.54 cm from its foot: room for the next heading, not its row.
        {"rows of 1 cm under a heading of 1.8 cm every five rows",
         group("GRP", section("group-header", 1.8, text("field", "TITRE"))), section("detail", 1, text("field", "LIB")), false, 1.8},
        // A part's heading over its first group's: both end a page.
        {"rows of 1 cm under a heading every five rows, in parts of ten under a heading of their own",
         group("PART", section("group-header", 1, text("field", "PARTIE")))
             .replace("</report:group>", group("GRP", section("group-header", 1, text("field", "TITRE"))) + "</report:group>"),
         section("detail", 1, text("field", "LIB")), false, 2},
        {"rows printed by their group's heading, over an empty detail",
         group("NO", section("group-header", 1, text("field", "LIB"))), section("detail", 0), true, 1},
        {"rows under a heading, each group closed by a subtotal",
         group("GRP", section("group-header", 1, text("field", "TITRE")), section("group-footer", 0.8, text("label", "Sous-total"))),
         section("detail", 1, text("field", "LIB")), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QDomDocument document = layout(c.groups, c.detail);
        ASSERT_FALSE(ReportRenderer::content(document).isNull());
        for (int count = 1; count <= 60; ++count) {
            SCOPED_TRACE(count);
            QVector<QVector<QVariant>> rows;
            for (int i = 1; i <= count; ++i) {
                const QString name = QStringLiteral("Ligne %1").arg(i, 2, 10, QLatin1Char('0'));
                rows << QVector<QVariant>{i, (i - 1) / 5, QStringLiteral("Groupe %1").arg((i - 1) / 5), name, (i - 1) / 10,
                                          QStringLiteral("Partie %1").arg((i - 1) / 10)};
            }
            ReportPipelines::Tables tables;
            tables.main = std::make_shared<ReportTable>(QStringList{"NO", "GRP", "TITRE", "LIB", "PART", "PARTIE"}, rows);
            const auto pipelines = std::make_shared<ReportPipelines>(std::move(tables), 0, QString());
            QString error;
            const auto report = ReportRenderer::render(ReportRenderer::content(document), pipelines->createDataSource(), "Essai", &error);
            ASSERT_TRUE(report) << error.toStdString();
            const QMultiMap<QString, Box> printed = boxes(*report->document());
            const int lastPage = report->pageCount() - 1;

            ASSERT_EQ(printed.values("TOTAL").size(), 1);
            const Box total = printed.value("TOTAL");
            ASSERT_EQ(total.page, lastPage);
            QMap<int, qreal> footerTop;
            for (const Box& footer : printed.values("Pied")) footerTop.insert(footer.page, footer.top);
            ASSERT_EQ(footerTop.size(), report->pageCount());
            // Where each page's body ends: texts end 0.3 cm above their section's foot (the total's 0.8 cm).
            QMap<int, qreal> bodyEnd;
            for (auto box = printed.cbegin(); box != printed.cend(); ++box)
                if (box.key() != QLatin1String("Pied"))
                    bodyEnd[box->page] = std::max(bodyEnd.value(box->page),
                                                  box->bottom + (box.key() == QLatin1String("TOTAL") ? 0.8 : 0.3) * Centimetre);
            bool rowAbove = false;
            for (int i = 1; i <= count; ++i) {
                const QString name = QStringLiteral("Ligne %1").arg(i, 2, 10, QLatin1Char('0'));
                ASSERT_EQ(printed.values(name).size(), 1) << name.toStdString();
                const Box row = printed.value(name);
                EXPECT_LE(row.bottom, footerTop[row.page] + 0.5) << name.toStdString();
                for (const int column : {2, 5}) {
                    const QString title = rows[i - 1][column].toString();
                    if (c.rowsAreHeadings || (i - 1) % (column == 2 ? 5 : 10) != 0 || !printed.contains(title)) continue;
                    const Box heading = printed.value(title);
                    const qreal room = footerTop[row.page] - 0.1 * Centimetre - bodyEnd[row.page];
                    if (heading.page != row.page)
                        EXPECT_LT(room, c.heading * Centimetre) << "the heading of " << name.toStdString() << " alone on page " << heading.page + 1;
                }
                if (row.page != lastPage) continue;
                EXPECT_LE(row.bottom, total.top + 0.5) << name.toStdString();
                rowAbove = true;
                // The first row of its group on the last page has its heading there.
                for (const int column : {2, 5}) {
                    const QString title = rows[i - 1][column].toString();
                    if (c.rowsAreHeadings || (i - 1) % (column == 2 ? 5 : 10) != 0 || !printed.contains(title)) continue;
                    const Box heading = printed.value(title);
                    EXPECT_EQ(heading.page, lastPage) << name.toStdString();
                }
            }
            EXPECT_TRUE(rowAbove) << "the totals alone on page " << lastPage + 1;
        }
    }
}

} // namespace
