#pragma once
// A dataset's filter text, read once and tested on each row: conditions "FIELD op value" with the
// operators =, <>, <, >, <=, >=, LIKE (wildcards * and %) and IS [NOT] NULL, joined by AND, OR, NOT
// and parentheses. Values are quoted text ('L''Heureux'), numbers, #yyyy-mm-dd# dates, TRUE/FALSE or
// NULL. Text compares without regard to case; a number against a Boolean column compares truth
// (so "Actif = 1" keeps rows stored as 1 or -1); a null column matches only IS NULL / = NULL.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class DatasetFilter {
public:
    // Throws DatasetError with a French message when the text cannot be read. An empty text keeps
    // every row.
    explicit DatasetFilter(const QString& text);
    ~DatasetFilter();
    DatasetFilter(const DatasetFilter&) = delete;
    DatasetFilter& operator=(const DatasetFilter&) = delete;

    bool isEmpty() const { return !root_; }
    // Ties the names to columns: column(name) answers an index or -1 (then DatasetError), isBoolean
    // tells the Boolean columns.
    void bind(const std::function<int(const QString&)>& column, const std::function<bool(int)>& isBoolean);
    bool matches(const QVariant* row, int size) const;  // the row's size cells

    struct Node;
private:
    std::unique_ptr<Node> root_;
};
