#include "platform/NameOrder.h"

#include <QCollator>
#include <QStringList>
#include <algorithm>
#include <QLocale>

namespace NameOrder {

namespace {

// One collator per thread: a collator is not safe to share between threads.
const QCollator& collator()
{
    static thread_local const QCollator french(QLocale(QLocale::French, QLocale::Canada));
    return french;
}

} // namespace

QString collation() { return QStringLiteral(NAME_ORDER_COLLATION); }

QString by(const QString& column) { return column + QStringLiteral(" " NAME_ORDER_COLLATE); }

int compare(const QString& a, const QString& b)
{
    const int order = collator().compare(a, b);
    // Texts the rules find equal fall back on their characters, as the server breaks such ties.
    return order != 0 ? order : a.compare(b);
}

// The number a text starts with, and where its digits end (0 when it starts otherwise).
static qulonglong leadingNumber(const QString& text, int* end)
{
    int i = 0;
    qulonglong value = 0;
    while (i < text.size() && text.at(i).isDigit() && i < 18) value = value * 10 + text.at(i++).digitValue();
    *end = i;
    return value;
}

int compareItems(const QString& a, const QString& b)
{
    int endA = 0, endB = 0;
    const qulonglong na = leadingNumber(a, &endA), nb = leadingNumber(b, &endB);
    if (endA > 0 && endB > 0 && na != nb) return na < nb ? -1 : 1;
    return compare(a, b);
}

void sortItems(QStringList& items)
{
    std::stable_sort(items.begin(), items.end(), [](const QString& a, const QString& b) { return compareItems(a, b) < 0; });
}

int compareUtf8(void*, int sizeA, const void* a, int sizeB, const void* b)
{
    return compare(QString::fromUtf8(static_cast<const char*>(a), sizeA),
                   QString::fromUtf8(static_cast<const char*>(b), sizeB));
}

} // namespace NameOrder
