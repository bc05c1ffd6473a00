#pragma once
// The report window: the common printer of the technical documents. A print job creates it, calls
// InitRprint_rap once per document with a page code and its print-job key, then deletes its rows.
// The window itself is never shown: it opens the designer, the preview or prints.
#include <QSqlDatabase>
#include <QWidget>

#include "reports/ReportRun.h"

class TRprint_rap : public QWidget, private ReportScreens {
    Q_OBJECT
public:
    explicit TRprint_rap(QWidget* parent = nullptr);

    // Mode "I" prints on the default printer without a dialog; any other mode previews.
    // Choix_page -1 does nothing. With toPDF the report is written to filePDF without any dialog.
    // In administrator mode the designer opens instead, whatever the other arguments.
    void InitRprint_rap(QObject* Sender, const QString& Mode, int Choix_page, const QString& MGuid, bool toPDF,
                        const QString& filePDF);

    // A template of the data root named by the caller over the rows of a statement, without a page
    // code (the selection's labels); the same outputs as InitRprint_rap.
    void InitRprint_modele(QObject* Sender, const QString& Mode, const QString& templateName,
                           const ReportRun::TemplateRows& rows, bool toPDF, const QString& filePDF);

    // Outcome of the last call (for the callers that need to know whether a file was written).
    ReportRun::Outcome lastOutcome() const { return outcome_; }

    // The database of the work tables; the data module's main connection unless set.
    void setDatabase(const QSqlDatabase& db) { db_ = db; }
    // With toPDF, the next calls add their pages to output instead of writing filePDF.
    void setPdfOutput(ReportOutput* output) { pdfOutput_ = output; }

private:
    ReportSettings settings() const;
    void design(const ReportRun& run) override;
    bool printDirect(const ReportRun& run) override;
    void preview(const ReportRun& run) override;

    QSqlDatabase db_;
    ReportOutput* pdfOutput_ = nullptr;
    ReportRun::Outcome outcome_ = ReportRun::Outcome::Nothing;
};

extern TRprint_rap* Rprint_rap;
