#pragma once
// Conditions and orders that users write or build in the list dialogs, read as a small language
// (columns, = <> < > <= >=, IN (…), Is [Not] Null, LIKE, NOT, AND, OR, parentheses, "…" and '…'
// texts, numbers, #dates#, True/False) and rebuilt for the statement: every column is checked
// against the tables the statement reads, every value is bound, and texts compare without regard
// to case and to blanks on the right (the builder pads values to the field width). Anything else
// is refused with a French message before a query runs, so no typed text can change what the
// statement does.
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "reports/ConditionText.h"

namespace ConditionParser {

// What both engines run in reasonable time. SQLite nests every AND and OR one level deeper and
// stops at 1000 levels, and its prepare grows faster than the values of an IN list; the builder's
// conditions and the works dialogs' stay far below these.
constexpr int MaxTerms = 200;       // comparisons, IN, LIKE and Is Null
constexpr int MaxValues = 2000;     // values of the whole condition
constexpr int MaxLength = 1000000;  // characters

struct Table {
    QString name;  // as the statement names it, without brackets: "Inf_prod", "Action"
    QString alias; // the letter the statement gives it, or the name itself
};
using Tables = QList<Table>;

// The tables of the last FROM part of a statement (up to its WHERE), joins included.
Tables tablesOf(const QString& statement);

// The condition, whole, between parentheses, with "?" for its values. An "AND" that opens it (the
// works dialogs start their clauses with one) is dropped; an "AND" alone is no condition and is
// refused, as is a condition beyond the limits above. Throws DatasetError with a French message
// naming what could not be read; a blank condition gives an empty text.
ConditionText::Bound parse(const QString& condition, const Tables& tables, const QSqlDatabase& db);

// An ORDER BY list: checked columns separated by commas, each optionally followed by ASC or DESC.
QString order(const QString& order, const Tables& tables, const QSqlDatabase& db);

} // namespace ConditionParser
