/*
 * Keeps a value as a 128-bit count of units and a scale. Addition, subtraction and comparison
 * first bring both operands to the larger scale; multiplication adds the scales and rounds back to
 * 18 decimals beyond that. Each rounding works on the magnitude, a half going to the even
 * neighbour. Texts are read by parse, which doubles also go through.
 */
#include "platform/Decimal.h"

#include <cmath>

namespace {
constexpr int MaxScale = 18;
}

// 10^38 is the largest power of ten a signed __int128 holds.
__int128 Decimal::pow10(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

std::optional<Decimal> Decimal::parse(const QString& input)
{
    // Blanks and no-break spaces are dropped and a comma made the point, so "1 234,5" reads as
    // 1234.5.
    QString text = input.trimmed();
    text.remove(' ');
    text.remove(QChar(0x00A0));
    text.replace(',', '.');
    if (text.isEmpty()) return std::nullopt;
    int exponent = 0;
    const int e = text.indexOf('e', 0, Qt::CaseInsensitive);
    // An exponent moves the scale: "1.5e-3" is 15 at scale 1, then scale 4, 0.0015; "2e3" gives
    // scale -3, made 2000 at scale 0.
    if (e >= 0) {
        bool ok = false;
        exponent = text.mid(e + 1).toInt(&ok);
        if (!ok || std::abs(exponent) > MaxScale) return std::nullopt;
        text = text.left(e);
    }
    bool negative = false;
    if (text.startsWith('-') || text.startsWith('+')) {
        negative = text.startsWith('-');
        text = text.mid(1);
    }
    __int128 units = 0;
    int scale = 0;
    bool point = false, digits = false;
    for (const QChar c : text) {
        if (c == '.') {
            if (point) return std::nullopt;
            point = true;
        } else if (c.isDigit()) {
            if (units > pow10(35)) return std::nullopt; // beyond what the arithmetic keeps
            units = units * 10 + c.digitValue();
            digits = true;
            if (point) ++scale;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    scale -= exponent;
    if (scale < 0) {
        units *= pow10(-scale);
        scale = 0;
    }
    // At most 36 decimals, twice what products keep.
    if (scale > 2 * MaxScale) return std::nullopt;
    return Decimal(negative ? -units : units, scale);
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value)) return Decimal();
    // The shortest text that reads back as the same double: what the user typed.
    return parse(QString::number(value, 'g', 15)).value_or(Decimal());
}

std::optional<Decimal> Decimal::fromVariant(const QVariant& value)
{
    if (value.isNull() || !value.isValid()) return std::nullopt;
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    // Integers are taken exactly, not through a double.
    case QMetaType::ULongLong: return fromInt(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return fromDouble(value.toDouble());
    default: return parse(value.toString());
    }
}

Decimal Decimal::withScale(int scale) const
{
    // A scale not above the current one returns the value unchanged, so callers pass the larger of
    // two scales.
    return scale <= scale_ ? *this : Decimal(units_ * pow10(scale - scale_), scale);
}

Decimal Decimal::operator+(const Decimal& o) const
{
    const int s = std::max(scale_, o.scale_);
    // 1.5 + 0.25: 15 at scale 1 becomes 150 at scale 2, plus 25 is 175, that is 1.75.
    return Decimal(withScale(s).units_ + o.withScale(s).units_, s);
}

Decimal Decimal::operator-(const Decimal& o) const
{
    const int s = std::max(scale_, o.scale_);
    return Decimal(withScale(s).units_ - o.withScale(s).units_, s);
}

Decimal Decimal::operator*(const Decimal& o) const
{
    // 0.35 × 1.3: 35 × 13 = 455 at scale 3.
    Decimal product(units_ * o.units_, scale_ + o.scale_);
    // Products of products would grow without end; beyond 18 decimals nothing the program keeps
    // is affected.
    return product.scale_ > MaxScale ? product.roundedHalfEven(MaxScale) : product;
}

bool Decimal::operator==(const Decimal& o) const
{
    const int s = std::max(scale_, o.scale_);
    return withScale(s).units_ == o.withScale(s).units_;
}

bool Decimal::operator<(const Decimal& o) const
{
    const int s = std::max(scale_, o.scale_);
    return withScale(s).units_ < o.withScale(s).units_;
}

Decimal Decimal::roundedHalfEven(int decimals) const
{
    if (decimals >= scale_) return *this;
    const __int128 divisor = pow10(scale_ - decimals);
    const bool negative = units_ < 0;
    const __int128 magnitude = negative ? -units_ : units_;
    __int128 kept = magnitude / divisor;
    const __int128 rest = magnitude % divisor;
    // 0.455 to 2 decimals: divisor 10, kept 45, rest 5; twice the rest equals the divisor and 45
    // is odd, so 46. A negative value rounds its magnitude and gets its sign back.
    if (rest * 2 > divisor || (rest * 2 == divisor && kept % 2 == 1)) ++kept;
    return Decimal(negative ? -kept : kept, decimals);
}

std::optional<Decimal> Decimal::dividedHalfEven(const Decimal& divisor, int decimals) const
{
    if (divisor.units_ == 0) return std::nullopt;
    // a / b with both on one scale, times 10^decimals, the remainder deciding the last digit.
    const int s = std::max(scale_, divisor.scale_);
    __int128 a = withScale(s).units_ * pow10(decimals);
    __int128 b = divisor.withScale(s).units_;
    // 1 ÷ 3 to 2 decimals: a = 100, b = 3, kept 33, rest 1, giving 0.33; the result is negative
    // when exactly one operand is.
    const bool negative = (a < 0) != (b < 0);
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    __int128 kept = a / b;
    const __int128 rest = a % b;
    if (rest * 2 > b || (rest * 2 == b && kept % 2 == 1)) ++kept;
    return Decimal(negative ? -kept : kept, decimals);
}

QString Decimal::toString(int decimals) const
{
    const Decimal r = roundedHalfEven(decimals).withScale(decimals);
    const bool negative = r.units_ < 0;
    __int128 magnitude = negative ? -r.units_ : r.units_;
    QString digits;
    // Digits are written lowest first, then zeros prepended until one stands before the point: 5
    // units at 2 decimals give "5", "005", "0.05".
    do {
        digits.prepend(QChar('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    while (digits.size() <= decimals) digits.prepend('0');
    if (decimals > 0) digits.insert(digits.size() - decimals, '.');
    // No minus sign when rounding left zero.
    return (negative && r.units_ != 0 ? QStringLiteral("-") : QString()) + digits;
}

QString Decimal::toString() const
{
    QString text = toString(scale_);
    // Trailing zeros go only after a point, so "120" keeps its zero.
    if (text.contains('.')) {
        while (text.endsWith('0')) text.chop(1);
        if (text.endsWith('.')) text.chop(1);
    }
    return text;
}

double Decimal::toDouble() const { return toString().toDouble(); }
