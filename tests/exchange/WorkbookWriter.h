#pragma once
// Field-form workbooks for the import tests, written by an outside writer (openpyxl): each sheet
// a header row then data rows; a QString cell is text, a number cell a number, a QDate a date
// cell, a null QVariant an empty cell.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace WorkbookWriter {

struct SheetRows {
    QString name;
    QStringList header;
    QList<QVariantList> rows;
};

// False with the writer's output when python3 or openpyxl is missing.
bool write(const QString& path, const QList<SheetRows>& sheets, QString* output);

// Several workbooks written by one run of the writer (a run costs about a second on a loaded
// machine): for the tests that import one spoiled workbook per case.
struct Book {
    QString path;
    QList<SheetRows> sheets;
};
bool writeAll(const QList<Book>& books, QString* output);

} // namespace WorkbookWriter
