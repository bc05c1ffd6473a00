#pragma once
// Fills the execution report being edited from a field-form workbook: its text, its report fields,
// the executed works lines with their rates and the plants used. Every sheet is read and checked
// first; the rows are then written in one transaction through the data module's datasets, whose
// record rules apply. A second import of the same workbook leaves the report as the first did:
// lines are matched on their number within the report (an invoiced one is never touched), a plant
// row already there is not added again. The report record stays in edit for the user to save.
//
//   ReportImport::Context ctx{*DataModule1};
//   ReportImport::importReport(*workbook, ctx);   // false: one message shown, nothing changed
#include <QString>
#include <QStringList>
#include <functional>

#include "exchange/FieldPointRows.h"

class DatasetCatalogue;

namespace FieldWorkbook {
class Workbook;
}

namespace ReportImport {

struct Context {
    DatasetCatalogue& data;  // Inf_rap (being edited), Rap_memo, Banque_f, Demande_exec, TauxQuery
    // The GPS points, handed over once the rows are committed. Unset: read and checked only.
    std::function<void(const FieldPointRows::Layer& layer)> writePoints;
};

// The 39 inf_rap columns copied into the report.
const QStringList& reportColumns();

// False when nothing changed (one message was shown: the sheet's failure message, or
// the record rule's own). Invoiced lines of the workbook are left as they are and named in a
// closing message.
bool importReport(const FieldWorkbook::Workbook& workbook, Context& context);

} // namespace ReportImport
