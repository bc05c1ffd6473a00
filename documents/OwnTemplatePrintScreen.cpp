// The window side of OwnTemplatePrint: the administrator's designer or the preview.
#include "documents/OwnTemplatePrint.h"

#include "platform/Messages.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"
#include "reports/TemplateDesigner.h"

// Administrators get the designer on the loaded template and its read stamp, from which it saves
// under path. Everyone else gets a preview of freshly rendered pages.
void OwnTemplatePrint::show(bool administrator, QWidget* parent) const
{
    if (administrator) {
        TemplateDesigner designer(path_, template_, read_, new ReportDataSource(rows_, extra_), parent);
        designer.exec();
        return;
    }
    QString error;
    std::unique_ptr<RenderedReport> pages = render(&error);
    if (!pages) {
        Messages::show(error);
        return;
    }
    // The preview prints through printOn, which lays the report out again on the chosen printer.
    // The lambda holds this, which the modal exec outlives.
    ReportPreview preview(title_, std::move(pages), [this](QPrinter& printer) { return printOn(printer); }, parent);
    preview.exec();
}
