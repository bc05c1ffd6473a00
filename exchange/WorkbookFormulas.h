#pragma once
// Formula cells that a workbook holds without their result. A spreadsheet program stores the
// result beside each formula when it saves; a workbook written by a script often does not, and a
// reader then sees an empty cell where the form had a value. The cells are found in the sheet's
// own XML (the workbook's zip), read as a stream up to the last row wanted.
#include <QString>
#include <QStringList>

namespace WorkbookFormulas {

// The cells ("B3") of the sheet's range A1:<columns><lastRow> whose formula has no stored value,
// in reading order. Empty when there is none, or when the workbook's parts cannot be found (the
// sheet reader then says what is wrong).
QStringList withoutValue(const QString& xlsxPath, const QString& sheet, int columns, int lastRow);

} // namespace WorkbookFormulas
