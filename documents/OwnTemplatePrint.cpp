/*
 * Loads a report template, either from the file at path or from the built-in layout, and lays it
 * out over the rows and extra values given at construction. load must succeed before render,
 * printOn or toPdf can give pages. Each output call renders afresh, so a printout and a PDF never
 * share laid-out pages.
 */
#include "documents/OwnTemplatePrint.h"

#include <QFileInfo>
#include <QPrinter>

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportRun.h"

OwnTemplatePrint::OwnTemplatePrint(const QString& path, const QString& name, std::shared_ptr<const ReportTable> rows,
                                   std::shared_ptr<const ReportExtraValues> extra, const QString& builtIn)
    : path_(path), name_(name), builtIn_(builtIn), rows_(std::move(rows)), extra_(std::move(extra))
{
}

OwnTemplatePrint::~OwnTemplatePrint() = default;

bool OwnTemplatePrint::load()
{
    const QString found = Paths::findExisting(path_);
    // A path that exists but is a folder counts as missing.
    const bool ownFile = !found.isEmpty() && QFileInfo(found).isFile();
    if (!ownFile && builtIn_.isEmpty()) {
        Messages::show(ReportRun::missingTemplateMessage(name_));
        return false;
    }
    // Keeps the spelling actually found, so the title and later saves use the file that was read.
    if (ownFile) path_ = found;
    QString error;
    // read_ is cleared first and is filled only for an own file, so it stays absent while the
    // built-in layout stands in.
    read_ = {};
    if (!ReportRenderer::loadTemplate(ownFile ? path_ : builtIn_, &template_, &error, ownFile ? &read_ : nullptr)) {
        Messages::show(error);
        return false;
    }
    title_ = ReportRenderer::title(template_, path_);
    return true;
}

std::unique_ptr<RenderedReport> OwnTemplatePrint::render(QString* error) const
{
    // template_ is still null until a load has succeeded.
    if (template_.isNull()) {
        *error = QStringLiteral("Aucun rapport n'est chargé.");
        return nullptr;
    }
    return ReportRenderer::render(ReportRenderer::content(template_), new ReportDataSource(rows_, extra_), title_,
                                  error);
}

bool OwnTemplatePrint::printOn(QPrinter& printer) const
{
    QString error;
    std::unique_ptr<RenderedReport> report = render(&error);
    // report is null when rendering failed, and writeOnly then receives the render error text with
    // it.
    return ReportOutput(printer, title_).writeOnly(report.get(), error);
}

bool OwnTemplatePrint::toPdf(const QString& pdfFile) const
{
    QString error;
    std::unique_ptr<RenderedReport> report = render(&error);
    return ReportOutput(Paths::native(pdfFile), title_).writeOnly(report.get(), error);
}
