#pragma once
// The rates of an executed works line (Banque_f): which of the technical rate (TAUX_TECH) and the
// execution rate (TAUX_EXEC) apply follows the line's rate type, their values come from the rate
// table by works code and budget envelope. The report sheet calls it with its rate-type selector,
// the field-forms import with the line's own TEX_TEG.
#include <QString>

class Dataset;

namespace ExecutionReportRates {

// Sets TAUX_EXEC, TEX_RED_E, TAUX_TECH and TEX_RED_T of the current line of `line` to 0, then
// copies from `rates` (the rate query: CODE_INT, ENV_BUDGET, TAUX_SUBV, TAUX_TECH ordered by
// CODE_INT, ENV_BUDGET) the rates of rateType: "T" TAUX_TECH, "E" TAUX_SUBV into TAUX_EXEC, "G"
// both; any other type leaves the four at 0 without opening the rates. The rates row is the one
// whose CODE_INT and ENV_BUDGET equal the line's exactly, the last such row when there are
// several. The line is not posted. `line` must be in edit or insert: otherwise the first write
// throws DatasetError and nothing is changed. The rate query is opened and closed here.
void DoChangeTaux(Dataset& line, Dataset& rates, const QString& rateType);

} // namespace ExecutionReportRates
