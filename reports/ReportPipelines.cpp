/*
 * Answers the report engine's lookups of names that are not plain main-table columns. value splits
 * a dotted name into pipeline and column, then reads the main table at the current row, the second
 * table at the row matched by No_presc, or a companion table's first row. An undotted name is
 * matched to a picture or text holder, whose file content holderValue loads and caches for the
 * current row. Data sources made by createDataSource hold this object through shared_from_this.
 */
#include "reports/ReportPipelines.h"

#include "reports/ReportPictures.h"

namespace {
const QString MainPipeline = QStringLiteral("BDEPipeline1");
const QString SecondPipeline = QStringLiteral("BDEPipeline2");

// The holder's name as the picture rules write it, or empty when name is no holder.
QString canonicalHolder(const QString& name)
{
    // Returns the spelling from the holder lists, so the letter case the template uses does not
    // reach the file lookups.
    for (const QStringList* list : {&ReportPictures::imageHolders(), &ReportPictures::textHolders()})
        for (const QString& holder : *list)
            if (holder.compare(name, Qt::CaseInsensitive) == 0) return holder;
    return {};
}
} // namespace

ReportPipelines::ReportPipelines(Tables tables, int pageCode, const QString& imagesRoot)
    : tables_(std::move(tables)), pageCode_(pageCode), imagesRoot_(imagesRoot)
{
    if (!tables_.main) tables_.main = std::make_shared<ReportTable>();
    if (tables_.second) {
        const int column = tables_.second->fieldIndex("No_presc");
        // Walking backwards lets the earliest row overwrite later ones: rows 0 "A", 1 empty and 2
        // "a" give A → 0 and the shared row 1.
        for (int row = tables_.second->rowCount() - 1; row >= 0; --row) {
            const QString presc = tables_.second->value(row, column).toString().trimmed().toUpper();
            if (presc.isEmpty()) secondRowForAll_ = row;
            else secondRowByPresc_.insert(presc, row);
        }
    }
}

QVariant ReportPipelines::value(int row, const QString& name, bool* found) const
{
    *found = false;
    // Requires dot > 0: a name starting with a dot is not split and goes to the holder lookup.
    const int dot = name.indexOf('.');
    if (dot > 0) {
        const QString pipeline = name.left(dot);
        const QString column = name.mid(dot + 1);
        if (pipeline.compare(MainPipeline, Qt::CaseInsensitive) == 0) {
            *found = true;
            return tables_.main->value(row, column);
        }
        if (pipeline.compare(SecondPipeline, Qt::CaseInsensitive) == 0) {
            *found = true;
            if (!tables_.second) return {};
            const QString presc = tables_.main->value(row, "No_presc").toString().trimmed().toUpper();
            // With no match and no shared row the index is -1, which the table answers with an
            // invalid value.
            return tables_.second->value(secondRowByPresc_.value(presc, secondRowForAll_), column);
        }
        for (auto it = tables_.companions.cbegin(); it != tables_.companions.cend(); ++it) {
            if (it.key().compare(pipeline, Qt::CaseInsensitive) != 0) continue;
            *found = true;
            return it.value() ? it.value()->value(0, column) : QVariant();
        }
        // An unknown pipeline leaves found false, so the caller can look the name up elsewhere.
        return {};
    }
    const QString holder = canonicalHolder(name);
    if (holder.isEmpty()) return {};
    *found = true;
    return holderValue(row, holder);
}

QVariant ReportPipelines::holderValue(int row, const QString& holder) const
{
    // With no images root the holder is still reported found but shows nothing.
    if (imagesRoot_.isEmpty()) return {};
    // Moving to another row drops the previous row's contents, so only one row's files are held at
    // a time.
    if (row != filesRow_) {
        files_ = ReportPictures::filesFor(imagesRoot_, pageCode_,
                                          ReportPictures::RowKeys::fromRow(*tables_.main, row), *listings_);
        contents_.clear();
        filesRow_ = row;
    }
    const auto cached = contents_.constFind(holder);
    if (cached != contents_.cend()) return cached.value();
    const QString file = files_.value(holder);
    QVariant content;
    if (!file.isEmpty())
        content = ReportPictures::isTextHolder(holder) ? QVariant(ReportPictures::readText(file))
                                                       : QVariant(ReportPictures::readImage(file));
    // Empty results are cached too, so a missing file is not looked up again for this row.
    contents_.insert(holder, content);
    return content;
}

QStringList ReportPipelines::names() const
{
    QStringList names;
    if (tables_.second)
        for (const QString& column : tables_.second->fieldNames()) names << SecondPipeline + '.' + column;
    for (auto it = tables_.companions.cbegin(); it != tables_.companions.cend(); ++it)
        if (it.value())
            for (const QString& column : it.value()->fieldNames()) names << it.key() + '.' + column;
    names += ReportPictures::imageHolders();
    names += ReportPictures::textHolders();
    return names;
}

std::shared_ptr<ReportPipelines> ReportPipelines::withMainRows(std::shared_ptr<ReportTable> rows) const
{
    Tables tables = tables_;
    tables.main = std::move(rows);
    auto part = std::make_shared<ReportPipelines>(std::move(tables), pageCode_, imagesRoot_);
    // Shares the folder listings so the part does not list the folders again; its row caches start
    // empty.
    part->listings_ = listings_;
    return part;
}

KReportDataSource* ReportPipelines::createDataSource() const
{
    // shared_from_this needs this object to be owned by a shared_ptr, and the data source's copy
    // keeps it alive as long as the data source.
    return new ReportDataSource(tables_.main, shared_from_this());
}
