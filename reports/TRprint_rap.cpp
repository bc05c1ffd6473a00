/*
 * Runs the report window's jobs through ReportRun: each call builds settings from Global_v, the
 * chosen or data module connection and any PDF output, runs one page code or named template, and
 * keeps its outcome. ReportRun calls back design, printDirect or preview on this object, which
 * open the template designer, print on the default printer or show a modal preview.
 */
#include "reports/TRprint_rap.h"

#include <QPrinter>
#include <QPrinterInfo>

#include "platform/Messages.h"
#include "reports/ReportPipelines.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"
#include "reports/TemplateDesigner.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"

TRprint_rap* Rprint_rap = nullptr;

TRprint_rap::TRprint_rap(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Rprint_rap"));
    setAttribute(Qt::WA_DeleteOnClose);
}

ReportSettings TRprint_rap::settings() const
{
    ReportSettings settings;
    // A database set through setDatabase wins; otherwise the data module's main connection, or an
    // invalid one without a data module.
    settings.db = db_.isValid() ? db_ : (DataModule1 ? DataModule1->ADOConnection_kaldo() : QSqlDatabase());
    settings.dataRoot = Global_v::Path_geomatique;
    settings.imagesRoot = Global_v::Path_images;
    settings.administrator = Global_v::Mode_administrateur;
    settings.pdfOutput = pdfOutput_;
    return settings;
}

void TRprint_rap::InitRprint_rap(QObject*, const QString& Mode, int Choix_page, const QString& MGuid, bool toPDF,
                                 const QString& filePDF)
{
    ReportRun run(settings());
    outcome_ = run.run(Mode, Choix_page, MGuid, toPDF, filePDF, *this);
}

void TRprint_rap::InitRprint_modele(QObject*, const QString& Mode, const QString& templateName,
                                    const ReportRun::TemplateRows& rows, bool toPDF, const QString& filePDF)
{
    ReportRun run(settings());
    outcome_ = run.runTemplate(Mode, templateName, rows, toPDF, filePDF, *this);
}

void TRprint_rap::design(const ReportRun& run)
{
    TemplateDesigner designer(run.templatePath(), run.templateDocument(), run.templateRead(), run.pipelines()->createDataSource(),
                              parentWidget());
    designer.exec();
}

bool TRprint_rap::printDirect(const ReportRun& run)
{
    // With no default printer a message names the report and false reports that nothing was
    // printed.
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    if (printerInfo.isNull()) {
        Messages::show(QStringLiteral("Aucune imprimante par défaut n'est installée : « %1 » n'a pas été imprimé.")
                           .arg(run.title()));
        return false;
    }
    QPrinter printer(printerInfo, QPrinter::HighResolution);
    return run.printOn(printer);
}

void TRprint_rap::preview(const ReportRun& run)
{
    QString error;
    // A failed render shows its error and no preview opens.
    std::unique_ptr<RenderedReport> pages = run.render(&error);
    if (!pages) {
        Messages::show(error);
        return;
    }
    ReportPreview dialog(run, std::move(pages), parentWidget());
    dialog.exec();
}
