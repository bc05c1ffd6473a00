#pragma once
// The last step of the provincial validators: every field of the provincial dictionary
// (Dict_champ_v) that a works line's activity requires (Preforet for prescriptions, Rapforet for
// execution reports) is tested according to the kind of the provincial column (in the forest
// exchange file) and the kind of the program's column, and each failure adds an error.
#include <QString>
#include <QStringList>

#include "sheets/ProvincialValidationContext.h"

class Dataset;
class ProvincialReferences;

class FieldDictionaryChecks {
public:
    enum class Variant { Prescription, Report };

    // The rows tested: the record (Inf_pres / Inf_rap), its texts (Pres_mem / Rap_mem) and, for
    // a prescription, its species row (the current one only). Current rows are read.
    struct Rows {
        const Dataset* record = nullptr;
        const Dataset* memo = nullptr;
        const Dataset* species = nullptr;
    };

    FieldDictionaryChecks(ProvincialReferences& references, Variant variant)
        : refs_(references), variant_(variant) {}

    // lineActivities: the activity code of each works line of the record, in line order (a field
    // required by two lines is tested, and reported, twice).
    void run(const QStringList& lineActivities, const Rows& rows, ValidationTexts& texts);

private:
    ProvincialReferences& refs_;
    Variant variant_;
};
