// Every field of every shipped template names a column that its page's work table has in the main
// schema, a second-pipeline column, or a picture or text holder.
#include <QDomDocument>
#include <QSet>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "reports/PageCatalogue.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPictures.h"
#include "reports/ReportTemplates.h"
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
                const QString source = items.at(i).toElement().attribute("report:item-data-source").toUpper();
                const bool known = main.contains(source) || holders.contains(source)
                                   || (source.startsWith("BDEPIPELINE2.") && second.contains(source.mid(13)));
                if (!known) unknown << source;
            }
        }
        EXPECT_TRUE(unknown.isEmpty()) << choice.templateName << ": " << unknown.join(", ");
    }
    EXPECT_EQ(checked.size(), ReportTemplates::names().size());
}
