// Every field of every shipped template names a column that its page's work table has in the main
// schema, a second-pipeline column, or a picture or text holder.
#include <QDomDocument>
#include <QSet>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "billing/TransferSelection.h"
#include "reports/CatalogueCodes.h"
#include "reports/FieldExpression.h"
#include "reports/LetterValues.h"
#include "reports/PageCatalogue.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPictures.h"
#include "reports/ReportTemplates.h"
#include "reports/SummaryCoverage.h"
#include "shell/MainSchema.h"

namespace {

QSet<QString> upper(const QStringList& names)
{
    QSet<QString> set;
    for (const QString& name : names) set.insert(name.toUpper());
    return set;
}

QSet<QString> columns(const QSqlDatabase& db, const PageCatalogue::WorkTable& table)
{
    if (!table.isSet()) return {};
    const QSqlRecord record = db.record(table.table);
    QStringList names;
    for (int i = 0; i < record.count(); ++i) names << record.fieldName(i);
    return upper(names);
}

// The columns a field's data source reads: the name itself, or those named inside a form or total
// ("monnaie(somme(Total1, NO_ACT))").
QStringList sourceColumns(const QString& source)
{
    if (const auto expression = FieldExpression::parse(source)) {
        QStringList names;
        for (const QString& column : expression->columns()) names << column.toUpper();
        return names;
    }
    return {source.toUpper()};
}

} // namespace

TEST(TemplateColumns, FieldsNameColumnsOfTheirWorkTables)
{
    TestSupport::SqliteDb sqlite;
    QString error;
    ASSERT_TRUE(MainSchema::ensure(sqlite.db(), &error)) << error;
    QVector<int> codes = {30, 31, 32, 33, 34, 35, 1999};
    for (int model = 0; model <= 5; ++model) {
        for (int page = 1; page <= 11; ++page) codes << 1000 + 100 * model + page;
        codes << 9001 + 100 * model;
    }
    const QSet<QString> holders = upper(ReportPictures::imageHolders() + ReportPictures::textHolders());
    QSet<QString> checked;
    for (int code : codes) {
        const PageCatalogue::PageChoice choice = PageCatalogue::choose(code);
        QSet<QString> main = columns(sqlite.db(), choice.main);
        if (choice.ownersList)
            main = upper(ReportTable::select(sqlite.db(), PageCatalogue::ownersListStatement())->fieldNames());
        ASSERT_FALSE(main.isEmpty()) << code;
        const QSet<QString> second = columns(sqlite.db(), choice.second);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(ReportTemplates::defaultTemplate(choice.templateName))) << choice.templateName;
        checked.insert(choice.templateName);
        QStringList unknown;
        for (const QString tag : {"report:field", "report:image", "report:text"}) {
            const QDomNodeList items = document.elementsByTagName(tag);
            for (int i = 0; i < items.size(); ++i) {
                for (const QString& source :
                     sourceColumns(items.at(i).toElement().attribute("report:item-data-source"))) {
                    const bool known = main.contains(source) || holders.contains(source)
                                       || (source.startsWith("BDEPIPELINE2.") && second.contains(source.mid(13)));
                    if (!known) unknown << source;
                }
            }
        }
        EXPECT_TRUE(unknown.isEmpty()) << choice.templateName << ": " << unknown.join(", ");
    }
    // The catalogue's templates: the columns of the rows their request answers (on an empty
    // database), the lot picture, and the same columns under the component's pipeline name.
    QTemporaryDir root;
    ReportTemplates::installDefaults(root.path());
    CatalogueSettings settings;
    settings.db = sqlite.db();
    settings.dataRoot = root.path();
    const ReportCatalogue catalogue(settings);
    for (const char* code : {"P1", "P3", "P4", "P5", "L1", "L2", "L3", "L4", "A1", "M1", "C1", "C2", "E1", "X1", "RT1",
                             "RT2", "RT4", "RT5", "RT6", "RT7", "RT8", "RT9", "RP1", "RP2", "HP1"}) {
        CatalogueRequest request;
        request.Choix_rap = code;
        request.Metat = QString(code) == "RT6" ? "\"EX\"," : "\"PS\",";
        const CatalogueAnswer answer = catalogue.prepare(request);
        ASSERT_TRUE(answer.ok()) << code << ": " << answer.error;
        QSet<QString> main = upper(answer.rows->fieldNames()) + upper(LetterValues::names());
        main.insert("VUE_LOT");
        main.insert("TITRE_RAPPORT"); // the report's name, for a template two reports share
        main.insert(QString(SummaryCoverage::Field).toUpper()); // what a works summary covers
        for (const QString& column : answer.rows->fieldNames()) main.insert((answer.code.pipeline + '.' + column).toUpper());
        const QString name = answer.code.templateName + ".rtm";
        QDomDocument document;
        ASSERT_TRUE(document.setContent(ReportTemplates::defaultTemplate(name))) << name;
        checked.insert(name);
        QStringList unknown;
        for (const QString tag : {"report:field", "report:image", "report:text"}) {
            const QDomNodeList items = document.elementsByTagName(tag);
            for (int i = 0; i < items.size(); ++i) {
                for (const QString& source :
                     sourceColumns(items.at(i).toElement().attribute("report:item-data-source")))
                    if (!main.contains(source)) unknown << source;
            }
        }
        // Groups break on columns of the rows too.
        const QDomNodeList groups = document.elementsByTagName("report:group");
        for (int i = 0; i < groups.size(); ++i) {
            const QString column = groups.at(i).toElement().attribute("report:group-column").toUpper();
            if (!main.contains(column)) unknown << column;
        }
        EXPECT_TRUE(unknown.isEmpty()) << name << ": " << unknown.join(", ");
    }
    // Templates that windows print over their own work table: the field-visit forms and letters
    // (with the lot photo) over paf_visi, the tax report and its letter over rap_taxe.
    const QSet<QString> visits = columns(sqlite.db(), {"paf_visi"}) + QSet<QString>{"VUE_PRESC"} +
                                 upper(LetterValues::names());
    // The tax report's own values: the period chosen and the letterhead.
    const QSet<QString> taxes = columns(sqlite.db(), {"rap_taxe"}) + QSet<QString>{"PERIODE_DEBUT", "PERIODE_FIN"} +
                                upper(LetterValues::names());
    // The view print: the one row the main window makes (the view, its legend and scale).
    const QSet<QString> view{"PPIMAGE1", "LEGENDE", "PPLABEL1"};
    // The transfer window's prints: the invoice lines with the invoice's values, each line's
    // reductions and payee, and the sending agency; the dispatch list's rows.
    const QSet<QString> invoice = upper(TransferLines::query(sqlite.db(), TransferLoading::invoiceSql(false), {""}).columns) +
                                  QSet<QString>{"NUMERO_FACTURE", "DATE_FACTURE", "SOMME_STOTAL", "SOMME_TOTAL",
                                                "REDUCTIONS", "BENEFICIAIRE"} +
                                  upper(LetterValues::names());
    const QSet<QString> dispatch{"NO_PRESC", "NOM_PROD", "CODE_ACT", "TRAITEMENT", "SUPERFICIE", "TITRE"};
    const std::pair<const char*, const QSet<QString>*> own[] = {
        {"facture.rtm", &invoice}, {"reclamat.rtm", &invoice}, {"Envoi_presc.rtm", &dispatch},
        {"visit_1.rtm", &visits}, {"visit_2.rtm", &visits}, {"visit_3.rtm", &visits}, {"L_visit1.rtm", &visits},
        {"L_visit2.rtm", &visits}, {"L_visit3.rtm", &visits}, {"rap_tax1.rtm", &taxes}, {"rap_tax2.rtm", &taxes},
        {"Lettre_t.rtm", &taxes}, {"Imp_vue.rtm", &view}};
    for (const auto& [name, known] : own) {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(ReportTemplates::defaultTemplate(name))) << name;
        checked.insert(name);
        QStringList unknown;
        for (const QString tag : {"report:field", "report:image", "report:text"}) {
            const QDomNodeList items = document.elementsByTagName(tag);
            for (int i = 0; i < items.size(); ++i) {
                for (const QString& source :
                     sourceColumns(items.at(i).toElement().attribute("report:item-data-source")))
                    if (!known->contains(source)) unknown << source;
            }
        }
        EXPECT_TRUE(unknown.isEmpty()) << name << ": " << unknown.join(", ");
    }
    EXPECT_EQ(checked.size(), ReportTemplates::names().size());
}

TEST(TemplateColumns, APrescriptionPrintsEveryColumnItsJobWrites)
{
    TestSupport::SqliteDb sqlite;
    QString error;
    ASSERT_TRUE(MainSchema::ensure(sqlite.db(), &error)) << error;
    QSet<QString> printed;
    QDomDocument document;
    ASSERT_TRUE(document.setContent(ReportTemplates::defaultTemplate("Pres_1a.rtm")));
    const QDomNodeList fields = document.elementsByTagName("report:field");
    for (int i = 0; i < fields.size(); ++i)
        for (const QString& column : sourceColumns(fields.at(i).toElement().attribute("report:item-data-source")))
            printed.insert(column);
    // The job key, the row keys and the owner's social insurance number are not for the page.
    const QSet<QString> unprinted{"ID", "RGUID", "NAS_PROD"};
    QStringList missing;
    for (const auto& [table, prefix] : {std::pair<QString, QString>{"paf_pres1", ""}, {"paf_pres2", "BDEPIPELINE2."}})
        for (const QString& column : columns(sqlite.db(), {table}))
            if (!unprinted.contains(column) && !printed.contains(prefix + column) &&
                !(prefix.isEmpty() && printed.contains("BDEPIPELINE1." + column)))
                if (!(table == "paf_pres2" && column == "NO_PRESC")) missing << table + "." + column;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ");
}
