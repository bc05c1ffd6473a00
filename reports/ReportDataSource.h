#pragma once
// What a report reads: a table of rows read once from the database, and the report engine's data
// source over it. Column names are found whatever their case (PostgreSQL answers in lower case,
// the templates were written in upper or mixed case).
#include <KReportDataSource>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

#include "reports/FieldExpression.h"

class QSqlQuery;

class ReportTable {
public:
    ReportTable() = default;
    ReportTable(const QStringList& names, QVector<QVector<QVariant>> rows);

    // Runs a statement with named parameters bound (":guid" ← values["guid"]) and keeps every row.
    // Throws DatasetError with the engine's message.
    static std::shared_ptr<ReportTable> select(const QSqlDatabase& db, const QString& sql,
                                               const QVariantMap& values = {});
    // Keeps every row an executed query still has to give.
    static std::shared_ptr<ReportTable> readAll(QSqlQuery& query);

    int rowCount() const { return rows_.size(); }
    QStringList fieldNames() const { return names_; }
    int fieldIndex(const QString& name) const; // -1 when absent
    QVariant value(int row, int column) const;  // invalid outside the table
    QVariant value(int row, const QString& name) const;
    // First row whose field equals text without regard to case; -1 when none.
    int find(const QString& field, const QString& text) const;
    // The rows of each group (same texts in groupColumns) together, the groups in the order of
    // their first row, and inside a group in the counting order of numberColumn
    // (TextTests::compareNumbered); rows that tie keep their order.
    void orderByGroup(const QStringList& groupColumns, const QString& numberColumn);
    // The runs of consecutive rows that share the texts of groupColumns, each a table of its own
    // (one empty table when there is no row).
    QVector<std::shared_ptr<ReportTable>> splitBy(const QStringList& groupColumns) const;

private:
    QStringList names_;
    QHash<QString, int> index_; // upper-case name → column
    QVector<QVector<QVariant>> rows_;
};

// Values that are not columns of the table: other pipelines' columns, per-record pictures.
class ReportExtraValues {
public:
    virtual ~ReportExtraValues() = default;
    // The value of name for the table's row; found false when the name means nothing here.
    virtual QVariant value(int row, const QString& name, bool* found) const = 0;
    virtual QStringList names() const = 0;
};

// The report engine walks this; the engine deletes it after each rendering, so every rendering
// gets a fresh one over the same shared rows. A field may name a column or a form or total of
// columns (FieldExpression).
class ReportDataSource : public KReportDataSource, private FieldRows {
public:
    explicit ReportDataSource(std::shared_ptr<const ReportTable> table,
                              std::shared_ptr<const ReportExtraValues> extra = {});

    bool open() override;
    bool close() override;
    bool moveNext() override;
    bool movePrevious() override;
    bool moveFirst() override;
    bool moveLast() override;
    qint64 at() const override;
    qint64 recordCount() const override;
    int fieldNumber(const QString& field) const override;
    QStringList fieldNames() const override;
    QVariant value(int pos) const override;
    QVariant value(const QString& field) const override;
    QStringList dataSourceNames() const override;

    // Numbers and dates as the program writes them, null as an empty text; other values as they are.
    static QVariant display(const QVariant& value);

private:
    int rowCount() const override { return table_->rowCount(); }
    QVariant raw(int row, const QString& column) const override;

    std::shared_ptr<const ReportTable> table_;
    std::shared_ptr<const ReportExtraValues> extra_;
    int row_ = 0;
    // A move past the last row keeps it current and the one back lands on it again, as on a
    // cursor: the engine steps back once at the end before closing its groups.
    bool pastEnd_ = false;
    mutable FieldExpressions expressions_;
};
