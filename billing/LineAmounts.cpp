#include "billing/LineAmounts.h"

namespace LineAmounts {

namespace {
Decimal value(const QVariant& v) { return Decimal::fromVariant(v).value_or(Decimal()); }
} // namespace

Decimal subtotal(const QVariant& superficie, const QVariant& tauxTech, const QVariant& tauxExec)
{
    return (value(superficie) * (value(tauxTech) + value(tauxExec))).roundedHalfEven(2);
}

Decimal total(const Decimal& subtotal, const QVariant& redE, const QVariant& redT)
{
    // Reductions are typed to the cent; one typed otherwise is rounded with the difference.
    return (subtotal - (value(redE) + value(redT))).roundedHalfEven(2);
}

} // namespace LineAmounts
