#pragma once
// The quote database MDB/Bd1_be.mdb: quotes per prescribed works line, the category lists and
// the print selection. Its structure is completed when its connection opens: missing tables and
// columns are added, nothing is dropped or rewritten.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace QuoteDatabase {

// The seven categories: suffix of the list table and its columns (devis_<x>, Type_<x>,
// Description_<x>), the quote column, the window's label.
struct Category {
    const char* suffix;
    const char* column;
    const char* label;
};
const QVector<Category>& categories();

// Creates what is missing; false with a French message in error.
bool ensure(const QSqlDatabase& db, QString* error = nullptr);

} // namespace QuoteDatabase
