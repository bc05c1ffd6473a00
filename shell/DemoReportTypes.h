#pragma once
// What the demonstration data adds for the execution-report sheet: type reports of a few works,
// whose "Automatique" fills a report, and one executed works line without its map polygon.
#include <QSqlDatabase>

namespace DemoReportTypes {

// Inside the demonstration data's transaction; throws DemoRows::Error.
void write(const QSqlDatabase& db);

} // namespace DemoReportTypes
