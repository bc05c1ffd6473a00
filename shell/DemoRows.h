#pragma once
// Appends rows to one table through one prepared statement with bound values, for the demonstration
// data; a failure throws DemoRows::Error with the engine's message.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

class DemoRows {
public:
    struct Error : std::runtime_error {
        explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text(text) {}
        QString text;
    };

    DemoRows(const QSqlDatabase& db, const QString& table, const QStringList& columns);
    // One row: one value per column, in the columns' order (QVariant() for none).
    void add(const QVariantList& values);
    int count() const { return count_; }

private:
    QSqlQuery query_;
    QString table_;
    int columns_ = 0;
    int count_ = 0;
};
