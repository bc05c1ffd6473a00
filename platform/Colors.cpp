/*
 * Converts colours to and from blue-green-red integers.
 */
#include "platform/Colors.h"

namespace Colors {

QColor fromBgr(long long number)
{
    // Only the low three bytes count: higher bits and the sign are dropped.
    const auto n = static_cast<unsigned long long>(number) & 0xFFFFFFu;
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

long long toBgr(const QColor& c)
{
    return (static_cast<long long>(c.blue()) << 16) | (c.green() << 8) | c.red();
}

} // namespace Colors
