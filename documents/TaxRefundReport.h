#pragma once
// The forest engineer's report for the owners' property-tax refund: one row per qualifying works
// line (current, then archived) of the execution reports of a period, one row per certified lot,
// written as this session's rows of rap_taxe and copied into the history Rap_table_h. Amounts
// are computed on exact decimal values, each printed figure rounded once to the cent. Runs without a screen; the window gathers the choices.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/Decimal.h"

class OwnTemplatePrint;

class TaxRefundReport {
public:
    // Works before 2014-01-01 follow the old rules, later ones the new.
    enum class Rules { Old, New };

    struct Choice {
        QDate first;
        QDate last;
        QStringList envelopes;      // ticked budget-envelope codes; none: every line
        bool allOwners = false;     // else the owners (or lots) of this session's selection
        bool selectedLotsOnly = false;
        bool byEndDate = false;     // compare the reports' end-of-works date instead of the start
        bool zeroLines = false;     // "Imprimer les lignes à zéro"
        bool letter = false;        // "Imprimer une lettre personnalisée"
        QDate today;
    };

    // What one works line brings, and what its row gets.
    struct Line {
        Decimal area, rS, rP, rD;                 // SUPERFICIE, R_S, R_P, R_D
        Decimal rate, rateTech, rateExec;         // the line's TAUX, TAUX_TECH, TAUX_EXEC
        Decimal reductionTech, reductionExec;     // TEX_RED_T, TEX_RED_E
        Decimal surchargeTech, surchargeExec;     // TAX_FAU_T, TAX_FAU_E
        QString contract;                         // catalogue CONTRAT
        Decimal catalogueRate, catalogueIntra;    // catalogue TAUX, TAUX_INTRA
        std::optional<Decimal> taxRateTech, taxRateExec; // Taux row of code and envelope, when any
    };
    struct Amounts {
        Decimal quantity;                         // UNITE
        long long rateAf = 0, rateSf = 0, rateAg = 0;
        Decimal amount, amountAg, totTech, totExec;
        std::optional<Decimal> taxTech, taxExec, totalTaxTech, totalTaxExec;
        bool dropped = false;
    };

    TaxRefundReport(const QSqlDatabase& db, const QString& sessionKey);

    // The period preset when the window opens: the previous calendar year.
    static std::pair<QDate, QDate> presetPeriod(const QDate& today);
    // The rules of a period; nothing when it straddles 2014-01-01.
    static std::optional<Rules> rulesOf(const QDate& first, const QDate& last);
    // Template base name under RTM.
    static QString templateName(bool letter, Rules rules);
    // The row of one works line under the rules.
    static Amounts compute(const Line& line, Rules rules, bool zeroLines);

    // Replaces this session's rap_taxe rows and adds them to Rap_table_h, in one transaction.
    // Refusals are told to the user (Messages) and answer nothing; database errors throw
    // DatasetError with nothing written. Answers the number of rows.
    std::optional<int> run(const Choice& choice) const;

    // What the user is told when run() found no row to print (no works in the period, no
    // certified lot): the period and whose works and lots were looked at.
    static QString nothingToPrint(const Choice& choice);

    // Statement over this session's rows, as the report prints them.
    static QString rowsStatement();

    // The print of this session's rows with the template of the choice under <dataRoot>/RTM; every
    // page shows the period chosen (PERIODE_DEBUT, PERIODE_FIN: the certified-lot rows have no
    // dates of their own) and the letter the agency's letterhead. Throws DatasetError.
    std::unique_ptr<OwnTemplatePrint> printout(const QString& dataRoot, const Choice& choice) const;

private:
    QSqlDatabase db_;
    QString session_;
};
