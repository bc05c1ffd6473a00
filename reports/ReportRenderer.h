#pragma once
// Templates and their output: reading a template file, laying out its pages over a data source,
// and putting the pages on a printer or into a PDF file. Runs without a screen.
#include <QDomDocument>
#include <QString>
#include <QVector>
#include <memory>

#include "platform/SharedFile.h"

class KReportDataSource;
class KReportPreRenderer;
class ORODocument;
class QPrinter;

// While it lives, the report engine's warnings that tell nothing to the user or the log are
// dropped (its own attributes read as text, items its designer calls unknown while loading them,
// printer settings it repeats once printing has begun, empty pictures); every other message goes
// through. Nests.
class QuietReportEngine {
public:
    QuietReportEngine();
    ~QuietReportEngine();
    QuietReportEngine(const QuietReportEngine&) = delete;
    QuietReportEngine& operator=(const QuietReportEngine&) = delete;
};

// The laid-out pages of one report. Its pages go to one output only: the report engine rescales
// them while printing, so a second output needs a fresh rendering.
class RenderedReport {
public:
    ~RenderedReport();
    ORODocument* document() const;
    int pageCount() const;
    QString title() const { return title_; }
private:
    friend class ReportRenderer;
    friend class ReportOutput;
    RenderedReport() = default;
    std::unique_ptr<KReportPreRenderer> preRenderer_;  // an engine of this report only, owning its pages
    std::unique_ptr<ORODocument> pages_;               // pages laid out by a kept engine
    QString title_;
    bool output_ = false;
};

class ReportRenderer {
public:
    // Reads a template file (a KReport document); false with a French message in error. A file
    // read before with the same bytes gives the document parsed then, shared: a caller that changes
    // it changes a copy (cloneNode). read, when given, notes what was read, for a designer's save.
    static bool loadTemplate(const QString& path, QDomDocument* document, QString* error,
                             SharedFile::Stamp* read = nullptr);
    // The report:content element that the engine and the designer work on.
    static QDomElement content(const QDomDocument& document);
    // The template's own title, else its file's base name.
    static QString title(const QDomDocument& document, const QString& path);
    // Lays out the pages over source (taken over, even on failure); nullptr with error. A total
    // that would stand alone on the last page gets the last row of the page before with it.
    static std::unique_ptr<RenderedReport> render(const QDomElement& content, KReportDataSource* source,
                                                  const QString& title, QString* error);
    // The same template laid out over each source in turn, the pages one after the other as one
    // report: each part starts on a new page with its own page headers and report footer.
    static std::unique_ptr<RenderedReport> renderParts(const QDomElement& content,
                                                       const QVector<KReportDataSource*>& sources,
                                                       const QString& title, QString* error);
};

// Pages of one or more reports, one after the other, on a printer or in a PDF file.
class ReportOutput {
public:
    // A PDF file, titled and signed with the program's name. The file appears (replacing an older
    // one) only when finish() succeeds.
    ReportOutput(const QString& pdfFile, const QString& title);
    // A printer that the caller chose and set up (default printer, or the print dialog's answer).
    ReportOutput(QPrinter& printer, const QString& title);
    ~ReportOutput();

    bool add(RenderedReport& report);
    bool finish();
    // Adds one report and finishes. A null report stands for a render that failed with
    // renderError. On any failure the French message is shown and the result is false.
    bool writeOnly(RenderedReport* report, const QString& renderError);
    QString error() const { return error_; }

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString error_;
};
