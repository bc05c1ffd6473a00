#pragma once
// Invoicing of executed works lines ("F") and dispatch of prescriptions ("P"), without a screen:
// the list and its total, the agency choice with its number proposal, the commit, the delay and
// the payee. Every command that writes several rows runs in one transaction on the connection
// it is given; lines are identified by their ID, never by their values.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "platform/Decimal.h"

class Dataset;

class Invoicing {
public:
    enum class Mode { Invoice, Dispatch };
    static Mode modeOf(const QString& option) { return option == QLatin1String("P") ? Mode::Dispatch : Mode::Invoice; }

    struct Filters {
        QString agency;        // CODE of the chosen agency row: the municipality's AGENCE starts with it
        QStringList tenures;   // items of the tenure list; their first three characters are the code
        QStringList envelopes; // budget envelopes
        QStringList works;     // CODE_ACT of the chosen works codes
        bool excludeWorks = false; // "Travaux à ne pas facturer"
    };

    // One row of the list as the commit needs it.
    struct Line {
        qlonglong id = 0;      // Banque_f.ID (invoice) or Banque_t.ID (dispatch)
        QString noPresc;
        QVariant superficie, tauxTech, tauxExec, redE, redT;
    };

    Invoicing(const QSqlDatabase& db, Mode mode) : db_(db), mode_(mode) {}
    Mode mode() const { return mode_; }

    // Lifts every delay of the mode: the delayed lines (prescriptions) come back in the list.
    void prepare();

    // The list query and its bound values.
    QString listSql(const Filters& filters, QVariantMap* values) const;
    // Reopens the dataset on the list query.
    void refresh(Dataset& list, const Filters& filters) const;
    // Invoice: area × (technical + execution rate) − both reductions; dispatch: prescribed area ×
    // both rates. Each line's amount to the cent (half to even, from the values' decimal texts) as
    // its invoice prints it, summed; a line with a missing value adds nothing.
    Decimal total(const Dataset& list) const;
    static QString totalText(const Decimal& total); // the program-wide money format, "19 541 741.65 $"
    QVector<Line> lines(const Dataset& list) const;

    // The agency click: today's date, the number proposed for the current agency row (the first
    // agency's when that row does not invoice itself), and the agency filter (the last of the
    // selected rows' codes, else unchanged). Refusals (CONS_FOR, counter) leave the number empty
    // and say why in `problem`.
    struct AgencyChoice {
        QString date;
        QString number;
        QString problem;
    };
    AgencyChoice chooseAgency(qlonglong currentAgencyId, const QDate& today) const;
    QString proposal(qlonglong currentAgencyId, const QString& dateText, QString* problem) const;

    // The commit ("Facturer" / "Inclure dans l'envoi"): checks, then in one transaction takes the
    // number from the counter, refuses a number given already, writes the invoice row, stamps the
    // listed lines still "PE" and not delayed (prescriptions still unsent) and advances the
    // counter. A dispatch takes only the prescriptions of the chosen agency (its number's and its
    // folder's): a list holding others is refused. When the number shown was the proposal and another workstation took it meanwhile,
    // the next one is given and the user is told; a number typed by the user is kept.
    struct CommitInput {
        qlonglong agencyId = 0;   // the current row of the agency grid
        QString dateText;
        QString numberText;       // the number box
        QString proposedNumber;   // what the window proposed (empty: the box was typed)
        QVector<Line> lines;
    };
    struct CommitResult {
        bool committed = false;
        QString number;
        int stamped = 0;
    };
    CommitResult commit(const CommitInput& input) const;

    // "Retardé": the chosen lines (invoice) or their prescriptions (dispatch) leave the list until
    // the next preparation of the mode.
    void delay(const QVector<Line>& chosen) const;
    // "Bénéficiaire" (invoice mode only): payee "A", "P" or "C" of the chosen lines.
    void setPayee(const QVector<Line>& chosen, const QString& payee) const;
    // A value typed in the list: only the area, rates and reductions of a line still "PE", by ID,
    // with TAUX and R_D following. An empty text clears the value. False with `problem` told.
    static const QStringList& editableColumns();
    bool editLine(qlonglong id, const QString& column, const QString& text, QString* problem) const;

    // What an invoice commit says once done: the invoice's number and its lines counted.
    static QString invoiceDoneMessage(const QString& number, int lines);

private:
    // What a dispatch commit says once done: its number, agency and prescriptions counted.
    QString dispatchDoneMessage(const QString& number, qlonglong agencyId, int prescriptions) const;

    QSqlDatabase db_;
    Mode mode_;
};
