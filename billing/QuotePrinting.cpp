#include "billing/QuotePrinting.h"

#include <QDomDocument>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportRun.h"
#include "reports/TemplateDesigner.h"

static void initBillingResources() { Q_INIT_RESOURCE(billing); }

namespace QuotePrinting {

QString quoteLayoutPath(const QString& dataRoot)
{
    return Paths::resolve(Paths::join({dataRoot, QStringLiteral("RTM"), QStringLiteral("devis_operation.rtm")}));
}

QString standardsPath(const QString& dataRoot)
{
    return Paths::resolve(Paths::join({dataRoot, QStringLiteral("RTM"), QStringLiteral("normes_faconnage.rtm")}));
}

bool installStandards(const QString& dataRoot, QString* error)
{
    initBillingResources();
    const QString path = standardsPath(dataRoot);
    if (QFileInfo::exists(path)) return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile shipped(QStringLiteral(":/billing/normes_faconnage.rtm"));
    QSaveFile file(path);
    if (!shipped.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly) || file.write(shipped.readAll()) < 0 ||
        !file.commit()) {
        if (error) *error = QStringLiteral("Le formulaire %1 ne peut pas être écrit.").arg(Paths::native(path));
        return false;
    }
    return true;
}

} // namespace QuotePrinting

bool ReportEnginePrint::print(const Request& request)
{
    initBillingResources();
    const bool ownFile = QFileInfo::exists(request.templatePath);
    if (!ownFile && request.builtIn.isEmpty()) {
        Messages::show(ReportRun::missingTemplateMessage(request.templatePath));
        return false;
    }
    QDomDocument document;
    QString error;
    if (!ReportRenderer::loadTemplate(ownFile ? request.templatePath : request.builtIn, &document, &error)) {
        Messages::show(error);
        return false;
    }
    const QString title = ReportRenderer::title(document, request.templatePath);
    const auto rows = request.rows ? request.rows : std::make_shared<ReportTable>();
    if (request.output == Output::Designer) {
        // Saved under the data root's name, so the shipped layout is never overwritten.
        TemplateDesigner designer(request.templatePath, document, new ReportDataSource(rows), parent_);
        designer.exec();
        return true;
    }
    auto render = [&](QString* problem) {
        return ReportRenderer::render(ReportRenderer::content(document), new ReportDataSource(rows), title, problem);
    };
    std::unique_ptr<RenderedReport> pages = render(&error);
    if (!pages) {
        Messages::show(error);
        return false;
    }
    if (request.output == Output::Pdf) {
        ReportOutput output(Paths::native(request.pdfFile), title);
        if (!output.add(*pages) || !output.finish()) {
            Messages::show(output.error());
            return false;
        }
        return true;
    }
    ReportPreview preview(title, std::move(pages),
                          [render](QPrinter& printer) {
                              QString problem;
                              std::unique_ptr<RenderedReport> fresh = render(&problem);
                              if (!fresh) {
                                  Messages::show(problem);
                                  return false;
                              }
                              ReportOutput output(printer, fresh->title());
                              return output.add(*fresh) && output.finish();
                          },
                          parent_);
    preview.exec();
    return true;
}
