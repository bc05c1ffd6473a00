#pragma once
// What the print jobs' row builders read and write. A source row is one record as the sheet or a
// query holds it, taken without moving any cursor; a work row is the list of columns a builder
// fills, written in one statement with each value turned into its column's kind.
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QSqlField>
#include <QSqlRecord>
#include <QVector>

#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

class Dataset;
class RowInserter;

// One record by column name, names compared without regard to case. Empty when nothing was found.
class SourceRow {
public:
    SourceRow() = default;
    void set(const QString& name, const QVariant& value) { values_.insert(name.toUpper(), value); }
    QVariant value(const QString& name) const { return values_.value(name.toUpper()); }
    // The program's text form ("" for null; numbers with "."; dates yyyy-MM-dd).
    QString text(const QString& name) const;
    bool found() const { return !values_.isEmpty(); }

    // The current record of a dataset (its edit buffer while it is edited); empty when closed or
    // empty. The cursor does not move.
    static SourceRow current(const Dataset& ds);
    // Every visible row of a dataset in its order, the row being edited as edited. No move.
    static QList<SourceRow> rows(const Dataset& ds);
    // The first row of a statement with bound values; empty when none.
    static SourceRow first(const QSqlDatabase& db, const QString& sql, const QVariantMap& values);
    // Every row of a statement with bound values.
    static QList<SourceRow> all(const QSqlDatabase& db, const QString& sql, const QVariantMap& values);

private:
    QHash<QString, QVariant> values_;
};

// The columns of one work-table row in the order they were filled; a column set twice keeps its
// last value. Names are kept in capitals.
class WorkRow {
public:
    void set(const QString& column, const QVariant& value);
    bool has(const QString& column) const { return values_.contains(column.toUpper()); }
    QVariant value(const QString& column) const { return values_.value(column.toUpper()); }
    QString text(const QString& column) const;
    const QStringList& columns() const { return order_; }

private:
    QStringList order_;
    QHash<QString, QVariant> values_;
};

namespace PrintRows {

// A fresh print-job key: 36 characters, upper-case hexadecimal groups joined by hyphens; never
// empty and never the previous key.
QString newKey(const QString& previous = QString());

// Whether a table has a column, without regard to case (optional columns of older work tables).
bool hasColumn(const QSqlDatabase& db, const QString& table, const QString& column);

// Appends the row: text columns receive the value's text form, numeric columns its number (whole
// columns rounded half to even), date columns its date; an empty value leaves the column empty.
// Throws DatasetError with a French message for a column the table lacks or a value that is not
// a number where one is needed.
void insert(const QSqlDatabase& db, const QString& table, const WorkRow& row);

// The same for many rows of one table: its columns are read once, and the statement of each set
// of columns is prepared once (the rows of a table mostly fill the same columns).
class TableWriter {
public:
    TableWriter(const QSqlDatabase& db, const QString& table);
    ~TableWriter();
    bool hasColumn(const QString& column) const;  // without regard to case
    void insert(const WorkRow& row);

private:
    QSqlDatabase db_;
    QString table_;
    QSqlRecord record_;
    // One prepared statement per set of columns, with the table's fields of those columns.
    struct Statement {
        std::unique_ptr<RowInserter> inserter;
        QVector<QSqlField> fields;
    };
    std::map<QStringList, Statement> statements_;
};

// Copies source fields into work columns, as {column, field} pairs.
using ColumnPairs = std::initializer_list<std::pair<const char*, const char*>>;
void copy(WorkRow& row, const SourceRow& source, ColumnPairs pairs);

// The lot's columns of a technical document's main row (unit, tenure, cadastre, municipality,
// rang, photos, sheet): the prescription and the execution report print them alike.
void fillLot(WorkRow& main, const SourceRow& lot, const SourceRow& municipality, const SourceRow& cadastre);

// Deletes the rows of a key from each table, in the given order.
void deleteKey(const QSqlDatabase& db, const QStringList& tables, const QString& key);

// Reference lookups of the print jobs, each on its table's key without regard to case; an empty
// row when nothing matches (never the row some dataset happened to stand on).
class References {
public:
    explicit References(const QSqlDatabase& db) : db_(db) {}
    SourceRow municipality(const QString& codeMunic) const;
    SourceRow cadastralUnit(const QString& codeCadas) const;
    SourceRow constants() const;                                   // the first row of constant
    SourceRow standType(const QString& codePeup) const;
    SourceRow species(const QString& codeEss) const;
    SourceRow works(const QString& codeInt) const;                 // catalogue TRAVAUX
    SourceRow rate(const QString& envBudget, const QString& codeInt) const;
    SourceRow owner(const QString& noAct) const;
    SourceRow prescription(const QString& noPresc) const;

private:
    SourceRow byKey(const QString& table, const QString& column, const QString& key) const;
    QSqlDatabase db_;
};

} // namespace PrintRows
