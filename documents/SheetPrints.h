#pragma once
// What the prescription and execution-report sheets hand to their print job: the sources read
// from the data module's datasets as the sheet left them (no cursor moves, pending edits read as
// shown), the save check of the print buttons and the typed scale of the pop-up commands.
#include <QString>
#include <optional>

#include "documents/ExecutionReportRows.h"
#include "documents/PrescriptionRows.h"
#include "documents/TechnicalPrintJob.h"

class DatasetCatalogue;
class QCheckBox;
class QWidget;

namespace SheetPrints {

// Inf_pres, its owner and lot, texts, plant requests, inventory and works lines.
PrescriptionSources prescriptionSources(const DatasetCatalogue& dm);
// Inf_rap, its owner and lot, texts, plant requests and works lines (Banque_f as the sheet points it).
ExecutionReportSources reportSources(const DatasetCatalogue& dm);
// The same as a print takes them: the record and its rows read again from the database first (the
// sheet then shows them so), unless one of them is being edited. Throws DatasetError.
PrescriptionSources printedPrescriptionSources(const DatasetCatalogue& dm);
ExecutionReportSources printedReportSources(const DatasetCatalogue& dm);

inline const QString UnsavedPrescription = QStringLiteral("Vous devez sauvegarder votre prescription !!!");
inline const QString UnsavedReport = QStringLiteral("Vous devez sauvegarder votre rapport d'éxécution !!");

// The scale typed in the input box "Entrez l'échelle désirée" (prompt "Entrer", through
// Form_tools_g::askText); nothing after Cancel or a French message.
std::optional<int> askScale();

// The jobs of the sheets on the data module's main connection, the report window owned by sheet
// and the main window's map.
TechnicalPrintJob::Result printPrescription(QWidget* sheet, int scale, bool newImage);
TechnicalPrintJob::Result printReport(QWidget* sheet, int scale, bool newImage, bool prescribedImage);

// The sheets' commands, for their handlers to call. The print buttons refuse an unsaved record
// (Inf_pres or Inf_rap in edit or insert) with the French message and change nothing; the pop-up
// commands print what the sheet shows at a typed scale, Cancel doing nothing. After a job the
// image boxes are cleared.
void prescriptionButton(QWidget* sheet, QCheckBox* imageBox);         // TInfo_pres::SpeedButton12Click
void prescriptionVariableScale(QWidget* sheet, QCheckBox* imageBox);  // Impressionchellevariable1Click
void reportButton(QWidget* sheet, QCheckBox* newImage, QCheckBox* prescribed);         // TInfo_exec::SpeedButton3Click
void reportVariableScale(QWidget* sheet, QCheckBox* newImage, QCheckBox* prescribed);  // Impressionchllevariable1Click

} // namespace SheetPrints
