#pragma once
// Appends rows to one table through one prepared INSERT with bound values: the fast way for work
// tables that a command fills with many rows. Column names are checked before they go into the
// statement; values are converted as the dataset layer stores them (dates as text on SQLite).
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

class RowInserter {
public:
    // Throws DatasetError when a name is not a plain name or the statement cannot be prepared.
    RowInserter(const QSqlDatabase& db, const QString& table, const QStringList& columns);
    // One value per column, in the columns' order (QVariant() for none); throws DatasetError.
    void add(const QVariantList& values);
    int count() const { return count_; }
    const QStringList& columns() const { return columns_; }

private:
    QSqlQuery query_;
    QString table_;
    QStringList columns_;
    bool postgres_ = false;
    int count_ = 0;
};
