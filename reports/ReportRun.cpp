/*
 * Carries out one report call. run() turns a page code into a template choice and reads the job's
 * work-table rows into pipelines; runTemplate() takes a named template and the caller's statement
 * instead. Both then go through output(), which loads and titles the template and hands it to the
 * designer, a shared PDF output, one PDF file, the default printer or the preview. choice_ is set
 * before reset(), which clears everything else of the earlier call. render() lays out a fresh copy
 * each time, so printOn() and the screens can call it repeatedly.
 */
#include "reports/ReportRun.h"

#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportPipelines.h"
#include "reports/ReportRenderer.h"
#include "shell/Global_v.h"

ReportRun::ReportRun(ReportSettings settings) : settings_(std::move(settings)) {}

ReportRun::~ReportRun() = default;

QString ReportRun::missingTemplateMessage(const QString& fullName)
{
    return QStringLiteral("Formulaire ") + fullName + QStringLiteral(" inexistant");
}

std::shared_ptr<const ReportPipelines> ReportRun::pipelines() const { return pipelines_; }

// choice_ and settings_ are left alone: callers set choice_ just before calling this.
void ReportRun::reset()
{
    paper_.clear();
    templatePath_.clear();
    template_ = QDomDocument();
    templateRead_ = {};
    title_.clear();
    pipelines_.reset();
}

bool ReportRun::findTemplate(const QString& name)
{
    // A code that names no template shows the message with an empty name.
    const QString expected = name.isEmpty() ? QString() : Paths::join({settings_.dataRoot, "RTM", name});
    templatePath_ = expected.isEmpty() ? QString() : Paths::findExisting(expected);
    if (templatePath_.isEmpty()) {
        Messages::show(missingTemplateMessage(expected));
        return false;
    }
    return true;
}

ReportRun::Outcome ReportRun::run(const QString& mode, int pageCode, const QString& jobKey, bool toPdf,
                                  const QString& pdfFile, ReportScreens& screens)
{
    choice_ = PageCatalogue::choose(pageCode);
    reset();
    // An ignored page code ends without any message, but after reset(), so the earlier call's
    // template and rows are already gone.
    if (choice_.ignored) return Outcome::Nothing;
    if (!findTemplate(choice_.templateName)) return Outcome::MissingTemplate;
    if (!loadRows(jobKey)) return Outcome::Failed;
    return output(mode, toPdf, pdfFile, screens);
}

ReportRun::Outcome ReportRun::runTemplate(const QString& mode, const QString& templateName, const TemplateRows& rows,
                                          bool toPdf, const QString& pdfFile, ReportScreens& screens)
{
    choice_ = PageCatalogue::PageChoice();
    choice_.templateName = templateName;
    reset();
    // The caller's name goes through Paths::safeFileName before it is joined under <dataRoot>/RTM.
    if (!findTemplate(Paths::safeFileName(templateName))) return Outcome::MissingTemplate;
    paper_ = rows.paper;
    try {
        ReportPipelines::Tables tables;
        tables.main = ReportTable::select(settings_.db, rows.sql, rows.values);
        // For label templates the selected rows are regrouped into label rows before they become
        // the main table.
        if (rows.labels) tables.main = labelRows(*tables.main);
        // Unlike loadRows, no pictures root is passed here.
        pipelines_ = std::make_shared<ReportPipelines>(std::move(tables), choice_.code, QString());
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("Les données du rapport ne peuvent pas être lues : ") + e.text);
        return Outcome::Failed;
    }
    return output(mode, toPdf, pdfFile, screens);
}

ReportRun::Outcome ReportRun::output(const QString& mode, bool toPdf, const QString& pdfFile, ReportScreens& screens)
{
    QString error;
    // The document may be the one cached by an earlier load; templateRead_ records what was read,
    // for the designer's save.
    if (!ReportRenderer::loadTemplate(templatePath_, &template_, &error, &templateRead_)) {
        Messages::show(error);
        return Outcome::Failed;
    }
    title_ = ReportRenderer::title(template_, templatePath_);
    // The designer returns before the paper replacement below, so it always works on the
    // template's own page size.
    if (settings_.administrator) {
        screens.design(*this);
        return Outcome::Designed;
    }
    // The caller's paper for this print only: the designer keeps the template's own.
    if (!paper_.isEmpty()) {
        template_ = template_.cloneNode(true).toDocument();  // the loaded template is shared with later loads
        QDomElement style = ReportRenderer::content(template_).firstChildElement(QStringLiteral("report:page-style"));
        // A template without a report:page-style element keeps its size and gets no message.
        if (!style.isNull()) style.setAttribute(QStringLiteral("report:page-size"), paper_);
    }
    // With a shared output the pdfFile argument is not used and nothing is finished here; the
    // pages are only appended.
    if (toPdf && settings_.pdfOutput) {
        std::unique_ptr<RenderedReport> report = render(&error);
        if (!report || !settings_.pdfOutput->add(*report)) {
            Messages::show(report ? settings_.pdfOutput->error() : error);
            return Outcome::Failed;
        }
        return Outcome::PagesAdded;
    }
    if (toPdf) {
        if (pdfFile.trimmed().isEmpty()) {
            Messages::show(QStringLiteral("Aucun fichier PDF n'a été indiqué : le rapport n'a pas été écrit."));
            return Outcome::Failed;
        }
        std::unique_ptr<RenderedReport> report = render(&error);
        // writeOnly shows the message on failure: renderError when report is null, otherwise the
        // output's own error.
        return ReportOutput(Paths::native(pdfFile), title_).writeOnly(report.get(), error) ? Outcome::PdfWritten
                                                                                          : Outcome::Failed;
    }
    // Any mode other than "I" falls through to the preview.
    if (mode == QLatin1String("I")) return screens.printDirect(*this) ? Outcome::Printed : Outcome::Failed;
    screens.preview(*this);
    return Outcome::Previewed;
}

bool ReportRun::loadRows(const QString& jobKey)
{
    using PageCatalogue::WorkTable;
    // Every work-table statement is bound with the job key under "guid"; only the owners list is
    // bound to the session key instead.
    const QVariantMap job{{"guid", jobKey}};
    auto rows = [&](const WorkTable& table) -> std::shared_ptr<ReportTable> {
        // An unset work table gives a null table rather than an empty one.
        if (!table.isSet()) return nullptr;
        auto read = ReportTable::select(settings_.db, PageCatalogue::statement(table), job);
        // Tables numbered by property are regrouped on the NO_ACT and NO_PROP columns with
        // numberedByProperty.
        if (!table.numberedByProperty.isEmpty())
            read->orderByGroup({QStringLiteral("NO_ACT"), QStringLiteral("NO_PROP")}, table.numberedByProperty);
        return read;
    };
    try {
        ReportPipelines::Tables tables;
        // The registration page prints the owners list of the selection, whatever the job.
        // Only this run's selection: other workstations fill Sel_mult too.
        tables.main = choice_.ownersList
                          ? ReportTable::select(settings_.db, PageCatalogue::ownersListStatement(),
                                                {{QStringLiteral("Cle_session"), Global_v::Cle_session}})
                          : rows(choice_.main);
        tables.second = rows(choice_.second);
        for (int i = 0; i < choice_.companions.size(); ++i)
            tables.companions.insert(PageCatalogue::companionPipelineName(i), rows(choice_.companions[i]));
        pipelines_ = std::make_shared<ReportPipelines>(std::move(tables), choice_.code, settings_.imagesRoot);
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("Les données du rapport ne peuvent pas être lues : ") + e.text);
        return false;
    }
    return true;
}

std::unique_ptr<RenderedReport> ReportRun::render(QString* error) const
{
    // Guards calls made before a successful run or after a failed one.
    if (!pipelines_ || template_.isNull()) {
        *error = QStringLiteral("Aucun rapport n'est chargé.");
        return nullptr;
    }
    if (choice_.main.numberedByProperty.isEmpty())
        return ReportRenderer::render(ReportRenderer::content(template_), pipelines_->createDataSource(), title_, error);
    // Each property of a plan's list page laid out on its own: its pages carry its own heading
    // and end with its own totals (the engine's nested groups would close every group at each
    // stand).
    QVector<KReportDataSource*> sources;
    // Each group of main rows gets its own data source; renderParts takes all of them over, even
    // when a part fails.
    for (const auto& rows : pipelines_->mainTable()->splitBy({QStringLiteral("NO_ACT"), QStringLiteral("NO_PROP")}))
        sources << pipelines_->withMainRows(rows)->createDataSource();
    return ReportRenderer::renderParts(ReportRenderer::content(template_), sources, title_, error);
}

bool ReportRun::printOn(QPrinter& printer) const
{
    QString error;
    // A new layout for each print, because a rendered report can go to one output only.
    std::unique_ptr<RenderedReport> report = render(&error);
    return ReportOutput(printer, title_).writeOnly(report.get(), error);
}
