#pragma once
// A template that a window prints from rows it chose itself (visit forms and letters, the tax
// report), without the report window's page codes: the template file, the rows, and the values
// that are not columns (the lot photo). Laying out, PDF and printing run without a screen; the
// preview and the administrator's designer are the window's.
#include <QDomDocument>
#include <QString>
#include <memory>

#include "platform/SharedFile.h"

class QPrinter;
class QWidget;
class RenderedReport;
class ReportExtraValues;
class ReportTable;

class OwnTemplatePrint {
public:
    // The template at path, shown to the user as name in "Formulaire <name> inexistant". A
    // layout shipped in the program (builtIn, a resource path) stands in while path does not
    // exist; the designer then saves it under path.
    OwnTemplatePrint(const QString& path, const QString& name, std::shared_ptr<const ReportTable> rows,
                     std::shared_ptr<const ReportExtraValues> extra = {}, const QString& builtIn = QString());
    ~OwnTemplatePrint();

    // Reads the template; false after telling the user (missing or unreadable file).
    bool load();
    QString title() const { return title_; }
    std::unique_ptr<RenderedReport> render(QString* error) const;
    // Lays the report out afresh on a printer or into a PDF file; false after telling the user.
    bool printOn(QPrinter& printer) const;
    bool toPdf(const QString& pdfFile) const;

    // The window's output: the designer in administrator mode, else the preview (from which the
    // user prints). Needs a screen.
    void show(bool administrator, QWidget* parent) const;

private:
    QString path_;
    QString name_;
    QString builtIn_;
    QString title_;
    QDomDocument template_;
    SharedFile::Stamp read_;  // what was read of path (absent while the built-in layout stands in)
    std::shared_ptr<const ReportTable> rows_;
    std::shared_ptr<const ReportExtraValues> extra_;
};
