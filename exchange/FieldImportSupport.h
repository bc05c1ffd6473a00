#pragma once
// What the field-form imports of stands, reports and plans share: a failure carrying the sheet it
// came from, the guard that labels a sheet's errors, and the display of the datasets switched off
// for the length of an import.
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class Dataset;

namespace FieldWorkbook {
struct Sheet;
class Workbook;
}
namespace SchemaDefinition {
struct Column;
}

namespace FieldImportSupport {

struct Failure {
    QString sheet;
    QString text;
    // FieldWorkbook::sheetError of the sheet and text
    QString message() const;
};

// Runs fn; a DatasetError it throws becomes a Failure of that sheet.
void guard(const QString& sheet, const std::function<void()>& fn);

// Throws DatasetError when the sheet has data rows but lacks the column.
void requireColumn(const FieldWorkbook::Sheet& sheet, const QString& column);

// A workbook value checked against the main database's column (table, column): a number for a
// numeric column, a date for a date column, no longer than a text column's width. Throws
// DatasetError saying what is wrong; both engines then refuse the same values, before anything
// is written.
void checkValue(const QString& table, const QString& column, const QVariant& value);
// The same against a column definedColumn found once for many rows (nullptr: any value goes).
void checkValue(const SchemaDefinition::Column* column, const QVariant& value);
// The main database's column (table, column); nullptr when its definition has none.
const SchemaDefinition::Column* definedColumn(const QString& table, const QString& column);

// Tells the rows of the workbook's sheets that went past their range (one message, when any).
void tellLeftOut(const FieldWorkbook::Workbook& workbook);

// Disables the datasets' controls while it lives (those already disabled stay so).
class ControlsOff {
public:
    explicit ControlsOff(const QVector<Dataset*>& datasets);
    ~ControlsOff();
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

private:
    QVector<Dataset*> disabled_;
};

} // namespace FieldImportSupport
