#pragma once
// Printing a template over rows that carry no page code: the quote document and the
// wood-processing standards. The quote window talks to TemplatePrint only, so the report
// window's own print of such templates can take over behind it.
#include <QString>
#include <memory>

class ReportTable;
class QWidget;

class TemplatePrint {
public:
    enum class Output { Preview, Pdf, Designer };
    struct Request {
        QString templatePath;     // the file; when missing, builtIn is used if given
        QString builtIn;          // a layout shipped in the program (resource path), or empty
        std::shared_ptr<ReportTable> rows;
        Output output = Output::Preview;
        QString pdfFile;
    };
    virtual ~TemplatePrint() = default;
    // False after telling the user ("Formulaire … inexistant" for a missing template).
    virtual bool print(const Request& request) = 0;
};

// With the report engine's pieces: modal preview, PDF without a dialog, the designer.
class ReportEnginePrint : public TemplatePrint {
public:
    explicit ReportEnginePrint(QWidget* parent = nullptr) : parent_(parent) {}
    bool print(const Request& request) override;
private:
    QWidget* parent_;
};

namespace QuotePrinting {
// <data root>/RTM/devis_operation.rtm once the administrator saved one, else the shipped layout.
inline const QString QuoteLayoutResource = QStringLiteral(":/billing/devis_operation.rtm");
QString quoteLayoutPath(const QString& dataRoot);
// The XML text of the quote layout that prints: the data root's file when there is one, else the
// shipped layout.
QString layoutText(const QString& layoutPath);
QString standardsPath(const QString& dataRoot); // RTM/normes_faconnage.rtm
// Writes the shipped wood-processing standards template when the data root lacks it (an edited
// one is never replaced); false with a French message.
bool installStandards(const QString& dataRoot, QString* error = nullptr);
} // namespace QuotePrinting
