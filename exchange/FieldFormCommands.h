#pragma once
// The record sheets' "K" buttons of the stands and execution reports: the checks of the sheet,
// the workbook obtained (downloaded through the exchange dialog, or chosen), then the import,
// with the wait cursor meanwhile.
#include <QString>
#include <functional>
#include <memory>

namespace FieldWorkbook {
class Workbook;
}
namespace FieldPointRows {
struct Layer;
}

namespace FieldFormCommands {

// The exchange dialog opened on (prescription, owner number, owner name, lot, kind); true when it
// ended with OK and wrote the workbook. Unset: the download says it is not available.
inline std::function<bool(const QString& noPresc, const QString& noAct, const QString& nomProd, const QString& lot,
                          const QString& kind)>
    download;
// Writes the points of an import into the map's point layers. Unset: the points are not drawn.
inline std::function<void(const FieldPointRows::Layer& layer)> writePoints;

// The workbook for an import of kind ("PEUP", "EXEC"), opened; null when there is none (the
// user stopped, or why was shown).
std::unique_ptr<FieldWorkbook::Workbook> obtain(const QString& noPresc, const QString& noAct, const QString& nomProd,
                                                const QString& lot, const QString& kind);

// Hangs the imports on the stand and report sheets, the download on the exchange dialog and the
// points on the main window's map.
void install();

} // namespace FieldFormCommands
