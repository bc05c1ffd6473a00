#pragma once
// Exact decimal amounts: money and areas are added and multiplied on their decimal texts, not on
// their binary approximations, so 0.35 × 1.3 is 0.455 (a half, rounded to even: 0.46) and not
// 0.45499999…. Up to 36 significant digits; a value is a whole number of units of 10^-scale.
#include <QString>
#include <QVariant>
#include <optional>

class Decimal {
public:
    Decimal() = default;                                   // zero
    static Decimal fromInt(long long value) { return Decimal(value, 0); }
    // "12", "-0.455", "1 234,5" (blanks as thousands, "." or "," as the point), "1.5e-3";
    // nothing for an empty or non-numeric text.
    static std::optional<Decimal> parse(const QString& text);
    // A stored number through its shortest decimal text (0.1 → 0.1); nothing for a null or
    // non-numeric value. Texts go through parse.
    static std::optional<Decimal> fromVariant(const QVariant& value);
    static Decimal fromDouble(double value);

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    bool operator==(const Decimal& other) const;
    bool operator!=(const Decimal& other) const { return !(*this == other); }
    bool operator<(const Decimal& other) const;

    // To the given number of decimals, an exact half going to the even neighbour.
    Decimal roundedHalfEven(int decimals) const;
    // This divided by divisor, to the given number of decimals (an exact half to the even
    // neighbour); nothing for a zero divisor.
    std::optional<Decimal> dividedHalfEven(const Decimal& divisor, int decimals) const;
    // Fixed text with "." and exactly `decimals` digits (rounded half to even).
    QString toString(int decimals) const;
    // Shortest exact text ("0.455", "12", "-3.1").
    QString toString() const;
    double toDouble() const;
    bool isZero() const { return units_ == 0; }

private:
    Decimal(__int128 units, int scale) : units_(units), scale_(scale) {}
    static __int128 pow10(int n);
    Decimal withScale(int scale) const; // only to a larger scale
    __int128 units_ = 0;
    int scale_ = 0;
};
