#pragma once
// The province's rules for an execution report before it is sent: dates, beneficiaries and rate
// type of each works line, its rates against the provincial rates of the year of the works, the
// activity and quality of work, for reforestation the planted area, the site-preparation fields
// and the balance between the area and the plants, then the numeric report fields and the forest
// fields the province requires. Nothing is written anywhere.
#include "sheets/ProvincialValidationContext.h"

class Dataset;

class ExecutionReportValidation {
public:
    struct Inputs {
        const Dataset& report;      // Inf_rap: current row
        const Dataset& lot;         // wwInf_prop: current row
        const Dataset& owner;       // wwInf_prod: not read
        const Dataset& plants;      // Demande_exec: every row
        const Dataset& worksLines;  // Banque_f: every row
        const Dataset& texts;       // Rap_memo: current row
    };

    explicit ExecutionReportValidation(const ProvincialValidationContext& context) : context_(context) {}

    // Runs every rule in order; both texts are emptied first. Stopped (with the message shown)
    // when the lot's agency or its provincial folder is missing.
    ValidationOutcome run(const Inputs& in);
    const ValidationTexts& result() const { return texts_; }

private:
    const ProvincialValidationContext& context_;
    ValidationTexts texts_;
};
