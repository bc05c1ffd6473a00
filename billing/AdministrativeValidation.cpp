/*
 * Checks each loaded works line and collects a rejection for every failed check. run() first
 * refuses a wrong selection, an empty one or a programme year that is not four digits. It then
 * opens the provincial references from the first line's tenure and municipality, and reads the
 * reference tables from the main and the provincial databases. A Run then walks the lines in
 * order, calling line() for each row. Run caches every query per key, so lines that share a
 * prescription, lot, report or producer query each only once. A DatasetError from any query ends
 * the loop, keeps the rejections found so far and leaves the result stopped.
 */
#include "billing/AdministrativeValidation.h"

#include <QRegularExpression>

#include <QDate>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "billing/TransferReferences.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Messages.h"
#include "platform/Rounding.h"
#include "platform/TextTests.h"
#include "sheets/ProvincialReferences.h"
#include "shell/AgencyOfLot.h"

bool AdministrativeValidationResult::transferAllowed() const
{
    // A stopped result never allows the transfer, even with no rejections. An empty rejection list
    // allows it. Any single message not beginning with "Avertissement" blocks it.
    if (stopped) return false;
    for (const Rejection& r : rejections)
        if (!r.message.startsWith(QStringLiteral("Avertissement"))) return false;
    return true;
}

bool AdministrativeValidation::LotReforme(const QString& lot)
{
    // The trimmed size is never larger than the size, so this is the trimmed length. The loop
    // still starts at index 0 of the untrimmed text: trailing spaces are skipped, but a leading
    // space is itself checked and refuses the text.
    const int length = qMin(lot.trimmed().size(), lot.size());
    for (int i = 0; i < length; ++i) {
        const QChar c = lot[i].toUpper();
        // Lower-case letters pass through toUpper, so "12a-45.6" is accepted, while "12v4567" is
        // refused.
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || (c >= 'A' && c <= 'Z' && c != 'V');
        if (!allowed) return false;
    }
    return true;
}

bool AdministrativeValidation::isReformedLot(const QString& lot)
{
    const QString t = lot.trimmed();
    // "1234567" (7 characters) is a reformed lot. "123" and "12345678901" are not, whatever their
    // characters; they are looked up by canton, rang and lot instead.
    return t.size() >= 7 && t.size() <= 9 && LotReforme(t);
}

namespace {

using Rows = QVector<QSqlRecord>;

// Runs the query forward-only and reads every row into a vector before returning. A query error is
// rethrown with `what` in front of its text and with its code kept, so the message shown names the
// table.
Rows select(const QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& what)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    try {
        DatasetSql::runPositional(q, sql, values);
    } catch (const DatasetError& e) {
        throw DatasetError(QStringLiteral("%1 : %2").arg(what, e.text), e.code);
    }
    Rows out;
    while (q.next()) out << q.record();
    return out;
}

QString str(const QSqlRecord& r, const char* column) { return r.value(QLatin1String(column)).toString(); }

// A missing lot compares as a lot of empty values with zero dates.
const QDate ZeroDate(1899, 12, 30);
QDate dateOrZero(const QVariant& v)
{
    const QDate d = TransferText::date(v);
    return d.isValid() ? d : ZeroDate;
}

// The slash-separated plant type codes given to TextTests::isPieceOf; the same text is quoted in
// the rejection message.
const QString PlantTypes = QStringLiteral("RC/RN/RS/NS/NT/");
bool emptyOrZero(const QString& text) { return text.isEmpty() || text == QLatin1String("0"); }

// One Run serves a whole validation. line() sets row_ and out_ before any check, and reject()
// reads both, so reject() must not be called before line(). The hashes hold query answers for the
// rest of the run.
class Run {
public:
    Run(const TransferSelection& s, const TransferCriteria& c, const TransferReferences& refs,
        const QSqlDatabase& main, const QSqlDatabase& sigga)
        : s_(s), c_(c), refs_(refs), main_(main), sigga_(sigga), lines_(s.lines)
    {
        // run() has already required four digits, so the -1 fallback only matters when a Run is
        // built elsewhere; it then reaches rateKey as the year.
        bool ok = false;
        const qlonglong y = c.programmeYear.trimmed().toLongLong(&ok);
        year_ = ok ? y : -1;
    }

    void line(int row, QVector<Rejection>& out);

private:
    QString t(const char* column) const { return lines_.text(row_, QLatin1String(column)); }
    void reject(const QString& message)
    {
        // The record number is one-based: row 0 is reported as record 1. prescribedWork_ is only
        // non-empty while a prescribed line's land class is being checked.
        out_->append({row_ + 1, t("No_presc"), message, t("Nom_prod"), prescribedWork_});
    }
    const Rows& lots(const QString& lotText);
    const Rows& prescribed(const QString& noPresc);
    const Rows& requested(const QString& noPresc);
    const Rows& reported(const QString& noPresc, const QString& noRap);
    bool producerKnown(const QString& noProd);
    void landClass(const QString& activity, const QVariant& classe, const QString& empty, const QString& invalid,
                   const QString& incompatible);
    void activityChecks(const TransferReferences::Activity& activity);
    void lotChecks();
    void plantChecks(const QString& lineActivity, const TransferReferences::Activity* activity);

    const TransferSelection& s_;
    const TransferCriteria& c_;
    const TransferReferences& refs_;
    QSqlDatabase main_, sigga_;
    const TransferLines& lines_;
    qlonglong year_ = -1;
    int row_ = 0;
    QString prescribedWork_; // set while the prescribed lines are checked
    QVector<Rejection>* out_ = nullptr;
    QHash<QString, Rows> lotCache_, prescribedCache_, requestedCache_, reportedCache_;
    QHash<QString, bool> producers_;
};

bool Run::producerKnown(const QString& noProd)
{
    // Unknown producers are cached as false too, so a repeated missing number queries once and
    // still rejects every line.
    auto it = producers_.constFind(noProd);
    if (it != producers_.constEnd()) return *it;
    // The producer number is matched against the Statut column of Prod; any row found counts as
    // known.
    const bool known = !select(sigga_, QStringLiteral("SELECT Statut FROM Prod WHERE Statut = ?"), {noProd},
                               QStringLiteral("Table Prod")).isEmpty();
    producers_.insert(noProd, known);
    return known;
}

const Rows& Run::lots(const QString& lotText)
{
    // A reformed lot is keyed by its trimmed text alone. Any other lot is keyed by the row's
    // canton, the first two characters of Rang, the trimmed first ten characters (lot) and the
    // trimmed characters 10 to 14 (part). The same lot text in another canton is therefore queried
    // again.
    const QString trimmed = lotText.trimmed();
    const bool reformed = AdministrativeValidation::isReformedLot(lotText);
    const QString rang = t("Rang").left(2), canton = t("Unite_c");
    const QString lot = lotText.left(10).trimmed(), part = lotText.mid(10, 5).trimmed();
    const QString key = reformed ? QStringLiteral("R|") + trimmed
                                 : QStringList{QStringLiteral("C"), canton, rang, lot, part}.join(QLatin1Char('|'));
    auto it = lotCache_.constFind(key);
    if (it != lotCache_.constEnd()) return *it;
    Rows rows;
    if (reformed) {
        rows = select(sigga_, QStringLiteral("SELECT * FROM lot WHERE No_cadas_n = ?"), {trimmed}, QStringLiteral("Table lot"));
    } else if (part.isEmpty()) {
        rows = select(sigga_, QStringLiteral("SELECT * FROM lot WHERE Canton = ? AND RANG = ? AND LOT = ?"),
                      {canton, rang, lot}, QStringLiteral("Table lot"));
    } else {
        rows = select(sigga_, QStringLiteral("SELECT * FROM lot WHERE Canton = ? AND RANG = ? AND LOT = ? AND PARTLOT = ?"),
                      {canton, rang, lot, part}, QStringLiteral("Table lot"));
    }
    return *lotCache_.insert(key, rows);
}

const Rows& Run::prescribed(const QString& noPresc)
{
    auto it = prescribedCache_.constFind(noPresc);
    if (it != prescribedCache_.constEnd()) return *it;
    // Ordered by ID so the prescribed lines are checked, and rejected, in a stable order.
    return *prescribedCache_.insert(noPresc, select(main_, QStringLiteral("SELECT * FROM Banque_t WHERE NO_PRESC = ? ORDER BY ID"),
                                                    {noPresc}, QStringLiteral("Table Banque_t")));
}

// The prescription's plant requests: rows without a report (an empty report number counts as none).
const Rows& Run::requested(const QString& noPresc)
{
    auto it = requestedCache_.constFind(noPresc);
    if (it != requestedCache_.constEnd()) return *it;
    return *requestedCache_.insert(
        noPresc, select(main_, QStringLiteral("SELECT * FROM Demande WHERE NO_PRESC = ? AND COALESCE(NO_RAP, '') = '' ORDER BY ID"),
                        {noPresc}, QStringLiteral("Table Demande")));
}

const Rows& Run::reported(const QString& noPresc, const QString& noRap)
{
    // Keyed by prescription and report number together: one prescription can have several reports.
    const QString key = noPresc + QLatin1Char('|') + noRap;
    auto it = reportedCache_.constFind(key);
    if (it != reportedCache_.constEnd()) return *it;
    return *reportedCache_.insert(
        key, select(main_, QStringLiteral("SELECT * FROM Demande WHERE NO_PRESC = ? AND NO_RAP = ? ORDER BY ID"),
                    {noPresc, noRap}, QStringLiteral("Table Demande")));
}

// Checks 14-16 and 41-43: a land class where the activity calls for one.
void Run::landClass(const QString& activity, const QVariant& classe, const QString& empty, const QString& invalid,
                    const QString& incompatible)
{
    // Activities outside landActivities need no class, so nothing is rejected for them. The checks
    // after this stop at the first failure, so a line gets at most one land-class rejection per
    // call.
    if (!refs_.landActivities.contains(TransferReferences::key(activity))) return;
    if (classe.toString().isEmpty()) return reject(empty);
    // A class such as "2.5" or "A" yields no whole number and is rejected as invalid, not as
    // empty.
    const auto number = TransferText::wholeNumber(classe); // not a whole number: not found
    if (!number || !refs_.landClasses.contains(*number)) return reject(invalid);
    // The pair key is the activity key and the class number joined by "|". The activity code is
    // appended to the incompatible message, e.g. "…incompatible avec un " + activity.
    if (!refs_.landPairs.contains(TransferReferences::key(activity) + QLatin1Char('|') + QString::number(*number)))
        reject(incompatible + activity);
}

// Checks 21 to 32 (invoice only), on an activity found in Activite.
void Run::activityChecks(const TransferReferences::Activity& activity)
{
    // A dispatch (modeEnvoi) skips every check in this method; only invoices are checked here.
    if (s_.modeEnvoi) return;
    // Activities with a note above zero need a quality or a treatment effect. "0" counts as
    // missing for both fields.
    if (activity.note > 0 && emptyOrZero(t("Qual_pl")) && emptyOrZero(t("Eff_trait")))
        reject(QStringLiteral("Qualité du travail ou du reboisement obligatoire"));
    if (activity.type != QLatin1String("REB")) return;
    const auto area = Decimal::fromVariant(lines_.value(row_, QStringLiteral("Sup_reb")));
    // A missing, non-decimal or zero reforestation area gives the same rejection.
    if (!area || area->isZero()) reject(QStringLiteral("Superficie reboisée doit être différente de zéro"));
    const QString objective = t("Objr");
    // Only the first character is looked up in the list "1/2/3/4/5", so "3B" passes while an empty
    // objective fails.
    if (objective.isEmpty() || !QStringLiteral("1/2/3/4/5").contains(objective.left(1)))
        reject(QStringLiteral("Objectif de reboisement non valide"));
    const QString preparation = t("CODE_PRE");
    const auto prepared = refs_.activities.constFind(TransferReferences::key(preparation));
    // These branches give at most one preparation rejection. An unknown code is accepted only when
    // it is "AUCU", and the "0" year is refused only for a known code of type PRE.
    if (preparation.isEmpty()) {
        reject(QStringLiteral("Le champ obligatoire Code_pre(KYOTO) est vide"));
    } else if (prepared == refs_.activities.constEnd()) {
        if (preparation != QLatin1String("AUCU")) reject(QStringLiteral("Code de préparation de terrain KYOTO invalide "));
    } else if (prepared->type != QLatin1String("PRE")) {
        reject(QStringLiteral("Type activité pour préparation de terrain KYOTO invalide "));
    } else if (t("AN_PREP") == QLatin1String("0")) {
        reject(QStringLiteral("Annee de la préparation de terrain KYOTO obligatoire "));
    }
    // Runs apart from the chain above, so an empty AN_PREP is rejected even when the preparation
    // code also failed.
    if (t("AN_PREP").isEmpty()) reject(QStringLiteral("Le champ obligatoire An_prep(KYOTO) est vide"));
    if (t("TEX_BEN_T").isEmpty()) reject(QStringLiteral("Le champ obligatoire Beneficiaire de la technique est vide"));
    if (t("TEX_BEN_E").isEmpty()) reject(QStringLiteral("Le champ obligatoire Beneficiaire de l'exécution est vide"));
    if (t("TEX_TEG").isEmpty()) reject(QStringLiteral("Le champ obligatoire TEX_TEG est vide"));
    if (t("TYPE_TERR").isEmpty()) reject(QStringLiteral("Le champ obligatoire Type_terr(KYOTO) est vide"));
    if (t("REG_KYO").isEmpty()) reject(QStringLiteral("Le champ obligatoire Reg_kyo(KYOTO) est vide"));
    if (t("FEUILLET").isEmpty()) reject(QStringLiteral("Le champ obligatoire Feuillet(KYOTO) est vide"));
}

// Checks 33 to 40.
void Run::lotChecks()
{
    const QString municip = t("Municip"), noProd = t("No_prod");
    const QDate prescribedOn = TransferText::date(lines_.value(row_, QStringLiteral("Date_presc")));
    QString keptTown;
    bool any = false;
    // Each of the five lot columns is checked on its own; blank ones are skipped and do not count
    // toward `any`.
    for (const char* column : {"Plot1", "Plot2", "Plot3", "Plot4", "Plot5"}) {
        const QString lotText = t(column);
        if (lotText.trimmed().isEmpty()) continue;
        any = true;
        const Rows& found = lots(lotText);
        // A missing lot is still run through the town and date checks below with an empty record.
        // It can therefore add town and date rejections after "inexistant".
        const QSqlRecord lot = found.isEmpty() ? QSqlRecord() : found.first();
        if (found.isEmpty()) reject(QStringLiteral("Le lot %1 est inexistant").arg(lotText));
        else if (str(lot, "STATUT") != noProd)
            reject(QStringLiteral("Le lot %1 n appartient pas à ce propriétaire").arg(lotText));
        const QString town = str(lot, "VILLE");
        if (town != municip) reject(QStringLiteral("La ville no. %1 est erronée").arg(municip));
        if (prescribedOn > dateOrZero(lot.value(QStringLiteral("Fin_enr"))))
            reject(QStringLiteral("La date de la prescription est supérieure à la date de fin du lot"));
        if (prescribedOn < dateOrZero(lot.value(QStringLiteral("debut_enr"))))
            reject(QStringLiteral("La date de la prescription est inférieure à la date de début du lot"));
        if (prescribedOn > dateOrZero(lot.value(QStringLiteral("Date_exp"))))
            reject(QStringLiteral("La date de la prescription est supérieure à la date du PAF"));
        // The first lot with a non-empty town sets keptTown. A later lot with another town,
        // including an empty town from a missing lot, adds a two-municipality rejection.
        if (!keptTown.isEmpty() && town != keptTown) reject(QStringLiteral("La parcelle touche deux municipalités !!!"));
        if (keptTown.isEmpty()) keptTown = town;
    }
    if (!any) reject(QStringLiteral("La prescription doit avoir au moins un lot!!!"));
}

// Checks 44 to 54.
void Run::plantChecks(const QString& lineActivity, const TransferReferences::Activity* activity)
{
    const QString noPresc = t("No_presc");
    // Plant requests are checked in both modes, and only rows with an Essence need a listed plant
    // type.
    for (const QSqlRecord& r : requested(noPresc))
        if (!str(r, "Essence").isEmpty() && !TextTests::isPieceOf(str(r, "Type_plant"), PlantTypes))
            reject(QStringLiteral("Type de plant <> RC/RN/RS/NS/NT/"));
    if (s_.modeEnvoi) return;
    qlonglong counted = 0;
    QString lastCode;
    // The reported rows of this line's report. The species and plant-type checks run only when the
    // stock code is found, since they compare against the stock row.
    for (const QSqlRecord& r : reported(noPresc, t("No_rap"))) {
        const QString code = str(r, "Code_act"), essence = str(r, "Essence"), type = str(r, "Type_plant");
        lastCode = code;
        const auto stock = refs_.stocks.constFind(TransferReferences::key(str(r, "Code_stock")));
        if (stock == refs_.stocks.constEnd()) {
            reject(QStringLiteral("No. de code de stock inexistant"));
        } else {
            if (!refs_.species.contains(TransferReferences::key(essence)))
                reject(QStringLiteral("Essence %1 invalide").arg(essence));
            if (stock->essence != essence) reject(QStringLiteral("Essence incorrecte"));
            if (!TextTests::isPieceOf(type, PlantTypes)) reject(QStringLiteral("Type de plant <> RC/RN/RS/NS/NT/"));
            if (stock->type != type) reject(QStringLiteral("Type de plant incorrect"));
        }
        if (code.trimmed().isEmpty()) reject(QStringLiteral("Code de travail inexistant dans le reboisement"));
        if (TransferText::wholeNumber(r.value(QStringLiteral("Densite"))).value_or(0) == 0)
            reject(QStringLiteral("Densite des plants doit être différent de zéro"));
        const auto found = refs_.activities.constFind(TransferReferences::key(code));
        if (found == refs_.activities.constEnd()) reject(QStringLiteral("Le code de travail %1 est invalide").arg(code));
        else if (found->type.isEmpty()) reject(QStringLiteral("Le code de travail %1 est invalide pour le reboisement").arg(code));
        // Only rows whose works code is the line's own activity add their Quantite_e. A quantity
        // that is not a whole number adds 0.
        if (activity && found != refs_.activities.constEnd() && found->code == lineActivity)
            counted += TransferText::wholeNumber(r.value(QStringLiteral("Quantite_e"))).value_or(0);
    }
    qlonglong expected = 0;
    // The expected count is the area times 1000, rounded half-even to a whole number. For example,
    // 1.2345 gives 1234.5, then 1234, and 2.0025 gives 2002.5, then 2002. It is computed only for
    // REB lines whose activity is not 7600; otherwise it stays 0 and no balance is checked.
    if (activity && activity->type == QLatin1String("REB") && lineActivity != QLatin1String("7600")) {
        const auto area = Decimal::fromVariant(lines_.value(row_, QStringLiteral("Superficie")));
        if (area) expected = qlonglong((*area * Decimal::fromInt(1000)).roundedHalfEven(0).toDouble());
    }
    // Without any plant row, the line's own activity is the one whose plants are missing.
    if (expected != 0 && expected != counted)
        reject(QStringLiteral("Le nombre de plant pour le %1 ne balance pas").arg(lastCode.isEmpty() ? lineActivity : lastCode));
}

void Run::line(int row, QVector<Rejection>& out)
{
    // Every check and reject() below reads this row and appends to this vector.
    row_ = row;
    out_ = &out;
    const bool invoice = !s_.modeEnvoi;
    const QString noPresc = t("No_presc"), noProd = t("No_prod"), tenure = t("Tenure");
    // The prescription number carries the region (characters 0-1), the unit (2-4) and the adviser
    // (5-6). For example, "0412345…" gives region "04", unit "123" and adviser "45".
    const QString region = noPresc.left(2), unit = noPresc.mid(2, 3), adviser = noPresc.mid(5, 2);
    // Takes the line's own unite_a when set, otherwise the unit mapped from Unite_c. Either way
    // only its first three characters are compared with the prescription's unit.
    const QString lotUnit = (!t("unite_a").isEmpty() ? t("unite_a")
                                                     : refs_.unitOfCadastre.value(TransferReferences::key(t("Unite_c"))))
                                .left(3);
    // The agency's region and adviser: the last matching row, empty when none matches.
    QString agencyRegion, agencyAdviser;
    const QString programme = AgencyOfLot::programmeCode(tenure);
    // Each agency of the municipality running the line's programme overwrites the pair, so the
    // last match wins.
    for (const auto* a : refs_.agenciesOfMunicipality(t("Municip")))
        if (a->programme == programme) {
            agencyRegion = a->regionAdm.left(2);
            agencyAdviser = a->consFor;
        }

    if (!producerKnown(noProd)) reject(QStringLiteral("Le no. de producteur %1 est introuvable").arg(noProd));
    if (region != agencyRegion) reject(QStringLiteral("Région administrative incorrecte"));
    if (!refs_.regions.contains(TransferReferences::key(region))) reject(QStringLiteral("Région administrative invalide"));
    if (unit != lotUnit) reject(QStringLiteral("Unité aménagement incorrecte"));
    if (!refs_.units.contains(TransferReferences::key(unit))) reject(QStringLiteral("Unité aménagement invalide"));
    // The adviser is checked against the selection and against the agency separately, so a line
    // wrong on both gets the same message twice.
    if (adviser != s_.adviser()) reject(QStringLiteral("No. de conseiller incorrect"));
    if (adviser != agencyAdviser) reject(QStringLiteral("No. de conseiller incorrect"));
    if (!refs_.advisers.contains(TransferReferences::key(adviser))) reject(QStringLiteral("No. de conseiller invalide"));
    const QString envelope = t("Env_budget");
    const auto programmeRow = refs_.programmeOfEnvelope.constFind(TransferReferences::key(envelope));
    // An envelope with no programme leaves lineProgramme empty. The rate lookup below then uses an
    // empty programme and usually fails too.
    const QString lineProgramme = programmeRow == refs_.programmeOfEnvelope.constEnd() ? QString() : *programmeRow;
    if (programmeRow == refs_.programmeOfEnvelope.constEnd())
        reject(QStringLiteral("Correspondance programme-env.budg. introuvable"));
    else if (!refs_.programmes.contains(TransferReferences::key(lineProgramme)))
        reject(QStringLiteral("Programme invalide"));
    // A ticked criterion skips the check entirely, matching the rule that skipped items are
    // neither validated nor transferred.
    if (!c_.skipEcoRegions && !refs_.ecoRegionSeq.contains(TransferReferences::key(t("Reg_ecol"))))
        reject(QStringLiteral("Sous région écologique invalide"));
    if (!c_.skipExecutants && !TextTests::isPieceOf(t("Executant").left(1), QStringLiteral("PCEA")))
        reject(QStringLiteral("Executant invalide"));
    if (invoice && t("Date_exc").isEmpty()) reject(QStringLiteral("Rapport d'exécution sans date"));

    const QString activityCode = t("Code_Act");
    landClass(activityCode, lines_.value(row_, QStringLiteral("Classe_t")), QStringLiteral("Classe de terrain vide"),
              QStringLiteral("Classe de terrain invalide"), QStringLiteral("Classe de terrain incompatible avec un "));
    // Rates are keyed by activity, programme and programme year. A missing rate is rejected in
    // both modes; the amounts are compared only for invoices.
    const auto rate = refs_.rates.constFind(TransferReferences::rateKey(activityCode, lineProgramme, year_));
    if (rate == refs_.rates.constEnd()) {
        reject(QStringLiteral("Le code de travail %1 est inexistant dans Taux.dbf").arg(activityCode));
    } else if (invoice) {
        // Rates compare as the decimal amounts they stand for.
        auto differs = [&](const char* column, const std::optional<Decimal>& provincial) {
            const auto own = Decimal::fromVariant(lines_.value(row_, QLatin1String(column)));
            // A missing or zero own rate is never rejected. When the provincial row has no amount,
            // any non-zero own rate counts as different. As decimals, 12.50 and 12.5 are equal.
            return own && !own->isZero() && (!provincial || *own != *provincial);
        };
        if (differs("Taux_exec", rate->execution)) reject(QStringLiteral("Le taux exécution est incorrect "));
        if (differs("Taux_tech", rate->technique)) reject(QStringLiteral("Le taux technique est incorrect "));
    }
    const auto activity = refs_.activities.constFind(TransferReferences::key(activityCode));
    const TransferReferences::Activity* found = activity == refs_.activities.constEnd() ? nullptr : &*activity;
    // An unknown activity skips activityChecks and passes null to plantChecks, which then skips
    // the plant balance.
    if (!found) reject(QStringLiteral("Le code de travail %1 est inexistant").arg(activityCode));
    else activityChecks(*found);

    lotChecks();
    for (const QSqlRecord& r : prescribed(noPresc)) {
        const QString work = refs_.activityOfWork.value(TransferReferences::key(str(r, "Code_int")), QString());
        // Prescribed lines whose Code_int has no activity are skipped. The lookup on the line
        // above has already answered an empty string for them.
        if (!refs_.activityOfWork.contains(TransferReferences::key(str(r, "Code_int")))) continue;
        // Set only around this landClass call, so its rejections name the prescribed code and
        // every other rejection leaves it empty.
        prescribedWork_ = str(r, "Code_int");
        landClass(work, r.value(QStringLiteral("Classe_t")), QStringLiteral("Classe de terrain prescrit vide"),
                  QStringLiteral("Classe de terrain prescrit invalide"),
                  QStringLiteral("Classe de terrain prescrit incompatible avec un "));
        prescribedWork_.clear();
    }
    plantChecks(found ? found->code : QString(), found);
}

} // namespace

AdministrativeValidationResult AdministrativeValidation::run(const TransferSelection& selection,
                                                             const TransferCriteria& criteria) const
{
    AdministrativeValidationResult result;
    // Each early return gives a result that is still stopped, has no rejections and has no folder,
    // so the transfer stays off.
    if (!selection.administrative()) {
        Messages::show(selection.loaded
                           ? QStringLiteral("Cet envoi a été chargé pour une autre destination : choisissez « Sigga - "
                                            "Administratif » puis l'envoi de nouveau.")
                           : QStringLiteral("Choisissez d'abord une facture ou un envoi à transférer."));
        return result;
    }
    if (selection.lines.isEmpty()) {
        Messages::show(QStringLiteral("Aucune ligne à valider."));
        return result;
    }
    // The rates and works codes are read for the programme's year: a year that is none would reject
    // every line as an unknown works code.
    static const QRegularExpression wholeYear(QStringLiteral("^\\d{4}$"));
    if (!wholeYear.match(criteria.programmeYear.trimmed()).hasMatch()) {
        Messages::show(QStringLiteral("« %1 » n'est pas une année : tapez l'année du programme sur quatre chiffres "
                                      "(%2).")
                           .arg(criteria.programmeYear.trimmed())
                           .arg(QDate::currentDate().year()));
        return result;
    }
    ProvincialReferences provincial(context_);
    // The agency is found from the first line alone. When open fails, it has already shown its
    // message, and the result stays stopped.
    if (!provincial.open(selection.lines.text(0, QStringLiteral("Tenure")),
                         selection.lines.text(0, QStringLiteral("Municip")), true))
        return result;
    result.folder = provincial.folder();
    try {
        TransferReferences refs;
        refs.readMain(context_.main);
        refs.readProvincial(provincial.validation());
        Run run(selection, criteria, refs, context_.main, provincial.validation());
        // Cleared only after the references are read, so an error while reading them leaves the
        // run stopped with no rejections.
        result.stopped = false;
        for (int row = 0; row < selection.lines.size(); ++row) run.line(row, result.rejections);
    } catch (const DatasetError& e) {
        result.stopped = true; // the rows listed so far stay, the transfer stays off
        Messages::show(e.text);
    }
    return result;
}
