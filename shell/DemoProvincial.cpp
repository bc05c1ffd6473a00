/*
 * Completes the demonstration's main database for provincial validation, then writes each agency's
 * provincial folder. create opens the main database on its own connection and runs completeRecords
 * inside inTransaction. That step fills in the reforestation details and plants a few deliberate
 * validation mistakes, which it returns. writeAgencyFiles then writes, for each agency, empty
 * exchange files, DBF reference tables drawn from the main database, and a validation database
 * refreshed from those tables. Failures travel as DatasetError from rows, execSql and the DBF
 * writer, and are turned into French messages only at the public entry points.
 */
#include "shell/DemoProvincial.h"

#include <QDate>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariantList>

#include "billing/AdministrativeTransfer.h"
#include "billing/ForestTransfer.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/DbfWriter.h"
#include "platform/Rounding.h"
#include "sheets/ValidationDatabase.h"
#include "shell/DemoReference.h"

namespace DemoProvincial {

namespace {

const QString Plantation = QStringLiteral("PLRE");   // the reforestation of the works catalogue
const QString Preparation = QStringLiteral("PMEC");  // its site preparation
const QString StockCode = QStringLiteral("EPN-110-2");
// Rates are written for each year from first to last inclusive, which is six rows per activity and
// programme.
const int FirstRateYear = 2021, LastRateYear = 2026; // the demonstration's prescriptions and works

// Runs a prepared query, binding each map key as ":key", and returns every row with its columns in
// select order. A failed prepare or exec throws DatasetError carrying the driver's text; no match
// gives an empty vector.
QVector<QVariantList> rows(const QSqlDatabase& db, const QString& sql, const QVariantMap& values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw DatasetError(q.lastError().text());
    for (auto it = values.cbegin(); it != values.cend(); ++it) q.bindValue(':' + it.key(), it.value());
    if (!q.exec()) throw DatasetError(q.lastError().text());
    QVector<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
        out << row;
    }
    return out;
}

// Returns the first column of each row as text, keeping the query's order.
QStringList column(const QSqlDatabase& db, const QString& sql, const QVariantMap& values = {})
{
    QStringList out;
    for (const QVariantList& row : rows(db, sql, values)) out << row.value(0).toString();
    return out;
}

// Prescriptions whose lines all come under a provincial programme and hold no reforestation: the
// ones a mistake can be put in without other messages.
QStringList plainProvincialPrescriptions(const QSqlDatabase& db)
{
    // A prescription qualifies when it has at least one Banque_t line and none of its lines is
    // reforestation, has an envelope with no programme (the LEFT JOIN then yields NULL), or falls
    // under the XX fund.
    return column(db, QStringLiteral(
        "SELECT P.NO_PRESC FROM Inf_pres P WHERE EXISTS (SELECT 1 FROM Banque_t B WHERE B.NO_PRESC = P.NO_PRESC) "
        "AND NOT EXISTS (SELECT 1 FROM Banque_t B JOIN TRAVAUX T ON T.CODE_INT = B.CODE_INT "
        "LEFT JOIN Programme G ON G.ENV_BUDGET = B.ENV_BUDGET WHERE B.NO_PRESC = P.NO_PRESC "
        "AND (T.CODE_ACT = :plantation OR G.PROGRAMME IS NULL OR G.PROGRAMME = 'XX')) ORDER BY P.NO_PRESC"),
        {{"plantation", Plantation}});
}

void note(const QSqlDatabase& db, const QString& table, const QString& noPresc, const QString& text)
{
    // For the report memo, only report '1' is touched: the same report whose rates are raised
    // below.
    const QString extra = table == QLatin1String("Rap_mem") ? QStringLiteral(" AND NO_RAP = '1'") : QString();
    // The example text is put in front of the description; COALESCE keeps a NULL description from
    // making the whole concatenation NULL.
    execSql(db, QStringLiteral("UPDATE %1 SET DESCRIP = :t || COALESCE(DESCRIP, '') WHERE NO_PRESC = :p%2").arg(table, extra),
            {{"t", QStringLiteral("Exemple d'erreur de validation : %1. ").arg(text)}, {"p", noPresc}});
}

} // namespace

// Each step queries what the previous ones wrote, so the order matters: reforestation first, then
// the choice of plain prescriptions. The result is empty when fewer than three plain prescriptions
// exist, and it holds at most three mistakes.
QVector<Mistake> completeRecords(const QSqlDatabase& db)
{
    // Reforestation: an objective and plants on the prescription, the stock's plant type.
    const QStringList planted = column(db, QStringLiteral(
        "SELECT DISTINCT B.NO_PRESC FROM Banque_t B JOIN TRAVAUX T ON T.CODE_INT = B.CODE_INT "
        "WHERE T.CODE_ACT = :plantation AND B.NO_PRESC IS NOT NULL ORDER BY B.NO_PRESC"), {{"plantation", Plantation}});
    // Each prescription with a reforestation line gets an objective and, unless it already has
    // one, a pending plants row (no report number); this keeps a second run from adding
    // duplicates.
    for (const QString& no : planted) {
        execSql(db, QStringLiteral("UPDATE Inf_pres SET OBJR = '1' WHERE NO_PRESC = :p"), {{"p", no}});
        if (queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Demande WHERE NO_PRESC = :p AND COALESCE(NO_RAP, '') = ''"),
                       {{"p", no}}).toInt() == 0)
            execSql(db, QStringLiteral("INSERT INTO Demande (NO_PRESC, CODE_ACT, ESSENCE, TYPE_PLANT, QUANTITE_P, DENSITE, "
                                       "ESPACEMENT, METHODE, PEPINIERE, CODE_STOCK) VALUES (:p, :a, 'EPN', 'RC', 2000, 2000, "
                                       "'2 m', 'Manuelle', 'Pépinière du Roc', :s)"),
                    {{"p", no}, {"a", Plantation}, {"s", StockCode}});
    }
    // This also sets the plant type on any row of this stock that was already there, so every row
    // of the stock agrees with the RC type written to Stock.dbf.
    execSql(db, QStringLiteral("UPDATE Demande SET TYPE_PLANT = 'RC' WHERE CODE_STOCK = :s"), {{"s", StockCode}});

    // Reforestation reported, current or archived by a year closing: the planted area, its site
    // preparation, its land type (the works line's land class, as the report sheet fills it), and
    // as many plants as the area calls for (a thousand a hectare).
    for (const QVariantList& r : rows(db, QStringLiteral(
             "SELECT F.NO_PRESC, F.NO_RAP, MIN(F.SUPERFICIE), MIN(R.DATE_TRAIT), MIN(L.FEUILLET), MIN(F.CLASSE_T) FROM "
             "(SELECT NO_PRESC, NO_RAP, SUPERFICIE, CODE_ACT, CLASSE_T FROM Banque_f UNION ALL "
             "SELECT NO_PRESC, NO_RAP, SUPERFICIE, CODE_ACT, CLASSE_T FROM Banque_h) F "
             "JOIN Inf_rap R ON R.NO_PRESC = F.NO_PRESC AND R.NO_RAP = F.NO_RAP "
             "JOIN Inf_pres P ON P.NO_PRESC = F.NO_PRESC JOIN Inf_prop L ON L.ID_PROP = P.ID_PROP "
             "WHERE F.CODE_ACT = :plantation GROUP BY F.NO_PRESC, F.NO_RAP ORDER BY F.NO_PRESC"),
             {{"plantation", Plantation}})) {
        // Only the delete below uses this key; the other statements bind their own values.
        const QVariantMap key{{"p", r[0]}, {"r", r[1]}};
        const double area = r[2].toDouble();
        // The preparation year is the year before treatment: a DATE_TRAIT starting "2023-06-15"
        // gives 2022. An empty or unreadable date makes year() return 0, giving -1, so the
        // fallback year is used.
        const int prepared = QDate::fromString(r[3].toString().left(10), Qt::ISODate).year() - 1;
        // The land type is the first character of the trimmed CLASSE_T, or "1" when that is blank.
        execSql(db, QStringLiteral("UPDATE Inf_rap SET SUP_REB = :s, CODE_PRE = :c, AN_PREP = :y, TYPE_TERR = :t, "
                                   "FEUILLET = :f WHERE NO_PRESC = :p AND NO_RAP = :r"),
                {{"p", r[0]}, {"r", r[1]}, {"s", QString::number(area)}, {"c", Preparation},
                 {"y", QString::number(prepared > 0 ? prepared : 2022)}, {"f", r[4]},
                 {"t", r[5].toString().trimmed().isEmpty() ? QStringLiteral("1") : r[5].toString().trimmed().left(1)}});
        // Deleting before inserting leaves exactly one plants row for each reported prescription
        // and report.
        execSql(db, QStringLiteral("DELETE FROM Demande WHERE NO_PRESC = :p AND NO_RAP = :r"), key);
        // One thousand plants per hectare, rounded to a whole number by Rounding::halfEven: 2.5 ha
        // gives 2500 plants, recorded both as asked and as executed.
        const qlonglong plants = qlonglong(Rounding::halfEven(area * 1000, 0));
        execSql(db, QStringLiteral("INSERT INTO Demande (NO_PRESC, NO_RAP, CODE_ACT, ESSENCE, TYPE_PLANT, QUANTITE_P, "
                                   "QUANTITE_E, DENSITE, ESPACEMENT, METHODE, PEPINIERE, CODE_STOCK) VALUES (:p, :r, :a, "
                                   "'EPN', 'RC', :q, :qe, 2000, '2 m', 'Manuelle', 'Pépinière du Roc', :s)"),
                {{"p", r[0]}, {"r", r[1]}, {"a", Plantation}, {"q", plants}, {"qe", plants}, {"s", StockCode}});
    }

    // The mistakes, in prescriptions the province would otherwise accept.
    QVector<Mistake> mistakes;
    const QStringList plain = plainProvincialPrescriptions(db);
    // One plain prescription is needed for each of the first two mistakes, plus at least one
    // candidate for the third.
    if (plain.size() < 3) return mistakes; // too few records to spare any
    {
        const QString no = plain[0];
        // The first works line's activity, taken in line order, names the activity in the expected
        // message.
        const QString activity = queryValue(db, QStringLiteral(
            "SELECT T.CODE_ACT FROM Banque_t B JOIN TRAVAUX T ON T.CODE_INT = B.CODE_INT WHERE B.NO_PRESC = :p "
            "ORDER BY B.NO_LIGNE"), {{"p", no}}).toString();
        // Land class 3 is listed in Terrain.dbf, but Terr_Act.dbf pairs every activity with
        // classes 1 and 2 only, so validation rejects this line.
        execSql(db, QStringLiteral("UPDATE Banque_t SET CLASSE_T = '3' WHERE NO_PRESC = :p"), {{"p", no}});
        note(db, QStringLiteral("Pres_mem"), no, QStringLiteral("classe de terrain 3"));
        // The false flag marks this mistake the same way as the lot mistake; only the rate mistake
        // below is built with true.
        mistakes.append({no, false, QStringLiteral("Classe de terrain incompatible avec un %1").arg(activity)});
    }
    {
        const QString no = plain[1];
        // Clearing the first lot column makes this prescription one with no lot.
        execSql(db, QStringLiteral("UPDATE Inf_pres SET PLOT1 = NULL WHERE NO_PRESC = :p"), {{"p", no}});
        note(db, QStringLiteral("Pres_mem"), no, QStringLiteral("aucun lot"));
        mistakes.append({no, false, QStringLiteral("La prescription doit avoir au moins un lot!!!")});
    }
    // A report invoiced already, in an invoice that holds another mistake or several lots: the
    // lines left to invoice then hold the dictionary's rates (invoicing them makes invoices the
    // province accepts) and invoices of one lot stay clean. A demonstration without such an
    // invoice goes without this mistake rather than carry it on a pending line.
    QString chosen;
    // Ranks: 2 when the invoice also holds lines of the first two mistaken prescriptions, 1 when
    // it covers lots of more than one owner, and 0 otherwise. Rank 0 is never chosen, because the
    // comparison is strict, and ties keep the earliest prescription.
    int best = 0;
    for (int i = 2; i < plain.size(); ++i) {
        const QString no = plain[i];
        const QVariantMap p{{"p", no}, {"a", plain[0]}, {"b", plain[1]}};
        // Candidates need report '1' lines with an execution rate above zero, so the raise below
        // has lines to change.
        if (queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Banque_f WHERE NO_PRESC = :p AND NO_RAP = '1' "
                                          "AND TAUX_EXEC > 0"), p).toInt() == 0)
            continue;
        // The report counts as invoiced only when each of its report '1' lines is in state PF with
        // a non-blank invoice number.
        const bool invoiced = queryValue(db, QStringLiteral(
            "SELECT COUNT(*) FROM Banque_f WHERE NO_PRESC = :p AND NO_RAP = '1' "
            "AND (ETAT <> 'PF' OR TRIM(COALESCE(NO_FACT, '')) = '')"), p).toInt() == 0;
        if (!invoiced) continue;
        // This fragment matches any Banque_f line billed on an invoice that also carries this
        // prescription's report '1'.
        const QString sameInvoice = QStringLiteral(
            "F.NO_FACT IN (SELECT G.NO_FACT FROM Banque_f G WHERE G.NO_PRESC = :p AND G.NO_RAP = '1')");
        const bool shared = queryValue(db, QStringLiteral(
            "SELECT COUNT(*) FROM Banque_f F WHERE F.NO_PRESC IN (:a, :b) AND ") + sameInvoice, p).toInt() > 0;
        const bool severalLots = queryValue(db, QStringLiteral(
            "SELECT COUNT(DISTINCT C.ID_PROP) FROM Banque_f F JOIN Inf_pres C ON C.NO_PRESC = F.NO_PRESC WHERE ") +
            sameInvoice, p).toInt() > 1;
        const int rank = shared ? 2 : severalLots ? 1 : 0;
        if (rank > best) {
            best = rank;
            chosen = no;
        }
    }
    if (!chosen.isEmpty()) {
        // The line's total rate follows, as the report sheet keeps it: only the province objects.
        execSql(db, QStringLiteral("UPDATE Banque_f SET TAUX_EXEC = TAUX_EXEC + 25, TAUX = TAUX + 25 WHERE NO_PRESC = :p "
                                   "AND NO_RAP = '1' AND TAUX_EXEC > 0"), {{"p", chosen}});
        note(db, QStringLiteral("Rap_mem"), chosen, QStringLiteral("taux d'exécution modifié"));
        // This mistake is the only one flagged true, and its text is kept exactly as written.
        mistakes.append({chosen, true, QStringLiteral("Le taux exécution est incorrect ")});
    }
    return mistakes;
}

namespace {

// These helpers build dBASE field types: C for text, N for numbers with their decimals, D for
// 8-character dates, and L for 1-character logicals.
DbfField text(const char* name, int width) { return {QString::fromLatin1(name), 'C', width, 0}; }
DbfField number(const char* name, int width, int decimals = 0) { return {QString::fromLatin1(name), 'N', width, decimals}; }
DbfField day(const char* name) { return {QString::fromLatin1(name), 'D', 8, 0}; }
DbfField flag(const char* name) { return {QString::fromLatin1(name), 'L', 1, 0}; }

// The forest fields the province requires of every activity, as its dictionary names them:
// program column, program table, provincial column, description.
struct RequiredField {
    const char* programColumn;
    const char* programTable;
    const char* provincialColumn;
    const char* description;
};
// Every works activity gets one Preforet row per entry here and one Rapforet row per entry in
// reportFields; the same entries also open the field dictionary.
const RequiredField prescriptionFields[] = {
    {"HAUT", "INF_PRES", "HAUTEUR", "Hauteur du peuplement"},
    {"AGE", "INF_PRES", "AGE", "Âge du peuplement"},
    {"DESCRIP", "PRES_MEM", "DESCRIP", "Description de l'intervention"},
};
const RequiredField reportFields[] = {
    {"EXECUTANT", "INF_RAP", "EXECUTANT", "Exécutant des travaux"},
};

struct TransferField {
    const char* programColumn;
    const char* programTable;
    const char* provincialColumn;
    bool expCode;
};
// Only the ecological type carries an export code, which becomes EXP_CODE "1" in the dictionary;
// the other entries leave it null.
const TransferField transferFields[] = {
    {"NO_PRESC", "INF_PRES", "NO_PRESC", false},   {"TYPE_ECOL", "INF_PRES", "TYPE_ECO", true},
    {"TYPE_DEMAN", "INF_PRES", "CONSEILLER", false}, {"CIME_VERTE", "INF_PRES", "CIME_VERTE", false},
    {"FRICHE", "INF_PRES", "FRICHE", false},       {"BIODIVERS", "INF_PRES", "BIODIVERS", false},
    {"RAVAGE", "INF_PRES", "RAVAGE", false},       {"ARB_VET_QT", "INF_PRES", "ARBRE_VET", false},
    {"CHICOT_QT", "INF_PRES", "CHICOT", false},    {"TYPE_COEFD", "INF_PRES", "C_DIST_INV", false},
    {"TYPE_BAND1", "INF_PRES", "ZONE_PROT", false},
    {"SURFT_HA", "PRESC_INV", "SURFT_HA", false},  {"SURFT_RES", "PRESC_INV", "SURFT_RES", false},
    {"VOL_HA", "PRESC_INV", "VOL_HA", false},
    {"NO_RAP", "INF_RAP", "NO_RAP", false},        {"PAIE_DU", "INF_RAP", "CONSEILLER", false},
    {"RESP_BAND", "INF_RAP", "RESP_BANDE", false}, {"QTE_ARBV", "INF_RAP", "VETERAN", false},
    {"QTE_CHIC", "INF_RAP", "CHICOT", false},      {"CONFORME", "INF_RAP", "CONFORME", false},
    {"DATE_TRAIT", "INF_RAP", "PERIODE", false},   {"NO_PRESC", "INF_PRES_R", "NO_PRESC", false},
};

// One agency's provincial folder: exchange files (their columns only) and the reference tables.
void writeAgency(const QSqlDatabase& db, const DemoReference::Agency& agency, const QString& folder)
{
    // Turning a writer failure into DatasetError ends this agency at the first file that cannot be
    // written.
    auto write = [](const QString& path, const QVector<DbfField>& fields, const QVector<QVariantList>& values) {
        QString error;
        if (!DbfWriter::write(path, fields, values, &error)) throw DatasetError(error);
    };
    // The trailing slash lets the file names below be appended directly to this path.
    const QString dbf = QDir(folder).filePath(QStringLiteral("valid/dbf/"));
    // The seven administrative exchange files, empty, in the layout the transfer writes.
    for (const QString& name : AdministrativeTransfer::fileNames())
        write(QDir(folder).filePath(name), AdministrativeTransfer::layout(name), {});
    for (const QString& name : ForestTransfer::fileNames())
        write(QDir(folder).filePath(name), ForestTransfer::layout(name), {});

    // Owners and lots of the agency's municipalities, as the province registered them.
    const QVariantMap mine{{"agency", QString::fromLatin1(agency.code)}};
    // Shared FROM and WHERE clause: the lots and their owners whose municipality's agency code
    // starts with this agency's two-character code.
    const QString ofAgency = QStringLiteral(
        " FROM Inf_prop L JOIN Inf_prod P ON P.NO_ACT = L.NO_ACT JOIN Municipa M ON M.CODE_MUNIC = L.MUNICIP "
        "WHERE SUBSTR(M.AGENCE, 1, 2) = :agency");
    QVector<QVariantList> owners;
    for (const QString& noProd : column(db, "SELECT DISTINCT P.NO_PROD" + ofAgency + " ORDER BY P.NO_PROD", mine))
        owners.append({noProd, QDate(2035, 12, 31)});
    write(dbf + "Prod.dbf", {text("STATUT", 12), day("DATE_EXPIR")}, owners);
    QVector<QVariantList> lots;
    // Each row follows the field list below: cadastral number and lot part are left empty, the
    // rank is cut to 2 characters and the lot to 10 to fit their widths, and DATE_EXP comes from
    // DATE_PSG, which stays invalid when that column is blank.
    for (const QVariantList& r : rows(db, "SELECT L.UNITE_C, L.RANG, L.LOT, P.NO_PROD, L.MUNICIP, L.DATE_PSG" + ofAgency +
                                              " ORDER BY L.ID_PROP", mine))
        lots.append({QVariant(), r[0], r[1].toString().left(2), r[2].toString().left(10), QVariant(), r[3], r[4],
                     QDate(2000, 1, 1), QDate(2035, 12, 31), QDate::fromString(r[5].toString().left(10), Qt::ISODate)});
    write(dbf + "lot.dbf", {text("NO_CADAS_N", 10), text("CANTON", 4), text("RANG", 2), text("LOT", 10), text("PARTLOT", 5),
                            text("STATUT", 12), text("VILLE", 5), day("DEBUT_ENR"), day("FIN_ENR"), day("DATE_EXP")},
          lots);

    write(dbf + "Region.dbf", {text("CODE", 2)}, {{QString::fromLatin1(agency.region)}});
    QVector<QVariantList> units;
    for (const QString& unit : column(db, "SELECT DISTINCT L.UNITE_A" + ofAgency + " ORDER BY L.UNITE_A", mine))
        units.append(QVariantList{unit});
    write(dbf + "Uniam.dbf", {text("UNIAM", 3)}, units);
    write(dbf + "Conseil.dbf", {text("NO", 2)}, {{QString::fromLatin1(agency.adviser)}});
    QVector<QVariantList> ecological;
    int sequence = 0;
    // Sub-regions are numbered 1, 2, 3 … in code order, and the region is their first two
    // characters.
    for (const QString& region : column(db, "SELECT DISTINCT L.REG_ECOL" + ofAgency + " ORDER BY L.REG_ECOL", mine))
        ecological.append({region, ++sequence, region.left(2)});
    write(dbf + "Reg_Eco.dbf", {text("SOUS_REGIO", 5), number("NO_SEQ", 4), text("RG_ECO", 3)}, ecological);

    // Works: land classes 1 and 2 suit every activity; classes 3 to 5 exist but suit none.
    const QVector<QVariantList> works = rows(db, QStringLiteral("SELECT DISTINCT CODE_ACT, GROUPE, CODE_INT FROM TRAVAUX "
                                                                "WHERE CODE_ACT IS NOT NULL ORDER BY CODE_ACT"));
    QVector<QVariantList> classes, landActivities, activities, required, reported;
    // All five land classes exist, but only classes 1 and 2 are paired with activities below.
    for (int n = 1; n <= 5; ++n) classes.append(QVariantList{n});
    for (const QVariantList& w : works) {
        const QString activity = w[0].toString(), group = w[1].toString();
        for (int n = 1; n <= 2; ++n) landActivities.append({activity, n});
        // The activity type is REB for reforestation, PRE for site preparation, and otherwise the
        // first three characters of the works group.
        const QString type = activity == Plantation ? QStringLiteral("REB")
                             : activity == Preparation ? QStringLiteral("PRE") : group.left(3);
        activities.append({activity, type, 0});
        for (const RequiredField& f : prescriptionFields) required.append({activity, f.provincialColumn, f.description});
        for (const RequiredField& f : reportFields) reported.append({activity, f.provincialColumn, f.description});
    }
    write(dbf + "Terrain.dbf", {number("NUMERO", 2)}, classes);
    write(dbf + "Terr_Act.dbf", {text("CODE_PR", 4), number("NO_TERR", 2)}, landActivities);
    write(dbf + "Activite.dbf", {text("CODE_PR", 4), text("TYPE_ACTIV", 3), number("NOTE", 3)}, activities);
    write(dbf + "Preforet.dbf", {text("CODE_PR", 4), text("NOM_CHAMP", 10), text("DESCRIPTIO", 60)}, required);
    write(dbf + "Rapforet.dbf", {text("CODE_PR", 4), text("NOM_CHAMP", 10), text("DESCRIPTIO", 60)}, reported);

    // Programmes and their rates: the main database's rates of each programme's first envelope,
    // for every year of the demonstration. The regional fund (XX) is listed too: the record sheets
    // skip its lines, but its invoices go through the administrative validation like the others.
    QVector<QVariantList> programmes, rates;
    // Each programme is represented by its lowest envelope. Rates give one row per activity with a
    // rate, per year: three such activities make 18 rows for that programme.
    for (const QVariantList& p : rows(db, QStringLiteral("SELECT PROGRAMME, MIN(ENV_BUDGET) FROM Programme "
                                                         "GROUP BY PROGRAMME ORDER BY PROGRAMME"))) {
        programmes.append(QVariantList{p[0]});
        for (const QVariantList& r : rows(db, QStringLiteral(
                 "SELECT T.CODE_ACT, R.TAUX_SUBV, R.TAUX_TECH FROM Taux R JOIN TRAVAUX T ON T.CODE_INT = R.CODE_INT "
                 "WHERE R.ENV_BUDGET = :envelope ORDER BY T.CODE_ACT"), {{"envelope", p[1]}}))
            for (int year = FirstRateYear; year <= LastRateYear; ++year)
                rates.append({r[0], p[0], year, Rounding::toHundredths(r[1].toDouble()),
                              Rounding::toHundredths(r[2].toDouble())});
    }
    write(dbf + "Prog.dbf", {text("PRG_CODE", 2)}, programmes);
    write(dbf + "Taux.dbf", {text("CODE_PR", 4), text("PROG", 2), number("ANNEE", 4), number("EXECUTION", 10, 2),
                             number("TECHNIQUE", 10, 2)}, rates);

    // Species and plant stock.
    QVector<QVariantList> species, stock;
    // Only codes of exactly three characters after trimming, and not starting with a space, are
    // kept, matching the 3-character ABREV field.
    for (const QString& code : column(db, QStringLiteral("SELECT TRIM(CODE_ESS) FROM Essence WHERE LENGTH(TRIM(CODE_ESS)) = 3 "
                                                         "AND CODE_ESS NOT LIKE ' %' ORDER BY CODE_ESS")))
        species.append(QVariantList{code});
    write(dbf + "Essence.dbf", {text("ABREV", 3)}, species);
    for (const QVariantList& s : rows(db, QStringLiteral("SELECT NO_STOCK, ESSENCE FROM Stock_98 ORDER BY NO_STOCK")))
        stock.append({s[0], s[1], QStringLiteral("RC")}); // every demonstration stock is grown in containers
    write(dbf + "Stock.dbf", {text("NO_STOCK", 12), text("ESSENCE", 3), text("TYPE", 2)}, stock);

    // The dictionary lists the required prescription and report fields first, then the transfer
    // columns; every row has both logical flags false.
    QVector<QVariantList> dictionary;
    for (const RequiredField& f : prescriptionFields)
        dictionary.append({f.programColumn, f.programTable, f.provincialColumn, false, false, QVariant()});
    for (const RequiredField& f : reportFields)
        dictionary.append({f.programColumn, f.programTable, f.provincialColumn, false, false, QVariant()});
    // What the forest transfer sends besides: columns of the program's tables into fields of the
    // forest files, the species rows standing together.
    for (const TransferField& f : transferFields)
        dictionary.append({f.programColumn, f.programTable, f.provincialColumn, false, false,
                           f.expCode ? QVariant(QStringLiteral("1")) : QVariant()});
    // These rows mirror prescriptionFields, reportFields and transferFields in that order, so
    // adding a required field changes both Preforet/Rapforet and this dictionary.
    write(dbf + "Dict_champ_v.dbf", {text("CHAMP_RES", 10), text("TABLE_RES", 10), text("CHAMP_SIG", 10), flag("OUI_NON"),
                                     flag("PCT_ON"), text("EXP_CODE", 10)}, dictionary);

    // The validation database, filled by the same refresh as the program's.
    const QString connection = QStringLiteral("demo_valid_") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    bool ok = false;
    try {
        const QSqlDatabase valid = DbConnection::openSqlite(connection, ValidationDatabase::databasePath(folder), true);
        // The tables are created before the refresh reads the DBF files just written; a negative
        // refresh result counts as failure.
        ok = ValidationDatabase::createTables(valid, &error) && ValidationDatabase::refreshFromDbf(valid, dbf, &error) >= 0;
    } catch (const DatasetError& e) {
        error = e.text;
    }
    // The connection is closed before any throw, so a failed refresh leaves no connection behind.
    DbConnection::closeConnection(connection);
    if (!ok) throw DatasetError(error);
}

} // namespace

// Agencies are written in the order DemoReference gives them; the first failure stops the loop,
// and folders already written stay on disk.
bool writeAgencyFiles(const QSqlDatabase& db, const QString& dataRoot, QString* error)
{
    try {
        for (const DemoReference::Agency& agency : DemoReference::agencies())
            writeAgency(db, agency, DemoReference::provincialFolder(dataRoot, QString::fromLatin1(agency.code)));
    } catch (const DatasetError& e) {
        if (error) *error = QStringLiteral("Les fichiers provinciaux de démonstration n'ont pas pu être écrits : %1").arg(e.text);
        return false;
    }
    return true;
}

bool create(const QString& dataRoot, QString* error, QVector<Mistake>* mistakes)
{
    const QString connection = QStringLiteral("demo_provincial_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    try {
        const QSqlDatabase db =
            DbConnection::openSqlite(connection, QDir(dataRoot).filePath(QStringLiteral("MDB/DataKaldo.mdb")), false);
        QVector<Mistake> made;
        // Mistakes are handed out only after inTransaction returns, and the provincial files are
        // read from the completed records.
        inTransaction(db, [&] { made = completeRecords(db); });
        if (mistakes) *mistakes = made;
        // writeAgencyFiles writes its own message, so a false result here needs no message from
        // this function.
        ok = writeAgencyFiles(db, dataRoot, error);
    } catch (const DatasetError& e) {
        if (error) *error = QStringLiteral("Les données provinciales de démonstration n'ont pas pu être écrites : %1").arg(e.text);
    }
    // This runs on success and after an exception alike; the database handle was scoped inside the
    // try, so it is already gone.
    DbConnection::closeConnection(connection);
    return ok;
}

} // namespace DemoProvincial
