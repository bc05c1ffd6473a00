#pragma once
// Invoice and dispatch numbers: the year of the date (4), the agency's adviser number CONS_FOR (2)
// and the last four digits of the agency counter (NO_FACTURE for invoices, NEXT_ENVOI for
// dispatches). The counter holds the next number to give.
//
// A number is taken inside the transaction that uses it: the counter rows of the agency code are
// locked first, in one order on every workstation, then read, and advanced by the same
// transaction, so two workstations never get one number.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace InvoiceNumbering {

enum class Kind { Invoice, Dispatch };

// A refusal told to the user; nothing was written.
class Refused : public std::runtime_error {
public:
    explicit Refused(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

// "2023" + "07" + "0012". Throws Refused for a CONS_FOR not of two characters, a counter that is
// not a whole number or an invalid date. An empty counter gives "0000".
QString build(const QDate& date, const QString& consFor, const QVariant& counter);

// The form a number typed by hand must have, as build() makes them: ten characters, the first
// four a year that a typed date may hold (the year closing archives the lines by them). "" when it has it, else what is wrong,
// in French, without an ending.
QString formProblem(const QString& number);

// The agency row that numbers for the chosen one (Agence.ID): the chosen row itself, or the first
// agency row (lowest CODE) when the chosen row's ACTIF_FACT is "N".
struct NumberingRow {
    qlonglong id = 0;
    QString code;
    QString consFor;
    QVariant invoiceCounter;  // NO_FACTURE
    QVariant dispatchCounter; // NEXT_ENVOI
};
NumberingRow numberingRow(const QSqlDatabase& db, qlonglong chosenAgencyId); // throws Refused

// The number the window shows for the chosen agency row and date (nothing is written).
QString propose(const QSqlDatabase& db, Kind kind, qlonglong chosenAgencyId, const QDate& date);

// Whether the number is given already: Facture, NO_FACT of Banque_f and Banque_h for invoices,
// NO_ENVOI of Inf_pres for dispatches.
bool exists(const QSqlDatabase& db, Kind kind, const QString& number);

// Inside the caller's transaction, as its first statement (on SQLite a read before it would pin an
// older snapshot): locks the counter rows of the numbering row's CODE, reads the counter and
// builds the number. advance() then writes counter + 1 to every row of that CODE.
struct Taken {
    QString number;
    QString code;
    qlonglong next = 1;
};
Taken take(const QSqlDatabase& db, Kind kind, const NumberingRow& row, const QDate& date);
void advance(const QSqlDatabase& db, Kind kind, const Taken& taken);

} // namespace InvoiceNumbering
