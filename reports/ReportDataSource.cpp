/*
 * ReportTable holds a query's column names and rows in memory, with an index by name that ignores
 * case; select binds named parameters positionally, readAll copies a forward-only query, and
 * orderByGroup and splitBy regroup rows by a key made of trimmed column texts. ReportDataSource is
 * the report engine's cursor over one table: open and the move methods keep row_ and a past-end
 * flag, and value tries an expression, then a table column, then the extra values, showing doubles
 * and dates as formatted text.
 */
#include "reports/ReportDataSource.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Formats.h"
#include "platform/TextTests.h"

#include <algorithm>

ReportTable::ReportTable(const QStringList& names, QVector<QVector<QVariant>> rows)
    : names_(names), rows_(std::move(rows))
{
    // Filled from the last name back so that the first of two names equal without case keeps the
    // index: names "a" and "A" both look up column 0.
    for (int i = names_.size() - 1; i >= 0; --i) index_.insert(names_[i].toUpper(), i); // first wins
}

std::shared_ptr<ReportTable> ReportTable::select(const QSqlDatabase& db, const QString& sql,
                                                 const QVariantMap& values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A parameter the caller leaves out reads as empty (NULL), as a report's unbound parameter does.
    const DatasetSql::Statement statement = DatasetSql::positional(sql);
    QVariantList bound;
    for (const QString& name : statement.names) {
        QVariant value;
        // The result of findParam is not used: a name missing from values keeps an invalid
        // QVariant, bound as NULL.
        DatasetSql::findParam(values, name, &value);
        bound << value;
    }
    DatasetSql::runPositional(query, statement.text, bound);
    return readAll(query);
}

std::shared_ptr<ReportTable> ReportTable::readAll(QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i) names << record.fieldName(i);
    QVector<QVector<QVariant>> rows;
    while (query.next()) {
        QVector<QVariant> row(names.size());
        for (int i = 0; i < names.size(); ++i) row[i] = query.value(i);
        rows.append(std::move(row));
    }
    return std::make_shared<ReportTable>(names, std::move(rows));
}

// An unknown name gives -1, which value turns into an invalid QVariant.
int ReportTable::fieldIndex(const QString& name) const { return index_.value(name.toUpper(), -1); }

QVariant ReportTable::value(int row, int column) const
{
    if (row < 0 || row >= rows_.size() || column < 0 || column >= names_.size()) return {};
    return rows_[row][column];
}

QVariant ReportTable::value(int row, const QString& name) const { return value(row, fieldIndex(name)); }

int ReportTable::find(const QString& field, const QString& text) const
{
    const int column = fieldIndex(field);
    if (column < 0) return -1;
    for (int row = 0; row < rows_.size(); ++row)
        if (rows_[row][column].toString().compare(text, Qt::CaseInsensitive) == 0) return row;
    return -1;
}

// Groups keep the order of their first appearance and, inside a group, rows are sorted by the
// number column's text through compareNumbered; keys A, B, A for rows 0 to 2 give ranks 0, 1, 0
// and the order 0, 2, 1.
void ReportTable::orderByGroup(const QStringList& groupColumns, const QString& numberColumn)
{
    QVector<int> groupColumnIndexes;
    for (const QString& name : groupColumns) groupColumnIndexes << fieldIndex(name);
    const int number = fieldIndex(numberColumn);
    QHash<QString, int> groupRank; // by key: the position of the group's first row
    QVector<int> rankOf(rows_.size());
    for (int row = 0; row < rows_.size(); ++row) {
        QString key;
        // Trimmed texts joined with QChar(1), so ("ab", "c") and ("a", "bc") stay different keys;
        // an unknown group column adds empty text.
        for (int c : groupColumnIndexes) key += value(row, c).toString().trimmed() + QChar(1);
        auto rank = groupRank.constFind(key);
        // A new key gets the count of keys before it as its rank.
        if (rank == groupRank.cend()) rank = groupRank.insert(key, groupRank.size());
        rankOf[row] = *rank;
    }
    QVector<int> order(rows_.size());
    for (int row = 0; row < order.size(); ++row) order[row] = row;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (rankOf[a] != rankOf[b]) return rankOf[a] < rankOf[b];
        // Without a number column no pair compares less, so the stable sort keeps each group's
        // rows in their first order.
        return number >= 0
               && TextTests::compareNumbered(rows_[a][number].toString(), rows_[b][number].toString()) < 0;
    });
    QVector<QVector<QVariant>> ordered;
    ordered.reserve(rows_.size());
    // Rows are moved out in the new order, and rows_ is replaced whole.
    for (int row : order) ordered.append(std::move(rows_[row]));
    rows_ = std::move(ordered);
}

// Only consecutive rows with equal keys share a part, so a key that comes back after another
// starts a new part; call orderByGroup first to have one part per group.
QVector<std::shared_ptr<ReportTable>> ReportTable::splitBy(const QStringList& groupColumns) const
{
    QVector<int> columns;
    for (const QString& name : groupColumns) columns << fieldIndex(name);
    auto keyOf = [&](int row) {
        QString key;
        for (int c : columns) key += value(row, c).toString().trimmed() + QChar(1);
        return key;
    };
    QVector<std::shared_ptr<ReportTable>> parts;
    for (int first = 0; first < rows_.size();) {
        const QString key = keyOf(first);
        int last = first;
        while (last + 1 < rows_.size() && keyOf(last + 1) == key) ++last;
        parts << std::make_shared<ReportTable>(names_, rows_.mid(first, last - first + 1));
        first = last + 1;
    }
    // An empty table still gives one empty part with the column names.
    if (parts.isEmpty()) parts << std::make_shared<ReportTable>(names_, QVector<QVector<QVariant>>());
    return parts;
}

ReportDataSource::ReportDataSource(std::shared_ptr<const ReportTable> table,
                                   std::shared_ptr<const ReportExtraValues> extra)
    : table_(table ? std::move(table) : std::make_shared<ReportTable>()), extra_(std::move(extra))
{
}

bool ReportDataSource::open()
{
    row_ = 0;
    pastEnd_ = false;
    return true;
}

bool ReportDataSource::close() { return true; }

bool ReportDataSource::moveNext()
{
    // Past the last row the cursor stays on it and only pastEnd_ is set; on an empty table row_
    // stays 0 and moveNext returns false at once.
    if (row_ + 1 >= table_->rowCount()) {
        pastEnd_ = true;
        return false;
    }
    ++row_;
    return true;
}

bool ReportDataSource::movePrevious()
{
    // Coming back from past the end lands on the last row, which row_ still holds, without moving
    // it.
    if (pastEnd_) {
        pastEnd_ = false;
        return table_->rowCount() > 0;
    }
    if (row_ <= 0) return false;
    --row_;
    return true;
}

bool ReportDataSource::moveFirst()
{
    row_ = 0;
    pastEnd_ = false;
    return table_->rowCount() > 0;
}

bool ReportDataSource::moveLast()
{
    // qMax keeps row_ at 0 for an empty table, which then answers false.
    row_ = qMax(0, table_->rowCount() - 1);
    pastEnd_ = false;
    return table_->rowCount() > 0;
}

qint64 ReportDataSource::at() const { return row_; }
qint64 ReportDataSource::recordCount() const { return table_->rowCount(); }
int ReportDataSource::fieldNumber(const QString& field) const { return table_->fieldIndex(field); }

QStringList ReportDataSource::fieldNames() const
{
    QStringList names = table_->fieldNames();
    if (extra_) names += extra_->names();
    return names;
}

// By position, formatted the same way as the lookup by name.
QVariant ReportDataSource::value(int pos) const { return display(table_->value(row_, pos)); }

QVariant ReportDataSource::raw(int row, const QString& field) const
{
    const int column = table_->fieldIndex(field);
    // A table column hides an extra value with the same name.
    if (column >= 0) return table_->value(row, column);
    if (!extra_) return {};
    bool found = false;
    const QVariant v = extra_->value(row, field, &found);
    return found ? v : QVariant();
}

QVariant ReportDataSource::value(const QString& field) const
{
    if (field.isEmpty()) return {};
    // Only names ending in ")" are looked for among the expressions; any other name goes straight
    // to the columns and extra values.
    if (field.endsWith(QLatin1Char(')')))
        if (const FieldExpression* expression = expressions_.find(field))
            return display(expression->evaluate(*this, row_));
    return display(raw(row_, field));
}

QStringList ReportDataSource::dataSourceNames() const { return {}; }

QVariant ReportDataSource::display(const QVariant& value)
{
    // An unknown name stays invalid, while a NULL column value shows as an empty string.
    if (!value.isValid()) return {};
    if (value.isNull()) return QString();
    switch (value.type()) {
    case QVariant::Double: return Formats::number(value.toDouble());
    case QVariant::Date: return Formats::date(value.toDate());
    case QVariant::DateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly midnight is shown as a date alone.
        return dt.time() == QTime(0, 0) ? Formats::date(dt.date()) : Formats::dateTime(dt);
    }
    default: return value;
    }
}
