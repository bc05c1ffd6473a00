#pragma once
// The maintenance operations of the choice-list window's second page, over the main database
// without any window: recoding a lot column, importing the stock codes from a dBASE file and
// renumbering an invoice. Each runs in one transaction with every value bound, and answers the
// message the window shows ("" when the operation ends without one).
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace ReferenceMaintenance {

struct Outcome {
    bool done = false;
    QString message;
};

// The radio group's items, in order; their index chooses the column.
QStringList recodingChoices(); // "de municipalité", "de cadastre", "de sous région écologique"
// MUNICIP, UNITE_C or REG_ECOL for a choice index; "" outside the list.
QString recodingColumn(int choice);

// Replaces oldCode by newCode in the chosen column of every lot (Inf_prop), the record rules
// bypassed. Refused with nothing changed: missing input (either code empty or no choice), a new
// code wider than the column's codes or with blanks at its ends, a municipality or cadastral unit
// that its table lacks (the lists join on it), a sub-region that the Reg_Eco table of the
// validation database of one of the lots' agencies lacks, or whose lots have no agency to check
// it (the provincial validation reads it there), an old code that no lot carries. A sub-region is
// stored as that table writes it. The message of success counts the lots.
// A code that the lots carry already (the same, or typed in other letters that its table writes
// as they carry it) is refused too: nothing would change.
Outcome recode(const QSqlDatabase& db, int choice, const QString& oldCode, const QString& newCode);
// Reads what recode() would do, without writing: its refusal, or (done) the question to ask
// first, naming the codes and counting the lots.
Outcome recodingQuestion(const QSqlDatabase& db, int choice, const QString& oldCode, const QString& newCode);

// The columns the stock import copies, as text, under the same names.
QStringList stockColumns(); // NO_STOCK ESSENCE TYPE CC PROV PEPIN

// Empties Stock_98 and copies every row of the dBASE file into it. All or nothing: a file that
// cannot be read or lacks one of the columns is refused before anything is deleted, and a row that
// cannot be written leaves the table as it was. An empty file empties the table.
Outcome importStock(const QSqlDatabase& db, const QString& dbfPath);

// The width of the invoice numbers (Facture.NUMERO, Banque_f.NO_FACT).
constexpr int InvoiceNumberWidth = 10;

// Renames the invoice oldNumber to newNumber and every line of it with it, current (Banque_f) and
// archived by a year closing (Banque_h), all or nothing; the message counts the lines moved.
// Refused: no invoice chosen, an empty new number or one without the form the invoicing gives
// (ten characters, a year first), a number some invoice already has (its own included), or that
// lines of either table still carry.
Outcome renumberInvoice(const QSqlDatabase& db, const QString& oldNumber, const QString& newNumber);
// Reads what renumberInvoice() would do, without writing: its refusal, or (done) the question to
// ask first, counting the lines that would follow.
Outcome renumberingQuestion(const QSqlDatabase& db, const QString& oldNumber, const QString& newNumber);

} // namespace ReferenceMaintenance
