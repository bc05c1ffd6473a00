#pragma once
// Works lines: the defaults of planned, prescribed and executed lines, their rates by rate type
// ("T" technical, "E" execution, "G" both), the subtotal of an executed line, its state, and the
// lock on invoiced lines.
#include <QString>
#include <QVariant>
#include <optional>

class Dataset;
class Rules;

namespace WorksLineRules {

struct Rates {
    QVariant tech; // null: no rate
    QVariant exec;
};
// The catalogue rates of a works line for its rate type; both null when the rates table has no
// row for the code and envelope, or for another rate type.
Rates catalogueRates(Dataset& taux, const QString& codeInt, const QString& envBudget, const QString& texTeg);

// SOUS_TOTAL of an executed line; null for another rate type or an empty operand.
QVariant sousTotal(const QString& texTeg, const QVariant& superficie, const QVariant& tauxTech,
                   const QVariant& tauxExec, const QVariant& redT, const QVariant& redE);

// Dataset events of Banque_t (planned and prescribed lines).
void plannedNewRecord(Dataset& ds, const Rules& rules);
void plannedCalcFields(Dataset& ds, const Rules& rules);
void plannedBeforePost(Dataset& ds, const Rules& rules);

// Dataset events of Banque_f (executed lines).
void executedNewRecord(Dataset& ds, const Rules& rules);
void executedBeforeEdit(Dataset& ds, const Rules& rules);
void executedBeforeDelete(Dataset& ds, const Rules& rules);
// A line without its work or its envelope is refused, named by its place and its area.
void executedBeforePost(Dataset& ds, const Rules& rules);
void executedCalcFields(Dataset& ds, const Rules& rules);

} // namespace WorksLineRules
