#pragma once
// What a works summary covers, printed in its heading: the programmes its prescribed works are
// taken from (the empty programme always among them) and the states chosen, so that a reader of
// the page knows what its sums hold: « Programmes : AR, AI, (vide) — États : PS, PE, PF ».
#include <QString>

#include "reports/CatalogueRequest.h"

namespace SummaryCoverage {

// The name the summaries' template reads the text under.
extern const char* const Field;

// The text for a summary request (RT2, RT4, RT8); the programmes only where prescribed works are
// summed (RT8 always, RT4 with "PS", "PE" or "PF").
QString text(const CatalogueRequest& request);

} // namespace SummaryCoverage
