/*
 * Computes a works line's amounts with exact decimals. Any operand that is missing or unreadable
 * becomes zero, and the quantity is rounded half-even to three places. Each product is rounded
 * half-even to the cent once, before the reductions are taken off. parts() and amount() share
 * subtotal() and total(), so the split adds up to the amount.
 */
#include "billing/LineAmounts.h"

#include "platform/Formats.h"

namespace LineAmounts {

namespace {
Decimal value(const QVariant& v) { return Decimal::fromVariant(v).value_or(Decimal()); }
} // namespace

Decimal quantity(const QVariant& superficie) { return value(superficie).roundedHalfEven(3); }

QString quantityText(const QVariant& superficie) { return Formats::quantity(quantity(superficie)); }

Decimal subtotal(const QVariant& superficie, const QVariant& tauxTech, const QVariant& tauxExec)
{
    // Example: an area of 2.5 with rates 100.10 and 50.05 gives 2.500 × 150.15 = 375.375. That
    // rounds to 375.38, because the cent digit 7 is odd.
    return (quantity(superficie) * (value(tauxTech) + value(tauxExec))).roundedHalfEven(2);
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

Parts parts(const QVariant& superficie, const QVariant& tauxTech, const QVariant& tauxExec, const QVariant& redE,
            const QVariant& redT)
{
    Parts p;
    p.subtotal = subtotal(superficie, tauxTech, tauxExec);
    p.techSubtotal = (quantity(superficie) * value(tauxTech)).roundedHalfEven(2);
    // Taken by difference rather than as its own product, so the two sides add exactly to the
    // rounded sub-total.
    p.execSubtotal = p.subtotal - p.techSubtotal;
    p.amount = total(p.subtotal, redE, redT);
    p.tech = (p.techSubtotal - value(redT)).roundedHalfEven(2);
    p.exec = p.amount - p.tech;
    return p;
}

Decimal invoiced(const QVariant& superficie, const QVariant& rS, const QVariant& taux, const QVariant& rP,
                 const QVariant& rD)
{
    const Decimal hundred = Decimal::fromInt(100);
    // With R_P missing the share is exactly 1; with R_P at 10 it is 0.9.
    const Decimal share = (hundred - value(rP)).dividedHalfEven(hundred, 18).value_or(Decimal());
    const Decimal subtotal =
        ((quantity(superficie) - value(rS)) * value(taux).roundedHalfEven(6) * share).roundedHalfEven(2);
    return (subtotal - value(rD).roundedHalfEven(6)).roundedHalfEven(2);
}

Decimal atRate(const QVariant& quantity, const QVariant& rate)
{
    return (LineAmounts::quantity(quantity) * value(rate)).roundedHalfEven(2);
}

} // namespace LineAmounts
