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

// The page's body: its sections from the first after the page header to the last before the footer.
struct Body {
    int first;
    int end; // one past the last
};

Body bodyOf(const QVector<Type>& sections)
{
    return {isPageHeader(sections.first()) ? 1 : 0, int(sections.size()) - (isPageFooter(sections.last()) ? 1 : 0)};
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
    const int first = bodyOf(sections).first;
    int i = bodyOf(sections).end - 1;
    while (i >= first && sections[i] == Type::GroupFooter) --i;
    if (i < first || sections[i] != Type::Detail) return -1;
    --i;
    while (i >= first && sections[i] == Type::GroupHeader) --i;
    // The page keeps at least one section of its own: an emptied page would stay blank.
    return i >= first ? i + 1 : -1;
}

// The first of the group headers that end a page's body, their rows being on the next page; -1
// when the body does not end with a header, or is nothing else.
int headersToMove(const QVector<Type>& sections)
{
    const int first = bodyOf(sections).first;
    int i = bodyOf(sections).end - 1;
    if (i < first || sections[i] != Type::GroupHeader) return -1;
    while (i >= first && sections[i] == Type::GroupHeader) --i;
    return i >= first ? i + 1 : -1;
}

// Whether a page's body holds nothing but totals: the footers of the groups the last row closes,
// then the report's.
bool onlyTotals(const QVector<Type>& sections)
{
    const auto [from, to] = bodyOf(sections);
    if (from >= to) return false;
    for (int i = from; i < to; ++i)
        if (sections[i] != Type::GroupFooter && !(sections[i] == Type::ReportFooter && i == to - 1)) return false;
    return true;
}

// Moves the sections of page `from` starting at `firstMoved` (through the end of its body) to the
// top of the next page's body, whose sections shift down by their height; nothing moves when the
// next page's body would overflow. Keeps the page's section lists in step.
bool carryOver(ORODocument& document, QVector<QVector<Type>>& sections, int from, int firstMoved)
{
    QVector<Type>& before = sections[from];
    QVector<Type>& after = sections[from + 1];
    OROPage* previousPage = document.page(from);
    OROPage* nextPage = document.page(from + 1);
    const QVector<qreal> previousTops = sectionTops(*previousPage);
    const QVector<qreal> nextTops = sectionTops(*nextPage);
    if (previousTops.size() != before.size() || nextTops.size() != after.size()) return false;

    const auto [bodyAt, bodyEnd] = bodyOf(after);
    if (bodyAt >= bodyEnd) return false;

    const qreal rowsTop = previousTops[firstMoved];
    qreal rowsBottom = rowsTop;
    const QVector<OROPrimitive*> rows =
        between(*previousPage, rowsTop, isPageFooter(before.last()) ? previousTops.last() : std::numeric_limits<qreal>::max(),
                &rowsBottom);
    const qreal bodyTop = nextTops[bodyAt];
    const qreal nextEnd = pageBodyEnd(document, after, nextTops);
    qreal bodyBottom = bodyTop;
    const QVector<OROPrimitive*> body = between(*nextPage, bodyTop, nextEnd, &bodyBottom);
    const qreal rowsHeight = rowsBottom - rowsTop;
    if (rows.isEmpty() || bodyBottom + rowsHeight > nextEnd + Tolerance) return false;

    for (OROPrimitive* primitive : body) moveDown(*primitive, rowsHeight);
    for (OROPrimitive* primitive : rows) {
        previousPage->takePrimitive(primitive);
        moveDown(*primitive, bodyTop - rowsTop);
        nextPage->insertPrimitive(primitive);
    }
    const QVector<Type> moved = before.mid(firstMoved, bodyOf(before).end - firstMoved);
    before.remove(firstMoved, moved.size());
    for (int i = 0; i < moved.size(); ++i) after.insert(bodyAt + i, moved[i]);
    return true;
}

} // namespace

bool TotalWithItsRows::keep(ORODocument& document)
{
    const int pageCount = document.pageCount();
    if (pageCount < 2) return false;
    QVector<QVector<Type>> sections = sectionsByPage(document);
    if (sections.size() != pageCount) return false;

    // The last page's totals first get the last row (with its headings and closing footers): the
    // room that leaves on the page before may take a heading from the page before that.
    bool moved = false;
    if (onlyTotals(sections.last())) {
        const int rows = rowsToMove(sections[pageCount - 2]);
        moved = rows >= 0 && carryOver(document, sections, pageCount - 2, rows);
    }
    // Headings left at the foot of a page go down with their first row.
    for (int p = 0; p + 1 < pageCount; ++p) {
        const int headers = headersToMove(sections[p]);
        if (headers >= 0 && carryOver(document, sections, p, headers)) moved = true;
    }
    return moved;
}
