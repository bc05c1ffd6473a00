#pragma once
// What the transfer window loaded: an invoice (its Facture row and its invoiced lines, from
// Banque_f or, when the year closing archived them, Banque_h) or a dispatch (its prescribed lines
// for the destination it was loaded for). The validation and the transfers take it explicitly;
// nothing reads a widget or a shared current row.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Rows of a query with its column names; values found by name without regard to case (PostgreSQL
// answers in lower case).
class TransferLines {
public:
    QStringList columns;
    QVector<QVariantList> rows;

    int size() const { return rows.size(); }
    bool isEmpty() const { return rows.isEmpty(); }
    int column(const QString& name) const; // -1 when the query has no such column
    bool has(const QString& name) const { return column(name) >= 0; }
    // The value; throws DatasetError with a French message when the query lacks the column.
    QVariant value(int row, const QString& name) const;
    QString text(int row, const QString& name) const { return value(row, name).toString(); }

    // Runs the statement with its bound values.
    static TransferLines query(const QSqlDatabase& db, const QString& sql, const QVariantList& values);
};

struct TransferSelection {
    enum class Destination { Administratif = 0, Forestier = 1, Bureau = 2 };

    bool loaded = false;
    bool modeEnvoi = false;            // false: an invoice; true: a dispatch
    QString number;                    // the invoice's NUMERO or the dispatch number
    Destination destination = Destination::Administratif; // the one the dispatch was loaded for
    qlonglong factureId = 0;           // the invoice's Facture row
    QDate factureDate;
    bool fromHistory = false;          // the invoice's lines were read from Banque_h
    int droppedLines = 0;              // invoice lines that the joins dropped (missing records)
    TransferLines lines;               // the lines dataset (invoice or administrative dispatch)
    TransferLines second;              // the other destinations' dataset (Vo_select)

    // The lines the administrative commands work on are loaded: an invoice, or a dispatch loaded
    // for "Sigga - Administratif".
    bool administrative() const { return loaded && (!modeEnvoi || destination == Destination::Administratif); }
    // What the grid shows.
    const TransferLines& shown() const { return administrative() || !loaded ? lines : second; }
    // Characters 5-6 of the loaded number: the adviser (CONS_FOR) part that invoicing put there.
    QString adviser() const { return number.mid(4, 2); }
};

namespace TransferLoading {

// The lines query of an invoice: "F.No_fact = ?" bound, Banque_h without the state condition.
QString invoiceSql(bool history, const QString& orderBy = QString());
QString administrativeDispatchSql();
QString forestDispatchSql();
QString officeDispatchSql();
QString defaultInvoiceOrder();  // "F.No_fact,D.Nom_prod,F.No_presc,F.Code_Act"
QString printInvoiceOrder();    // "F.No_fact,F.Code_Act,D.Nom_prod"

// Loads the invoice of the Facture row. The history lines are read only when Banque_f holds no
// invoiced line of the number. Throws DatasetError.
TransferSelection invoice(const QSqlDatabase& db, qlonglong factureId);
// An invoice is empty when no line of Banque_f or Banque_h carries its number.
bool isEmptyInvoice(const QSqlDatabase& db, const QString& number);
// The French message for dropped lines, empty when none.
QString droppedLinesMessage(const TransferSelection& selection);
// Deletes the Facture row (bound key). Throws DatasetError.
void deleteInvoice(const QSqlDatabase& db, qlonglong factureId);

TransferSelection dispatch(const QSqlDatabase& db, const QString& noEnvoi, TransferSelection::Destination destination);

// Re-reads the administrative lines of the selection with another ordering (the prints).
TransferLines reloadLines(const QSqlDatabase& db, const TransferSelection& selection,
                          const QString& orderBy = QString());

} // namespace TransferLoading
