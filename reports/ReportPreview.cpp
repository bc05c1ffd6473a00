/*
 * Shows a rendered report in a dialog with page navigation and printing. The dialog owns the
 * rendered pages and hands their document to a KReportView. Each navigation action moves the view
 * and then refreshes the page position label. Printing asks for a printer through a print dialog
 * and passes it to the print function given at construction.
 */
#include "reports/ReportPreview.h"

#include <KReportView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/ScreenFit.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportRun.h"

ReportPreview::ReportPreview(const ReportRun& run, std::unique_ptr<RenderedReport> pages, QWidget* parent)
    : ReportPreview(run.title(), std::move(pages), [&run](QPrinter& printer) { return run.printOn(printer); }, parent)
{
}

ReportPreview::ReportPreview(const QString& title, std::unique_ptr<RenderedReport> pages,
                             std::function<bool(QPrinter&)> print, QWidget* parent)
    : QDialog(parent), print_(std::move(print)), pages_(std::move(pages))
{
    setWindowTitle(title);
    auto* bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Imprimer..."), this, &ReportPreview::printReport);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Première page"), this, &ReportPreview::firstPage);
    bar->addAction(QStringLiteral("Page précédente"), this, &ReportPreview::previousPage);
    bar->addAction(QStringLiteral("Page suivante"), this, &ReportPreview::nextPage);
    bar->addAction(QStringLiteral("Dernière page"), this, &ReportPreview::lastPage);
    position_ = new QLabel(this);
    bar->addWidget(position_);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Fermer"), this, &QDialog::accept);

    view_ = new KReportView(this);
    // pages_ keeps the owner of this document alive for as long as the dialog.
    view_->setDocument(pages_->document());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(view_, 1);
    ScreenFit::resizeWithin(this, QSize(900, 1000));
    // Fills the label once at the start, since otherwise it changes only after a navigation
    // action.
    showPosition();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const { return view_->pageCount(); }
int ReportPreview::currentPage() const { return view_->currentPage(); }

void ReportPreview::firstPage() { view_->moveToFirstPage(); showPosition(); }
void ReportPreview::previousPage() { view_->moveToPreviousPage(); showPosition(); }
void ReportPreview::nextPage() { view_->moveToNextPage(); showPosition(); }
void ReportPreview::lastPage() { view_->moveToLastPage(); showPosition(); }

void ReportPreview::showPosition()
{
    position_->setText(QStringLiteral("  Page %1 de %2  ").arg(view_->currentPage()).arg(view_->pageCount()));
}

void ReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // Limits the page range the user may choose to the number of pages shown.
    dialog.setMinMax(1, view_->pageCount());
    // A cancelled dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted) return;
    // The pages on screen stay as they are: the printer gets its own layout of the report.
    print_(printer);
}
