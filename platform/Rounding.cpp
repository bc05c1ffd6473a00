#include "platform/Rounding.h"

#include <cmath>

namespace Rounding {

double halfEven(double value, int decimals)
{
    if (!std::isfinite(value)) return value;
    // Shortest decimal text of the value, e.g. "2.675" or "-1.005e-05".
    const QString text = QString::number(value, 'g', 15);
    const bool negative = text.startsWith('-');
    QString mantissa = negative ? text.mid(1) : text;
    int exponent = 0;
    const int e = mantissa.indexOf('e');
    if (e >= 0) {
        exponent = mantissa.mid(e + 1).toInt();
        mantissa = mantissa.left(e);
    }
    int point = mantissa.indexOf('.');
    QString digits = mantissa;
    if (point >= 0) digits.remove(point, 1);
    else point = mantissa.size();
    point += exponent; // position of the decimal point within digits
    // Pad so that the point lies inside the digit string with `decimals` digits after it.
    while (point <= 0) { digits.prepend('0'); ++point; }
    while (digits.size() < point + decimals + 1) digits.append('0');
    QString kept = digits.left(point + decimals);
    const QString rest = digits.mid(point + decimals);
    bool roundUp = false;
    if (rest[0] > '5') roundUp = true;
    else if (rest[0] == '5') {
        const bool exactHalf = rest.mid(1).count('0') == rest.size() - 1;
        roundUp = !exactHalf || (kept.right(1).toInt() % 2 == 1);
    }
    // Integer arithmetic on the kept digits (at most 15 significant + padding).
    long double whole = kept.toDouble();
    if (roundUp) whole += 1;
    long double result = whole / std::pow(10.0L, decimals);
    return static_cast<double>(negative ? -result : result);
}

} // namespace Rounding
