/*
 * Computes the tax-refund rows of a period and writes them under one session key. run() checks the
 * period, then reads the Travaux catalogue and the Taux rates into hashes keyed in upper case.
 * Inside one transaction it deletes the session's rap_taxe rows and walks the matching execution
 * reports. For each report it passes the lines of Banque_f and then Banque_h through compute(),
 * then adds one row per certified lot and copies the session's rows into Rap_table_h. printout()
 * later selects those same rows through rowsStatement() and pairs them with the period and letter
 * values.
 */
#include "documents/TaxRefundReport.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

#include "billing/LineAmounts.h"
#include "documents/OwnTemplatePrint.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "platform/NameOrder.h"
#include "platform/QueryColumns.h"
#include "platform/Paths.h"
#include "platform/RowInserter.h"
#include "reports/LetterValues.h"

namespace {

// Boundary used by rulesOf(): a period wholly before it follows the old rules, one starting on or
// after it the new.
const QDate newRulesStart(2014, 1, 1);

// A null or unreadable value becomes the default Decimal, which the code treats as zero, so a
// missing column never stops a row.
Decimal dec(const QVariant& value) { return Decimal::fromVariant(value).value_or(Decimal()); }
const Decimal hundredth = *Decimal::parse(QStringLiteral("0.01"));
const Decimal hundred = Decimal::fromInt(100);
const Decimal quarter = *Decimal::parse(QStringLiteral("0.25"));

// Rounds to a whole number with ties to even (2.5 gives 2, 3.5 gives 4), going through decimal
// text so that no binary rounding enters.
long long wholeHalfEven(const Decimal& value) { return value.roundedHalfEven(0).toString(0).toLongLong(); }
// Printed money is rounded to the cent, half even, before it becomes a double; an absent optional
// becomes a null column.
QVariant cents(const Decimal& value) { return value.roundedHalfEven(2).toDouble(); }
QVariant cents(const std::optional<Decimal>& value) { return value ? cents(*value) : QVariant(); }
// Unrounded, used for the per-unit taxes, which are printed with every digit the double keeps.
QVariant exact(const std::optional<Decimal>& value) { return value ? QVariant(value->toDouble()) : QVariant(); }

// Taxes of one side (technical or execution): the rate row's rate R and the line's surcharge F.
void taxSide(const Decimal& total, const Decimal& surcharge, const Decimal& rate, const Decimal& quantity,
             std::optional<Decimal>* tax, std::optional<Decimal>* totalTax)
{
    // With a nonzero side total and no surcharge, both taxes stay absent. Otherwise a nonzero
    // total gives rate × surcharge / 100 (rate 20, surcharge 15 gives 3). A zero total with a
    // surcharge gives rate × (1 + surcharge / 100), so 20 and 15 give 23. When both are zero, the
    // tax is the rate itself. The total tax is the per-unit tax times the quantity.
    if (!total.isZero() && surcharge.isZero()) return; // both left empty
    Decimal t;
    if (!total.isZero())
        t = rate * surcharge * hundredth;
    else if (!surcharge.isZero())
        t = rate * (Decimal::fromInt(1) + surcharge * hundredth);
    else
        t = rate;
    *tax = t;
    *totalTax = t * quantity;
}

// The columns written for every row, in this order.
const QStringList rowColumns = {
    "CLE_SESSION", "NO_ACT",     "NO_PROP",    "CODE_ACT",   "NOM_PROD",  "REPRES",     "ADRESSE",
    "VILLE",       "CODE_POST",  "NO_PROD",    "CADASTRE",   "MUNICIPA",  "RANG",       "LOT",
    "MATRICULE",   "TRAVAIL",    "UNITE",      "TAUX_AF",    "TAUX_SF",   "MONTANT",    "DATE_RAP",
    "UNITE_TR",    "DATE_DEBUT", "DATE_FIN",   "DATE_STAT",  "TAUX_AG",   "MONTANT_AG", "TAUX_TECH",
    "TAUX_EXE",    "TOT_TECH",   "TOT_EXE",    "TAXE_TECH",  "TAXE_EXE",  "TOTTX_TECH", "TOTTX_EXE",
    "DATEF_PAF"};

// catalogue.value() gives a default row for an unknown code: empty texts and zero rates.
struct CatalogueRow {
    QString contract, french, english, unit;
    Decimal rate, intra;
};

// With lotsToo, the session's selection must name both the act and the property of the lot;
// otherwise the act alone suffices, so every lot of a selected owner qualifies. Both forms use :k,
// which the caller must bind.
QString selectionCondition(bool lotsToo)
{
    // EXISTS rather than a join: an owner chosen twice still counts once.
    return lotsToo ? QStringLiteral("AND EXISTS (SELECT 1 FROM Sel_mult S WHERE S.CLE_SESSION = :k "
                                    "AND S.NO_ACT = L.NO_ACT AND S.NO_PROP = L.NO_PROP) ")
                   : QStringLiteral("AND EXISTS (SELECT 1 FROM Sel_mult S WHERE S.CLE_SESSION = :k "
                                    "AND S.NO_ACT = L.NO_ACT) ");
}

} // namespace

TaxRefundReport::TaxRefundReport(const QSqlDatabase& db, const QString& sessionKey) : db_(db), session_(sessionKey) {}

std::pair<QDate, QDate> TaxRefundReport::presetPeriod(const QDate& today)
{
    const int year = today.year() - 1;
    return {QDate(year, 1, 1), QDate(year, 12, 31)};
}

std::optional<TaxRefundReport::Rules> TaxRefundReport::rulesOf(const QDate& first, const QDate& last)
{
    // A period wholly before the boundary is Old, and one starting before it and ending on or
    // after it has no rules. One starting on or after it is New whatever last is; run() rejects
    // last before first before it asks.
    if (first < newRulesStart && last < newRulesStart) return Rules::Old;
    if (first < newRulesStart) return std::nullopt;
    return Rules::New;
}

QString TaxRefundReport::templateName(bool letter, Rules rules)
{
    // The letter template serves both rule sets; otherwise the rule set picks one of the two
    // report templates.
    if (letter) return QStringLiteral("Lettre_t");
    return rules == Rules::Old ? QStringLiteral("rap_tax1") : QStringLiteral("rap_tax2");
}

QString TaxRefundReport::rowsStatement()
{
    // Sorted by owner name under the collation the macro supplies, then by act, property and work
    // code, with ID last so that rows with equal keys keep their insertion order.
    return QStringLiteral("SELECT * FROM rap_taxe WHERE CLE_SESSION = :k ORDER BY NOM_PROD " NAME_ORDER_COLLATE
                          ", NO_ACT, NO_PROP, CODE_ACT, ID");
}

std::unique_ptr<OwnTemplatePrint> TaxRefundReport::printout(const QString& dataRoot, const Choice& choice) const
{
    // printout() does not refuse a straddling period; it falls back to the New template.
    const std::optional<Rules> rules = rulesOf(choice.first, choice.last);
    const QString name = templateName(choice.letter, rules.value_or(Rules::New)) + QStringLiteral(".rtm");
    auto period = std::make_shared<FixedValues>();
    period->set(QStringLiteral("PERIODE_DEBUT"), choice.first);
    period->set(QStringLiteral("PERIODE_FIN"), choice.last);
    // An unset today falls back to the current date for the letter values.
    const QDate today = choice.today.isValid() ? choice.today : QDate::currentDate();
    auto values = std::make_shared<ChainedValues>(
        QVector<std::shared_ptr<const ReportExtraValues>>{period, LetterValues::read(db_, today)});
    // The template is read from dataRoot/RTM/name, over the rows of rowsStatement() bound to this
    // session's key.
    return std::make_unique<OwnTemplatePrint>(Paths::join({dataRoot, QStringLiteral("RTM"), name}), name,
                                              ReportTable::select(db_, rowsStatement(), {{"k", session_}}), values);
}

TaxRefundReport::Amounts TaxRefundReport::compute(const Line& line, Rules rules, bool zeroLines)
{
    Amounts a;
    // A PAFBSL line counts as one unit whatever its area; every other line uses its area as the
    // quantity.
    const Decimal q = line.contract == QLatin1String("PAFBSL") ? Decimal::fromInt(1) : line.area;
    a.quantity = q;
    // rateAg prints the line rate rounded to a whole number, while amountAg keeps the exact rate
    // times the quantity.
    a.rateAg = wholeHalfEven(line.rate);
    a.amountAg = line.rate * q;
    // The line's two sides as its invoice splits its one amount, on the quantity used here.
    const LineAmounts::Parts sides =
        LineAmounts::parts(q.toString(), line.rateTech.toString(), line.rateExec.toString(),
                           line.reductionExec.toString(), line.reductionTech.toString());
    a.totTech = sides.tech;
    a.totExec = sides.exec;
    // A side whose code and envelope have no Taux row keeps both of its taxes absent, and they
    // print as null columns.
    if (line.taxRateTech) taxSide(a.totTech, line.surchargeTech, *line.taxRateTech, q, &a.taxTech, &a.totalTaxTech);
    if (line.taxRateExec) taxSide(a.totExec, line.surchargeExec, *line.taxRateExec, q, &a.taxExec, &a.totalTaxExec);

    // x is the net area times the rate, less R_P percent: area 10, R_S 2, rate 5 and R_P 20 give 8
    // × 5 × 80 / 100 = 32. When x less R_D exceeds 0.25, the catalogue rate applies (rateAf).
    // Otherwise, including exactly 0.25, the intra rate applies (rateSf). Only one of the two is
    // set here; the other stays 0.
    const Decimal x = (line.area - line.rS) * line.rate * (hundred - line.rP) * hundredth;
    if (quarter < x - line.rD) {
        a.rateAf = wholeHalfEven(line.catalogueRate);
        a.amount = line.catalogueRate * q;
    } else {
        a.rateSf = wholeHalfEven(line.catalogueIntra);
        a.amount = line.catalogueIntra * q;
    }
    // A FIXE contract prints one unit, and its amount is the rounded rateAf.
    if (line.contract == QLatin1String("FIXE")) {
        a.quantity = Decimal::fromInt(1);
        a.amount = Decimal::fromInt(a.rateAf);
    }
    if (rules == Rules::New) {
        // Each tax is written and printed to the cent; the amount is the sum of those two printed
        // figures, so that the parts of every row and of every total add up to the cent.
        for (std::optional<Decimal>* part : {&a.totalTaxTech, &a.totalTaxExec})
            if (*part) **part = (*part)->roundedHalfEven(2);
        // Under the new rules, the catalogue amount above is replaced by the sum of the rounded
        // taxes; absent taxes count as zero, so a line with no Taux row ends with a zero amount.
        a.amount = a.totalTaxTech.value_or(Decimal()) + a.totalTaxExec.value_or(Decimal());
        // A line with both side totals nonzero is dropped only when both per-unit taxes are zero
        // or absent, whatever zeroLines says. Any other line is dropped when its amount is zero
        // and zero lines are not wanted.
        if (!a.totTech.isZero() && !a.totExec.isZero())
            a.dropped = a.taxTech.value_or(Decimal()).isZero() && a.taxExec.value_or(Decimal()).isZero();
        else
            a.dropped = !zeroLines && a.amount.isZero();
    } else {
        // The old rules keep the catalogue amount and drop only a zero amount, unless zeroLines
        // asks for such lines.
        a.dropped = !zeroLines && a.amount.isZero();
    }
    return a;
}

QString TaxRefundReport::nothingToPrint(const Choice& choice)
{
    // whose is empty for all owners, so %1 disappears from both places in the sentence; otherwise
    // it names the selected lots or the selected owners.
    const QString whose = choice.allOwners           ? QString()
                          : choice.selectedLotsOnly ? QStringLiteral(" des propriétés sélectionnées")
                                                    : QStringLiteral(" des propriétaires sélectionnés");
    return QStringLiteral("Le rapport de remboursement de taxes n'a rien à imprimer : aucun rapport d'exécution%1 "
                          "n'a de travaux %2 entre le %3 et le %4, et aucun lot%1 n'est certifié au %4.")
        .arg(whose,
             choice.byEndDate ? QStringLiteral("terminés") : QStringLiteral("commencés"),
             Formats::date(choice.first), Formats::date(choice.last));
}

std::optional<int> TaxRefundReport::run(const Choice& choice) const
{
    // Both refusals show their message and answer nothing before anything is read or written; the
    // window takes no value as the user having been told already.
    if (choice.last < choice.first) {
        Messages::show(QStringLiteral("La date de fin précède la date de début."));
        return std::nullopt;
    }
    const std::optional<Rules> rules = rulesOf(choice.first, choice.last);
    if (!rules) {
        Messages::show(QStringLiteral("Vous devez générer 2 rapport pour cette sélection !!"));
        return std::nullopt;
    }
    QStringList envelopes;
    // Trimmed so that padding around a ticked code cannot defeat the comparison with the lines'
    // trimmed envelope.
    for (const QString& code : choice.envelopes) envelopes << code.trimmed();

    // The catalogue and the rates, read once and found by key whatever the case.
    QHash<QString, CatalogueRow> catalogue;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // Read before the transaction; a later row with the same CODE_INT, compared in upper case,
    // replaces the earlier one in the hash.
    DatasetSql::run(q, QStringLiteral("SELECT CODE_INT, CONTRAT, DESC_FACT, DESC_ANG, TAUX, TAUX_INTRA, UNITE_TR FROM Travaux"), {});
    QueryColumns cat(q);
    while (q.next())
        catalogue.insert(cat(q, "CODE_INT").toString().toUpper(),
                         {cat(q, "CONTRAT").toString().trimmed(), cat(q, "DESC_FACT").toString(),
                          cat(q, "DESC_ANG").toString(), cat(q, "UNITE_TR").toString(), dec(cat(q, "TAUX")),
                          dec(cat(q, "TAUX_INTRA"))});
    QHash<QString, std::pair<Decimal, Decimal>> taxRates;
    DatasetSql::run(q, QStringLiteral("SELECT CODE_INT, ENV_BUDGET, TAUX_TECH_, TAUX_EXEC_ FROM Taux"), {});
    QueryColumns rate(q);
    while (q.next())
        taxRates.insert(rate(q, "CODE_INT").toString().toUpper() + QChar(1) + rate(q, "ENV_BUDGET").toString().toUpper(),
                        {dec(rate(q, "TAUX_TECH_")), dec(rate(q, "TAUX_EXEC_"))});

    int written = 0;
    // Everything inside runs as one transaction: a DatasetError from any step leaves rap_taxe and
    // Rap_table_h as they were.
    inTransaction(db_, [&] {
        // The session's previous rows go first, so running again replaces them instead of adding
        // to them.
        execSql(db_, QStringLiteral("DELETE FROM rap_taxe WHERE CLE_SESSION = :k"), {{"k", session_}});
        RowInserter rows(db_, QStringLiteral("rap_taxe"), rowColumns);

        QString sql = QStringLiteral(
            "SELECT R.NO_PRESC, R.NO_RAP, D.NO_ACT, D.NOM_PROD, D.REPRES, D.ADRESSE, D.MUNICIP, D.CODE_POST, "
            "D.NO_PROD, C.NOM_CADAS, MM.NOM_MUNIC, L.NO_PROP, L.RANG, L.LOT, L.U_EVAL, R.DATE_EXC, D.DATE_STAT, "
            "D.OCCUPATION, L.DATE_PSG "
            "FROM Inf_pres P, Inf_rap R, Inf_prod D, Inf_prop L, U_cadast C, Municipa MM "
            "WHERE P.NO_PRESC = R.NO_PRESC AND P.ID_PROP = L.ID_PROP AND L.NO_ACT = D.NO_ACT "
            "AND L.UNITE_C = C.CODE_CADAS AND L.MUNICIP = MM.CODE_MUNIC ");
        // first and last are always bound; :k is bound only when a selection condition uses it.
        QVariantMap values{{"first", choice.first}, {"last", choice.last}};
        if (!choice.allOwners) {
            sql += selectionCondition(choice.selectedLotsOnly);
            values.insert(QStringLiteral("k"), session_);
        }
        // Both ends of the period are included; byEndDate compares DATE_TR_F instead of
        // DATE_TRAIT.
        sql += choice.byEndDate ? QStringLiteral("AND R.DATE_TR_F >= :first AND R.DATE_TR_F <= :last ")
                                : QStringLiteral("AND R.DATE_TRAIT >= :first AND R.DATE_TRAIT <= :last ");
        sql += QStringLiteral("ORDER BY R.ID");
        QSqlQuery reports(db_);
        // The PostgreSQL driver drops a forward-only result when another statement runs meanwhile.
        reports.setForwardOnly(!DatasetSql::isPostgres(db_));
        DatasetSql::run(reports, sql, values);
        QueryColumns rc(reports);

        // One statement per line table is prepared once and reused for every report. Pass 0 reads
        // the current lines and pass 1 the archived ones, so each report's current rows come out
        // first.
        QSqlQuery lines[2] = {QSqlQuery(db_), QSqlQuery(db_)};
        const char* lineTables[2] = {"Banque_f", "Banque_h"};
        for (int pass = 0; pass < 2; ++pass) {
            lines[pass].setForwardOnly(!DatasetSql::isPostgres(db_));
            const bool prepared = lines[pass].prepare(QStringLiteral("SELECT CODE_INT, CODE_ACT, ENV_BUDGET, SUPERFICIE, TAUX, TAUX_TECH, "
                                               "TAUX_EXEC, TEX_RED_T, TEX_RED_E, TAX_FAU_T, TAX_FAU_E, R_S, R_P, R_D "
                                               "FROM %1 WHERE NO_PRESC = ? AND NO_RAP = ? ORDER BY ID")
                                    .arg(QLatin1String(lineTables[pass])));
            // A statement that cannot be prepared aborts the whole run through the transaction.
            if (!prepared) throw DatasetError(lines[pass].lastError().text());
        }
        const QVariant first = choice.first, last = choice.last;
        // The column lookup of each table is built on its first execution and reused for every
        // later report.
        std::optional<QueryColumns> lineColumns[2];
        while (reports.next()) {
            // OCCUPATION, compared in upper case, decides whether the row prints the catalogue's
            // English or French description.
            const bool english = rc(reports, "OCCUPATION").toString().toUpper() == QLatin1String("ANGLOPHONE");
            for (int pass = 0; pass < 2; ++pass) {
                QSqlQuery& line = lines[pass];
                line.bindValue(0, rc(reports, "NO_PRESC"));
                line.bindValue(1, rc(reports, "NO_RAP"));
                if (!line.exec()) throw DatasetError(line.lastError().text());
                if (!lineColumns[pass]) lineColumns[pass].emplace(line);
                QueryColumns& lc = *lineColumns[pass];
                while (line.next()) {
                    const QString envelope = lc(line, "ENV_BUDGET").toString();
                    // An empty envelope list keeps every line; otherwise the line's trimmed
                    // envelope must match a ticked code exactly, case included.
                    if (!envelopes.isEmpty() && !envelopes.contains(envelope.trimmed())) continue;
                    const QString code = lc(line, "CODE_INT").toString().toUpper();
                    // A code missing from the catalogue gets no description and no catalogue rate.
                    const CatalogueRow work = catalogue.value(code);
                    Line in;
                    in.area = dec(lc(line, "SUPERFICIE"));
                    in.rS = dec(lc(line, "R_S"));
                    in.rP = dec(lc(line, "R_P"));
                    in.rD = dec(lc(line, "R_D"));
                    in.rate = dec(lc(line, "TAUX"));
                    in.rateTech = dec(lc(line, "TAUX_TECH"));
                    in.rateExec = dec(lc(line, "TAUX_EXEC"));
                    in.reductionTech = dec(lc(line, "TEX_RED_T"));
                    in.reductionExec = dec(lc(line, "TEX_RED_E"));
                    in.surchargeTech = dec(lc(line, "TAX_FAU_T"));
                    in.surchargeExec = dec(lc(line, "TAX_FAU_E"));
                    in.contract = work.contract;
                    in.catalogueRate = work.rate;
                    in.catalogueIntra = work.intra;
                    // The envelope is upper-cased to match the keys built from Taux.
                    const auto tax = taxRates.constFind(code + QChar(1) + envelope.toUpper());
                    if (tax != taxRates.constEnd()) {
                        in.taxRateTech = tax->first;
                        in.taxRateExec = tax->second;
                    }
                    const Amounts a = compute(in, *rules, choice.zeroLines);
                    // A dropped line adds no row and does not count toward the answer.
                    if (a.dropped) continue;
                    // RANG is cut to 20 characters. Every line row gets the chosen period's dates
                    // as DATE_DEBUT and DATE_FIN, and the line's own TAUX_TECH and TAUX_EXEC as
                    // read.
                    rows.add({session_, rc(reports, "NO_ACT"), rc(reports, "NO_PROP"), lc(line, "CODE_ACT"),
                              rc(reports, "NOM_PROD"), rc(reports, "REPRES"), rc(reports, "ADRESSE"),
                              rc(reports, "MUNICIP"), rc(reports, "CODE_POST"), rc(reports, "NO_PROD"),
                              rc(reports, "NOM_CADAS"), rc(reports, "NOM_MUNIC"),
                              rc(reports, "RANG").toString().left(20), rc(reports, "LOT"), rc(reports, "U_EVAL"),
                              english ? work.english : work.french, a.quantity.toDouble(), a.rateAf, a.rateSf,
                              cents(a.amount), rc(reports, "DATE_EXC"), work.unit, first, last,
                              rc(reports, "DATE_STAT"), a.rateAg, cents(a.amountAg),
                              lc(line, "TAUX_TECH"), lc(line, "TAUX_EXEC"), cents(a.totTech), cents(a.totExec),
                              exact(a.taxTech), exact(a.taxExec), cents(a.totalTaxTech), cents(a.totalTaxExec),
                              rc(reports, "DATE_PSG")});
                }
            }
        }

        // Certified lots: one row each when their area is not nil; their history is replaced.
        QString certified = QStringLiteral(
            "SELECT SUM(L.SUP_B) AS AREA, L.NO_ACT, L.NO_PROP, D.NOM_PROD, D.REPRES, D.ADRESSE, D.MUNICIP, "
            "D.CODE_POST, D.NO_PROD, C.NOM_CADAS, MM.NOM_MUNIC, L.U_EVAL, L.DATE_PSG, D.DATE_STAT "
            "FROM Inf_prop L, Inf_prod D, U_cadast C, Municipa MM "
            "WHERE L.NO_ACT = D.NO_ACT AND L.TAXE_CERT = 'O' AND L.UNITE_C = C.CODE_CADAS "
            "AND L.MUNICIP = MM.CODE_MUNIC AND L.DATE_DEB_C <= :last ");
        QVariantMap certifiedValues{{"last", choice.last}};
        if (!choice.allOwners) {
            // Certified lots always use the owner-level condition, even when selectedLotsOnly is
            // set.
            certified += selectionCondition(false);
            certifiedValues.insert(QStringLiteral("k"), session_);
        }
        certified += QStringLiteral("GROUP BY L.NO_ACT, L.NO_PROP, D.NOM_PROD, D.REPRES, D.ADRESSE, D.MUNICIP, "
                                    "D.CODE_POST, D.NO_PROD, C.NOM_CADAS, MM.NOM_MUNIC, L.U_EVAL, L.DATE_PSG, "
                                    "D.DATE_STAT ORDER BY L.NO_ACT, L.NO_PROP");
        QSqlQuery lots(db_);
        // The PostgreSQL driver drops a forward-only result when another statement runs meanwhile.
        lots.setForwardOnly(!DatasetSql::isPostgres(db_));
        DatasetSql::run(lots, certified, certifiedValues);
        QueryColumns col(lots);
        // Each lot group whose summed SUP_B is positive gets one CERT row at rate 3 with unit Ha:
        // 12.5 gives 37.50, written both as the amount and as TOTTX_TECH. The group's history rows
        // in Rap_table_h are deleted even when its area is zero or less, before this session's
        // rows are copied in.
        while (lots.next()) {
            const Decimal area = dec(col(lots, "AREA"));
            if (Decimal() < area) {
                const Decimal amount = area * Decimal::fromInt(3);
                rows.add({session_, col(lots, "NO_ACT"), col(lots, "NO_PROP"), QStringLiteral("CERT"),
                          col(lots, "NOM_PROD"), col(lots, "REPRES"), col(lots, "ADRESSE"), col(lots, "MUNICIP"),
                          col(lots, "CODE_POST"), col(lots, "NO_PROD"), col(lots, "NOM_CADAS"),
                          col(lots, "NOM_MUNIC"), QVariant(), QVariant(), col(lots, "U_EVAL"),
                          QStringLiteral("Lots certifiés"), area.toDouble(), 0, 3, cents(amount), choice.today,
                          QStringLiteral("Ha"), QVariant(), QVariant(), col(lots, "DATE_STAT"), QVariant(), QVariant(),
                          QVariant(), QVariant(), QVariant(), QVariant(), 3, QVariant(), cents(amount), QVariant(),
                          col(lots, "DATE_PSG")});
            }
            execSql(db_, QStringLiteral("DELETE FROM Rap_table_h WHERE NO_ACT = :a AND NO_PROP = :p"),
                    {{"a", col(lots, "NO_ACT")}, {"p", col(lots, "NO_PROP")}});
        }
        // Counts both the line rows and the certified-lot rows; it is taken before the copy, which
        // adds nothing to rap_taxe.
        written = rows.count();

        const QString columns = rowColumns.join(QStringLiteral(", "));
        // Built from rowColumns, so the history receives exactly the columns this run wrote, in ID
        // order.
        execSql(db_, QStringLiteral("INSERT INTO Rap_table_h (%1) SELECT %1 FROM rap_taxe WHERE CLE_SESSION = :k ORDER BY ID")
                         .arg(columns),
                {{"k", session_}});
    });
    // written is 0 only when nothing qualified; an exception from the transaction never reaches
    // this return.
    return written;
}
