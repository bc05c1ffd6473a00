#pragma once
// How the dataset layer reads a stored value whatever the engine gave back (SQLite hands out
// integers, reals and text; PostgreSQL typed values): as text in the program's formats, as a number,
// as a truth value, and as a key for finding rows.
#include <QString>
#include <QVariant>

namespace DatasetValue {

bool isNull(const QVariant& value);
// null → ""; numbers as Formats::number; dates yyyy-MM-dd (date-times with their time unless
// midnight); Booleans "1"/"0".
QString text(const QVariant& value);
// Numbers, numeric text ("12.5", "12,5") and Booleans; ok false otherwise (the answer is then 0).
double number(const QVariant& value, bool* ok = nullptr);
// Nonzero numbers, "-1", "true", "vrai", "oui", "o", "yes", "y", "t" (any case) are true.
bool truth(const QVariant& value);
bool isNumeric(const QVariant& value);  // stored as a number (not numeric text)
// Same stored value: numbers by value, dates by date, others by text; null only equals null.
bool same(const QVariant& a, const QVariant& b);
// The text under which locate and lookup find a value: numbers in one form whatever their type,
// dates yyyy-MM-dd, text as it is (folded when caseInsensitive), null apart from everything.
QString key(const QVariant& value, bool caseInsensitive);

} // namespace DatasetValue
