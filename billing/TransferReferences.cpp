/*
 * Fills the lookup tables of `TransferReferences` from two databases: `readMain` reads the main
 * database, and `readProvincial` reads the agency's validation database. Every table is read
 * forward-only through `each`, which rewraps a read failure so the French message names the table.
 * Keys pass through `key`, which upper-cases them, and where a key repeats the first row read is
 * kept. The `TransferText` helpers parse whole numbers and dates from stored values, whatever type
 * the driver answered.
 */
#include "billing/TransferReferences.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <functional>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"

namespace TransferText {

std::optional<qlonglong> wholeNumber(const QVariant& value)
{
    if (value.isNull()) return std::nullopt;
    bool ok = false;
    const QString text = value.toString().trimmed();
    const qlonglong whole = text.toLongLong(&ok);
    if (ok) return whole;
    const double number = text.toDouble(&ok);
    if (ok && std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
        return qlonglong(number);
    return std::nullopt;
}

// Date and date-time values are used directly; anything else keeps its first ten characters as an
// ISO yyyy-MM-dd date, so a timestamp text loses its time, and other text gives an invalid
// `QDate`.
QDate date(const QVariant& value)
{
    if (value.type() == QVariant::Date) return value.toDate();
    if (value.type() == QVariant::DateTime) return value.toDateTime().date();
    return QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
}

} // namespace TransferText

namespace {

// Runs the statement with no bound values and calls `fn` once per row in the query's order; a
// `DatasetError` is rethrown with the table named and the original code kept.
void each(const QSqlDatabase& db, const QString& sql, const QString& table,
          const std::function<void(const QSqlQuery&)>& fn)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    try {
        DatasetSql::runPositional(q, sql, {});
    } catch (const DatasetError& e) {
        throw DatasetError(QStringLiteral("La table %1 ne peut pas être lue : %2").arg(table, e.text), e.code);
    }
    while (q.next()) fn(q);
}

QString text(const QSqlQuery& q, int i) { return q.value(i).toString(); }

} // namespace

void TransferReferences::readMain(const QSqlDatabase& db)
{
    // Cleared first, so a second read replaces the agencies rather than appending to them.
    agencies.clear();
    // Ordered by `CODE` then `ID`, so `agencies` keeps `CODE` order, the order
    // `agenciesOfMunicipality` answers in.
    each(db, QStringLiteral("SELECT CODE, PROGRAMME, NO_AGENCE, REGION_ADM, CONS_FOR FROM agence ORDER BY CODE, ID"),
         QStringLiteral("Agence"), [&](const QSqlQuery& q) {
             agencies.append({text(q, 0), text(q, 1), text(q, 2), text(q, 3), text(q, 4)});
         });
    // The first row of a key wins, as a locate finds it.
    auto firstOf = [&](QHash<QString, QString>& into, const QString& sql, const QString& table) {
        into.clear();
        each(db, sql, table, [&](const QSqlQuery& q) {
            const QString k = key(text(q, 0));
            if (!into.contains(k)) into.insert(k, text(q, 1));
        });
    };
    firstOf(programmeOfEnvelope, QStringLiteral("SELECT ENV_BUDGET, PROGRAMME FROM Programme ORDER BY ID"),
            QStringLiteral("Programme"));
    // These three have no `ORDER BY`, so for a repeated key, which row counts as first is up to
    // the database.
    firstOf(activityOfWork, QStringLiteral("SELECT CODE_INT, CODE_ACT FROM TRAVAUX"), QStringLiteral("Travaux"));
    firstOf(agenceOfMunicipality, QStringLiteral("SELECT CODE_MUNIC, AGENCE FROM Municipa"), QStringLiteral("Municipa"));
    firstOf(unitOfCadastre, QStringLiteral("SELECT CODE_CADAS, UNITE_A FROM U_cadast"), QStringLiteral("U_cadast"));
}

void TransferReferences::readProvincial(const QSqlDatabase& v)
{
    auto setOf = [&](QSet<QString>& into, const QString& column, const QString& table) {
        into.clear();
        // Column and table names are put into the text from the constants below; the set keeps
        // each upper-cased value once.
        each(v, QStringLiteral("SELECT %1 FROM %2").arg(column, table), table,
             [&](const QSqlQuery& q) { into.insert(key(text(q, 0))); });
    };
    setOf(regions, QStringLiteral("Code"), QStringLiteral("Region"));
    setOf(units, QStringLiteral("uniam"), QStringLiteral("Uniam"));
    setOf(advisers, QStringLiteral("NO"), QStringLiteral("Conseil"));
    setOf(programmes, QStringLiteral("prg_code"), QStringLiteral("Prog"));
    setOf(species, QStringLiteral("abrev"), QStringLiteral("Essence"));
    ecoRegionSeq.clear();
    each(v, QStringLiteral("SELECT Sous_regio, No_seq FROM Reg_Eco"), QStringLiteral("Reg_Eco"), [&](const QSqlQuery& q) {
        const QString k = key(text(q, 0));
        // The first `No_seq` of a sub-region is kept as the raw `QVariant`.
        if (!ecoRegionSeq.contains(k)) ecoRegionSeq.insert(k, q.value(1));
    });
    landActivities.clear();
    landPairs.clear();
    each(v, QStringLiteral("SELECT Code_pr, NO_TERR FROM Terr_Act"), QStringLiteral("Terr_Act"), [&](const QSqlQuery& q) {
        // Every `Code_pr` counts as a land activity, but the pair is added only when `NO_TERR` is
        // a whole number: ("ab", "3") gives "AB|3".
        landActivities.insert(key(text(q, 0)));
        if (const auto n = TransferText::wholeNumber(q.value(1)))
            landPairs.insert(key(text(q, 0)) + QLatin1Char('|') + QString::number(*n));
    });
    landClasses.clear();
    each(v, QStringLiteral("SELECT Numero FROM Terrain"), QStringLiteral("Terrain"), [&](const QSqlQuery& q) {
        // Class numbers that are not whole are skipped.
        if (const auto n = TransferText::wholeNumber(q.value(0))) landClasses.insert(*n);
    });
    activities.clear();
    each(v, QStringLiteral("SELECT Code_pr, Type_activ, Note FROM Activite"), QStringLiteral("Activite"),
         [&](const QSqlQuery& q) {
             const QString k = key(text(q, 0));
             if (!activities.contains(k)) activities.insert(k, {text(q, 0), text(q, 1), q.value(2).toDouble()});
         });
    stocks.clear();
    each(v, QStringLiteral("SELECT No_stock, ESSENCE, Type FROM Stock"), QStringLiteral("Stock"), [&](const QSqlQuery& q) {
        const QString k = key(text(q, 0));
        if (!stocks.contains(k)) stocks.insert(k, {text(q, 1), text(q, 2)});
    });
    rates.clear();
    each(v, QStringLiteral("SELECT Code_pr, Prog, Annee, EXECUTION, TECHNIQUE FROM Taux"), QStringLiteral("Taux"),
         [&](const QSqlQuery& q) {
             const auto year = TransferText::wholeNumber(q.value(2));
             // A rate whose year is not a whole number is never stored, so no lookup can find it.
             if (!year) return;
             // For example ("x", "p", 7) gives the key "X|P|7".
             const QString k = rateKey(text(q, 0), text(q, 1), *year);
             if (!rates.contains(k))
                 rates.insert(k, {Decimal::fromVariant(q.value(3)), Decimal::fromVariant(q.value(4))});
         });
}

QVector<const TransferReferences::AgencyRow*> TransferReferences::agenciesOfMunicipality(const QString& codeMunic) const
{
    QVector<const AgencyRow*> out;
    // Takes the first two characters of the municipality's `AGENCE`: "0412" gives "04". An unknown
    // municipality gives an empty code and an empty list.
    const QString code = agenceOfMunicipality.value(key(codeMunic)).left(2);
    if (code.isEmpty()) return out;
    for (const AgencyRow& a : agencies)
        if (a.code == code) out << &a;
    return out;
}
