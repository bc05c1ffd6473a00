/*
 * Runs each report call in a fresh TRprint_rap window, published in the global Rprint_rap only
 * while the call runs and freed when the call returns.
 */
#include "documents/ReportCaller.h"

#include <QPrinterInfo>
#include <memory>

#include "reports/TRprint_rap.h"

WindowReportCaller::WindowReportCaller(QWidget* owner, const QSqlDatabase& db) : owner_(owner), db_(db) {}

ReportRun::Outcome WindowReportCaller::callReport(const Call& call)
{
    // Freed when the call returns: a window per document, none piling up under the sheet.
    auto window = std::make_unique<TRprint_rap>(owner_);
    // The unique_ptr owns the window, so closing the window must not also delete it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (db_.isValid()) window->setDatabase(db_);
    window->setPdfOutput(call.output);
    TRprint_rap* previous = Rprint_rap;
    Rprint_rap = window.get();
    struct Restore {
        TRprint_rap* previous;
        ~Restore() { Rprint_rap = previous; }
    } restore{previous};
    window->InitRprint_rap(call.sender, call.mode, call.page, call.key, call.toPdf, call.pdfFile);
    return window->lastOutcome();
}

bool WindowReportCaller::hasDefaultPrinter() const { return !QPrinterInfo::defaultPrinter().isNull(); }
