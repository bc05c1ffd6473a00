#pragma once
// The main database's tables: created when the database is new, upgraded by numbered steps
// otherwise. Running it again changes nothing.
#include <QSqlDatabase>
#include <QString>

namespace MainSchema {
// Creates or upgrades the schema; false with a French message in error when a step failed (the
// steps done before it stay, each step being one transaction).
bool ensure(const QSqlDatabase& db, QString* error = nullptr);
} // namespace MainSchema
