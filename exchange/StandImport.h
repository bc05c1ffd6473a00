#pragma once
// Replaces the stands of a lot by those of a field-form workbook: each stand with its texts,
// planned works and per-species inventory, then its group totals. Every sheet is read and checked
// before anything changes; the old stands (with their inventories, texts and planned works) go and
// the new ones are posted in one transaction, so a failure leaves the lot as it was. The rows are
// posted through the data module's datasets, whose record rules apply.
//
//   StandImport::Context ctx{*DataModule1, idProp};
//   if (StandImport::Import_kizeo_peup(*workbook, ctx)) ...   // else one message was shown
#include <QString>
#include <QStringList>
#include <functional>

#include "exchange/FieldPointRows.h"

class DatasetCatalogue;

namespace FieldWorkbook {
class Workbook;
}

namespace StandImport {

struct Context {
    DatasetCatalogue& data;  // Inf_peup, wwInf_inv, mem_peup, Banque_t
    QString idProp;          // the lot whose stands are replaced
    // The GPS points of the plots and plot clusters, handed over once the stands are committed.
    // Unset: the points are read and checked but not written.
    std::function<void(const FieldPointRows::Layer& layer)> writePoints;
};

struct Outcome {
    bool ok = false;
    QStringList standIds;  // the new stands' keys, in workbook order
    QStringList numbers;   // their NO_PEUP, in the same order
};

// Runs the import; on failure one message naming the sheet (FieldWorkbook::sheetError)
// was shown and nothing changed. The stand datasets end on the lot's stands (Inf_peup ordered by
// number), their controls enabled again.
Outcome Import_kizeo_peup(const FieldWorkbook::Workbook& workbook, Context& context);

// The sheets, ranges and columns the import reads.
const QStringList& standColumns();      // the 34 inf_peup columns copied before the children
const QStringList& inventoryColumns();  // the 80 inf_inv columns
inline const QString StandRange = QStringLiteral("A1:AJ200");

} // namespace StandImport
