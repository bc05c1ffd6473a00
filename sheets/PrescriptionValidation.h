#pragma once
// The province's rules for a prescription before it is sent: owner and lots known to the
// province, prescription number matching the agency, each works line a valid activity with its
// land class, programme and rate, reforestation with an objective and plants, and the forest
// fields the province requires. Nothing is written anywhere.
#include "sheets/ProvincialValidationContext.h"

class Dataset;

class PrescriptionValidation {
public:
    // The datasets as the data module holds them, each positioned on the prescription's rows.
    struct Inputs {
        const Dataset& prescription; // Inf_pres: current row (the edit buffer while posting)
        const Dataset& lot;          // wwInf_prop: current row
        const Dataset& owner;        // wwInf_prod: current row
        const Dataset& plants;       // Demande: every row
        const Dataset& worksLines;   // Banque_t: every row
        const Dataset& species;      // wwPresc_inv: current row only
        const Dataset& texts;        // Pres_memo: current row
    };

    explicit PrescriptionValidation(const ProvincialValidationContext& context) : context_(context) {}

    // Runs every rule in order; the texts are emptied first. Stopped (with the message shown)
    // when the lot's agency, its provincial folder or its official number is missing.
    ValidationOutcome run(const Inputs& in);
    const ValidationTexts& result() const { return texts_; }

    // The year of a prescription number: characters 8-9, 50-99 → 19xx, 00-49 → 20xx; 0 when
    // they are not two digits.
    static int prescriptionYear(const QString& noPresc);

private:
    const ProvincialValidationContext& context_;
    ValidationTexts texts_;
};
