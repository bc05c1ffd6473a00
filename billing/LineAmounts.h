#pragma once
// The amounts of a works line as every document, window and exchange file gives them, made here
// alone: its area to the hundredth (the width every document and the exchange file print it at),
// its sub-total that area × its rates rounded once to the cent (an exact half to the even cent,
// read from the decimal values), its amount that sub-total less its reductions. Every sum of
// lines adds the cents and hundredths its lines print.
#include <QVariant>

#include "platform/Decimal.h"

namespace LineAmounts {

// The area as printed and used: to the hundredth, an exact half to the even; empty counts as 0.
Decimal area(const QVariant& superficie);
// area(Superficie) × (Taux_tech + Taux_exec), to the cent; an empty operand counts as 0.
Decimal subtotal(const QVariant& superficie, const QVariant& tauxTech, const QVariant& tauxExec);
// The subtotal (to the cent) less the line's two reductions, to the cent.
Decimal total(const Decimal& subtotal, const QVariant& redE, const QVariant& redT);
// An executed line's amount: total(subtotal(…), …).
Decimal amount(const QVariant& superficie, const QVariant& tauxTech, const QVariant& tauxExec, const QVariant& redE,
               const QVariant& redT);
// The same amount from the sums a line stores when it is saved (Taux = Taux_tech + Taux_exec,
// R_D = the two reductions) and its deductions of area R_S and per cent R_P (none unless given):
// ((area(Superficie) − R_S) × Taux × (100 − R_P) / 100) to the cent, less R_D, to the cent. The
// stored sums are read to the millionth, the binary noise of their addition dropped.
Decimal invoiced(const QVariant& superficie, const QVariant& rS, const QVariant& taux, const QVariant& rP,
                 const QVariant& rD);
// area(area) at one rate, to the cent: works prescribed or in progress at their envelope's rate.
Decimal atRate(const QVariant& area, const QVariant& rate);

} // namespace LineAmounts
