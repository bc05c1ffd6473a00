/*
 * Fills a demonstration database with owners, their properties and lots, stands with inventories,
 * prescriptions, execution reports, invoiced work lines and follow-up visits, all drawn at random
 * from one generator seeded from the options. write builds a Generator for one run. run reads the
 * species coefficients and the starting counters, then calls owner for each owner number; owner
 * calls property, property calls stands and prescription, and prescription calls report when the
 * work was executed. Each table gets its rows through its own DemoRows member, whose column list
 * fixes the order of the values in every add. The prescription, invoice and sector counters
 * advance in memory and are written back to the agence and SECTEUR tables at the end, so the order
 * of the draws decides the data.
 */
#include "shell/DemoRecords.h"

#include <QDate>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

#include "sheets/StandInventory.h"
#include "shell/DemoReference.h"
#include "shell/DemoRows.h"
#include "shell/SchemaDefinition.h"

namespace DemoRecords {

namespace {

// The counters of the demonstration's dispatches run from 1 to this.
constexpr int LastDispatch = 40;

using DemoReference::Work;

// Several of these names carry an apostrophe, an accent or a hyphen. Each owner draws one surname
// and one first name from these lists, so such characters reach the owner, e-mail and call rows.
const QStringList surnames = {"Gagnon", "Tremblay", "L'Heureux", "Bélanger", "D'Amour", "Côté", "Pelletier",
                              "Lévesque", "O'Neil", "Ouellet", "Saint-Pierre", "Dubé", "D'Anjou", "Thériault",
                              "L'Italien", "Beaulieu", "Caron", "Bouchard", "Morin", "Gauthier"};
const QStringList firstNames = {"Jean", "Marie", "Pierre", "Louise", "Gilles", "Francine", "Réjean", "Johanne",
                                "Normand", "Sylvie", "Gaétan", "Hélène", "Marc-André", "Nicole", "Denis", "Émilie"};
const QStringList streets = {"rang Saint-Joseph", "chemin du Lac", "route de l'Église", "rue Principale",
                             "rang de l'Anse", "chemin des Érables"};
const QStringList technicians = {"Julie Després", "Martin L'Espérance", "Sophie Fortin", "Éric D'Auteuil"};
// Each starts with the kind the province reads from its first letter (E, C).
const QStringList contractors = {"Entreprises forestières Roy inc.", "Coopérative sylvicole du Roc", "Coop forestière de l'Anse"};
// Indexed by rang - 1, with rang drawn from 1 to 5, so the five entries cover every draw: rang 3
// gives the RANG value "03 RANG SAINT-JEAN".
const QStringList rangNames = {"RANG UN", "RANG DEUX", "RANG SAINT-JEAN", "RANG DU LAC", "RANG DE L'ÉGLISE"};

// Species of each stand type, main species first.
const QHash<QString, QStringList> standSpecies = {
    {"ERFT", {"ERS", "BOJ", "HEG"}}, {"EPN", {"EPN", "SAB"}}, {"SABO", {"SAB", "BOP", "EPB"}}, {"PEBO", {"PET", "BOP"}},
    {"PLRE", {"EPN", "EPB"}},        {"MELR", {"MEL", "EPN"}}, {"CEDH", {"THO", "SAB"}},        {"FRIC", {}},
};

// Zero-fills to the width and never cuts: padded(7, 4) gives "0007", and padded(12345, 4) stays
// "12345".
QString padded(int value, int width) { return QString("%1").arg(value, width, 10, QChar('0')); }

// A plan number carries the two-digit year of its signature at characters 8 and 9, where the
// yearly plan exports look for it: "PAF0001" + "22" + "-01".
QString planNumber(const QString& noAct, const QDate& signedOn, const QString& noProp)
{
    // The year falls at characters 8 and 9 only because ownerNumber always gives four characters,
    // so "PAF" plus noAct fills the first seven.
    return QString("PAF%1%2-%3").arg(noAct, signedOn.toString("yy"), noProp);
}

// "Marc-André" → "marc-andre", for the e-mail addresses.
QString plainLetters(const QString& text)
{
    QString out;
    // The D form splits "é" into "e" followed by a combining accent above 127, which the test
    // drops; letters and hyphens below 128 are kept as they are.
    for (const QChar c : text.normalized(QString::NormalizationForm_D).toLower())
        if (c.unicode() < 128) out += c;
    return out;
}

// One lot's keys and place, carried from property into stands and prescription. The firstStand
// fields describe the stand that every prescription of the lot describes and sizes its works by,
// and standCount is how many stands the lot has numbered so far.
struct Lot {
    QString idProp, noAct, noProp, lot, tenure, envelope, unitA, feuillet;
    const DemoReference::Municipality* municipality = nullptr;
    QString firstStand, firstStandType;
    double firstStandArea = 0;
    int standCount = 0;
};

// One run's state: the random generator, the keys and lot places already used, the counters, and
// one row writer per table.
class Generator {
public:
    // Initialisers run in declaration order, so db_, options_ and rng_ exist before any row
    // writer. Every add below lists its values in the order of its writer's column names here.
    Generator(const QSqlDatabase& db, const DemoData::Options& options)
        : db_(db), options_(options), rng_(options.seed),
          prod_(db, "Inf_prod", {"NO_ACT", "NOM_PROD", "NOM", "ADRESSE", "MUNICIP", "CODE_POST", "TEL_RES", "TEL_BUR",
                                 "EMAIL", "NO_PROD", "DATE_STAT", "ABON_JOURN", "STATUT", "OCCUPATION", "REPRES"}),
          action_(db, "Action", {"NO_ACT", "TYPE_ACT", "NO_CERT", "NB_ACT", "VALEUR", "ANNULE", "DATE_EMIS"}),
          call_(db, "Inf_appel", {"NO_ACT", "DATE_APPEL", "DESCRIPTIO", "RESP"}),
          memProp_(db, "Mem_prop", {"NO_ACT", "NO_PROP", "MEMO_GEN", "MEMO_OBJ", "MEMO_TRAV", "OBJECTIF1", "OBJECTIF3"}),
          prop_(db, "Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "MUNICIP", "UNITE_C", "UNITE_A", "RANG", "LOT", "TENURE",
                                 "SUP_T", "SUP_B", "SUP_A", "SUP_R", "SUP_P", "DATE_PSG", "DATE_SIGN", "NO_PLAN_G",
                                 "ECHELLE", "FEUILLET", "U_EVAL", "ALTITUDE", "NO_PHOTO1", "CERTIFIE", "TAXE_CERT",
                                 "DATE_DEB_C", "SIGGA", "REFERENCE", "STATUT_PAF", "REG_ECOL", "ZONE"}),
          visit_(db, "Suivie_p", {"ID_PROP", "NO_PROP", "NO_PARC", "DATE_V", "TYPE_RAP", "SURVIE", "HAUT_MOY",
                                  "POUSSE_ANN", "STOCK_PARC", "NB_TIGE_HA", "COMP_HERB", "COMP_ARB", "TRAV_A_F",
                                  "TECH_RESP", "REMARQUE"}),
          inProgress_(db, "Banque_r", {"ID_PROP", "CODE_INT", "ENV_BUDGET", "ETAT", "SUPERF_F", "SUPERF_R"}),
          peup_(db, "Inf_peup", standColumns()), inv_(db, "Inf_inv", inventoryColumns()),
          memPeup_(db, "Mem_peup", {"ID_PEUP", "MEMO_PEUP", "MEMO_TRAV"}),
          pres_(db, "Inf_pres", {"NO_PRESC", "ID_PROP", "DATE_PRESC", "RESP", "NOM_P", "PNO_PARC", "PUNITE", "PLOT1",
                                 "DENSITE", "HAUT", "AGE", "DRAIN", "TEXTURE", "RELIEF", "PROFOND", "ESS1", "ESS1_NBT_M",
                                 "ESS1_DIAMM", "ESS2", "ESS2_NBT_M", "ESS2_DIAMM", "ENVOYE", "NO_ENVOI", "IMPRIMEE",
                                 "REJETE", "BIODIVERS", "FRICHE", "TYPE_COEFD", "RAVAGE", "EXECUTANT", "STOCK"}),
          presMem_(db, "Pres_mem", {"NO_PRESC", "DESCRIP", "MOD_INTERV", "JUST_PPMV", "TYPE_MOD", "DEROG_REG", "AJUST_PPMV"}),
          presInv_(db, "Presc_inv", {"NO_PRESC", "ESSENCE", "AGE", "AGE_MAT", "SURFT_HA", "SURFT_RES", "POURC_ENL",
                                     "TM_DIAM", "TM_NB_HA", "TNM_NB_HA", "TNM_PR_HA", "VOL_HA"}),
          lineT_(db, "Banque_t", {"NO_PRESC", "NO_LIGNE", "ID_PEUP", "ID_PROP", "CODE_INT", "CLASSE_T", "ENV_BUDGET", "ETAT",
                                  "PRIORITE", "PROGRAM", "SUPERF_E", "SUPERF_F", "SUPERF_P", "S_PROGRAM", "TAUX_EXEC",
                                  "TAUX_TECH", "TEX_TEG"}),
          plants_(db, "Demande", {"NO_PRESC", "NO_RAP", "CODE_ACT", "ESSENCE", "TYPE_PLANT", "QUANTITE_P", "QUANTITE_E",
                                  "DENSITE", "ESPACEMENT", "METHODE", "FIXE", "PEPINIERE", "CODE_STOCK"}),
          rap_(db, "Inf_rap", {"NO_PRESC", "NO_RAP", "DATE_EXC", "DATE_TRAIT", "DATE_TR_F", "RESP_EX", "EXECUTANT",
                               "CONFORME", "ATTEST_ING", "REG_KYO", "IMPRIMEE", "DATUM", "NB_PLANT_T"}),
          rapMem_(db, "Rap_mem", {"NO_PRESC", "NO_RAP", "DESCRIP", "DEROG_REG", "AJUST_PPMV"}),
          facture_(db, "Facture", {"NUMERO", "DATE"})
    {
    }

    // Runs the whole generation and answers the numbers of rows made. It throws DemoRows::Error
    // when a query fails.
    DemoData::Counts run()
    {
        // The species' own coefficients, as the stand sheet computes volumes with them.
        QSqlQuery essences(db_);
        // The coefficients are read before any owner, because stands looks them up for each
        // species it draws. A code missing from Essence gets a default-constructed Coefficients
        // from value().
        if (!essences.exec("SELECT CODE_ESS, Coef_def, Solide_app FROM Essence"))
            throw DemoRows::Error(essences.lastError().text());
        while (essences.next())
            coefficients_.insert(essences.value(0).toString(), {essences.value(1).toDouble(), essences.value(2).toDouble()});
        // Each agency starts its live prescriptions at FirstPrescription, its archived ones at
        // 210001 and its invoices at 1, all keyed by agency code.
        for (const auto& a : DemoReference::agencies()) {
            prescriptionCounter_[a.code] = FirstPrescription;
            archiveCounter_[a.code] = 210001;
            invoiceCounter_[a.code] = 1;
        }
        // In sector mode the counters come from SECTEUR, keyed "sector|tenure", the same key that
        // nextPrescription builds and saveCounters splits.
        if (options_.sectors) {
            QSqlQuery q(db_);
            if (!q.exec("SELECT SECTEUR, TENURE, COMPTEUR FROM SECTEUR")) throw DemoRows::Error(q.lastError().text());
            while (q.next()) sectorCounter_[q.value(0).toString() + '|' + q.value(1).toString()] = q.value(2).toInt();
        }
        // Owners are numbered from 1 to options_.owners. With none, firstLot_ keeps no
        // municipality, so the two example prescriptions are skipped as well.
        for (int i = 1; i <= options_.owners; ++i) owner(i);
        // The examples a new user tries first, however few the owners: a prescription still open
        // to its field form and an executed report not yet invoiced. Added after the rest, so that
        // a larger demonstration keeps the data its seed gives.
        if (firstLot_.municipality && !haveOpen_) prescription(firstLot_, false, Example::Open);
        if (firstLot_.municipality && !haveNotInvoiced_) prescription(firstLot_, false, Example::NotInvoiced);
        // Saved only after the last prescription and invoice, so the stored counters follow the
        // last numbers handed out.
        saveCounters();
        // Counts the stand-plan and prescription lines together with both executed-line tables.
        counts_.worksLines = lineT_.count() + lines_[0].count() + lines_[1].count();
        return counts_;
    }

private:
    // After TOT_VOL come the group columns SE, AR, TP and AF with four suffixes each. stands
    // appends its row values in exactly this order.
    static QStringList standColumns()
    {
        QStringList c = {"ID_PEUP", "ID_PROP", "NO_PEUP", "NOM_P", "SUPERF", "DENSITE", "HAUT", "AGE", "ORIG_PEUP", "ESS_P",
                         "CLASSE_S", "DRAIN", "TEXTURE", "PROFOND", "RELIEF", "PENTE", "TYPE_ECO", "COUV", "MORT",
                         "REG_RES", "REG_FEU", "STOCK", "FAUNE1", "TOT_SURF", "TOT_VOL"};
        for (const char* g : {"SE", "AR", "TP", "AF"})
            for (const char* suffix : {"_NBT_M", "_DIAM_M", "_SURFT", "_VOL"}) c << QString(g) + suffix;
        return c;
    }
    // Three columns per species, in the order of speciesCodes; stands walks the same list so that
    // each value lands in its column.
    static QStringList inventoryColumns()
    {
        QStringList c = {"ID_PEUP", "NB_PE", "STOCK_TOT", "TYPE_INV"};
        for (const QString& code : SchemaDefinition::speciesCodes()) c << "ST_" + code << "HAUT_" + code << "VOL_H_" + code;
        return c;
    }

    // Both bounds are included: bounded excludes its upper bound, hence the +1. between(1, 100)
    // can give 100.
    int between(int low, int high) { return int(rng_.bounded(quint32(low), quint32(high) + 1)); }
    // Rounded to the tenth: a draw of 0.5 over 8 to 60 gives 8 + 26 = 34.0.
    double area(double low, double high) { return std::round((low + rng_.generateDouble() * (high - low)) * 10) / 10; }
    // True for draws 1 to percent out of 100, so chance(30) holds 30 times in 100.
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <typename T> const T& pick(const QVector<T>& items) { return items[between(0, items.size() - 1)]; }
    const QString& pick(const QStringList& items) { return items[between(0, items.size() - 1)]; }
    // The day stops at 28 so that every month from April to November gives a valid date.
    QDate date(int year) { return QDate(year, between(4, 11), between(1, 28)); }

    // Ten random letters and digits, unique in this run.
    QString newKey()
    {
        static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        QString key;
        // A key that already came up is drawn again; keys_ belongs to one Generator, so uniqueness
        // holds within a run only.
        do {
            key.clear();
            for (int i = 0; i < 10; ++i) key += alphabet[between(0, alphabet.size() - 1)];
        } while (keys_.contains(key));
        keys_.insert(key);
        return key;
    }

    void owner(int number)
    {
        // The owner's NO_ACT, which also opens the property and plan numbers.
        const QString noAct = ownerNumber(number);
        const QString surname = pick(surnames), first = pick(firstNames);
        const auto& town = pick(DemoReference::municipalities());
        // Values follow the Inf_prod columns. TEL_BUR is empty half the time. NO_PROD is 7n +
        // 100000 on six digits (owner 3 gives "PF-100021"), and every ninth owner is "Anglophone".
        prod_.add({noAct, surname + ", " + first, first + " " + surname,
                   QString("%1, %2").arg(between(10, 2500)).arg(pick(streets)), town.name,
                   QString("G0R %1A%2").arg(between(1, 9)).arg(between(0, 9)), QString("418 555-%1").arg(padded(between(0, 9999), 4)),
                   chance(50) ? QVariant(QString("418 555-%1").arg(padded(between(0, 9999), 4))) : QVariant(),
                   QString("%1.%2@exemple.ca").arg(plainLetters(first), QString::number(number)),
                   QString("PF-%1").arg(padded(number * 7 + 100000, 6)), date(between(2018, 2023)), chance(40) ? 1 : 0,
                   "Actif", number % 9 == 0 ? "Anglophone" : "Francophone",
                   chance(10) ? QVariant(QString("Succession %1").arg(surname)) : QVariant()});
        ++counts_.owners;
        // About seven owners in ten hold an action, whose certificate number repeats the owner
        // number.
        if (chance(70))
            action_.add({noAct, chance(80) ? "Ordinaire" : "Privilégiée", QString("C-%1").arg(noAct), between(1, 5), 10.0,
                         "N", date(between(2005, 2020))});
        if (chance(40))
            call_.add({noAct, date(2024), QString("Appel de %1 au sujet de ses travaux d'été.").arg(first), pick(technicians)});
        // A second property, about one owner in three, draws its municipality again and may land
        // in the same one.
        const int properties = chance(35) ? 2 : 1;
        for (int p = 1; p <= properties; ++p) property(noAct, padded(p, 2), p == 1 ? town : pick(DemoReference::municipalities()));
    }

    // Writes one property of one to three lots, together with its stands, works in progress and
    // prescriptions, and keeps the first reference lot of the run in firstLot_.
    void property(const QString& noAct, const QString& noProp, const DemoReference::Municipality& municipality)
    {
        Lot lot;
        lot.noAct = noAct;
        lot.noProp = noProp;
        lot.municipality = &municipality;
        // Chained draws: "4A1" one time in five, "2B1" a quarter of the rest (one in five
        // overall), else "2A1". A tenure starting with 4 always gets "PAMV-AI"; the others get
        // "FONDS-REG" one time in four.
        lot.tenure = chance(20) ? "4A1" : chance(25) ? "2B1" : "2A1";
        lot.envelope = lot.tenure.startsWith('4') ? "PAMV-AI" : chance(25) ? "FONDS-REG" : "PAMV-AR";
        memProp_.add({noAct, noProp, "Propriété visitée avec le propriétaire.", "Améliorer la valeur du boisé d'ici dix ans.",
                      "Éclaircies et reboisement des friches.", "Production de bois", "Acériculture"});
        // Shared by all the lots of the property: DATE_PSG is this date, DATE_SIGN and the plan
        // number's year are ten years earlier.
        const QDate plan = QDate(between(2025, 2032), between(1, 12), between(1, 28));
        const int lots = between(1, 3);
        // A reorganised property: its first lot is the reference lot that carries the stands,
        // prescriptions and works in progress of all its lots.
        Lot reference;
        for (int l = 0; l < lots; ++l) {
            lot.idProp = newKey();
            // The cadastre is drawn among the municipality's own codes, then looked up in the full
            // cadastre list for its unit.
            QString cadastreCode = municipality.cadastres[between(0, municipality.cadastres.size() - 1)];
            const DemoReference::Cadastre* cadastre = nullptr;
            for (const auto& c : DemoReference::cadastres())
                if (cadastreCode == c.code) cadastre = &c;
            lot.unitA = cadastre->unit;
            lot.lot = QString::number(between(1, 60)) + (chance(30) ? "-P" : "");
            lot.feuillet = chance(50) ? "21L14-200-0101" : "21L14-200-0102";
            const int rang = between(1, 5);
            // The province finds a lot by unit, rang and number: no two demonstration lots share
            // them. A taken number is drawn again, then numbers past 60 are handed out in turn.
            const QString place = cadastreCode + '|' + QString::number(rang) + '|';
            for (int tries = 0; lotPlaces_.contains(place + lot.lot); ++tries)
                lot.lot = tries < 3 ? QString::number(between(1, 60)) + (chance(30) ? "-P" : "")
                                    : QString::number(lotNumbers_[place] = std::max(lotNumbers_.value(place), 60) + 1);
            lotPlaces_.insert(place + lot.lot);
            // The wooded area is three quarters of the total, to the tenth. A total of 20.3 gives
            // 15.2 wooded; the 5.1 left splits into SUP_A 3.1 and SUP_R 2.0.
            const double total = area(8, 60), wooded = std::round(total * 7.5) / 10;
            const bool certified = chance(30);
            // Values follow the Inf_prop columns. REFERENCE is "O" only for the first lot of the
            // property, the one that takes the stands and prescriptions.
            prop_.add({lot.idProp, noAct, noProp, municipality.code, cadastre->code, lot.unitA,
                       padded(rang, 2) + " " + rangNames[rang - 1], lot.lot, lot.tenure, total, wooded,
                       std::round((total - wooded) * 6) / 10, std::round((total - wooded) * 4) / 10, 0.0, plan,
                       plan.addYears(-10), planNumber(noAct, plan.addYears(-10), noProp), "1:20000", lot.feuillet,
                       QString("%1-%2-%3").arg(padded(between(0, 9999), 4), padded(between(0, 99), 2), padded(between(0, 9999), 4)),
                       between(250, 450), QString("Q22-%1-08").arg(between(100, 140)), certified ? "O" : "N",
                       certified ? "O" : "N", certified ? QVariant(QDate(2021, 1, 1)) : QVariant(), "N",
                       l == 0 ? "O" : "N", "N", "4e-T", "Forestière"});
            ++counts_.lots;
            if (l == 0) reference = lot;
            // Every lot's stands go onto the reference lot, which numbers them on from its earlier
            // ones, sized from this lot's wooded area.
            stands(reference, wooded);
            if (chance(10))
                inProgress_.add({reference.idProp, pick(activeWorks()).codeInt, reference.envelope, "EX", area(1, 5),
                                 area(0, 2)});
            // Prescriptions are drawn once per lot but always written on the reference lot and its
            // first stand.
            if (chance(60)) prescription(reference, false);
            if (chance(15)) prescription(reference, true);
            // The first reference lot of the whole run, kept for the examples in run.
            if (!firstLot_.municipality) firstLot_ = reference;
        }
    }

    // The stands of one lot share its wooded area out, to the tenth of a hectare: the last one takes
    // what the others leave, so that they add up to it as the map draws them.
    void stands(Lot& lot, double wooded)
    {
        const int count = between(2, 4);
        const int numbered = lot.standCount;  // a reference lot numbers on after its earlier stands
        lot.standCount += count;
        // Example: 10.0 ha over 3 stands gives 3.3 and 3.3, and the last one takes round(10.0 -
        // 6.6) = 3.4.
        const double share = std::round(wooded / count * 10) / 10;
        for (int s = numbered + 1; s <= numbered + count; ++s) {
            const QString id = newKey();
            const QString type = pick(DemoReference::standTypes());
            const double standArea =
                s < numbered + count ? share : std::round((wooded - share * (count - 1)) * 10) / 10;
            const QStringList species = standSpecies.value(type);
            QHash<QString, double> surface, volume, stems;
            // ID_PEUP, NB_PE, STOCK_TOT and TYPE_INV, then three cells for each species code.
            QVariantList inventory = {id, 5, 80.0, "I"};
            for (const QString& code : SchemaDefinition::speciesCodes()) {
                if (!species.contains(code)) {
                    // A species the type lacks leaves its three cells empty, which keeps the later
                    // values in line with inventoryColumns.
                    inventory << QVariant() << QVariant() << QVariant();
                    continue;
                }
                // A drawn basal area and height give the volume through the stand sheet's own
                // formula. The values add into the species' group, so the group columns agree with
                // the species columns.
                const double st = area(2, 12), height = between(8, 20);
                const auto k = coefficients_.value(code);
                const double vol = StandInventory::speciesVolume(st, height, k.coefDef, k.solideApp);
                const QString group = StandInventory::groupOf(code);
                surface[group] += st;
                volume[group] += vol;
                stems[group] += between(300, 1200);
                inventory << st << height << vol;
            }
            // Six codes of three characters, a missing one as blanks: the form the stand sheet saves.
            QStringList padded3;
            // value(k) answers an empty string past the type's species; leftJustified pads it to
            // three blanks, and true cuts any longer code. For "ERFT" this gives "ERS/BOJ/HEG/   /
            // /   ".
            for (int k = 0; k < 6; ++k) padded3 << species.value(k).leftJustified(3, QLatin1Char(' '), true);
            // Values follow standColumns up to FAUNE1; the totals and group columns are appended
            // below.
            QVariantList row = {id, lot.idProp, QString::number(s), type, standArea, pick(QStringList{"A", "B", "C"}),
                                QString::number(between(2, 5)), pick(QStringList{"30", "50", "70", "JIN"}), "CT",
                                padded3.join('/'), "II", "20", "Loam sableux", "Moyen (50 à 100 cm)", "Ondulé", "C",
                                "MS22", QString::number(between(40, 90)), QString::number(between(0, 10)),
                                QString::number(between(20, 80)), QString::number(between(10, 60)), "B",
                                chance(30) ? QVariant("Cerf de Virginie") : QVariant()};
            double totalSurface = 0, totalVolume = 0;
            // TOT_SURF and TOT_VOL add only these four groups.
            for (const char* g : {"SE", "AR", "TP", "AF"}) {
                totalSurface += surface.value(g);
                totalVolume += volume.value(g);
            }
            row << totalSurface << totalVolume;
            // For each group: stems, a mean diameter only when the group has basal area, the basal
            // area and the volume, in the suffix order of standColumns.
            for (const char* g : {"SE", "AR", "TP", "AF"})
                row << stems.value(g) << (surface.value(g) > 0 ? QVariant(between(10, 24)) : QVariant()) << surface.value(g)
                    << volume.value(g);
            peup_.add(row);
            inv_.add(inventory);
            memPeup_.add({id, QString("Peuplement %1 en bon état, accès facile.").arg(type),
                          chance(50) ? QVariant("Dégagement à prévoir d'ici trois ans.") : QVariant()});
            ++counts_.stands;
            // Only the first stand numbered on the reference lot is kept, so stands from later
            // lots never replace it.
            if (s == 1) {
                lot.firstStand = id;
                lot.firstStandType = type;
                lot.firstStandArea = standArea;
            }
            if (chance(40)) {
                // Every second stand of a lot plans two works, every fourth three (the works that
                // follow the drawn one): the plan's works page shows a stand's volume on each of its
                // lines and counts it once in the property's total. No further draw, so that the
                // rest of the data stays as the seed gives it.
                const QVector<Work>& works = activeWorks();
                // pick answers a reference into the static list, so its distance from the start is
                // the drawn index; using it avoids a second draw.
                const int drawn = int(&pick(works) - works.constData());
                // Stand 1 plans one work, stand 2 two, stand 4 three, and stand 3 one.
                const int planned = 1 + (s % 2 == 0 ? 1 : 0) + (s % 4 == 0 ? 1 : 0);
                for (int k = 0; k < planned; ++k) {
                    const Work& w = works[(drawn + k) % works.size()];
                    // A stand-plan line: no prescription or line number, state "PG", priority "2",
                    // programme "2026". The first work covers the whole stand and the others half
                    // of it, to the tenth.
                    lineT_.add({QVariant(), QVariant(), id, lot.idProp, w.codeInt, "1", lot.envelope, "PG", "2", "2026",
                                0.0, 0.0, k == 0 ? standArea : std::round(standArea * 5) / 10, 0.0,
                                DemoReference::execRate(w, lot.envelope), DemoReference::techRate(w, lot.envelope), "G"});
                }
            }
        }
    }

    const QVector<Work>& activeWorks()
    {
        // Built once per process from the reference works with active set, and kept in their order
        // for index arithmetic.
        static const QVector<Work> active = [] {
            QVector<Work> list;
            for (const Work& w : DemoReference::works())
                if (w.active) list << w;
            return list;
        }();
        return active;
    }

    // Matches the municipality's agency code; a code that no agency carries falls back to the
    // first agency.
    const DemoReference::Agency& agencyOf(const Lot& lot) const
    {
        for (const auto& a : DemoReference::agencies())
            if (QString(a.code) == lot.municipality->agency) return a;
        return DemoReference::agencies().first();
    }

    // Region, management unit and adviser of the agency, then the serial: the agency's counter, or
    // in sector mode the first two digits of the agency's counter and the sector's counter.
    QString nextPrescription(const Lot& lot, bool archived)
    {
        const auto& agency = agencyOf(lot);
        QString serial;
        if (options_.sectors) {
            const QString key = QString(lot.municipality->sector) + '|' + lot.tenure;
            const int counter = sectorCounter_.value(key, 1);
            sectorCounter_[key] = counter + 1;
            // Example: sector counter 7 on an archived prescription gives "210007". A live one
            // takes the first two digits of FirstPrescription instead of "21".
            serial = (archived ? QString("21") : QString::number(FirstPrescription).left(2)) + padded(counter, 4);
        } else {
            int& counter = archived ? archiveCounter_[agency.code] : prescriptionCounter_[agency.code];
            serial = padded(counter++, 6);
        }
        // Cut to 13 characters, so a longer region, unit or adviser takes its room from the end of
        // the serial.
        return (QString(agency.region) + lot.unitA + agency.adviser + serial).left(13);
    }

    // The example cases run adds when none came up: a prescription still open, and an executed one
    // not yet invoiced.
    enum class Example { None, Open, NotInvoiced };

    // Writes a prescription on the lot's first stand with its memo, species inventory and works
    // lines, plus a planting request, then its execution report when the work is executed.
    void prescription(const Lot& lot, bool archived, Example example = Example::None)
    {
        const QString no = nextPrescription(lot, archived);
        // Archived prescriptions are dated 2021, live ones 2023 or 2024, always April to November.
        const int year = archived ? 2021 : between(2023, 2024);
        const QStringList species = standSpecies.value(lot.firstStandType);
        // Stand types FRIC and PLRE get a plantation instead of a drawn silvicultural work.
        const bool planting = lot.firstStandType == "FRIC" || lot.firstStandType == "PLRE";
        // Open is never executed and NotInvoiced always is. Otherwise archived prescriptions are
        // executed and sent, and live ones are executed half the time and sent in 40 % of cases.
        const bool executed = example == Example::Open ? false
                              : example == Example::NotInvoiced ? true
                                                                : archived || chance(50);
        const bool sent = example == Example::None && (archived || chance(40));
        const auto& agency = agencyOf(lot);
        const QString technician = pick(technicians);
        // Values follow the Inf_pres columns. NO_ENVOI is "2023", the adviser and a dispatch
        // number from 1 to LastDispatch on four digits; saveCounters continues the dispatches
        // after that last one.
        pres_.add({no, lot.idProp, date(year), technician, lot.firstStandType, "1", QString::number(lot.firstStandArea),
                   lot.lot, "B", "3", "30", "20", "Loam", "Ondulé", "Moyen (50 à 100 cm)", species.value(0),
                   species.isEmpty() ? QVariant() : QVariant(QString::number(between(400, 1500))),
                   species.isEmpty() ? QVariant() : QVariant(QString::number(between(10, 20))), species.value(1),
                   species.size() > 1 ? QVariant(QString::number(between(100, 600))) : QVariant(),
                   species.size() > 1 ? QVariant(QString::number(between(10, 20))) : QVariant(), sent ? 1 : 0,
                   sent ? QVariant(QString("2023%1%2").arg(agency.adviser, padded(between(1, LastDispatch), 4))) : QVariant(),
                   chance(50) ? 1 : 0, "N", "N", lot.firstStandType == "FRIC" ? "O" : "N", "O", 0, pick(contractors), "B"});
        presMem_.add({no, QString("Intervention dans le peuplement %1 du lot %2.").arg(lot.firstStandType, lot.lot),
                      "Travaux mécanisés l'été, en dehors des périodes de nidification.", QVariant(), "Standard", "N", "N"});
        for (const QString& code : species) {
            // The residual basal area is 60 % to the tenth. Example: 12.5 leaves 7.5, so POURC_ENL
            // is (12.5 - 7.5) / 12.5 = 40.00 %.
            const double basal = area(4, 20), residual = std::round(basal * 6) / 10;
            presInv_.add({no, code, between(30, 70), between(60, 90), basal, residual,
                          std::round((basal - residual) / basal * 10000) / 100, between(10, 24), between(300, 1200),
                          between(500, 3000), between(0, 60), area(20, 150)});
        }
        ++counts_.prescriptions;

        // Works lines: a plantation for open land, one or two silvicultural works otherwise.
        QVector<Work> chosen;
        // The plantation is the second entry of the full works list, whichever activity that is.
        if (planting) chosen << DemoReference::works()[1];
        else chosen << pick(activeWorks());
        // One time in three a second work is added, which may repeat the first.
        if (chance(30)) chosen << pick(activeWorks());
        for (int k = 0; k < chosen.size(); ++k) {
            // Lines are numbered from 1 in the order of chosen, and report bills them in the same
            // order.
            const Work& w = chosen[k];
            // As the prescription's grid stores a typed line: no lot nor priority (those are a stand
            // plan's), the programme picked from its list.
            lineT_.add({no, QString::number(k + 1), QVariant(), QVariant(), w.codeInt, "1", lot.envelope,
                        executed ? "PE" : "PS", QVariant(), "2024", 0.0, 0.0, lot.firstStandArea, lot.firstStandArea,
                        DemoReference::execRate(w, lot.envelope), DemoReference::techRate(w, lot.envelope), "G"});
        }
        // The request before execution has no report number and no delivered quantity: 2000 plants
        // per hectare, truncated, so 2.4 ha asks for 4800.
        if (planting)
            plants_.add({no, QVariant(), "PLRE", "EPN", "RC", int(lot.firstStandArea * 2000), QVariant(), 2000,
                         "2 m", "Manuelle", "O", "Pépinière du Roc", "EPN-110-2"});
        // Marks that an open example exists, so run need not add one.
        if (!executed && !sent && !archived) haveOpen_ = true;
        // Passes the works chosen here, so that the billed lines match the prescribed ones.
        if (executed) report(lot, no, chosen, archived, planting, year, example == Example::NotInvoiced);
    }

    // Writes execution report "1" of an executed prescription, its billed lines in the live or
    // archive table, the delivered plants and any follow-up visits.
    void report(const Lot& lot, const QString& no, const QVector<Work>& works, bool archived, bool planting, int year,
                bool notInvoiced)
    {
        // Executed in the year after the prescription.
        const QDate done = date(year + 1);
        // One report in three was printed already, for the technical reports print window.
        rap_.add({no, "1", done, done.addDays(-10), done, pick(technicians), pick(contractors), "O", "N", "N",
                  counts_.reports % 3 == 0 ? 1 : 0, 1983,
                  planting ? QVariant(QString::number(int(lot.firstStandArea * 2000))) : QVariant()});
        rapMem_.add({no, "1", "Travaux exécutés conformément à la prescription.", "N", "N"});
        ++counts_.reports;
        const auto& agency = agencyOf(lot);
        // Archived reports are always invoiced, live ones half the time, and the NotInvoiced
        // example never.
        const bool invoiced = !notInvoiced && (archived || chance(50));
        if (!invoiced && !archived) haveNotInvoiced_ = true;
        QString invoice;
        // Archived work is invoiced in 2022, live work in 2023, each year with its own invoice
        // grouping.
        if (invoiced) invoice = nextInvoice(agency, archived ? 2022 : 2023);
        for (int k = 0; k < works.size(); ++k) {
            const Work& w = works[k];
            const double tech = DemoReference::techRate(w, lot.envelope), exec = DemoReference::execRate(w, lot.envelope);
            // A plantation is billed per thousand plants delivered, and the cuts at the share of the
            // stand treated to the thousandth: quantities of three decimals, as the agency bills them.
            const QString unit = QString(w.unit), group = QString(w.group);
            // For 2.4 ha: "mpl" bills 4680 plants as 4.68, group "CC" bills 2.28, and the rest
            // bill 2.3 ha.
            const double quantity = unit == "mpl" ? int(lot.firstStandArea * 1950) / 1000.0
                                    : group == "CC" ? std::round(lot.firstStandArea * 950) / 1000
                                                    : std::round(lot.firstStandArea * 9.5) / 10;
            const QString line = QString::number(k + 1);
            // Archived lines go to Banque_h with state "22"; live ones go to Banque_f as "PF" when
            // invoiced and "PE" otherwise. ID_ARC joins the prescription, report "1" and the line
            // number, and TAUX is the technical and execution rates added.
            lines_[archived ? 1 : 0].add({no, "1", line, "A", "1", w.codeAct, w.codeInt, w.codeTrav, lot.envelope,
                                          archived ? "22" : invoiced ? "PF" : "PE", no + "1" + line,
                                          invoiced ? QVariant(invoice) : QVariant(), "N", 0.0, 0, 0.0, quantity, tech + exec,
                                          exec, tech, 10.0, 10.0, "A", "A", 0.0, 0.0, "G", 0}); // 10 % tax surcharges
        }
        // The report's copy of the plant request carries the delivered count of 1950 per hectare,
        // the same one the "mpl" quantity bills in thousands.
        if (planting)
            plants_.add({no, "1", "PLRE", "EPN", "RC", int(lot.firstStandArea * 2000),
                         int(lot.firstStandArea * 1950), 2000, "2 m", "Manuelle", "O", "Pépinière du Roc", "EPN-110-2"});
        // A planted lot gets a plantation follow-up a year after execution six times in ten. An
        // archived non-planted lot always gets two visits dated last year, 10 April and 11 August,
        // with the first two technicians.
        if (planting && chance(60))
            visit_.add({lot.idProp, lot.noProp, "1", done.addYears(1), "Suivi de plantation", "85", "1.2", "0.3", "80",
                        1800, 2, 1, chance(50) ? 1 : 0, pick(technicians), "Bonne reprise, compétition herbacée modérée."});
        // Parcels whose works were closed get follow-up visits of the other kinds last year, so that
        // the visit forms and letters have something to show (no random draw: the rest of the
        // data stays as it was).
        if (!planting && archived)
            for (int v = 0; v < 2; ++v)
                visit_.add({lot.idProp, lot.noProp, "1", QDate(QDate::currentDate().year() - 1, 4 + 4 * v, 10 + v),
                            v ? "Suivi de dégagement" : "Suivi d'éclaircie", "90", "4.5", "0.4", "75", 1500, 3, 2,
                            v, technicians[v], "Peuplement en bonne croissance."});
    }

    // Invoice numbers: the year as text, the agency's adviser number, its counter on 4 digits; a
    // new invoice every few lines.
    QString nextInvoice(const DemoReference::Agency& agency, int year)
    {
        // Invoices are grouped per agency and year; invoiceLines_ counts the lines billed under
        // that key.
        const QString key = QString(agency.code) + QString::number(year);
        if (invoiceLines_.value(key) % 4 == 0) {
            // The counter goes on across years for an agency, and % 10000 keeps it to four digits.
            currentInvoice_[key] = QString::number(year) + agency.adviser + padded(invoiceCounter_[agency.code]++ % 10000, 4);
            facture_.add({currentInvoice_[key], QDate(year, 12, 15)});
        }
        ++invoiceLines_[key];
        return currentInvoice_[key];
    }

    // Writes each agency's next prescription, invoice and dispatch number, then every sector
    // counter read or used in this run. It throws on the first failing query.
    void saveCounters()
    {
        for (const auto& a : DemoReference::agencies()) {
            QSqlQuery q(db_);
            // The dispatch counter goes on after the dispatches made above.
            q.prepare("UPDATE agence SET NEXT_PRESC = ?, NO_FACTURE = ?, NEXT_ENVOI = ? WHERE CODE = ?");
            // Only the live prescription counter is saved; the archive counter is not stored.
            q.addBindValue(prescriptionCounter_.value(a.code));
            q.addBindValue(invoiceCounter_.value(a.code));
            q.addBindValue(LastDispatch + 1);
            q.addBindValue(QString(a.code));
            if (!q.exec()) throw DemoRows::Error(q.lastError().text());
        }
        // The key splits back at its '|' into sector and tenure.
        for (auto it = sectorCounter_.constBegin(); it != sectorCounter_.constEnd(); ++it) {
            QSqlQuery q(db_);
            q.prepare("UPDATE SECTEUR SET COMPTEUR = ? WHERE SECTEUR = ? AND TENURE = ?");
            q.addBindValue(it.value());
            q.addBindValue(it.key().section('|', 0, 0));
            q.addBindValue(it.key().section('|', 1));
            if (!q.exec()) throw DemoRows::Error(q.lastError().text());
        }
    }

    QSqlDatabase db_;
    DemoData::Options options_;
    QRandomGenerator rng_;
    DemoData::Counts counts_;
    QSet<QString> keys_;
    QSet<QString> lotPlaces_;
    // Keyed "cadastre|rang|", like lotPlaces_ without the lot number.
    QHash<QString, int> lotNumbers_;  // the last number past 60 handed out per unit and rang
    QHash<QString, int> prescriptionCounter_, archiveCounter_, invoiceCounter_, sectorCounter_, invoiceLines_;
    QHash<QString, QString> currentInvoice_;
    QHash<QString, StandInventory::Coefficients> coefficients_;
    // Holds no municipality until the first property is written, which run checks before adding
    // examples.
    Lot firstLot_;  // the first reference lot, which receives the examples a small run lacks
    bool haveOpen_ = false, haveNotInvoiced_ = false;
    DemoRows prod_, action_, call_, memProp_, prop_, visit_, inProgress_, peup_, inv_, memPeup_, pres_, presMem_, presInv_,
        lineT_, plants_, rap_, rapMem_, facture_;
    // Declared after db_, so db_ is already set when these writers are built. Index 0 takes live
    // executed lines, index 1 archived ones.
    DemoRows lines_[2] = {
        DemoRows(db_, "Banque_f", executedColumns()),
        DemoRows(db_, "Banque_h", executedColumns()),
    };
    // Both executed tables share these columns, and the adds in report list their values in this
    // order.
    static QStringList executedColumns()
    {
        return {"NO_PRESC", "NO_RAP", "NO_LIGNE", "CHEQUE_C", "CLASSE_T", "CODE_ACT", "CODE_INT", "CODE_TRAV", "ENV_BUDGET",
                "ETAT", "ID_ARC", "NO_FACT", "REJETE", "R_D", "R_P", "R_S", "SUPERFICIE", "TAUX", "TAUX_EXEC", "TAUX_TECH",
                "TAX_FAU_E", "TAX_FAU_T", "TEX_BEN_E", "TEX_BEN_T", "TEX_RED_E", "TEX_RED_T", "TEX_TEG", "TRAITE"};
    }
};

} // namespace

// Owner numbers up to 9999 are four zero-filled digits; from 10000 on, a letter and three base-36
// digits keep the width at four.
QString ownerNumber(int n)
{
    if (n <= 9999) return padded(n, 4);
    static const QString digits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    int rest = n - 10000;
    QString tail;
    // Example: 10037 gives rest 37, so the digits come out "011", and rest ends at 0, giving
    // "A011".
    for (int i = 0; i < 3; ++i, rest /= 36) tail.prepend(digits[rest % 36]);
    return QChar('A' + rest) + tail;
}

// Each call builds a fresh Generator, so used keys, lot places and counters start over; only
// activeWorks stays built between calls.
DemoData::Counts write(const QSqlDatabase& db, const DemoData::Options& options)
{
    return Generator(db, options).run();
}

} // namespace DemoRecords
