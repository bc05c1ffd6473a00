/*
 * Applies the corrections offered for a rejected line of the loaded invoice or dispatch. delay
 * takes a line out of the dispatch or invoice. returnFromHistory moves archived Banque_h lines
 * back into Banque_f under a newly taken invoice number. correctDate copies a lot date from the
 * SIGGA database into the prescription. changeLandClass and changeEnvelope rewrite one column.
 * Every write runs inside inTransaction on db_, and messages go through Messages::show. A Refused
 * thrown inside a transaction is caught and shown.
 */
#include "billing/InvoiceCorrections.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "billing/InvoiceNumbering.h"
#include "billing/YearClosing.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Formats.h"
#include "platform/Messages.h"

namespace {

using InvoiceNumbering::Refused;

// The first row of a provincial lot query, or an empty record.
QSqlRecord firstRow(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    // Only the first row is ever read, so a forward-only query is enough.
    q.setForwardOnly(true);
    DatasetSql::runPositional(q, sql, values);
    return q.next() ? q.record() : QSqlRecord();
}

} // namespace

const QStringList& InvoiceCorrections::dateMessages()
{
    // The order matters: correctDate uses the matching index to pick FIN_ENR, DEBUT_ENR or
    // DATE_EXP.
    static const QStringList messages{QStringLiteral("La date de la prescription est supérieure à la date de fin du lot"),
                                      QStringLiteral("La date de la prescription est inférieure à la date de début du lot"),
                                      QStringLiteral("La date de la prescription est supérieure à la date du PAF")};
    return messages;
}

int InvoiceCorrections::delay(bool modeEnvoi, const QString& loadedNumber, const CurrentLine& line) const
{
    int changed = 0;
    inTransaction(db_, [&] {
        // The line changes only if it is still in the loaded dispatch or invoice, so a repeated
        // call changes 0 rows. An invoice line goes back to state PE with no invoice.
        if (modeEnvoi)
            changed = execSql(db_, QStringLiteral("UPDATE Inf_pres SET NO_ENVOI = '', ENVOYE = 0 "
                                                  "WHERE NO_PRESC = :p AND NO_ENVOI = :n"),
                              {{"p", line.noPresc}, {"n", loadedNumber}});
        else
            changed = execSql(db_, QStringLiteral("UPDATE Banque_f SET ETAT = 'PE', NO_FACT = '' WHERE NO_PRESC = :p "
                                                  "AND NO_RAP = :r AND CODE_ACT = :a AND NO_FACT = :n"),
                              {{"p", line.noPresc}, {"r", line.noRap}, {"a", line.codeAct}, {"n", loadedNumber}});
    });
    return changed;
}

QString InvoiceCorrections::returnFromHistory(const HistoryReturn& in) const
{
    // A null agencyCode means the agency box was cancelled.
    if (!in.agencyCode) return QString(); // the agency box was cancelled
    if (!in.linesFromHistory) {
        Messages::show(QStringLiteral("Les lignes de cette facture ne sont pas dans l'historique : rien n'a été "
                                      "transféré."));
        return QString();
    }
    const QVariant agencyId = queryValue(db_, QStringLiteral("SELECT ID FROM Agence WHERE CODE = :c AND PROGRAMME = 'AR' "
                                                             "ORDER BY ID"),
                                         {{"c", in.agencyCode->trimmed()}});
    if (!agencyId.isValid()) {
        Messages::show(QStringLiteral("Agence introuvable"));
        return QString();
    }
    InvoiceNumbering::NumberingRow row;
    row.id = agencyId.toLongLong();
    // Re-read by ID, so the row carries the stored code rather than the typed one.
    row.code = queryValue(db_, QStringLiteral("SELECT CODE FROM Agence WHERE ID = :i"), {{"i", row.id}}).toString();
    // The history's columns that the current table also has, the key and the state aside.
    QStringList columns;
    for (const QString& c : YearClosing::archivedColumns())
        if (c != QLatin1String("NO_FACT")) columns << c;
    QString number;
    try {
        inTransaction(db_, [&] {
            // The number is taken inside the transaction, and advance comes last, so a Refused
            // thrown before it never reaches advance.
            const auto taken = InvoiceNumbering::take(db_, InvoiceNumbering::Kind::Invoice, row, in.today);
            number = taken.number;
            if (InvoiceNumbering::exists(db_, InvoiceNumbering::Kind::Invoice, number))
                throw Refused(QStringLiteral("Le numéro %1 existe déjà : rien n'a été transféré.").arg(number));
            QSqlQuery copy(db_), remove(db_);
            const QString copySql = QStringLiteral("INSERT INTO Banque_f (%1, ETAT, NO_FACT, REJETE) SELECT %1, 'PF', ?, 'N' "
                                                   "FROM Banque_h WHERE ID = ?").arg(columns.join(", "));
            int moved = 0;
            for (qlonglong id : in.lineIds) {
                DatasetSql::runPositional(copy, copySql, {number, id});
                // An id that is no longer in Banque_h inserts nothing and is skipped without a
                // delete. For example, with ids {5, 9} and 9 already gone, moved is 1.
                if (DatasetSql::rowsAffected(copy) == 0) continue;
                DatasetSql::runPositional(remove, QStringLiteral("DELETE FROM Banque_h WHERE ID = ?"), {id});
                ++moved;
            }
            if (moved == 0)
                throw Refused(QStringLiteral("Aucune ligne de cette facture n'est dans l'historique : rien n'a été "
                                             "transféré."));
            // The Facture row gets the new number and today's date.
            execSql(db_, QStringLiteral("UPDATE Facture SET NUMERO = :n, DATE = :d WHERE ID = :i"),
                    {{"n", number}, {"d", in.today}, {"i", in.factureId}});
            InvoiceNumbering::advance(db_, InvoiceNumbering::Kind::Invoice, taken);
        });
    } catch (const Refused& r) {
        Messages::show(r.text);
        return QString();
    }
    return number;
}

bool InvoiceCorrections::correctDate(const QSqlDatabase& sigga, const QString& rejection, const CurrentLine& line) const
{
    int kind = -1;
    for (int i = 0; i < dateMessages().size(); ++i)
        if (rejection.contains(dateMessages()[i])) kind = i;
    if (kind < 0) {
        Messages::show(QStringLiteral("Erreur non compatible avec un changement de date !!!"));
        return false;
    }
    // First looks up the lot by its cadastral number. If that fails, it uses canton, the first two
    // characters of rang, the first ten of plot1 and an optional part from characters 10 to 14.
    // For example, "123       A    " gives lot "123" and part "A".
    QSqlRecord lot = firstRow(sigga, QStringLiteral("SELECT * FROM lot WHERE No_cadas_n = ?"), {line.plot1});
    if (lot.isEmpty()) {
        QString sql = QStringLiteral("SELECT * FROM lot WHERE Canton = ? AND RANG = ? AND LOT = ?");
        QVariantList values{line.uniteC, line.rang.left(2), line.plot1.left(10).trimmed()};
        const QString part = line.plot1.mid(10, 5).trimmed();
        if (!part.isEmpty()) {
            sql += QStringLiteral(" AND PARTLOT = ?");
            values << part;
        }
        lot = firstRow(sigga, sql, values);
    }
    if (lot.isEmpty()) {
        Messages::show(QStringLiteral("Lot introuvable dans SIGGA !!!"));
        return false;
    }
    static const char* columns[] = {"FIN_ENR", "DEBUT_ENR", "DATE_EXP"};
    // The prescription date is set to the lot bound it broke: an end, start or PAF date.
    const QDate date = Formats::toDate(lot.value(QString::fromLatin1(columns[kind])));
    if (!date.isValid()) {
        Messages::show(QStringLiteral("La date du lot est vide dans SIGGA : la date de la prescription n'a pas été "
                                      "changée."));
        return false;
    }
    inTransaction(db_, [&] {
        execSql(db_, QStringLiteral("UPDATE Inf_pres SET DATE_PRESC = :d WHERE NO_PRESC = :p"),
                {{"d", date}, {"p", line.noPresc}});
    });
    Messages::show(QStringLiteral("La date de la prescription a été changé pour le ") + Formats::date(date));
    return true;
}

bool InvoiceCorrections::changeLandClass(bool modeEnvoi, const QString& loadedNumber, const QString& rejection,
                                         const QString& prescribedWork, const CurrentLine& line,
                                         const QString& landClass) const
{
    // Only land-class rejections are accepted, matched by this substring.
    if (!rejection.contains(QStringLiteral("Classe de t"))) {
        Messages::show(QStringLiteral("Erreur non compatible avec un changement de classe de terrain"));
        return false;
    }
    // The prescribed-line rejections are about a line of Banque_t, even for an invoice.
    const bool prescribed = rejection.contains(QStringLiteral("prescrit"));
    // A prescribed rejection uses the prescribed work when one is given; otherwise it uses the
    // line's CODE_INT.
    const QString work = prescribed && !prescribedWork.isEmpty() ? prescribedWork : line.codeInt;
    int changed = 0;
    inTransaction(db_, [&] {
        // Three cases: a prescribed line of an invoice updates Banque_t by prescription and work;
        // dispatch mode also limits Banque_t to the loaded dispatch's prescriptions; otherwise the
        // invoice line is updated in Banque_f by its four keys.
        if (prescribed && !modeEnvoi) // the current line is of the loaded invoice: its prescription is
            changed = execSql(db_, QStringLiteral("UPDATE Banque_t SET CLASSE_T = :c WHERE NO_PRESC = :p AND CODE_INT = :i"),
                              {{"c", landClass}, {"p", line.noPresc}, {"i", work}});
        else if (modeEnvoi)
            changed = execSql(db_, QStringLiteral("UPDATE Banque_t SET CLASSE_T = :c WHERE NO_PRESC = :p AND CODE_INT = :i "
                                                  "AND NO_PRESC IN (SELECT NO_PRESC FROM Inf_pres WHERE NO_ENVOI = :n)"),
                              {{"c", landClass}, {"p", line.noPresc}, {"i", work}, {"n", loadedNumber}});
        else
            changed = execSql(db_, QStringLiteral("UPDATE Banque_f SET CLASSE_T = :c WHERE NO_PRESC = :p AND NO_RAP = :r AND "
                                                  "CODE_ACT = :a AND NO_FACT = :n"),
                              {{"c", landClass}, {"p", line.noPresc}, {"r", line.noRap}, {"a", line.codeAct},
                               {"n", loadedNumber}});
    });
    if (changed == 0) {
        // The message names the table the branch searched.
        Messages::show(prescribed || modeEnvoi
                           ? QStringLiteral("Aucune ligne prescrite de la prescription %1 (travail %2) n'a été trouvée : "
                                            "la classe de terrain n'a pas été changée.").arg(line.noPresc, work)
                           : QStringLiteral("Aucune ligne courante de la facture %1 ne correspond à la prescription %2, "
                                            "rapport %3, activité %4 : la classe de terrain n'a pas été changée.")
                                 .arg(loadedNumber, line.noPresc, line.noRap, line.codeAct));
        return false;
    }
    return true;
}

bool InvoiceCorrections::changeEnvelope(const QString& loadedNumber, const QString& envelope,
                                        const std::function<void()>& reload) const
{
    // "---" and blank numbers are refused with no message.
    if (loadedNumber == QLatin1String("---") || loadedNumber.trimmed().isEmpty()) return false;
    inTransaction(db_, [&] {
        execSql(db_, QStringLiteral("UPDATE Banque_f SET ENV_BUDGET = :e WHERE NO_FACT = :n"),
                {{"e", envelope}, {"n", loadedNumber}});
    });
    // reload is optional and runs after the transaction, before the closing message.
    if (reload) reload();
    Messages::show(QStringLiteral("Modification terminée !!!"));
    return true;
}
