/*
 * Resolves the two templates' paths under <data root>/RTM and reads the text of the quote layout,
 * from the data root's file or else the shipped resource. It also writes the shipped standards
 * template into the data root when that file is absent. ReportEnginePrint puts OwnTemplatePrint
 * behind the TemplatePrint request. Every entry that may read a ":/billing/" resource first
 * registers the billing resource file through initBillingResources.
 */
#include "billing/QuotePrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "documents/OwnTemplatePrint.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/SharedFile.h"
#include "reports/ReportDataSource.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped here at file scope.
static void initBillingResources() { Q_INIT_RESOURCE(billing); }

namespace QuotePrinting {

QString quoteLayoutPath(const QString& dataRoot)
{
    return Paths::resolve(Paths::join({dataRoot, QStringLiteral("RTM"), QStringLiteral("devis_operation.rtm")}));
}

QString layoutText(const QString& layoutPath)
{
    initBillingResources();
    // A missing file falls back to the shipped resource. If neither opens, the text is empty.
    QFile file(QFileInfo::exists(layoutPath) ? layoutPath : QuoteLayoutResource);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString standardsPath(const QString& dataRoot)
{
    return Paths::resolve(Paths::join({dataRoot, QStringLiteral("RTM"), QStringLiteral("normes_faconnage.rtm")}));
}

bool installStandards(const QString& dataRoot, QString* error)
{
    initBillingResources();
    const QString path = standardsPath(dataRoot);
    // An existing file is left untouched and counts as success.
    if (QFileInfo::exists(path)) return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile shipped(QStringLiteral(":/billing/normes_faconnage.rtm"));
    // Written only while absent: an administrator's own version saved meanwhile stays.
    SharedFile::Stamp absent;
    QString why;
    // Both failures, the resource not opening or the save failing, give the same French message;
    // why stays empty in the first case. Any save outcome other than Failed counts as success.
    if (!shipped.open(QIODevice::ReadOnly)
        || SharedFile::save(path, shipped.readAll(), &absent, &why) == SharedFile::Outcome::Failed) {
        if (error) *error = QStringLiteral("Le formulaire %1 ne peut pas être écrit. %2").arg(Paths::native(path), why);
        return false;
    }
    return true;
}

} // namespace QuotePrinting

// templatePath is handed over twice. A request without rows gets an empty table. A false load
// returns false, and PDF output returns the export's own result.
bool ReportEnginePrint::print(const Request& request)
{
    initBillingResources();
    OwnTemplatePrint print(request.templatePath, request.templatePath,
                           request.rows ? request.rows : std::make_shared<ReportTable>(), {}, request.builtIn);
    if (!print.load()) return false;
    if (request.output == Output::Pdf) return print.toPdf(request.pdfFile);
    // The designer saves under the data root's name, so the shipped layout is never overwritten.
    print.show(request.output == Output::Designer, parent_);
    return true;
}
