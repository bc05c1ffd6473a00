#pragma once
// What the transfer window's two grids and its lists show, without a screen: the loaded lines'
// columns with their French titles, the rejection list's cells, the line a rejection points at,
// and the choices the window offers (templates, envelopes, invoices, dispatches).
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include "billing/AdministrativeValidation.h"
#include "billing/InvoiceCorrections.h"
#include "billing/TransferSelection.h"

namespace TransferGrid {

struct Column {
    QString field;     // the loaded query's column
    int chars = 0;     // the width the values take, in characters
    QString title;     // what the user reads
    int queryColumn = -1;
};

// The lines grid's columns the loaded query holds, in the grid's order; the others are not shown.
QVector<Column> lineColumns(const TransferLines& lines);
// A value as the grids show it (dates as yyyy-mm-dd, numbers with a point).
QString cellText(const QVariant& value);
// A line's cell in its column: amounts (sub-total, total, reductions) to the cent, the quantity
// with the decimals its amounts are made from (two to three), the others as cellText(value).
QString cellText(const Column& column, const QVariant& value);

// The rejection list's cells: the line's record, the prescription, the message, the owner.
QStringList rejectionCells(const Rejection& rejection);
// The loaded line (from 0) that the rejection list's row points at; the first line for the
// empty row, never past the last line.
int lineOfRejection(const QVector<Rejection>& listed, int row, int lineCount);

// The loaded line as the corrections read it (its ID, prescription, report, codes and lot).
InvoiceCorrections::CurrentLine currentLine(const TransferLines& lines, int row);
// "Transfert vers banque_f" for the loaded invoice, under the agency code answered.
InvoiceCorrections::HistoryReturn historyReturn(const TransferSelection& selection, const QString& agencyCode,
                                                const QDate& today);

// What the window offers when it opens.
struct Choices {
    QStringList templates;       // the report templates of the data root and its RTM folder (paths)
    QStringList envelopes;       // ENV_BUDG descriptions
    QVector<qlonglong> invoiceIds;
    QStringList invoiceLabels;   // "number    date", newest first
    QStringList dispatches;      // dispatch numbers, newest first
};
// Throws DatasetError.
Choices choices(const QSqlDatabase& db, const QString& dataRoot);
// An invoice as the drop-down lists it.
QString invoiceLabel(const QString& number, const QVariant& date);

} // namespace TransferGrid
