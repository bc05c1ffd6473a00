#include "billing/LineAmounts.h"

namespace LineAmounts {

namespace {
Decimal value(const QVariant& v) { return Decimal::fromVariant(v).value_or(Decimal()); }
} // namespace

Decimal area(const QVariant& superficie) { return value(superficie).roundedHalfEven(2); }

Decimal subtotal(const QVariant& superficie, const QVariant& tauxTech, const QVariant& tauxExec)
{
    return (area(superficie) * (value(tauxTech) + value(tauxExec))).roundedHalfEven(2);
}

Decimal total(const Decimal& subtotal, const QVariant& redE, const QVariant& redT)
{
    // Reductions are typed to the cent; one typed otherwise is rounded with the difference.
    return (subtotal - (value(redE) + value(redT))).roundedHalfEven(2);
}

Decimal amount(const QVariant& superficie, const QVariant& tauxTech, const QVariant& tauxExec, const QVariant& redE,
               const QVariant& redT)
{
    return total(subtotal(superficie, tauxTech, tauxExec), redE, redT);
}

Decimal atRate(const QVariant& area, const QVariant& rate) { return (LineAmounts::area(area) * value(rate)).roundedHalfEven(2); }

} // namespace LineAmounts
