#pragma once
// The year closing, without a screen: the invoiced lines of a year (the first four characters of
// their invoice number) move from Banque_f to the history Banque_h with the two-digit year as
// their state, and every execution report that still has lines not invoiced takes the new date
// (reports whose lines are all invoiced keep theirs). All of it in one transaction; only the lines
// copied are deleted (by ID).
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace YearClosing {

// The columns of Banque_f that the history keeps (REJETE and TRAITE stay behind).
const QStringList& archivedColumns();

struct Result {
    bool done = false;
    int archived = 0;
    int redated = 0;
};

// Why the year box's text cannot be closed, in French ("" when its first four characters are
// digits): said before the closing's question, and again by close().
QString yearProblem(const QString& yearText);

// yearText: the year box (its first four characters must be digits; else refused with a
// message, nothing written). afterCopy runs between the copy and the deletion (tests put a
// failure there).
Result close(const QSqlDatabase& db, const QString& yearText, const QDate& newReportDate,
             const std::function<void()>& afterCopy = {});

// The year box's first value: the year before today's.
QString defaultYear(const QDate& today);

} // namespace YearClosing
