#pragma once
// A carry-over onto the server costs seconds per program start: the databases one start carried
// over are kept on the test server as templates, and later starts on the same demonstration copy
// them (CREATE DATABASE … TEMPLATE), as many times as they like, in any test program of the run.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace CarriedOverCopies {

// The names the copies of the demonstration stamped so are kept under, one per database.
QStringList kept(const QString& stamp, int databases);
// Makes each database of to a copy of the one of from; false (nothing to undo) when none is kept.
bool copy(const QSqlDatabase& admin, const QStringList& from, const QStringList& to);
// Keeps copies of the databases of from under the names of as (those of older stamps dropped).
// A start that does not manage it only leaves the next start to carry over again.
void keep(const QSqlDatabase& admin, const QStringList& from, const QStringList& as);

} // namespace CarriedOverCopies
