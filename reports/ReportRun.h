#pragma once
// One call of the report window: the page code turned into a template and the job's rows, then
// the designer (administrator), a PDF file, the default printer (mode "I") or the preview.
// Every call starts from nothing: no template, rows or pictures of an earlier call survive.
#include <QDomDocument>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "platform/SharedFile.h"
#include "reports/PageCatalogue.h"

class QPrinter;
class RenderedReport;
class ReportOutput;
class ReportPipelines;
class ReportRun;

struct ReportSettings {
    QSqlDatabase db;        // the main database, where the print work tables are
    QString dataRoot;       // templates under <dataRoot>/RTM
    QString imagesRoot;     // picture folders JPG_PAF, JPG_PRES, JPG_RAP
    bool administrator = false;
    // With toPdf: the pages are added at the end of this output and pdfFile is not written.
    ReportOutput* pdfOutput = nullptr;
};

// The outputs that need a screen or a printer; the report window supplies them.
class ReportScreens {
public:
    virtual ~ReportScreens() = default;
    // Modal designer on the loaded template; saving is the designer's own command.
    virtual void design(const ReportRun& run) = 0;
    // The default printer, without a dialog; false when nothing was printed (the user was told).
    virtual bool printDirect(const ReportRun& run) = 0;
    // Modal preview, from which the user can print.
    virtual void preview(const ReportRun& run) = 0;
};

class ReportRun {
public:
    enum class Outcome { Nothing, MissingTemplate, Failed, Designed, PdfWritten, Printed, Previewed, PagesAdded };

    explicit ReportRun(ReportSettings settings);
    ~ReportRun();

    // Failures are told to the user (Messages) and answered as MissingTemplate or Failed.
    Outcome run(const QString& mode, int pageCode, const QString& jobKey, bool toPdf, const QString& pdfFile,
                ReportScreens& screens);
    // A template of <dataRoot>/RTM named by the caller over the rows of the caller's statement
    // (parameters bound from values), without a page code: labels printed from a selection.
    // labels: three records side by side per row, as the label templates print them; paper: a
    // page size name ("Letter") that replaces the template's own, or empty. The same outputs as run.
    struct TemplateRows {
        QString sql;
        QVariantMap values;
        bool labels = false;
        QString paper;
    };
    Outcome runTemplate(const QString& mode, const QString& templateName, const TemplateRows& rows, bool toPdf,
                        const QString& pdfFile, ReportScreens& screens);

    // A fresh layout of the loaded template over the job's rows; nullptr with a French message.
    std::unique_ptr<RenderedReport> render(QString* error) const;
    // Renders and prints on a printer the caller set up; false after telling the user.
    bool printOn(QPrinter& printer) const;

    const PageCatalogue::PageChoice& choice() const { return choice_; }
    QString templatePath() const { return templatePath_; }
    const QDomDocument& templateDocument() const { return template_; }
    // What was read of the template file, for the designer's save.
    const SharedFile::Stamp& templateRead() const { return templateRead_; }
    QString title() const { return title_; }
    std::shared_ptr<const ReportPipelines> pipelines() const;

    // "Formulaire <full name> inexistant".
    static QString missingTemplateMessage(const QString& fullName);

private:
    void reset();
    bool findTemplate(const QString& name);
    bool loadRows(const QString& jobKey);
    Outcome output(const QString& mode, bool toPdf, const QString& pdfFile, ReportScreens& screens);

    ReportSettings settings_;
    PageCatalogue::PageChoice choice_;
    QString templatePath_;
    QDomDocument template_;
    SharedFile::Stamp templateRead_;
    QString title_;
    QString paper_;  // replaces the template's page size when set
    std::shared_ptr<ReportPipelines> pipelines_;
};
