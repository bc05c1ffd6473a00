#pragma once
// The amounts of an executed works line as invoices, claims and exchange files give them: each
// rounded once to the cent (an exact half to the even cent, read from the decimal values), where
// it is made, so that every sum of lines adds the cents its lines print.
#include <QVariant>

#include "platform/Decimal.h"

namespace LineAmounts {

// Superficie × (Taux_tech + Taux_exec), to the cent; an empty operand counts as 0.
Decimal subtotal(const QVariant& superficie, const QVariant& tauxTech, const QVariant& tauxExec);
// The subtotal (to the cent) less the line's two reductions, to the cent.
Decimal total(const Decimal& subtotal, const QVariant& redE, const QVariant& redT);

} // namespace LineAmounts
