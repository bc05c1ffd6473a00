#pragma once
// How a print job reaches the report window. A job writes its rows under its key, makes one call
// per document and deletes the rows when the call returns, whatever it returned or threw. Jobs take
// a ReportCaller instead of creating the window themselves, so that tests can put a recorder here
// and see the rows while the document is being made.
#include <QSqlDatabase>
#include <QString>

#include "reports/ReportRun.h"

class QObject;
class QWidget;
class ReportOutput;

class ReportCaller {
public:
    // One document: the arguments of TRprint_rap::InitRprint_rap.
    struct Call {
        QObject* sender = nullptr;
        QString mode = QStringLiteral("S");  // "S" preview, "I" default printer
        int page = -1;                       // page code of the catalogue
        QString key;                         // the print-job key of the rows (RGUID)
        bool toPdf = false;
        QString pdfFile;
        // With toPdf, a caller that appendsPages() adds the pages at the end of this output
        // instead of writing pdfFile: several documents in one file, each font written once.
        ReportOutput* output = nullptr;
    };

    virtual ~ReportCaller() = default;
    // The report window's outcome. Failures are told to the user by the window; an exception
    // thrown here reaches the job, which still deletes its rows.
    virtual ReportRun::Outcome callReport(const Call& call) = 0;
    // Whether callReport takes Call::output (and answers PagesAdded).
    virtual bool appendsPages() const { return false; }
    // Whether a call in mode "I" has a default printer to print on: a job of several pages asks
    // once before its first page, rather than each page failing on its own.
    virtual bool hasDefaultPrinter() const { return true; }
};

// The real caller: a fresh report window for each call, owned by `owner` and kept in the global
// Rprint_rap for the length of the call, so nothing of an earlier document shows in it.
class WindowReportCaller : public ReportCaller {
public:
    // db: the database of the work tables; the data module's main connection when invalid.
    explicit WindowReportCaller(QWidget* owner, const QSqlDatabase& db = QSqlDatabase());
    ReportRun::Outcome callReport(const Call& call) override;
    bool appendsPages() const override { return true; }
    bool hasDefaultPrinter() const override;

private:
    QWidget* owner_;
    QSqlDatabase db_;
};
