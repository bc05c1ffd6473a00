#pragma once
// Which fields the province requires for the works of a prescription or an execution report:
// the field dictionary of the lot's agency (Dict_champ_v) with its required-field list
// (Preforet or Rapforet, by activity code and provincial field), and for prescriptions the
// prescription type (Presc_ty) of the first works code that has one. The sheets paint the
// editors bound to those fields (FieldSearch::paintFields).
#include <QString>
#include <QStringList>

#include "sheets/ProvincialValidationContext.h"

namespace RequiredFields {

enum class Variant { Prescription, Report };

// The lot whose agency's validation database is read.
struct Lot {
    QString tenure;     // TENURE of the lot
    QString codeMunic;  // MUNICIP of the lot
};

// Upper-case field names, each once, in the order found. Activity codes are those of the works
// lines in their order; empty ones are skipped. An empty list answers nothing. When the lot has
// no usable agency the validation's stop message is shown and nothing comes from the lists (the
// prescription types still apply). Throws DatasetError when a database cannot be read.
QStringList find(const ProvincialValidationContext& context, Variant variant, const QStringList& activityCodes,
                 const Lot& lot);

} // namespace RequiredFields
