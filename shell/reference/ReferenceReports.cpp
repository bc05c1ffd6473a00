/*
 * Lays out two lists, keywords and works with rates, from layouts built into the program, and
 * shows them in a preview dialog from which they can be printed. keywordRows() and worksRows()
 * build a table of named columns. addPageColumns() adds the heading values to every row, and
 * render() sends the table through ReportRenderer. Once every page is laid out, render() replaces
 * the page and printing markers in the text boxes. The preview keeps the renderer, so printing
 * lays the list out again for the printer instead of reusing the pages on screen.
 */
#include "shell/reference/ReferenceReports.h"

#include <KReportRenderObjects>
#include <KReportView>
#include <QDate>
#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportRenderer.h"

// Outside the namespace: the resource macro declares a function of the global one.
static void initLayoutResources() { Q_INIT_RESOURCE(reference); }

namespace ReferenceReports {

namespace {

// render() replaces these markers only after the whole document is laid out, because the page
// count is not known before then.
const QString kPage = QStringLiteral("#PAGE#");
const QString kPages = QStringLiteral("#PAGES#");
// Labels of a page footer (which the engine lays out past the last row) carry these markers.
const QString kPrinted = QStringLiteral("#PRINTED#");

// The page heading's values, the same on every row: the engine lays page headers out from the
// current row.
void addPageColumns(QStringList& names, QVector<QVector<QVariant>>& rows)
{
    // The two heading columns go after the data columns, and the blank row below fills them by
    // their position from the end, so they must stay last.
    names << QStringLiteral("PRINT_DATE") << QStringLiteral("PAGE_TEXT");
    const QString date = QStringLiteral("Imprimé le %1").arg(Formats::date(QDate::currentDate()));
    const QString page = QStringLiteral("Page %1 de %2").arg(kPage, kPages);
    for (auto& row : rows) row << date << page;
    // Without this row the engine would have no current row, and the page header would have no
    // values to show.
    if (rows.isEmpty()) {
        // An empty list still prints its heading.
        QVector<QVariant> blank(names.size());
        blank[names.size() - 2] = date;
        blank[names.size() - 1] = page;
        rows << blank;
    }
}

// Reads and parses the layout from the resource. A failure to open or parse it sets the message
// and returns nullptr, and so does a failure of ReportRenderer, which sets its own message. For
// example, on page 3 of 7, "Page #PAGE# de #PAGES#" becomes "Page 3 de 7".
std::unique_ptr<RenderedReport> render(const QString& resource, std::shared_ptr<ReportTable> table, QString* error)
{
    // Registers the built-in resources before the ":/reference/..." path is opened.
    initLayoutResources();
    QDomDocument document;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) {
        *error = QStringLiteral("La mise en page %1 du programme est illisible.").arg(resource);
        return nullptr;
    }
    const QString title = ReportRenderer::title(document, resource);
    std::unique_ptr<RenderedReport> report =
        ReportRenderer::render(ReportRenderer::content(document), new ReportDataSource(table), title, error);
    if (!report) return nullptr;
    ORODocument* pages = report->document();
    const QString total = QString::number(pages->pageCount());
    const QDateTime now = QDateTime::currentDateTime();
    const QString printed = QStringLiteral("Imprimé le %1 à %2")
                                .arg(Formats::date(now.date()), now.time().toString(QStringLiteral("HH:mm")));
    // Each marker is replaced in every text box of every page. Other primitives are skipped by the
    // cast.
    for (int p = 0; p < pages->pageCount(); ++p) {
        OROPage* page = pages->page(p);
        for (int i = 0; i < page->primitiveCount(); ++i)
            if (auto* box = dynamic_cast<OROTextBox*>(page->primitive(i));
                box && (box->text().contains(kPage) || box->text().contains(kPrinted)))
                box->setText(QString(box->text())
                                 .replace(kPages, total)
                                 .replace(kPage, QString::number(p + 1))
                                 .replace(kPrinted, printed));
    }
    return report;
}

// The texts are laid out a line per report row, cut at words to fit their column: the engine
// neither grows a row with its text nor draws a long line within its column.
QStringList wrapped(const QString& text, int width)
{
    // Greedy wrap: a word starts a new line when adding it with its space would pass the width.
    // With width 10, "un deux trois quatre" gives "un deux", "trois", "quatre". A word longer than
    // the width keeps a line of its own. Each paragraph gives at least one line, so blank lines
    // inside the text stay. Trailing empty lines are dropped, so an empty text gives an empty
    // list.
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines << line;
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Must agree with the width of the two text columns in the keyword layout, or wrapped lines will
// overflow them.
constexpr int kTextColumnWidth = 42; // characters of the keyword list's two text columns

} // namespace

std::unique_ptr<RenderedReport> renderList(const QString& resource, const QStringList& names,
                                           const QVector<QVector<QVariant>>& rows, QString* error)
{
    return render(resource, std::make_shared<ReportTable>(names, rows), error);
}

// A keyword takes as many rows as its longer text has lines. For example, 3 French lines and 1
// English line give 3 rows. Each row carries ENTREE r+1, MOT_CLE only on the first, and an empty
// English cell from value() past the end. A keyword with no text still gets one row.
std::shared_ptr<ReportTable> keywordRows(Dataset& list)
{
    QStringList names{QStringLiteral("ENTREE"), QStringLiteral("MOT_CLE"), QStringLiteral("DESCRIP"),
                      QStringLiteral("ANGLAIS")};
    QVector<QVector<QVariant>> rows;
    for (int r = 0; r < list.recordCount(); ++r) {
        const QStringList french = wrapped(list.valueAt(r, list.fieldIndex(names[2])).toString(), kTextColumnWidth);
        const QStringList english = wrapped(list.valueAt(r, list.fieldIndex(names[3])).toString(), kTextColumnWidth);
        const int lines = qMax(1, qMax(french.size(), english.size()));
        for (int l = 0; l < lines; ++l)
            rows << QVector<QVariant>{r + 1, l == 0 ? list.valueAt(r, list.fieldIndex(names[1])) : QVariant(),
                                      french.value(l), english.value(l)};
    }
    addPageColumns(names, rows);
    return std::make_shared<ReportTable>(names, rows);
}

// The LEFT JOINs keep a work that has no texts or rates, with nulls in those columns. The aliases
// give the second and third rates the names the layout reads.
QString worksListStatement()
{
    return QStringLiteral(
        "SELECT t.CODE_INT, t.CODE_ACT, t.CODE_TRAV, t.TRAITEMENT, m.FRANCAIS, r.TAUX_AR, r.TAUX_SUBV AS TAUX_AR2, "
        "r.TAUX_TECH AS TAUX_AR3, r.BUDGET_AR, r.ENV_BUDGET "
        "FROM TRAVAUX t LEFT JOIN Mem_trav m ON m.CODE_INT = t.CODE_INT LEFT JOIN Taux r ON r.CODE_INT = t.CODE_INT "
        "ORDER BY t.CODE_ACT, t.CODE_INT, r.ENV_BUDGET");
}

// Names are uppercased so the layout's references match them whatever case the query returns. The
// rows are copied into new vectors so that addPageColumns() can extend them.
std::shared_ptr<ReportTable> worksRows(const QSqlDatabase& db)
{
    std::shared_ptr<ReportTable> read = ReportTable::select(db, worksListStatement());
    QStringList names = read->fieldNames();
    for (QString& n : names) n = n.toUpper();
    QVector<QVector<QVariant>> rows;
    for (int r = 0; r < read->rowCount(); ++r) {
        QVector<QVariant> row;
        for (int c = 0; c < names.size(); ++c) row << read->value(r, c);
        rows << row;
    }
    addPageColumns(names, rows);
    return std::make_shared<ReportTable>(names, rows);
}

std::unique_ptr<RenderedReport> keywordList(Dataset& list, QString* error)
{
    return render(QStringLiteral(":/reference/keyword_list.kreport"), keywordRows(list), error);
}

// A DatasetError raised while reading the works becomes the returned message. keywordList() reads
// from a dataset already open and catches nothing.
std::unique_ptr<RenderedReport> worksList(const QSqlDatabase& db, QString* error)
{
    try {
        return render(QStringLiteral(":/reference/works_list.kreport"), worksRows(db), error);
    } catch (const DatasetError& e) {
        *error = QStringLiteral("La liste des travaux ne peut pas être lue.\n%1").arg(e.text);
        return nullptr;
    }
}

} // namespace ReferenceReports

// Lays the list out once before building the dialog. On failure the message is shown, and no
// dialog is made.
ReferenceReportPreview* ReferenceReportPreview::create(const Renderer& renderer, QWidget* parent)
{
    QString error;
    std::unique_ptr<RenderedReport> pages = renderer(&error);
    if (!pages) {
        Messages::show(error);
        return nullptr;
    }
    return new ReferenceReportPreview(renderer, std::move(pages), parent);
}

ReferenceReportPreview::ReferenceReportPreview(Renderer renderer, std::unique_ptr<RenderedReport> pages, QWidget* parent)
    : QDialog(parent), renderer_(std::move(renderer)), pages_(std::move(pages))
{
    setWindowTitle(pages_->title());
    auto* bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Imprimer..."), this, &ReferenceReportPreview::printReport);
    bar->addSeparator();
    view_ = new KReportView(this);
    view_->setDocument(pages_->document());
    position_ = new QLabel(this);
    // Called at construction and after each page move, so the label follows the view.
    auto showPosition = [this] {
        position_->setText(QStringLiteral("  Page %1 de %2  ").arg(view_->currentPage()).arg(view_->pageCount()));
    };
    bar->addAction(QStringLiteral("Page précédente"), this, [this, showPosition] { view_->moveToPreviousPage(); showPosition(); });
    bar->addAction(QStringLiteral("Page suivante"), this, [this, showPosition] { view_->moveToNextPage(); showPosition(); });
    bar->addWidget(position_);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Fermer"), this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(view_, 1);
    resize(1000, 760);
    showPosition();
}

ReferenceReportPreview::~ReferenceReportPreview() = default;

int ReferenceReportPreview::pageCount() const { return view_->pageCount(); }

// Cancelling the printer dialog prints nothing. The list is laid out again for the printer, and a
// failure shows its message.
void ReferenceReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    QString error;
    std::unique_ptr<RenderedReport> copy = renderer_(&error);
    if (copy) ReportOutput(printer, copy->title()).writeOnly(copy.get(), error);
    else Messages::show(error);
}
