#include "reports/ReportRenderer.h"

#include "platform/ErrorText.h"
#include "platform/FilePermissions.h"
#include "platform/Messages.h"
#include "reports/ReportEngines.h"
#include "reports/TotalWithItsRows.h"

#include <KReportDataSource>
#include <KReportPreRenderer>
#include <KReportRenderObjects>
#include <KReportRendererBase>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <cstdio>

namespace {

QtMessageHandler previousHandler = nullptr;
int quietDepth = 0;

bool uselessEngineWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtWarningMsg && type != QtDebugMsg) return false;
    // The engine reads its own boolean attributes ("true", "0") as text into boolean properties.
    if (qstrcmp(context.category, "org.kde.kproperty") == 0 && message.startsWith(QLatin1String("INCOMPATIBLE TYPES")))
        return true;
    // Its designer reports every item of a template as unknown while it loads them all.
    if (message.startsWith(QLatin1String("Encountered unknown node while parsing section"))) return true;
    // Its print step sets the printer's creator, title and page order again once printing has
    // begun, and scales empty pictures.
    return (message.startsWith(QLatin1String("QPrinter::set")) && message.contains(QLatin1String("while printer is active")))
           || message == QLatin1String("QImage::scaled: Image is a null image");
}

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (uselessEngineWarning(type, context, message)) return;
    if (previousHandler) previousHandler(type, context, message);
    else fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// A length of the layout ("0.635cm", "10mm", "1in", "12pt") in centimetres; -1 when unreadable.
double centimetres(const QString& length)
{
    static const QList<QPair<QString, double>> units = {
        {QStringLiteral("cm"), 1.0}, {QStringLiteral("mm"), 0.1}, {QStringLiteral("in"), 2.54}, {QStringLiteral("pt"), 2.54 / 72}};
    const QString text = length.trimmed();
    for (const auto& unit : units)
        if (text.endsWith(unit.first)) {
            bool ok = false;
            const double value = text.chopped(unit.first.size()).trimmed().toDouble(&ok);
            return ok ? value * unit.second : -1;
        }
    return -1;
}

// The engine breaks the pages of a landscape layout at the portrait height of its paper, so
// rows past the landscape height were drawn off the page. Its page break is the paper height in
// screen pixels less the bottom margin, which it takes in points: a bottom margin grown by the
// difference of the two heights (pixels counted as points) puts the break and the page footer
// where the landscape page ends. The output prints full page, unaffected by the margin.
QDomElement withLandscapeBreaks(const QDomElement& content)
{
    QDomElement style = content.firstChildElement(QStringLiteral("report:page-style"));
    if (style.isNull() || style.attribute(QStringLiteral("report:print-orientation")) != QLatin1String("landscape")
        || style.text().trimmed() != QLatin1String("predefined"))
        return content;
    static const QHash<QString, QPageSize::PageSizeId> papers = {
        {QStringLiteral("Letter"), QPageSize::Letter}, {QStringLiteral("Legal"), QPageSize::Legal},
        {QStringLiteral("A4"), QPageSize::A4},         {QStringLiteral("A3"), QPageSize::A3},
        {QStringLiteral("A5"), QPageSize::A5},         {QStringLiteral("Tabloid"), QPageSize::Tabloid}};
    const auto paper = papers.constFind(style.attribute(QStringLiteral("report:page-size")));
    const double bottom = centimetres(style.attribute(QStringLiteral("fo:margin-bottom"), QStringLiteral("0cm")));
    if (paper == papers.constEnd() || bottom < 0) return content;
    const QSizeF size = QPageSize(*paper).size(QPageSize::Millimeter);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    const double lost = (size.height() - size.width()) / 25.4 * dpi / 72.0 * 2.54;
    QDomElement copy = content.cloneNode(true).toElement();
    copy.firstChildElement(QStringLiteral("report:page-style"))
        .setAttribute(QStringLiteral("fo:margin-bottom"), QStringLiteral("%1cm").arg(bottom + lost, 0, 'f', 3));
    return copy;
}

// The engine takes a group's new value for the next comparisons only where it prints the group's
// header: after a group without one has changed once, every row read as another change, closing
// the group (its footer, its page break) after each. Such a group gets a header of no height.
QDomElement withGroupHeaders(const QDomElement& content)
{
    auto headless = [](const QDomElement& group) {
        for (QDomElement s = group.firstChildElement(QStringLiteral("report:section")); !s.isNull();
             s = s.nextSiblingElement(QStringLiteral("report:section")))
            if (s.attribute(QStringLiteral("report:section-type")) == QLatin1String("group-header")) return false;
        return true;
    };
    QDomNodeList groups = content.elementsByTagName(QStringLiteral("report:group"));
    bool any = false;
    for (int i = 0; i < groups.size() && !any; ++i) any = headless(groups.at(i).toElement());
    if (!any) return content;
    QDomElement copy = content.cloneNode(true).toElement();
    groups = copy.elementsByTagName(QStringLiteral("report:group"));
    for (int i = 0; i < groups.size(); ++i) {
        QDomElement group = groups.at(i).toElement();
        if (!headless(group)) continue;
        QDomElement header = copy.ownerDocument().createElement(QStringLiteral("report:section"));
        header.setAttribute(QStringLiteral("report:section-type"), QStringLiteral("group-header"));
        header.setAttribute(QStringLiteral("svg:height"), QStringLiteral("0cm"));
        group.insertBefore(header, group.firstChild());
    }
    return copy;
}

} // namespace

QuietReportEngine::QuietReportEngine()
{
    if (quietDepth++ == 0) previousHandler = qInstallMessageHandler(quietHandler);
}

QuietReportEngine::~QuietReportEngine()
{
    if (--quietDepth == 0) qInstallMessageHandler(previousHandler);
}

RenderedReport::~RenderedReport() = default;

ORODocument* RenderedReport::document() const
{
    if (pages_) return pages_.get();
    return preRenderer_ ? preRenderer_->document() : nullptr;
}

int RenderedReport::pageCount() const { return document() ? document()->pageCount() : 0; }

namespace {

// Templates read before, by file: the same bytes give the same document without parsing them
// again (a document printed many times reads its template each time, parses it once).
struct ParsedTemplate {
    QByteArray bytes;
    QDomDocument document;
};
constexpr int ParsedKept = 24;

QHash<QString, ParsedTemplate>& parsedTemplates()
{
    static QHash<QString, ParsedTemplate> parsed;
    return parsed;
}

} // namespace

bool ReportRenderer::loadTemplate(const QString& path, QDomDocument* document, QString* error,
                                  SharedFile::Stamp* read)
{
    QByteArray bytes;
    QString why;
    if (!SharedFile::read(path, &bytes, read, &why)) {
        *error = QStringLiteral("Le formulaire %1 ne peut pas être lu.").arg(path);
        return false;
    }
    QHash<QString, ParsedTemplate>& parsed = parsedTemplates();
    const QString key = QFileInfo(path).absoluteFilePath();
    const auto known = parsed.constFind(key);
    if (known != parsed.cend() && known->bytes == bytes) {
        *document = known->document;
        return true;
    }
    QDomDocument fresh;
    QString parseError;
    int line = 0;
    if (!fresh.setContent(bytes, &parseError, &line)) {
        *error = QStringLiteral("Le formulaire %1 est illisible (ligne %2 : %3).").arg(path).arg(line).arg(parseError);
        return false;
    }
    if (content(fresh).isNull()) {
        *error = QStringLiteral("Le formulaire %1 n'est pas un formulaire de rapport.").arg(path);
        return false;
    }
    if (parsed.size() >= ParsedKept && !parsed.contains(key)) parsed.clear();
    parsed.insert(key, {bytes, fresh});
    *document = fresh;
    return true;
}

QDomElement ReportRenderer::content(const QDomDocument& document)
{
    const QDomElement root = document.documentElement();
    if (root.tagName() == QLatin1String("report:content")) return root;
    return root.firstChildElement(QStringLiteral("report:content"));
}

QString ReportRenderer::title(const QDomDocument& document, const QString& path)
{
    const QString own = content(document).firstChildElement(QStringLiteral("report:title")).text().trimmed();
    return own.isEmpty() ? QFileInfo(path).completeBaseName() : own;
}

std::unique_ptr<RenderedReport> ReportRenderer::render(const QDomElement& content, KReportDataSource* source,
                                                       const QString& title, QString* error)
{
    QuietReportEngine quiet;
    std::unique_ptr<RenderedReport> report(new RenderedReport);
    report->title_ = title;
    const QDomElement laidOut = withGroupHeaders(withLandscapeBreaks(content));
    if (KReportPreRenderer* kept = ReportEngines::engineFor(laidOut)) {
        kept->setDataSource(source);
        const bool generated = kept->generateDocument();
        if (generated) report->pages_.reset(kept->document());  // each layout's pages are new
        if (!generated || report->pageCount() == 0) {
            *error = QStringLiteral("Le rapport « %1 » n'a pas pu être mis en page.").arg(title);
            return nullptr;
        }
        TotalWithItsRows::keep(*report->document());
        return report;
    }
    report->preRenderer_ = std::make_unique<KReportPreRenderer>(laidOut);
    report->preRenderer_->setDataSource(source);
    if (!report->preRenderer_->isValid() || !report->preRenderer_->generateDocument()
        || report->pageCount() == 0) {
        *error = QStringLiteral("Le rapport « %1 » n'a pas pu être mis en page.").arg(title);
        return nullptr;
    }
    TotalWithItsRows::keep(*report->document());
    return report;
}

std::unique_ptr<RenderedReport> ReportRenderer::renderParts(const QDomElement& content,
                                                            const QVector<KReportDataSource*>& sources,
                                                            const QString& title, QString* error)
{
    std::unique_ptr<RenderedReport> whole;
    for (int i = 0; i < sources.size(); ++i) {
        if (whole == nullptr && i > 0) { // an earlier part failed: the others are still taken over
            delete sources[i];
            continue;
        }
        std::unique_ptr<RenderedReport> part = render(content, sources[i], title, error);
        if (!part) {
            whole.reset();
            continue;
        }
        if (!whole) {
            whole = std::move(part);
            continue;
        }
        // The part's pages move into the first part's document (a page still naming the document
        // it was taken from is refused).
        ORODocument* from = part->document();
        while (from->pageCount() > 0) {
            OROPage* page = from->page(0);
            from->takePage(page);
            page->setDocument(nullptr);
            whole->document()->addPage(page);
        }
    }
    return whole;
}

namespace {

// Why a file cannot be written there, in French: the system's reason for opening it.
QString whyNotWritable(const QString& path)
{
    const bool existed = QFileInfo::exists(path);
    QFile probe(path);
    if (probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
        probe.close();
        if (!existed) probe.remove();
        return QStringLiteral("erreur d'écriture");
    }
    return fileErrorText(probe);
}

} // namespace

struct ReportOutput::Private {
    std::unique_ptr<QPrinter> ownPrinter;
    QPrinter* printer = nullptr;
    QPainter painter;
    QString pdfFile;   // final name; the printer writes beside it until finish()
    bool failed = false;
};

ReportOutput::ReportOutput(const QString& pdfFile, const QString& title) : d(std::make_unique<Private>())
{
    d->ownPrinter = std::make_unique<QPrinter>(QPrinter::PrinterResolution);
    d->printer = d->ownPrinter.get();
    d->printer->setOutputFormat(QPrinter::PdfFormat);
    d->printer->setResolution(300); // pictures are drawn at this resolution
    d->pdfFile = pdfFile;
    d->printer->setOutputFileName(pdfFile + QStringLiteral(".part"));
    d->printer->setDocName(title);
    d->printer->setCreator(QCoreApplication::applicationName());
}

ReportOutput::ReportOutput(QPrinter& printer, const QString& title) : d(std::make_unique<Private>())
{
    d->printer = &printer;
    d->printer->setDocName(title);
    d->printer->setCreator(QCoreApplication::applicationName());
}

ReportOutput::~ReportOutput()
{
    if (d->painter.isActive()) d->painter.end();
    if (!d->pdfFile.isEmpty()) QFile::remove(d->pdfFile + QStringLiteral(".part"));
}

bool ReportOutput::add(RenderedReport& report)
{
    if (d->failed) return false;
    if (report.output_ || !report.document()) {
        error_ = QStringLiteral("Le rapport « %1 » a déjà été imprimé.").arg(report.title());
        d->failed = true;
        return false;
    }
    ORODocument* document = report.document();
    d->printer->setFullPage(true);
    d->printer->setPageLayout(document->pageLayout());
    if (!d->painter.isActive()) {
        // The printer is set up before the painter starts: afterwards it keeps its settings.
        if (!d->painter.begin(d->printer)) {
            error_ = d->pdfFile.isEmpty() ? QStringLiteral("L'imprimante ne peut pas être utilisée.")
                                          : QStringLiteral("Le fichier PDF %1 ne peut pas être écrit : %2.")
                                                .arg(d->pdfFile, whyNotWritable(d->pdfFile + QStringLiteral(".part")));
            d->failed = true;
            return false;
        }
    } else {
        d->printer->newPage();
    }
    std::unique_ptr<KReportRendererBase> renderer(KReportRendererFactory().createInstance(QStringLiteral("print")));
    KReportRendererContext context;
    context.setPrinter(d->printer);
    context.setPainter(&d->painter);
    report.output_ = true;
    QuietReportEngine quiet;
    if (!renderer || !renderer->render(context, document)) {
        error_ = QStringLiteral("Le rapport « %1 » n'a pas pu être imprimé.").arg(report.title());
        d->failed = true;
        return false;
    }
    return true;
}

bool ReportOutput::writeOnly(RenderedReport* report, const QString& renderError)
{
    if (report && add(*report) && finish()) return true;
    Messages::show(report ? error_ : renderError);
    return false;
}

bool ReportOutput::finish()
{
    if (d->painter.isActive() && !d->painter.end() && error_.isEmpty())
        error_ = QStringLiteral("L'impression n'a pas pu être terminée.");
    if (!error_.isEmpty() || d->failed) return false;
    if (d->pdfFile.isEmpty()) return true;
    const QString part = d->pdfFile + QStringLiteral(".part");
    if (!QFileInfo(part).isFile() || QFileInfo(part).size() == 0) {
        error_ = QStringLiteral("Le fichier PDF %1 ne peut pas être écrit : %2.").arg(d->pdfFile, whyNotWritable(part));
        QFile::remove(part);
        return false;
    }
    // Replaces an older file in one step: it is never left half written, and what was written
    // for it goes when it cannot be replaced (the reason is the one sentence said).
    if (!FilePermissions::replace(part, d->pdfFile, &error_)) {
        QFile::remove(part);
        return false;
    }
    return true;
}
