#pragma once
// The field-form workbook (temp_kizeo.xlsx): one record of a field form as sheets, one sheet per
// kind of row. A sheet is read as a range, "A1:AE2": the first row names the columns, each further
// row of the range is a data row, nothing beyond the range is read (the rows left out are counted
// and told). Formula cells give the result the workbook stored, never a computed one; a formula
// stored without its result refuses the sheet. Sheet and column names match without regard to case.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace FieldWorkbook {

// One sheet range as a table. Numbers come as the program writes them ("2.5", "12"), date cells
// as QDate (QDateTime when they carry a time), text as text; an empty cell is an empty text.
struct Sheet {
    QString name;               // as asked by the importer
    QStringList columns;        // the range's first row
    QVector<QVector<QVariant>> rows;
    int leftOut = 0;            // rows holding something below the range, not read

    int column(const QString& name) const; // -1 when the sheet has no such column
    bool has(const QString& name) const { return column(name) >= 0; }
    QVariant value(int row, const QString& name) const;
    QString text(int row, const QString& name) const;
    // The value rule: true with the text when the column exists and its text is neither empty
    // nor "NaN" (exactly that spelling); a target keeps its value otherwise.
    bool take(int row, const QString& name, QString* text) const;
    // The same for the column at index column (as column() answers it).
    bool takeAt(int row, int column, QString* text) const;
    // The workbook's own row number of a data row (the header is row 1).
    static int workbookRow(int row) { return row + 2; }
};

class Workbook {
public:
    ~Workbook();
    // Opens the workbook; nullptr with a French message when it is missing or not a workbook.
    static std::unique_ptr<Workbook> open(const QString& path, QString* error);
    // Reads a sheet range ("A1:AE2"); throws DatasetError with a French message when the sheet or
    // the range is not there, or a cell of the range holds a formula without its stored result.
    Sheet read(const QString& sheet, const QString& range) const;
    QStringList sheetNames() const;
    // One French line per sheet read whose rows went past its range: how many were left out.
    const QStringList& leftOutNotices() const { return leftOut_; }

private:
    Workbook() = default;
    void* dataset_ = nullptr;
    QString path_;
    mutable QStringList leftOut_;
};

// The columns and rows a range covers: "A1:AE2" gives 31 columns and 1 data row. False when the
// text is not a range starting at A1.
bool parseRange(const QString& range, int* columns, int* dataRows);

// The messages of a sheet's failure, naming the sheet as the workbook does: "Une erreur est survenue
// dans la feuille « pres_mem » du classeur du formulaire terrain : <what>".
QString sheetError(const QString& sheet, const QString& what);
// What failed on a value: the column, the workbook row and the value cut to 50 characters.
QString valueError(const QString& column, int workbookRow, const QString& value, const QString& reason);

} // namespace FieldWorkbook
