#pragma once
// Writes a management plan's rows into the six work tables and deletes them by print-job key.
// Each value is converted to its column's type (empty text to nothing in number and date
// columns); an optional column the table lacks is skipped, any other missing column is an error.
#include <QSqlDatabase>
#include <QString>

#include "documents/PlanRows.h"

namespace PlanRowWriter {

// All rows in one transaction: on an error (DatasetError, French) none is written.
void write(const QSqlDatabase& db, const PlanRowSet& rows);

// Deletes the job's rows from the six work tables, in one transaction; rows of other keys stay.
void deleteJob(const QSqlDatabase& db, const QString& jobKey);

} // namespace PlanRowWriter
