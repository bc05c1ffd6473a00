/*
 * Links the agency's lots (Inf_prop in the main database) to the provincial lot reference kept in
 * a validation database, and refreshes those validation databases. prepare() reads the agency
 * lots, the provincial lots grouped by canton and rang, and the producer expiry dates before it
 * writes anything. Then, in one transaction, it stamps each lot as matched or unmatched.
 * associate() and mark() settle single lots by hand afterwards, and the unmatched-report functions
 * list what is left. refreshAll() rebuilds each agency's validation tables from dBASE files, one
 * folder at a time, and stops at the first failure.
 */
#include "exchange/LotReference.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QVector>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Formats.h"
#include "platform/Paths.h"
#include "sheets/ValidationDatabase.h"

namespace LotReference {

namespace {

// The validation database keeps dates as ISO text; the dBASE refresh may leave a time behind.
QDate date(const QVariant& value)
{
    // Date values are converted directly; text keeps only its first ten characters, the ISO date
    // part, so a trailing time is dropped; empty or unparseable text gives an invalid QDate.
    if (value.type() == QVariant::Date || value.type() == QVariant::DateTime) return value.toDate();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// An invalid date is bound as NULL, so writing it clears the column instead of storing an unusable
// value.
QVariant orNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

// Upper-casing makes the key case-insensitive; the U+001F separator keeps canton "A" with rang
// "BC" apart from canton "AB" with rang "C".
QString key(const QString& canton, const QString& rang) { return canton.toUpper() + QLatin1Char('\x1f') + rang.toUpper(); }

bool sameText(const QString& a, const QString& b)
{
    // An empty first value never matches, not even another empty one, so a blank provincial lot or
    // cadastral number cannot match every blank agency lot.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Lot {
    QString idProp, uniteC, rang, lot, noProd;
};

// The inner joins drop lots with no municipality or no producer row; a NULL SIGGA is read as
// empty, so such lots are kept unless NeverPresent is itself empty.
QVector<Lot> agencyLots(const QSqlDatabase& main, const QString& agencyCode)
{
    QSqlQuery query(main);
    query.setForwardOnly(true);
    DatasetSql::run(query,
                    QStringLiteral("SELECT L.ID_PROP, L.UNITE_C, L.RANG, L.LOT, P.NO_PROD FROM Inf_prop L "
                                   "INNER JOIN Municipa M ON M.CODE_MUNIC = L.MUNICIP "
                                   "INNER JOIN Inf_prod P ON P.NO_ACT = L.NO_ACT "
                                   // A municipality names its agency by the code's two characters,
                                   // followed or not by its name ("01 Vallée-Verte").
                                   "WHERE substr(M.AGENCE, 1, 2) = :agence AND COALESCE(L.SIGGA, '') <> :jamais "
                                   "ORDER BY L.UNITE_C, L.RANG, L.LOT"),
                    {{QStringLiteral("agence"), agencyCode.trimmed().left(2)}, {QStringLiteral("jamais"), NeverPresent}});
    QVector<Lot> lots;
    while (query.next())
        lots.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString(), query.value(4).toString()});
    return lots;
}

// The provincial lots by cadastre and rang, in the table's order.
QHash<QString, QVector<ProvincialLot>> provincialLots(const QSqlDatabase& validation)
{
    QSqlQuery query(validation);
    query.setForwardOnly(true);
    DatasetSql::run(query,
                    QStringLiteral("SELECT Canton, Rang, Lot, Partlot, No_cadas_n, Matricule, Ville, Date_exp, "
                                   "Debut_enr, Fin_enr, Statut FROM lot"),
                    {});
    QHash<QString, QVector<ProvincialLot>> byPlace;
    while (query.next()) {
        const ProvincialLot lot = ProvincialLot::fromRecord(query.record());
        byPlace[key(lot.canton, lot.rang)].push_back(lot);
    }
    return byPlace;
}

// Expiry date of each producer (upper-cased number); the last row of a number wins.
QHash<QString, QDate> producerExpiries(const QSqlDatabase& validation)
{
    QSqlQuery query(validation);
    query.setForwardOnly(true);
    DatasetSql::run(query, QStringLiteral("SELECT Statut, Date_expir FROM Prod"), {});
    QHash<QString, QDate> expiries;
    while (query.next()) expiries.insert(query.value(0).toString().toUpper(), date(query.value(1)));
    return expiries;
}

// The statements run once per lot take a query kept for the whole run, prepared once.
void writeMatch(QSqlQuery& query, const QString& idProp, const ProvincialLot& p)
{
    // Copies the provincial lot's matricule, town and dates onto the agency lot with the Matched
    // flag; dates that are missing become NULL.
    DatasetSql::run(query,
            QStringLiteral("UPDATE Inf_prop SET SIGGA = :flag, U_EVAL = :matricule, MUNICIP = :ville, "
                           "DATE_PSG = :exp, DATE_DEB_S = :deb, DATE_FIN_S = :fin WHERE ID_PROP = :id"),
            {{QStringLiteral("flag"), Matched},
             {QStringLiteral("matricule"), p.matricule},
             {QStringLiteral("ville"), p.ville},
             {QStringLiteral("exp"), orNull(p.dateExp)},
             {QStringLiteral("deb"), orNull(p.debutEnr)},
             {QStringLiteral("fin"), orNull(p.finEnr)},
             {QStringLiteral("id"), idProp}});
}

// The producer row is chosen by NO_PROD; an unknown number updates nothing.
void writeOwnerExpiry(QSqlQuery& query, const QString& noProd, const QDate& expiry)
{
    DatasetSql::run(query, QStringLiteral("UPDATE Inf_prod SET DATE_STAT = :d WHERE NO_PROD = :p"),
                    {{QStringLiteral("d"), expiry}, {QStringLiteral("p"), noProd}});
}

void writeFlag(QSqlQuery& query, const QString& idProp, const QString& flag)
{
    DatasetSql::run(query, QStringLiteral("UPDATE Inf_prop SET SIGGA = :flag WHERE ID_PROP = :id"),
                    {{QStringLiteral("flag"), flag}, {QStringLiteral("id"), idProp}});
}

} // namespace

ProvincialLot ProvincialLot::fromRecord(const QSqlRecord& record)
{
    return from([&](const QString& name) { return record.value(name); });
}

// Takes a lookup by column name, so any named-value source can build a lot; text columns are read
// as strings and the three date columns go through date().
ProvincialLot ProvincialLot::from(const std::function<QVariant(const QString&)>& value)
{
    const auto text = [&](const char* name) { return value(QLatin1String(name)).toString(); };
    ProvincialLot lot;
    lot.canton = text("Canton");
    lot.rang = text("Rang");
    lot.lot = text("Lot");
    lot.partLot = text("Partlot");
    lot.noCadasN = text("No_cadas_n");
    lot.matricule = text("Matricule");
    lot.ville = text("Ville");
    lot.statut = text("Statut");
    lot.dateExp = date(value(QStringLiteral("Date_exp")));
    lot.debutEnr = date(value(QStringLiteral("Debut_enr")));
    lot.finEnr = date(value(QStringLiteral("Fin_enr")));
    return lot;
}

bool matches(const ProvincialLot& p, const QString& uniteC, const QString& rang, const QString& lot)
{
    // Only the first two characters of the agency rang are compared: agency rang "03 Nord" matches
    // provincial rang "03".
    if (p.canton.compare(uniteC, Qt::CaseInsensitive) != 0 || p.rang.compare(rang.left(2), Qt::CaseInsensitive) != 0)
        return false;
    // Either the provincial lot equals the agency lot cut to ten characters, or the cadastral
    // number equals the whole agency lot, both trimmed and case-insensitive; e.g. agency lot
    // "12-a" matches provincial Lot "12-A".
    return sameText(p.lot.trimmed(), lot.left(10).trimmed()) || sameText(p.noCadasN.trimmed(), lot.trimmed());
}

Preparation prepare(const QSqlDatabase& main, const QSqlDatabase& validation, const QString& agencyCode)
{
    // Everything is read before the transaction opens, so the writes never run against a cursor
    // that is still open on the same tables.
    const QVector<Lot> lots = agencyLots(main, agencyCode);
    const auto provincial = provincialLots(validation);
    const auto expiries = producerExpiries(validation);
    Preparation outcome;
    inTransaction(main, [&] {
        // Three queries are reused for every lot inside the single transaction.
        QSqlQuery match(main), owner(main), flag(main);
        for (const Lot& lot : lots) {
            bool found = false;
            // A missing key yields an empty vector, so the lot falls through to unmatched; the key
            // uses the same two-character rang as matches().
            for (const ProvincialLot& p : provincial.value(key(lot.uniteC, lot.rang.left(2))))
                if (matches(p, lot.uniteC, lot.rang, lot.lot)) {
                    found = true;
                    writeMatch(match, lot.idProp, p);
                    // The owner's producer record dates the owner, written under the provincial
                    // lot's producer number.
                    const QDate expiry = expiries.value(lot.noProd.toUpper());
                    // The date comes from the agency lot's producer, but the row written is the
                    // one whose NO_PROD equals the provincial Statut; an unknown producer or an
                    // invalid date writes nothing.
                    if (expiry.isValid()) writeOwnerExpiry(owner, p.statut, expiry);
                }
            if (found) {
                ++outcome.matched;
            } else {
                ++outcome.unmatched;
                writeFlag(flag, lot.idProp, Unmatched);
            }
        }
    });
    return outcome;
}

QString preparationMessage(const Preparation& outcome)
{
    QString text = QStringLiteral("Préparation terminée !!!\n%1 lot(s) de l'agence associé(s) à la référence provinciale, "
                                  "%2 sans correspondance.")
                       .arg(outcome.matched)
                       .arg(outcome.unmatched);
    // A total of zero usually means no municipality names this agency, so the message points
    // there.
    if (outcome.matched + outcome.unmatched == 0)
        text += QStringLiteral("\nAucun lot de l'agence n'a été trouvé : vérifiez l'agence de ses municipalités.");
    return text;
}

QString unmatchedLotsStatement()
{
    return QStringLiteral("SELECT * FROM Inf_prop WHERE SIGGA = 'N' ORDER BY UNITE_C, RANG, LOT");
}

QString ownerLotsStatement()
{
    // The :statut placeholder is left for the caller to bind.
    return QStringLiteral("SELECT * FROM lot WHERE STATUT = :statut ORDER BY Canton, Rang, Lot, Partlot");
}

QString associatedRang(const QString& provincialRang, const QString& formerRang)
{
    // The provincial rang replaces the first two characters and the rest of the former rang is
    // kept, up to 20 more characters: provincial "04" with former "03 Nord" gives "04 Nord".
    return provincialRang + formerRang.mid(2, 20);
}

QString associatedLot(const ProvincialLot& p)
{
    const QString cadastral = p.noCadasN.trimmed();
    // The cadastral number wins; otherwise the trimmed lot is followed by the untrimmed part: Lot
    // " 12 " and Partlot "A" give "12A".
    return cadastral.isEmpty() ? p.lot.trimmed() + p.partLot : cadastral;
}

void associate(const QSqlDatabase& main, const QSqlDatabase& validation, const QString& idProp,
               const ProvincialLot& p)
{
    QSqlQuery lot(main);
    lot.setForwardOnly(!DatasetSql::isPostgres(main));
    DatasetSql::run(lot,
                    QStringLiteral("SELECT L.RANG, L.NO_ACT, P.NO_PROD FROM Inf_prop L "
                                   "LEFT JOIN Inf_prod P ON P.NO_ACT = L.NO_ACT WHERE L.ID_PROP = :id"),
                    {{QStringLiteral("id"), idProp}});
    // An unknown idProp leaves all three values empty, so the new rang is only the provincial rang
    // and no producer is looked up by number.
    const bool found = lot.next();
    const QString formerRang = found ? lot.value(0).toString() : QString();
    const QString noAct = found ? lot.value(1).toString() : QString();
    const QString noProd = found ? lot.value(2).toString() : QString();
    QSqlQuery prod(validation);
    prod.setForwardOnly(true);
    DatasetSql::run(prod, QStringLiteral("SELECT Date_expir FROM Prod WHERE Statut = :p"), {{QStringLiteral("p"), noProd}});
    const bool producerKnown = prod.next();
    const QDate expiry = producerKnown ? date(prod.value(0)) : QDate();
    // The place columns are written first, then writeMatch() sets MUNICIP and the other columns
    // from the same provincial lot; the producer date is keyed by NO_ACT, and an invalid date is
    // written as NULL.
    inTransaction(main, [&] {
        execSql(main, QStringLiteral("UPDATE Inf_prop SET UNITE_C = :c, RANG = :r, LOT = :l WHERE ID_PROP = :id"),
                {{QStringLiteral("c"), p.canton},
                 {QStringLiteral("r"), associatedRang(p.rang, formerRang)},
                 {QStringLiteral("l"), associatedLot(p)},
                 {QStringLiteral("id"), idProp}});
        QSqlQuery match(main);
        writeMatch(match, idProp, p);
        if (producerKnown)
            execSql(main, QStringLiteral("UPDATE Inf_prod SET DATE_STAT = :d WHERE NO_ACT = :a"),
                    {{QStringLiteral("d"), orNull(expiry)}, {QStringLiteral("a"), noAct}});
    });
}

// Eleven columns, in the order unmatchedReportRows() fills each row.
QStringList unmatchedReportColumns()
{
    return {QStringLiteral("NO_ACT"),    QStringLiteral("NO_PROP"),   QStringLiteral("NOM_PROD"),
            QStringLiteral("UNITE_C"),   QStringLiteral("RANG"),      QStringLiteral("MUNICIP"),
            QStringLiteral("LOT"),       QStringLiteral("NO_PLAN_G"), QStringLiteral("DATE_PSG"),
            QStringLiteral("DATE_DEB_S"), QStringLiteral("DATE_FIN_S")};
}

QVector<QVector<QVariant>> unmatchedReportRows(const QSqlDatabase& main)
{
    QSqlQuery query(main);
    query.setForwardOnly(!DatasetSql::isPostgres(main));
    DatasetSql::run(query,
                    QStringLiteral("SELECT L.NO_ACT, L.NO_PROP, P.NOM_PROD, L.UNITE_C, L.RANG, L.MUNICIP, L.LOT, "
                                   "L.NO_PLAN_G, L.DATE_PSG, L.DATE_DEB_S, L.DATE_FIN_S FROM Inf_prop L "
                                   "LEFT JOIN Inf_prod P ON P.NO_ACT = L.NO_ACT WHERE L.SIGGA = :flag "
                                   "ORDER BY L.UNITE_C, L.RANG, L.LOT"),
                    {{QStringLiteral("flag"), Unmatched}});
    QVector<QVector<QVariant>> rows;
    while (query.next()) {
        QVector<QVariant> row;
        // The first eight columns are passed as text and the last three as formatted dates,
        // matching the header order.
        for (int c = 0; c < 8; ++c) row << query.value(c).toString();
        for (int c = 8; c < 11; ++c) row << Formats::date(date(query.value(c)));
        rows << row;
    }
    return rows;
}

void mark(const QSqlDatabase& main, const QString& idProp, const QString& flag)
{
    QSqlQuery query(main);
    writeFlag(query, idProp, flag);
}

Refresh refreshAll(const QSqlDatabase& main, const Opener& open, const std::function<void(const QString&)>& notice,
                   const std::function<void(const QString&)>& progress)
{
    QSqlQuery query(main);
    query.setForwardOnly(!DatasetSql::isPostgres(main));
    DatasetSql::run(query, QStringLiteral("SELECT CODE, PROGRAMME, CHEMIN_MRN FROM Agence ORDER BY CODE, PROGRAMME"), {});
    struct Row {
        QString name, folder;
    };
    QVector<Row> rows;
    while (query.next())
        rows.append({(query.value(0).toString().trimmed() + QLatin1Char(' ') + query.value(1).toString().trimmed()).trimmed(),
                     query.value(2).toString()});
    Refresh outcome;
    // Each folder is entered as false before its refresh and set to true only after success, so
    // the folder that failed counts as not refreshed.
    QHash<QString, bool> done; // the databases by folder (rows may share one): refreshed or not
    for (const Row& row : rows) {
        const QString& folder = row.folder;
        const QString valid = Paths::findExisting(Paths::join(folder, QStringLiteral("valid")));
        // A missing "valid" folder is recorded and announced, and the run goes on with the next
        // row.
        if (valid.isEmpty() || !QFileInfo(valid).isDir()) {
            outcome.missing << folder;
            if (notice) notice(QStringLiteral("Chemin Sigga introuvable"));
            continue;
        }
        const QString canonical = QFileInfo(valid).canonicalFilePath();
        // Rows whose folders resolve to the same canonical path are refreshed once; later rows
        // skip it.
        if (done.contains(canonical)) continue;
        done.insert(canonical, false);
        if (progress) progress(folder);
        QString error;
        try {
            const QSqlDatabase db = open(folder);
            // The tables are created first and then filled from the "dbf" subfolder; -1 marks a
            // failure at either step, with its text in error.
            const int tables = ValidationDatabase::createTables(db, &error)
                                   ? ValidationDatabase::refreshFromDbf(db, Paths::join(valid, QStringLiteral("dbf")), &error)
                                   : -1;
            if (tables < 0) throw DatasetError(error);
            ++outcome.agencies;
            outcome.tables += tables;
        } catch (const DatasetError& e) {
            // The job stops here; what was refreshed before stays and is said, with what was not.
            QStringList refreshedRows, notRefreshed;
            for (const Row& other : rows) {
                const QString otherValid = Paths::findExisting(Paths::join(other.folder, QStringLiteral("valid")));
                // Rows not yet reached, and rows whose folder is missing, read false and are
                // listed as not refreshed.
                const bool fresh = !otherValid.isEmpty() && done.value(QFileInfo(otherValid).canonicalFilePath());
                (fresh ? refreshedRows : notRefreshed) << other.name;
            }
            throw DatasetError(e.text + QLatin1Char('\n')
                               + (refreshedRows.isEmpty() ? QStringLiteral("Aucune agence n'a été mise à jour.")
                                                          : QStringLiteral("Agences mises à jour : %1.").arg(refreshedRows.join(QStringLiteral(", "))))
                               + QStringLiteral("\nAgences non mises à jour : %1.").arg(notRefreshed.join(QStringLiteral(", "))));
        }
        // Set only after a successful refresh; the catch rethrows, so a failed folder never
        // reaches this line.
        done.insert(canonical, true);
    }
    return outcome;
}

} // namespace LotReference
