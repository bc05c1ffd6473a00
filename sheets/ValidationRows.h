#pragma once
// Reading the validators' datasets without moving them: the current row (or edit buffer) by
// column name, and any row by position, so the sheets keep their row and no scroll event runs.
#include <QString>
#include <QVariant>

class Dataset;

namespace ValidationRows {

// Throws DatasetError with a French message when the dataset lacks the column.
QVariant current(const Dataset& ds, const QString& column);
QVariant at(const Dataset& ds, int row, const QString& column);

// A value as the program shows it: null → "", numbers with ".", dates yyyy-MM-dd.
QString text(const QVariant& value);
inline QString currentText(const Dataset& ds, const QString& column) { return text(current(ds, column)); }
inline QString textAt(const Dataset& ds, int row, const QString& column) { return text(at(ds, row, column)); }

// A whole number from a text or number; ok false for a text that is not one.
qlonglong toWhole(const QVariant& value, bool* ok = nullptr);

} // namespace ValidationRows
