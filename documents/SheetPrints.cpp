/*
 * Gathers the prescription and execution-report sources from the data module's datasets and runs
 * their print jobs with a window report caller and the main window's map. The command handlers
 * first refuse a record in edit and may ask for a scale. The datasets are then refreshed unless
 * one is being edited, and the current records and row lists are read without moving cursors. The
 * image check boxes are cleared after the job.
 */
#include "documents/SheetPrints.h"

#include <QCheckBox>

#include "documents/PrintMap.h"
#include "documents/ReportCaller.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/Form_tools_g.h"
#include "shell/DatasetCatalogue.h"
#include "shell/TDataModule1.h"

namespace SheetPrints {

namespace {
// A missing dataset gives an empty row or list rather than failing, so that source is simply
// absent from the print.
SourceRow current(const Dataset* ds) { return ds ? SourceRow::current(*ds) : SourceRow(); }
QList<SourceRow> rows(const Dataset* ds) { return ds ? SourceRow::rows(*ds) : QList<SourceRow>(); }
} // namespace

PrescriptionSources prescriptionSources(const DatasetCatalogue& dm)
{
    PrescriptionSources s;
    s.prescription = current(dm.Inf_pres);
    s.owner = current(dm.wwInf_prod);
    s.lot = current(dm.wwInf_prop);
    s.texts = current(dm.Pres_memo);
    s.requests = rows(dm.Demande);
    s.inventory = rows(dm.wwPresc_inv);
    s.works = rows(dm.Banque_t);
    return s;
}

ExecutionReportSources reportSources(const DatasetCatalogue& dm)
{
    ExecutionReportSources s;
    s.report = current(dm.Inf_rap);
    s.owner = current(dm.wwInf_prod);
    s.lot = current(dm.wwInf_prop);
    s.texts = current(dm.Rap_memo);
    s.requests = rows(dm.Demande_exec);
    s.works = rows(dm.Banque_f);
    return s;
}

std::optional<int> askScale()
{
    QString answer;
    const bool accepted = Form_tools_g::askText(QStringLiteral("Entrez l'échelle désirée"), QStringLiteral("Entrer"), answer);
    // PrintScale::typed gets both the answer and whether the box was accepted, and from them
    // decides between a scale and nothing.
    return PrintScale::typed(answer, accepted);
}

namespace {

// Another workstation may have changed the record or its rows since the sheet read them: unless one
// of them is being edited (then printed as the sheet shows it), they are read again, and the sheet
// shows them so.
void readAgain(std::initializer_list<Dataset*> datasets)
{
    // One dataset in edit stops every refresh, not only its own, so the record and its rows are
    // either all read again or all left as shown.
    for (Dataset* ds : datasets)
        if (ds && ds->isEditing()) return;
    // Closed datasets are skipped. A failing refresh throws DatasetError to the caller.
    for (Dataset* ds : datasets)
        if (ds && ds->active()) ds->refresh();
}

} // namespace

PrescriptionSources printedPrescriptionSources(const DatasetCatalogue& dm)
{
    readAgain({dm.Inf_pres, dm.Banque_t, dm.Demande, dm.wwPresc_inv, dm.Pres_memo});
    return prescriptionSources(dm);
}

ExecutionReportSources printedReportSources(const DatasetCatalogue& dm)
{
    readAgain({dm.Inf_rap, dm.Banque_f, dm.Demande_exec, dm.Rap_memo});
    return reportSources(dm);
}

TechnicalPrintJob::Result printPrescription(QWidget* sheet, int scale, bool newImage)
{
    PrescriptionSources sources;
    try {
        sources = printedPrescriptionSources(*DataModule1);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        // A failed read shows its message and returns an empty result with Outcome::Nothing before
        // any caller or map is built.
        return {QString(), scale, -1, ReportRun::Outcome::Nothing, true};
    }
    WindowReportCaller caller(sheet);
    MainWindowPrintMap map;
    // The caller and the map are locals that the job borrows for this call only.
    TechnicalPrintJob job(DataModule1->ADOConnection_kaldo(), caller, &map);
    return job.printPrescription(sources, scale, newImage, sheet);
}

TechnicalPrintJob::Result printReport(QWidget* sheet, int scale, bool newImage, bool prescribedImage)
{
    ExecutionReportSources sources;
    try {
        sources = printedReportSources(*DataModule1);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return {QString(), scale, -1, ReportRun::Outcome::Nothing, true};
    }
    WindowReportCaller caller(sheet);
    MainWindowPrintMap map;
    TechnicalPrintJob job(DataModule1->ADOConnection_kaldo(), caller, &map);
    return job.printReport(sources, scale, newImage, prescribedImage, sheet);
}

namespace {

bool checked(const QCheckBox* box) { return box && box->isChecked(); }
void clear(QCheckBox* box)
{
    if (box) box->setChecked(false);
}
bool unsaved(const Dataset* ds, const QString& message)
{
    // No dataset, or one not in edit, lets the print go on.
    if (!ds || !ds->isEditing()) return false;
    Messages::show(message);
    return true;
}

} // namespace

void prescriptionButton(QWidget* sheet, QCheckBox* imageBox)
{
    // Without the data module nothing happens and no message is shown.
    if (!DataModule1 || unsaved(DataModule1->Inf_pres, UnsavedPrescription)) return;
    printPrescription(sheet, PrintScale::None, checked(imageBox));
    // The image box is cleared whatever the job returned.
    clear(imageBox);
}

void prescriptionVariableScale(QWidget* sheet, QCheckBox* imageBox)
{
    if (!DataModule1 || unsaved(DataModule1->Inf_pres, UnsavedPrescription)) return;
    const std::optional<int> scale = askScale();
    // Cancel or a rejected scale ends here, leaving the image box ticked.
    if (!scale) return;
    printPrescription(sheet, *scale, checked(imageBox));
    clear(imageBox);
}

void reportButton(QWidget* sheet, QCheckBox* newImage, QCheckBox* prescribed)
{
    if (!DataModule1 || unsaved(DataModule1->Inf_rap, UnsavedReport)) return;
    printReport(sheet, PrintScale::None, checked(newImage), checked(prescribed));
    clear(newImage);
    clear(prescribed);
}

void reportVariableScale(QWidget* sheet, QCheckBox* newImage, QCheckBox* prescribed)
{
    if (!DataModule1 || unsaved(DataModule1->Inf_rap, UnsavedReport)) return;
    const std::optional<int> scale = askScale();
    if (!scale) return;
    printReport(sheet, *scale, checked(newImage), checked(prescribed));
    clear(newImage);
    clear(prescribed);
}

} // namespace SheetPrints
