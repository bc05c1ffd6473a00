#pragma once
// The amounts of a works line as every document, window and exchange file gives them, made here
// alone: its quantity as stored (hectares to the thousandth, thousands of plants), never rounded
// before it is multiplied; its sub-total that quantity × its rates rounded once to the cent (an
// exact half to the even cent, read from the decimal values); its amount that sub-total less its
// reductions, typed to the cent. Documents print the quantity with the decimals it holds, so a
// printed line multiplies out.
#include <QString>
#include <QVariant>

#include "platform/Decimal.h"

namespace LineAmounts {

// The quantity as stored, to the thousandth, the finest the agency bills and documents print (a
// stored real's binary noise, or a finer figure come from elsewhere, goes with it: the quantity
// used is always the one printed); empty counts as 0.
Decimal quantity(const QVariant& superficie);
// The quantity as documents print it: the decimals it holds, two at least, three at most.
QString quantityText(const QVariant& superficie);
// quantity(Superficie) × (Taux_tech + Taux_exec), to the cent; an empty operand counts as 0.
Decimal subtotal(const QVariant& superficie, const QVariant& tauxTech, const QVariant& tauxExec);
// The subtotal (to the cent) less the line's two reductions, to the cent.
Decimal total(const Decimal& subtotal, const QVariant& redE, const QVariant& redT);
// An executed line's amount: total(subtotal(…), …).
Decimal amount(const QVariant& superficie, const QVariant& tauxTech, const QVariant& tauxExec, const QVariant& redE,
               const QVariant& redT);

// The line's amount split between its technical and execution sides, each side less its own
// reduction, the two adding to amount(): the technical sub-total is quantity × Taux_tech to the
// cent, the execution sub-total what the line's sub-total leaves of it.
struct Parts {
    Decimal techSubtotal, execSubtotal, subtotal; // before the reductions
    Decimal tech, exec, amount;                   // after them; tech + exec == amount
};
Parts parts(const QVariant& superficie, const QVariant& tauxTech, const QVariant& tauxExec, const QVariant& redE,
            const QVariant& redT);

// The same amount from the sums a line stores when it is saved (Taux = Taux_tech + Taux_exec,
// R_D = the two reductions) and its deductions of area R_S and per cent R_P (none unless given):
// ((quantity(Superficie) − R_S) × Taux × (100 − R_P) / 100) to the cent, less R_D, to the cent.
// The stored sums are read to the millionth, the binary noise of their addition dropped.
Decimal invoiced(const QVariant& superficie, const QVariant& rS, const QVariant& taux, const QVariant& rP,
                 const QVariant& rD);
// quantity × one rate, to the cent: works prescribed or in progress at their envelope's rate.
Decimal atRate(const QVariant& quantity, const QVariant& rate);

} // namespace LineAmounts
