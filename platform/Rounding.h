#pragma once
#include <QString>

namespace Rounding {
// Brings a value to the given number of decimals, an exact half going to the even neighbour.
// The half is judged on the value's shortest decimal text (2.675 is a half), not on its binary
// approximation (2.67499999...).
double halfEven(double value, int decimals = 2);
inline double toHundredths(double value) { return halfEven(value, 2); }
} // namespace Rounding
