#pragma once
// The record rules of the data module, hung on the events of the catalogue's datasets: keys and
// numbering, works lines and rates, guards, defaults and cascades. Every window, import and
// print job that posts through those datasets goes through them.
#include "shell/rules/RuleContext.h"

class DatasetCatalogue;

namespace RecordRules {

// Sets the events of the catalogue's datasets (replacing what they had); the catalogue and the
// context must outlive the datasets' use. Datasets the catalogue lacks are skipped.
void attach(DatasetCatalogue& catalogue, RuleContext& context);

// The program's context, filled by the sheets, the search tree and the validation window.
RuleContext& programContext();

} // namespace RecordRules
