#include "reports/TotalWithItsRows.h"

#include <KReportRenderObjects>
#include <KReportSectionData>
#include <QGuiApplication>
#include <QPageLayout>
#include <QScreen>
#include <QVector>
#include <algorithm>
#include <limits>

namespace {

using Type = KReportSectionData::Type;

constexpr qreal Tolerance = 0.01; // layout units (screen pixels)

bool isPageHeader(Type type) { return type >= Type::PageHeaderFirst && type <= Type::PageHeaderAny; }
bool isPageFooter(Type type) { return type >= Type::PageFooterFirst && type <= Type::PageFooterAny; }

// The sections of each page in the order the engine laid them out: a page header opens a page,
// a page footer closes one. Templates without either give one list for all pages.
QVector<QVector<Type>> sectionsByPage(const ORODocument& document)
{
    QVector<QVector<Type>> pages(1);
    for (int i = 0; i < document.sectionCount(); ++i) {
        const Type type = document.section(i)->type();
        if (isPageHeader(type) && !pages.last().isEmpty()) pages.append(QVector<Type>());
        pages.last().append(type);
        if (isPageFooter(type) && i + 1 < document.sectionCount()) pages.append(QVector<Type>());
    }
    return pages;
}

// The engine paints each section's background first, as a rectangle without a pen spanning the
// section's nominal height: their tops, in order, are where the page's sections begin. Template
// rectangles always have a pen; were one drawn without, the count would not match and the page
// is not touched.
QVector<qreal> sectionTops(const OROPage& page)
{
    QVector<qreal> tops;
    for (int i = 0; i < page.primitiveCount(); ++i)
        if (const auto* rect = dynamic_cast<const ORORect*>(page.primitive(i)); rect && rect->pen().style() == Qt::NoPen)
            tops << rect->rect().top();
    std::sort(tops.begin(), tops.end());
    return tops;
}

struct Span {
    qreal top;
    qreal bottom;
};

Span spanOf(const OROPrimitive& primitive)
{
    if (const auto* line = dynamic_cast<const OROLine*>(&primitive))
        return {std::min(line->startPoint().y(), line->endPoint().y()), std::max(line->startPoint().y(), line->endPoint().y())};
    return {primitive.position().y(), primitive.position().y() + primitive.size().height()};
}

void moveDown(OROPrimitive& primitive, qreal by)
{
    if (auto* line = dynamic_cast<OROLine*>(&primitive)) {
        const QPointF end = line->endPoint();
        line->setStartPoint(line->startPoint() + QPointF(0, by));
        line->setEndPoint(end + QPointF(0, by));
        return;
    }
    primitive.setPosition(primitive.position() + QPointF(0, by));
}

// The primitives of a page whose top lies in [from, to), in page order, and the lowest bottom.
QVector<OROPrimitive*> between(OROPage& page, qreal from, qreal to, qreal* bottom)
{
    QVector<OROPrimitive*> found;
    for (int i = 0; i < page.primitiveCount(); ++i) {
        OROPrimitive* primitive = page.primitive(i);
        const Span span = spanOf(*primitive);
        if (span.top < from - Tolerance || span.top >= to - Tolerance) continue;
        found << primitive;
        *bottom = std::max(*bottom, span.bottom);
    }
    return found;
}

// Where the page's body ends: its footer's top, else the paper's bottom margin.
qreal pageBodyEnd(const ORODocument& document, const QVector<Type>& sections, const QVector<qreal>& tops)
{
    if (isPageFooter(sections.last())) return tops.last();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInchX()) : 96;
    const QPageLayout layout = document.pageLayout();
    return layout.fullRectPixels(dpi).height() - layout.marginsPixels(dpi).bottom();
}

// The first section of the rows to move: the last detail with the group headers just above it
// and the group footers under it; -1 when the body does not end so, or is nothing else.
int rowsToMove(const QVector<Type>& sections)
{
    const int first = isPageHeader(sections.first()) ? 1 : 0;
    int i = sections.size() - (isPageFooter(sections.last()) ? 2 : 1);
    while (i >= first && sections[i] == Type::GroupFooter) --i;
    if (i < first || sections[i] != Type::Detail) return -1;
    --i;
    while (i >= first && sections[i] == Type::GroupHeader) --i;
    // The page keeps at least one section of its own: an emptied page would stay blank.
    return i >= first ? i + 1 : -1;
}

} // namespace

bool TotalWithItsRows::keep(ORODocument& document)
{
    const int pageCount = document.pageCount();
    if (pageCount < 2) return false;
    const QVector<QVector<Type>> sections = sectionsByPage(document);
    if (sections.size() != pageCount) return false;

    // The last page: its header (if any), the totals (the footers of the groups the last row
    // closes, then the report's), its footer (if any), and nothing else.
    const QVector<Type>& last = sections.last();
    const int totalAt = isPageHeader(last.first()) ? 1 : 0;
    const int bodyEnd = last.size() - (isPageFooter(last.last()) ? 1 : 0);
    if (totalAt >= bodyEnd) return false;
    for (int i = totalAt; i < bodyEnd; ++i)
        if (last[i] != Type::GroupFooter && !(last[i] == Type::ReportFooter && i == bodyEnd - 1)) return false;
    const QVector<Type>& before = sections[pageCount - 2];
    const int firstMoved = rowsToMove(before);
    if (firstMoved < 0) return false;

    OROPage* lastPage = document.page(pageCount - 1);
    OROPage* previousPage = document.page(pageCount - 2);
    const QVector<qreal> lastTops = sectionTops(*lastPage);
    const QVector<qreal> previousTops = sectionTops(*previousPage);
    if (lastTops.size() != last.size() || previousTops.size() != before.size()) return false;

    const qreal rowsTop = previousTops[firstMoved];
    qreal rowsBottom = rowsTop;
    const QVector<OROPrimitive*> rows =
        between(*previousPage, rowsTop, isPageFooter(before.last()) ? previousTops.last() : std::numeric_limits<qreal>::max(),
                &rowsBottom);
    const qreal totalTop = lastTops[totalAt];
    const qreal lastEnd = pageBodyEnd(document, last, lastTops);
    qreal totalBottom = totalTop;
    const QVector<OROPrimitive*> total = between(*lastPage, totalTop, lastEnd, &totalBottom);
    const qreal rowsHeight = rowsBottom - rowsTop;
    if (rows.isEmpty() || totalBottom + rowsHeight > lastEnd + Tolerance) return false;

    for (OROPrimitive* primitive : total) moveDown(*primitive, rowsHeight);
    for (OROPrimitive* primitive : rows) {
        previousPage->takePrimitive(primitive);
        moveDown(*primitive, totalTop - rowsTop);
        lastPage->insertPrimitive(primitive);
    }
    return true;
}
