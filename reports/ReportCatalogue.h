#pragma once
// The report catalogue: one request (a report code and the dialog's texts) answered with what it
// prints — the template, the rows and the paper — then printed: the preview, the report archive
// (a PDF file) or, for the administrator, the template designer. Runs without a screen; the window
// supplies the screens.
#include <QDomDocument>
#include <QString>
#include <functional>
#include <memory>

#include "platform/SharedFile.h"
#include "reports/CatalogueCodes.h"
#include "reports/CatalogueRequest.h"
#include "reports/ConditionText.h"

class KReportDataSource;
class QPrinter;
class RenderedReport;
class ReportExtraValues;
class ReportTable;

struct CatalogueAnswer {
    CatalogueCodes::Code code;
    QString wantedTemplate;   // the file the code asks for (Autre_rtm, else <root>/RTM/<name>.rtm)
    QString templatePath;     // the existing file found for it; empty when missing
    std::shared_ptr<ReportTable> rows;
    ConditionText::Bound statement; // the statement the rows (or the programming grid) come from
    QString workTable;        // the work table filled for the request; empty for plain statements
    QString mapField;         // the map result's field; empty when the request builds none
    QString coverage;         // what a summary covers, for its heading (SummaryCoverage)
    std::shared_ptr<const ReportExtraValues> letter; // letterhead and date (LetterValues)
    QString error;            // French; set: nothing is printed
    bool ok() const { return error.isEmpty(); }
};

// The loaded template over the answer's rows: fresh layouts for each output.
class CataloguePrint {
public:
    // read: what was read of the template file (the designer saves over it only while it is that).
    CataloguePrint(const CatalogueAnswer& answer, QDomDocument document, QString imagesRoot,
                   SharedFile::Stamp read = {});
    const CatalogueAnswer& answer() const { return answer_; }
    const QDomDocument& document() const { return document_; }
    const SharedFile::Stamp& templateRead() const { return read_; }
    QString title() const { return title_; }
    // A data source over the rows (the caller or the report engine owns it).
    KReportDataSource* createDataSource() const;
    // nullptr with a French message in error.
    std::unique_ptr<RenderedReport> render(QString* error) const;
    // Renders and prints; false after telling the user.
    bool printOn(QPrinter& printer) const;
private:
    CatalogueAnswer answer_;
    QDomDocument document_;
    SharedFile::Stamp read_;
    QString imagesRoot_;
    QString title_;
};

class CatalogueScreens {
public:
    virtual ~CatalogueScreens() = default;
    virtual void design(const CataloguePrint& print) = 0;
    virtual void preview(const CataloguePrint& print) = 0;
    // PRG: the works programming grid over the statement.
    virtual void programming(const ConditionText::Bound& statement) = 0;
};

// Three records side by side per row, as the label templates (Etiquet_*.rtm) print them: column
// NOM_PROD of the second record becomes NOM_PROD_2.
std::shared_ptr<ReportTable> labelRows(const ReportTable& records);

class ReportCatalogue {
public:
    enum class Outcome { MissingTemplate, Failed, Designed, Archived, Previewed, Programming };

    explicit ReportCatalogue(CatalogueSettings settings);

    // What the request would print: the work tables are filled, read and emptied of the request's
    // rows in one transaction; an error leaves nothing and is answered in error.
    CatalogueAnswer prepare(const CatalogueRequest& request) const;

    // prepare, then the print step and the map result. Failures are told to the user.
    Outcome run(const CatalogueRequest& request, CatalogueScreens& screens, MapResultLayer* map) const;

    // <data root>/qzarchive.raf
    QString archivePath() const;
    const CatalogueSettings& settings() const { return settings_; }

private:
    CatalogueSettings settings_;
};
