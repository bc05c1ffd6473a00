#pragma once
// The quote database MDB/Bd1_be.mdb (or, for several workstations, its database on the server):
// quotes per prescribed works line, the category lists and the print selection. Its structure is
// completed when its connection opens: missing tables and columns are added, nothing is dropped
// or rewritten.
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

// The same inside the transaction the caller holds (a carry-over onto a server commits or drops
// it as a whole). Throws DatasetError.
void ensureInOpenTransaction(const QSqlDatabase& db);

// The tables the structure makes.
QStringList tableNames();

} // namespace QuoteDatabase
