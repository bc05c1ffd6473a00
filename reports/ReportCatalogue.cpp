/*
 * Answers a catalogue request in two stages: prepare finds the template, checks the server and
 * fills the rows inside one transaction according to the code's kind, and run shows prepare's
 * error or hands the answer to the programming grid, the designer, the archive or the preview,
 * then builds the map result. CataloguePrint binds a loaded template to an answer; its data source
 * chains CatalogueValues, which supplies the report title, the summary coverage,
 * pipeline-qualified columns and the lot picture, with the letterhead values. labelRows reshapes
 * records three to a row for the label templates.
 */
#include "reports/ReportCatalogue.h"

#include <QApplication>
#include <QUuid>

#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ServerConnection.h"
#include "reports/CatalogueFills.h"
#include "reports/CatalogueStatements.h"
#include "reports/LetterValues.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPictures.h"
#include "reports/ReportRenderer.h"
#include "reports/SummaryCoverage.h"
#include "platform/WaitCursor.h"

namespace {

const QString LotPicture = QStringLiteral("Vue_lot");
const QString ReportTitle = QStringLiteral("Titre_rapport");
// The number of records labelRows places side by side on one row.
const int LabelsAcross = 3;

// Columns named with the component's pipeline ("BDEPipeline1.NOM_PROD"), the lot picture, the
// report's name in capitals (the heading of a template two reports share) and what a summary covers.
class CatalogueValues : public ReportExtraValues {
public:
    CatalogueValues(std::shared_ptr<const ReportTable> rows, QString pipeline, QString imagesRoot, QString title,
                    QString coverage)
        : rows_(std::move(rows)), pipeline_(std::move(pipeline)), imagesRoot_(std::move(imagesRoot)),
          title_(std::move(title)), coverage_(std::move(coverage)) {}

    // Names are tried in order: the title, the summary coverage, a pipeline-qualified column, then
    // the lot picture; for any other name found stays false and an empty value is returned.
    QVariant value(int row, const QString& name, bool* found) const override
    {
        *found = false;
        if (name.compare(ReportTitle, Qt::CaseInsensitive) == 0) {
            *found = true;
            return title_.toUpper();
        }
        if (name.compare(QLatin1String(SummaryCoverage::Field), Qt::CaseInsensitive) == 0) {
            *found = true;
            return coverage_;
        }
        const int dot = name.indexOf('.');
        // dot > 0 rejects a name that starts with a dot; with pipeline "BDEPipeline1", the name
        // "bdepipeline1.NOM_PROD" reads column NOM_PROD of the current row, whatever the case of
        // the prefix.
        if (dot > 0 && !pipeline_.isEmpty() && name.left(dot).compare(pipeline_, Qt::CaseInsensitive) == 0) {
            *found = true;
            return rows_->value(row, name.mid(dot + 1));
        }
        if (name.compare(LotPicture, Qt::CaseInsensitive) != 0) return {};
        *found = true;
        // From here the lot picture counts as found even when it cannot be shown: no images root
        // or no file gives an empty value.
        if (imagesRoot_.isEmpty()) return {};
        // <No_act><No_prop>.jpg, the name kept inside JPG_PAF whatever the record holds.
        const QString name2 = rows_->value(row, "No_act").toString() + rows_->value(row, "No_prop").toString().trimmed()
                              + QStringLiteral(".jpg");
        const QString file = Paths::findExisting(Paths::join({imagesRoot_, "JPG_PAF", Paths::safeFileName(name2)}));
        return file.isEmpty() ? QVariant() : QVariant(ReportPictures::readImage(file));
    }

    QStringList names() const override
    {
        // The three fixed names are always listed; qualified columns are added only when the code
        // has a pipeline.
        QStringList names{LotPicture, ReportTitle, QLatin1String(SummaryCoverage::Field)};
        if (!pipeline_.isEmpty())
            for (const QString& c : rows_->fieldNames()) names << pipeline_ + '.' + c;
        return names;
    }

private:
    std::shared_ptr<const ReportTable> rows_;
    QString pipeline_;
    QString imagesRoot_;
    QString title_;
    QString coverage_;
};

} // namespace

// Each field name is repeated with suffixes _1 to _3, and output row r/3 takes records r, r+1 and
// r+2; seven records give three rows, the last holding record 7 in its _1 columns. With no records
// the names remain and there are no rows.
std::shared_ptr<ReportTable> labelRows(const ReportTable& records)
{
    const QStringList fields = records.fieldNames();
    QStringList names;
    for (int k = 1; k <= LabelsAcross; ++k)
        for (const QString& f : fields) names << f + '_' + QString::number(k);
    QVector<QVector<QVariant>> rows;
    for (int r = 0; r < records.rowCount(); r += LabelsAcross) {
        // The row is sized for all three records, so slots past the last record keep an invalid
        // QVariant.
        QVector<QVariant> row(names.size());
        for (int k = 0; k < LabelsAcross && r + k < records.rowCount(); ++k)
            for (int c = 0; c < fields.size(); ++c) row[k * fields.size() + c] = records.value(r + k, c);
        rows.append(row);
    }
    return std::make_shared<ReportTable>(names, std::move(rows));
}

CataloguePrint::CataloguePrint(const CatalogueAnswer& answer, QDomDocument document, QString imagesRoot,
                               SharedFile::Stamp read)
    : answer_(answer), document_(std::move(document)), read_(std::move(read)), imagesRoot_(std::move(imagesRoot))
{
    // A report printed through another's template goes by its own name.
    title_ = answer_.code.title.isEmpty() ? ReportRenderer::title(document_, answer_.templatePath) : answer_.code.title;
}

KReportDataSource* CataloguePrint::createDataSource() const
{
    // An answer without rows still gets an empty table, so the data source always has one.
    auto rows = answer_.rows ? answer_.rows : std::make_shared<ReportTable>();
    // The catalogue's own values come first in the chain, the letterhead values second.
    auto own = std::make_shared<CatalogueValues>(rows, answer_.code.pipeline, imagesRoot_, answer_.code.title,
                                                    answer_.coverage);
    return new ReportDataSource(rows, std::make_shared<ChainedValues>(
                                          QVector<std::shared_ptr<const ReportExtraValues>>{own, answer_.letter}));
}

std::unique_ptr<RenderedReport> CataloguePrint::render(QString* error) const
{
    if (answer_.code.captions.isEmpty())
        return ReportRenderer::render(ReportRenderer::content(document_), createDataSource(), title_, error);
    // The report's own captions on a copy: the template stays as the designer shows and saves it.
    QDomDocument own = document_.cloneNode(true).toDocument();
    const QDomNodeList labels = own.elementsByTagName(QStringLiteral("report:label"));
    for (int i = 0; i < labels.size(); ++i) {
        QDomElement label = labels.at(i).toElement();
        // Pairs are applied in order to the same label, so with pairs A→B then B→C a caption "A"
        // ends as "C".
        for (const auto& [from, to] : answer_.code.captions)
            if (label.attribute(QStringLiteral("report:caption")) == from) label.setAttribute(QStringLiteral("report:caption"), to);
    }
    return ReportRenderer::render(ReportRenderer::content(own), createDataSource(), title_, error);
}

bool CataloguePrint::printOn(QPrinter& printer) const
{
    QString error;
    std::unique_ptr<RenderedReport> report = render(&error);
    return ReportOutput(printer, title_).writeOnly(report.get(), error);
}

ReportCatalogue::ReportCatalogue(CatalogueSettings settings) : settings_(std::move(settings)) {}

QString ReportCatalogue::archivePath() const
{
    // The archive always sits at the data root under a fixed name.
    return Paths::resolve(Paths::join(settings_.dataRoot, QStringLiteral("qzarchive.raf")));
}

namespace {

// Why the report the user asked for cannot be prepared, naming it as the menu does.
QString refusal(const CatalogueCodes::Code& code, const QString& why)
{
    const QString name = CatalogueCodes::caption(code);
    // Without a menu caption for the code, a generic subject is used instead.
    return (name.isEmpty() ? QStringLiteral("Le rapport demandé")
                           : QStringLiteral("Le rapport « %1 »").arg(name))
           + QStringLiteral(" ne peut pas être préparé : ") + why;
}

} // namespace

CatalogueAnswer ReportCatalogue::prepare(const CatalogueRequest& request) const
{
    using CatalogueCodes::Kind;
    CatalogueAnswer answer;
    answer.code = CatalogueCodes::lookup(request.Choix_rap);
    const Kind kind = answer.code.kind;

    // The programming grid prints no template, so only the other kinds need one.
    if (kind != Kind::Programming) {
        // A trimmed Autre_rtm overrides the code's own template; otherwise the code's template
        // name is looked for in the RTM folder.
        if (!request.Autre_rtm.trimmed().isEmpty())
            answer.wantedTemplate = Paths::native(request.Autre_rtm.trimmed());
        else if (!answer.code.templateName.isEmpty())
            answer.wantedTemplate = Paths::join({settings_.dataRoot, "RTM", answer.code.templateName + ".rtm"});
        // With neither, the path stays empty and the message names an empty file.
        answer.templatePath = answer.wantedTemplate.isEmpty() ? QString() : Paths::findExisting(answer.wantedTemplate);
        if (answer.templatePath.isEmpty()) {
            answer.error = QStringLiteral("Formulaire ") + answer.wantedTemplate + QStringLiteral(" inexistant");
            return answer;
        }
    }

    // The context carries a fresh UUID text for this request and the works codes read from
    // Mtravaux; it is built before the server is checked.
    FillContext context{request, settings_, answer.code, QUuid::createUuid().toString(QUuid::WithoutBraces),
                        CatalogueArgs::worksCodes(request.Mtravaux)};
    QString unreachable;
    // The server is checked before any transaction opens; its reason is given through refusal,
    // with no rows.
    if (!ServerConnection::ready(settings_.db, &unreachable)) {
        answer.error = refusal(answer.code, unreachable);
        return answer;
    }
    try {
        // Every fill, the rows and the letterhead are read inside one transaction; a DatasetError
        // from any step lands in the catch below.
        inTransaction(settings_.db, [&] {
            FillResult result;
            switch (kind) {
            case Kind::Programming:
                result.statement = CatalogueStatements::programming(request, settings_.db);
                break;
            case Kind::List:
                result.statement = CatalogueStatements::list(answer.code, request, settings_.db);
                // Lists and the RP2 stock run their statement here and read its rows directly,
                // without a work table.
                result.rows = WorkRows::select(settings_.db, result.statement);
                result.mapField = CatalogueStatements::listMapField(answer.code.listLetter);
                break;
            case Kind::WorksList: result = CatalogueFills::worksList(context); break;
            case Kind::ByInvoice: result = CatalogueFills::byInvoice(context); break;
            case Kind::Summary:
                result = CatalogueFills::summary(context);
                // Only a summary carries a coverage text for its heading.
                answer.coverage = SummaryCoverage::text(request);
                break;
            case Kind::History: result = CatalogueFills::history(context); break;
            case Kind::Plants:
                if (answer.code.code == QLatin1String("RP2")) {
                    result.statement = CatalogueStatements::plantStock(request, settings_.db);
                    result.rows = WorkRows::select(settings_.db, result.statement);
                } else {
                    result = CatalogueFills::plants(context);
                }
                break;
            // An unknown code leaves result empty: no rows, no statement and no error.
            case Kind::Unknown: break;
            }
            answer.rows = result.rows;
            // The letterhead and date values are read for today inside the same transaction.
            answer.letter = LetterValues::read(settings_.db, QDate::currentDate());
            answer.statement = result.statement;
            answer.workTable = result.workTable;
            answer.mapField = result.mapField;
        });
    } catch (const DatasetError& e) {
        // An error answer carries no rows, so nothing from a failed fill is printed.
        answer.rows.reset();
        answer.error = refusal(answer.code, e.text);
        return answer;
    }
    // Label codes are reshaped after the transaction, and only when there are rows.
    if (answer.code.labels && answer.rows) answer.rows = labelRows(*answer.rows);
    return answer;
}

ReportCatalogue::Outcome ReportCatalogue::run(const CatalogueRequest& request, CatalogueScreens& screens,
                                              MapResultLayer* map) const
{
    CatalogueAnswer answer;
    {
        // The wait cursor lasts only for prepare, so it is gone before a message is shown.
        WaitCursor wait;
        answer = prepare(request);
    }
    if (!answer.ok()) {
        Messages::show(answer.error);
        // MissingTemplate only when no template was found for a kind that needs one; a server or
        // data error on a found template is Failed.
        return answer.templatePath.isEmpty() && answer.code.kind != CatalogueCodes::Kind::Programming
                   ? Outcome::MissingTemplate
                   : Outcome::Failed;
    }
    if (answer.code.kind == CatalogueCodes::Kind::Programming) {
        screens.programming(answer.statement);
        return Outcome::Programming;
    }
    QDomDocument document;
    QString error;
    SharedFile::Stamp read;
    // The template is loaded only after prepare succeeded; its stamp goes to CataloguePrint for
    // the designer.
    if (!ReportRenderer::loadTemplate(answer.templatePath, &document, &error, &read)) {
        Messages::show(error);
        return Outcome::Failed;
    }
    const CataloguePrint print(answer, document, settings_.imagesRoot, read);
    Outcome outcome = Outcome::Previewed;
    // The administrator always gets the designer, even when the request asks for the archive.
    if (settings_.administrator) {
        screens.design(print);
        outcome = Outcome::Designed;
    } else if (request.Ok_archive) {
        std::unique_ptr<RenderedReport> report;
        {
            WaitCursor wait;
            report = print.render(&error);
        }
        ReportOutput output(archivePath(), print.title());
        // A failed render stops before the archive is touched and shows the render's message;
        // otherwise a failed add or finish shows the output's.
        if (!report || !output.add(*report) || !output.finish()) {
            Messages::show(report ? output.error() : error);
            return Outcome::Failed;
        }
        outcome = Outcome::Archived;
    } else {
        screens.preview(print);
    }
    // The map result follows the designer, the archive or the preview alike, only when the setting
    // is on, a layer is given and the answer has a map field and rows.
    if (settings_.mapResult && map && !answer.mapField.isEmpty() && answer.rows)
        MapResult::build(*answer.rows, answer.mapField, settings_.layers, *map);
    return outcome;
}
