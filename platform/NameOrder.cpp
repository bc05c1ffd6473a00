#include "platform/NameOrder.h"

#include <QCollator>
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

int compareUtf8(void*, int sizeA, const void* a, int sizeB, const void* b)
{
    return compare(QString::fromUtf8(static_cast<const char*>(a), sizeA),
                   QString::fromUtf8(static_cast<const char*>(b), sizeB));
}

} // namespace NameOrder
