/*
 * Builds the list of works lines waiting for an invoice (Banque_f) or of unsent prescriptions
 * waiting for a dispatch (Banque_t with Inf_pres), adds up their amounts, and gives them a number
 * from InvoiceNumbering. The window fills its Dataset through refresh(), then reads it back with
 * total() and lines(), and shows proposal() as the number. commit() then receives those lines with
 * the typed number and date. Every check in commit() runs before any write. Afterwards a single
 * retried transaction takes the counter, passes numbers that exist, stamps the lines and advances
 * the counter. delay(), setPayee() and editLine() each change chosen lines in a transaction of
 * their own, and only while those lines are still 'PE'. Every method works on db_ in the mode_ the
 * object was given.
 */
#include "billing/Invoicing.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSet>

#include "billing/InvoiceNumbering.h"
#include "billing/LineAmounts.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "platform/NameOrder.h"
#include "platform/TypedInput.h"
#include "shell/SchemaDefinition.h"

namespace {

using InvoiceNumbering::Kind;
using InvoiceNumbering::Refused;

// The date box's text: a typed date as every box reads it (its year within the plausible ones),
// else a stored form.
QDate typedDate(const QString& text, QString* problem = nullptr)
{
    // A text in typed form is read only by TypedInput. A year outside the plausible range
    // therefore gives an invalid QDate, and the stored form is never tried for it.
    if (TypedInput::hasDateForm(text)) return TypedInput::date(text, problem).value_or(QDate());
    const QDate stored = Formats::toDate(text);
    // Called only for its message: the stored form failed, so problem receives the typed-form
    // explanation while the invalid date is returned.
    if (!stored.isValid()) TypedInput::date(text, problem);
    return stored;
}

// commit() shows these before anything is written. The first is for invoice mode, when any line
// lacks an area, a rate or a reduction.
const QString MissingRates = QStringLiteral("Impossible, vous avez des lignes sans taux ou réduction !!!");
const QString MissingNumber = QStringLiteral("Impossible, date de facture vide ou no. de facture vide !!!");
const QString MissingDispatchNumber = QStringLiteral("Impossible, date d'envoi vide ou no. d'envoi vide !!!");

// One prepared statement run once per bound row: the per-line statements of a commit.
// One statement run for many rows, through the statement layer (kept prepared on SQLite).
class Repeated {
public:
    Repeated(const QSqlDatabase& db, const QString& sql) : q_(db), sql_(sql) {}
    // Binds values by position, in the order of the ? marks. It answers the rows the statement
    // changed; commit() sums them to learn whether any listed line was still open.
    int run(const QVariantList& values)
    {
        DatasetSql::runPositional(q_, sql_, values);
        return DatasetSql::rowsAffected(q_);
    }
private:
    QSqlQuery q_;
    QString sql_;
};

// name0, name1… bound in values; answers "(:name0,:name1)".
QString inList(const QString& name, const QStringList& items, QVariantMap* values)
{
    // Example: name "tenure" with items {"PRI","PUB"} answers "(:tenure0,:tenure1)" and inserts
    // tenure0=PRI and tenure1=PUB into values. Empty items would give "()", so callers call this
    // only for a non-empty filter.
    QStringList marks;
    for (int i = 0; i < items.size(); ++i) {
        const QString key = name + QString::number(i);
        marks << ':' + key;
        values->insert(key, items[i]);
    }
    return '(' + marks.join(',') + ')';
}

// A null value or one that is blank after trimming counts as missing; a stored 0 counts as
// present.
bool present(const QVariant& v) { return !v.isNull() && !v.toString().trimmed().isEmpty(); }

// The agency code of a prescription: the first two characters of its lot's municipality AGENCE.
const QString AgencyOfPrescription = QStringLiteral(
    "SELECT SUBSTR(M.AGENCE, 1, 2) FROM Inf_pres C, Inf_prop L, Municipa M "
    "WHERE C.NO_PRESC = :p AND C.ID_PROP = L.ID_PROP AND L.MUNICIP = M.CODE_MUNIC "
    "AND (C.ENVOYE = 0 OR C.ENVOYE IS NULL) AND C.REJETE = 'N'");

// A dispatch is numbered by one agency and its files go to that agency's folder: it takes that
// agency's prescriptions only. Throws Refused naming the listed prescriptions of other agencies
// (those already sent or delayed are not sent and do not count).
void checkDispatchAgency(const QSqlDatabase& db, qlonglong agencyId, const QVector<Invoicing::Line>& lines)
{
    const QString code =
        queryValue(db, QStringLiteral("SELECT CODE FROM agence WHERE ID = :id"), {{"id", agencyId}}).toString().left(2);
    QStringList foreign;
    QSet<QString> seen;
    for (const Invoicing::Line& line : lines) {
        // A prescription can appear on several Banque_t lines of the list, so each one is looked
        // up once.
        if (seen.contains(line.noPresc)) continue;
        seen.insert(line.noPresc);
        const QVariant of = queryValue(db, AgencyOfPrescription, {{"p", line.noPresc}});
        // No row comes back for a prescription that was already sent, delayed or not found. Such a
        // prescription is left out of the foreign list.
        if (of.isValid() && of.toString() != code)
            foreign << QStringLiteral("%1 (agence %2)").arg(line.noPresc, of.toString());
    }
    if (foreign.isEmpty()) return;
    // Example: seven foreign prescriptions show the first five names followed by " et 2 autres".
    const int shown = 5;
    QString names = QStringList(foreign.mid(0, shown)).join(QStringLiteral(", "));
    if (foreign.size() > shown) names += QStringLiteral(" et %1 autres").arg(foreign.size() - shown);
    throw Refused(QStringLiteral("L'envoi de l'agence %1 ne prend que ses prescriptions ; la liste contient %2. "
                                 "Choisissez l'agence dans la grille : rien n'a été écrit.")
                      .arg(code, names));
}

} // namespace

// In invoice mode the mark is lifted on every Banque_f row, whatever its ETAT. In dispatch mode it
// is lifted only on prescriptions not yet sent.
void Invoicing::prepare()
{
    // Only the delayed rows are touched: the same result as lifting every row's mark, without
    // writing the whole table.
    if (mode_ == Mode::Invoice)
        execSql(db_, QStringLiteral("UPDATE Banque_f SET REJETE = 'N' WHERE REJETE <> 'N' OR REJETE IS NULL"));
    else
        execSql(db_, QStringLiteral("UPDATE Inf_pres SET REJETE = 'N' WHERE (ENVOYE = 0 OR ENVOYE IS NULL) AND "
                                    "(REJETE <> 'N' OR REJETE IS NULL)"));
}

QString Invoicing::listSql(const Filters& f, QVariantMap* values) const
{
    QString sql;
    if (mode_ == Mode::Invoice) {
        // Only 'PE' lines that are not delayed are listed: the same conditions commit() and
        // delay() put on their updates.
        sql = QStringLiteral(
            "SELECT F.ID, F.NO_PRESC, P.NOM_PROD, L.NO_PROP, L.MUNICIP, L.UNITE_C, L.RANG, L.LOT, P.NO_PROD, "
            "L.TENURE, F.CODE_TRAV, F.CODE_ACT, F.SUPERFICIE, F.ENV_BUDGET, F.TAUX_EXEC, F.TAUX_TECH, F.TEX_RED_E, "
            "F.TEX_RED_T, M.AGENCE, F.NO_RAP, F.REJETE, F.CHEQUE_C "
            "FROM Banque_f F, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M "
            "WHERE F.NO_PRESC = C.NO_PRESC AND C.ID_PROP = L.ID_PROP AND L.NO_ACT = P.NO_ACT "
            "AND L.MUNICIP = M.CODE_MUNIC AND F.ETAT = 'PE' AND F.REJETE = 'N'");
    } else {
        // The prescribed area and rates come under names of their own: the grid's rate columns
        // stay empty in this mode, the total reads them.
        sql = QStringLiteral(
            "SELECT F.ID, C.NO_PRESC, P.NOM_PROD, L.NO_PROP, L.MUNICIP, L.UNITE_C, L.RANG, L.LOT, P.NO_PROD, "
            "L.TENURE, T.CODE_TRAV, T.CODE_ACT, F.ENV_BUDGET, M.AGENCE, C.REJETE, F.SUPERF_P AS P_SUPERF, "
            "F.TAUX_TECH AS P_TAUX_TECH, F.TAUX_EXEC AS P_TAUX_EXEC "
            "FROM Banque_t F, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M, Travaux T "
            "WHERE F.NO_PRESC = C.NO_PRESC AND F.CODE_INT = T.CODE_INT AND C.ID_PROP = L.ID_PROP "
            "AND L.NO_ACT = P.NO_ACT AND L.MUNICIP = M.CODE_MUNIC AND (C.ENVOYE = 0 OR C.ENVOYE IS NULL) "
            "AND C.REJETE = 'N'");
    }
    // An empty filter adds no condition. Each filter that is present appends one clause and puts
    // its named values into values for refresh() to bind.
    if (!f.agency.isEmpty()) {
        // The municipality's AGENCE may carry the agency's name after its code ("01 Vallée-Verte").
        sql += QStringLiteral(" AND SUBSTR(M.AGENCE, 1, 2) = :agence");
        values->insert(QStringLiteral("agence"), f.agency.left(2));
    }
    if (!f.tenures.isEmpty()) {
        QStringList codes;
        // Only the first three characters of each tenure entry are compared with L.TENURE.
        for (const QString& t : f.tenures) codes << t.left(3);
        sql += QStringLiteral(" AND L.TENURE IN ") + inList(QStringLiteral("tenure"), codes, values);
    }
    if (!f.envelopes.isEmpty()) {
        QStringList envelopes;
        for (const QString& e : f.envelopes) envelopes << e.trimmed();
        sql += QStringLiteral(" AND F.ENV_BUDGET IN ") + inList(QStringLiteral("env"), envelopes, values);
    }
    if (!f.works.isEmpty()) {
        // The work codes come from the invoice line in invoice mode and from Travaux in dispatch
        // mode. excludeWorks turns the list into an exclusion.
        const QString column = mode_ == Mode::Invoice ? QStringLiteral("F.CODE_ACT") : QStringLiteral("T.CODE_ACT");
        sql += QStringLiteral(" AND %1 %2 ").arg(column, f.excludeWorks ? QStringLiteral("NOT IN") : QStringLiteral("IN")) +
               inList(QStringLiteral("act"), f.works, values);
    }
    sql += mode_ == Mode::Invoice
               ? QStringLiteral(" ORDER BY F.CODE_TRAV, P.NOM_PROD " NAME_ORDER_COLLATE ", F.ID")
               : QStringLiteral(" ORDER BY P.NOM_PROD " NAME_ORDER_COLLATE ", C.NO_PRESC, T.CODE_ACT, F.ID");
    return sql;
}

void Invoicing::refresh(Dataset& list, const Filters& filters) const
{
    // The dataset is closed before its SQL changes. Its parameters are cleared so that names bound
    // by an earlier filter do not linger.
    list.close();
    QVariantMap values;
    list.setDatabase(db_);
    list.setSql(listSql(filters, &values));
    list.clearParams();
    for (auto it = values.begin(); it != values.end(); ++it) list.setParam(it.key(), it.value());
    list.open();
    // Leaves the first row current, which is the row the window's line commands act on.
    list.first();
}

Decimal Invoicing::total(const Dataset& list) const
{
    // In dispatch mode the P_ aliases are read and no reductions are applied. In invoice mode a
    // line without both reductions is left out of the sum.
    if (!list.active()) return Decimal();
    const bool invoice = mode_ == Mode::Invoice;
    const int area = list.fieldIndex(invoice ? QStringLiteral("SUPERFICIE") : QStringLiteral("P_SUPERF"));
    const int tech = list.fieldIndex(invoice ? QStringLiteral("TAUX_TECH") : QStringLiteral("P_TAUX_TECH"));
    const int exec = list.fieldIndex(invoice ? QStringLiteral("TAUX_EXEC") : QStringLiteral("P_TAUX_EXEC"));
    const int redE = list.fieldIndex(QStringLiteral("TEX_RED_E"));
    const int redT = list.fieldIndex(QStringLiteral("TEX_RED_T"));
    Decimal sum;
    for (int row = 0, n = list.recordCount(); row < n; ++row) {
        const auto a = Decimal::fromVariant(list.valueAt(row, area));
        const auto t = Decimal::fromVariant(list.valueAt(row, tech));
        const auto e = Decimal::fromVariant(list.valueAt(row, exec));
        if (!a || !t || !e) continue; // a missing value makes the line's amount unknown: it adds nothing
        // Each line to the cent, as its invoice will print it.
        Decimal amount = LineAmounts::subtotal(list.valueAt(row, area), list.valueAt(row, tech), list.valueAt(row, exec));
        if (invoice) {
            const QVariant re = list.valueAt(row, redE), rt = list.valueAt(row, redT);
            if (!Decimal::fromVariant(re) || !Decimal::fromVariant(rt)) continue;
            amount = LineAmounts::total(amount, re, rt);
        }
        sum += amount;
    }
    return sum;
}

// The sum is formatted as currency through a double.
QString Invoicing::totalText(const Decimal& total) { return Formats::currency(total.toDouble()); }

// In dispatch mode only id (the Banque_t row) and noPresc are filled, and the rate fields stay
// null. This is why commit() checks rates only in invoice mode.
QVector<Invoicing::Line> Invoicing::lines(const Dataset& list) const
{
    QVector<Line> out;
    if (!list.active()) return out;
    const int id = list.fieldIndex(QStringLiteral("ID"));
    const int presc = list.fieldIndex(QStringLiteral("NO_PRESC"));
    const bool invoice = mode_ == Mode::Invoice;
    const int area = list.fieldIndex(QStringLiteral("SUPERFICIE"));
    const int tech = list.fieldIndex(QStringLiteral("TAUX_TECH"));
    const int exec = list.fieldIndex(QStringLiteral("TAUX_EXEC"));
    const int redE = list.fieldIndex(QStringLiteral("TEX_RED_E"));
    const int redT = list.fieldIndex(QStringLiteral("TEX_RED_T"));
    for (int row = 0, n = list.recordCount(); row < n; ++row) {
        Line line;
        line.id = list.valueAt(row, id).toLongLong();
        line.noPresc = list.valueAt(row, presc).toString();
        if (invoice) {
            line.superficie = list.valueAt(row, area);
            line.tauxTech = list.valueAt(row, tech);
            line.tauxExec = list.valueAt(row, exec);
            line.redE = list.valueAt(row, redE);
            line.redT = list.valueAt(row, redT);
        }
        out << line;
    }
    return out;
}

// Any Refused from numbering (invalid date, a CONS_FOR not of two characters, a counter that is
// not a whole number, an unknown agency) gives an empty number, with the refusal's text put in
// problem.
QString Invoicing::proposal(qlonglong currentAgencyId, const QString& dateText, QString* problem) const
{
    try {
        return InvoiceNumbering::propose(db_, mode_ == Mode::Invoice ? Kind::Invoice : Kind::Dispatch,
                                         currentAgencyId, typedDate(dateText));
    } catch (const Refused& r) {
        if (problem) *problem = r.text;
        return QString();
    }
}

// Today's date is formatted as box text and read back by proposal(), so the proposal follows the
// same path as a typed date.
Invoicing::AgencyChoice Invoicing::chooseAgency(qlonglong currentAgencyId, const QDate& today) const
{
    AgencyChoice choice;
    choice.date = Formats::date(today);
    choice.number = proposal(currentAgencyId, choice.date, &choice.problem);
    return choice;
}

QString Invoicing::dispatchDoneMessage(const QString& number, qlonglong agencyId, int prescriptions) const
{
    const QString agency = queryValue(db_, QStringLiteral("SELECT CODE FROM agence WHERE ID = :id"), {{"id", agencyId}})
                               .toString()
                               .trimmed();
    // Example: three prescriptions give "comprend 3 prescriptions."
    const QString count = prescriptions == 1 ? QStringLiteral("1 prescription")
                                             : QStringLiteral("%1 prescriptions").arg(prescriptions);
    return QStringLiteral("L'envoi %1 de l'agence %2 comprend %3.").arg(number, agency, count);
}

QString Invoicing::invoiceDoneMessage(const QString& number, int lines)
{
    return lines == 1 ? QStringLiteral("La facture %1 est faite : 1 ligne facturée.").arg(number)
                      : QStringLiteral("La facture %1 est faite : %2 lignes facturées.").arg(number).arg(lines);
}

// Refusals are shown to the user and answered with committed left false. The order of checks is:
// rates (invoice mode), a non-empty number and date, a valid date, at least one line, the form of
// a typed number, then the dispatch agency.
Invoicing::CommitResult Invoicing::commit(const CommitInput& in) const
{
    const bool invoice = mode_ == Mode::Invoice;
    CommitResult result;
    if (invoice) {
        for (const Line& line : in.lines)
            if (!present(line.superficie) || !present(line.tauxTech) || !present(line.tauxExec) ||
                !present(line.redE) || !present(line.redT)) {
                Messages::show(MissingRates);
                return result;
            }
    }
    const QString number = in.numberText.trimmed();
    if (number.isEmpty() || in.dateText.trimmed().isEmpty()) {
        Messages::show(invoice ? MissingNumber : MissingDispatchNumber);
        return result;
    }
    // typed in either form, as every date box takes it
    QString dateProblem;
    const QDate date = typedDate(in.dateText, &dateProblem);
    if (!date.isValid()) {
        Messages::show(dateProblem + QStringLiteral(" Rien n'a été écrit."));
        return result;
    }
    if (in.lines.isEmpty()) {
        Messages::show(invoice ? QStringLiteral("Aucune ligne à facturer : rien n'a été écrit.")
                               : QStringLiteral("Aucune prescription à envoyer : rien n'a été écrit."));
        return result;
    }
    // A number other than the proposal counts as typed by hand: it is checked for form and given
    // as it stands. A number equal to the proposal is replaced by the counter's own number inside
    // the transaction.
    const bool typed = number != in.proposedNumber.trimmed();
    const QString problem = typed ? InvoiceNumbering::formProblem(number) : QString();
    if (!problem.isEmpty()) {
        Messages::show(problem + QStringLiteral(" : rien n'a été écrit."));
        return result;
    }
    const Kind kind = invoice ? Kind::Invoice : Kind::Dispatch;
    if (!invoice) {
        try {
            checkDispatchAgency(db_, in.agencyId, in.lines);
        } catch (const Refused& r) {
            Messages::show(r.text);
            return result;
        }
    }
    QString given;
    int stamped = 0;
    int passed = 0;  // numbers of the counter found existing
    try {
        // Read before the transaction. An inactive chosen agency numbers under the first agency's
        // row, and an unknown one is refused here.
        const auto row = InvoiceNumbering::numberingRow(db_, in.agencyId);
        // Workstations invoicing at one moment meet on the counter: a transaction the server
        // refuses for that runs again whole.
        inRetriedTransaction(db_, [&] {
            // Reset because the transaction's body may run again whole after a retry.
            stamped = 0;
            auto taken = InvoiceNumbering::take(db_, kind, row, date);
            given = typed ? number : taken.number;
            // A number the counter gives may exist already (typed by hand earlier, a counter set
            // back): the counter moves on past it instead of refusing the same number every time.
            passed = 0;
            // Each pass writes counter + 1 and reads it back. Example: counter 12 builds "…0012";
            // if that number exists, advance() writes 13 and take() builds "…0013". The loop stops
            // after 10000 passes.
            while (!typed && passed < 10000 && InvoiceNumbering::exists(db_, kind, given)) {
                InvoiceNumbering::advance(db_, kind, taken);
                taken = InvoiceNumbering::take(db_, kind, row, date);
                given = taken.number;
                ++passed;
            }
            // A typed number that exists, or a counter that found only existing numbers, throws
            // Refused out of the transaction, whose message says nothing was written.
            if (InvoiceNumbering::exists(db_, kind, given))
                throw Refused(QStringLiteral("Le numéro %1 existe déjà : rien n'a été écrit.").arg(given));
            if (invoice) {
                execSql(db_, QStringLiteral("INSERT INTO Facture (NUMERO, DATE) VALUES (:n, :d)"),
                        {{"n", given}, {"d", date}});
                Repeated stamp(db_, QStringLiteral("UPDATE Banque_f SET ETAT = 'PF', NO_FACT = ? "
                                                   "WHERE ID = ? AND ETAT = 'PE' AND REJETE = 'N'"));
                // The ETAT and REJETE conditions make a line invoiced or delayed since the listing
                // change no row, so stamped counts only the lines really invoiced.
                for (const Line& line : in.lines) stamped += stamp.run({given, line.id});
            } else {
                // Only the chosen agency's, should a municipality have changed agency since the check.
                Repeated send(db_, QStringLiteral("UPDATE Inf_pres SET ENVOYE = 1, NO_ENVOI = ? WHERE NO_PRESC = ? "
                                                  "AND (ENVOYE = 0 OR ENVOYE IS NULL) AND REJETE = 'N' AND ID_PROP IN "
                                                  "(SELECT L.ID_PROP FROM Inf_prop L, Municipa M, agence A "
                                                  "WHERE L.MUNICIP = M.CODE_MUNIC AND A.ID = ? "
                                                  "AND SUBSTR(M.AGENCE, 1, 2) = SUBSTR(A.CODE, 1, 2))"));
                // One update per prescription, so stamped counts prescriptions sent, not lines.
                QSet<QString> seen;
                for (const Line& line : in.lines)
                    if (!seen.contains(line.noPresc)) {
                        seen.insert(line.noPresc);
                        stamped += send.run({given, line.noPresc, in.agencyId});
                    }
            }
            // When no line was still open the transaction is refused, and the counter is not
            // advanced.
            if (stamped == 0)
                throw Refused(invoice ? QStringLiteral("Les lignes listées ont été facturées ou retardées entre-temps : "
                                                       "rien n'a été écrit.")
                                      : QStringLiteral("Les prescriptions listées ont été envoyées ou retardées "
                                                       "entre-temps : rien n'a été écrit."));
            // Runs for a typed number too, so the counter moves past the number the proposal
            // showed.
            InvoiceNumbering::advance(db_, kind, taken);
        });
    } catch (const Refused& r) {
        Messages::show(r.text);
        return result;
    }
    const QString what = invoice ? QStringLiteral("la facture") : QStringLiteral("l'envoi");
    QStringList said;
    // Three cases. Example: the proposal "2023070012" with a date in 2024 gives "2024070012"; the
    // part after the year is the same, so only the year message is shown.
    if (given.mid(4) != number.mid(4) && passed > 0 && InvoiceNumbering::exists(db_, kind, number) &&
        number.left(4) == given.left(4))
        said << QStringLiteral("Le numéro %1 existe déjà : %2 a reçu le numéro %3.").arg(number, what, given);
    else if (given.mid(4) != number.mid(4)) // the counter moved since the proposal
        said << QStringLiteral("Le numéro %1 a été donné entre-temps par un autre poste : %2 a reçu le "
                               "numéro %3.").arg(number, what, given);
    else if (given != number) // only the year: the number follows the date
        said << QStringLiteral("Le numéro suit l'année de la date %1 : %2 a reçu le numéro %3.")
                    .arg(Formats::date(date), what, given);
    // The lines leave the list with nothing else to show for them: the user is told what was made.
    said << (invoice ? invoiceDoneMessage(given, stamped) : dispatchDoneMessage(given, in.agencyId, stamped));
    if (!said.isEmpty()) Messages::show(said.join(QLatin1Char('\n')));
    result.committed = true;
    result.number = given;
    result.stamped = stamped;
    return result;
}

void Invoicing::delay(const QVector<Line>& chosen) const
{
    inTransaction(db_, [&] {
        if (mode_ == Mode::Invoice) {
            // Only 'PE' lines take the mark; a line invoiced meanwhile changes no row and is
            // passed silently.
            Repeated q(db_, QStringLiteral("UPDATE Banque_f SET REJETE = 'O' WHERE ID = ? AND ETAT = 'PE'"));
            for (const Line& line : chosen) q.run({line.id});
        } else {
            Repeated q(db_, QStringLiteral("UPDATE Inf_pres SET REJETE = 'O' WHERE NO_PRESC = ? "
                                           "AND (ENVOYE = 0 OR ENVOYE IS NULL)"));
            // The mark is put on the prescription, so all of its Banque_t lines leave the dispatch
            // list together.
            for (const Line& line : chosen) q.run({line.noPresc});
        }
    });
}

void Invoicing::setPayee(const QVector<Line>& chosen, const QString& payee) const
{
    // The payee is written only on 'PE' lines, in one transaction for all the chosen lines.
    if (mode_ != Mode::Invoice) return; // the dispatch rows name no works line
    inTransaction(db_, [&] {
        Repeated q(db_, QStringLiteral("UPDATE Banque_f SET CHEQUE_C = ? WHERE ID = ? AND ETAT = 'PE'"));
        for (const Line& line : chosen) q.run({payee, line.id});
    });
}

const QStringList& Invoicing::editableColumns()
{
    static const QStringList columns{"SUPERFICIE", "TAUX_TECH", "TAUX_EXEC", "TEX_RED_E", "TEX_RED_T"};
    return columns;
}

bool Invoicing::editLine(qlonglong id, const QString& column, const QString& text, QString* problem) const
{
    // The name is compared in upper case, so "taux_tech" is accepted as TAUX_TECH.
    const QString name = column.toUpper();
    if (mode_ != Mode::Invoice || !editableColumns().contains(name)) {
        if (problem) *problem = QStringLiteral("Cette colonne ne se modifie pas ici.");
        return false;
    }
    // An emptied cell would leave the line unbillable under a message about its rates: 0 is typed.
    if (text.trimmed().isEmpty()) {
        if (problem) *problem = QStringLiteral("Inscrivez une valeur (0 s'il n'y en a pas) : rien n'a été modifié.");
        return false;
    }
    // The decimals the line's column takes wherever it is typed (reductions are dollars, a rate
    // keeps its thousandths): more are refused rather than cut.
    const QHash<QString, TypedInput::Figure> figures = SchemaDefinition::figureColumns(QStringLiteral("Banque_f"));
    // The decimal count comes from the schema definition for Banque_f columns; a number with more
    // decimals is refused, and problem is filled by TypedInput.
    const auto d = TypedInput::number(text, problem, figures.contains(name) ? figures.value(name).decimals : -1);
    if (!d) return false;
    if (d->toDouble() < 0) {
        if (problem)
            *problem = QStringLiteral("« %1 » : une superficie, un taux ou une réduction ne peut pas être négatif : "
                                      "rien n'a été modifié.").arg(text.trimmed());
        return false;
    }
    // Stored as a double in the chosen column.
    const QVariant value = d->toDouble();
    bool done = false;
    inTransaction(db_, [&] {
        // The column name comes from the fixed list above, never from the caller's text.
        if (execSql(db_, QStringLiteral("UPDATE Banque_f SET %1 = :v WHERE ID = :id AND ETAT = 'PE'").arg(name),
                    {{"v", value}, {"id", id}}) == 0)
            return;
        QSqlQuery q(db_);
        DatasetSql::runPositional(q, QStringLiteral("SELECT TAUX_TECH, TAUX_EXEC, TEX_RED_E, TEX_RED_T FROM Banque_f WHERE ID = ?"),
                                  {id});
        // A row that vanished between the update and this read ends the transaction with a
        // DatasetError.
        if (!q.next()) throw DatasetError(QStringLiteral("La ligne %1 est introuvable.").arg(id));
        auto dec = [&](int i) { return Decimal::fromVariant(q.value(i)).value_or(Decimal()); };
        // As the works-line rule computes them on a post: a missing operand counts as zero.
        const double taux = (dec(0) + dec(1)).toDouble();
        const double rd = (dec(2) + dec(3)).toDouble();
        execSql(db_, QStringLiteral("UPDATE Banque_f SET TAUX = :t, R_D = :r WHERE ID = :id"),
                {{"t", taux}, {"r", rd}, {"id", id}});
        done = true;
    });
    if (!done && problem) *problem = QStringLiteral("Cette ligne n'est plus à facturer.");
    return done;
}
