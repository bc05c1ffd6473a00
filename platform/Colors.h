#pragma once
// Colours are stored as blue-green-red numbers (red in the low byte: 255 is red).
#include <QColor>

namespace Colors {
QColor fromBgr(long long number);
long long toBgr(const QColor& colour);
} // namespace Colors
