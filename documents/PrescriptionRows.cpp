/*
 * Flattens one prescription and its related source rows into two print rows, main for paf_pres1
 * and second for paf_pres2, and inserts them. build copies fixed column pairs, then fills numbered
 * slot columns through fillInventory, fillPlants and fillWorks, which take only rows whose
 * No_presc matches the prescription's. Reference lookups for municipality, cadastral unit,
 * species, works catalogue, rates and constants go through one PrintRows::References made on the
 * database. Variant switches a few rules: ages, FSC columns, request filtering, and when catalogue
 * codes and TAUX are written. write then inserts both rows through inTransaction.
 */
#include "documents/PrescriptionRows.h"

#include "billing/LineAmounts.h"
#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "platform/Rounding.h"
#include "shell/AgencyOfLot.h"

namespace {

using Pairs = PrintRows::ColumnPairs;
using PrintRows::copy;
using PrintRows::fillLot;

// Builds a slot column name, e.g. numbered("ESS_INV", 3) gives "ESS_INV3".
QString numbered(const char* name, int n) { return QLatin1String(name) + QString::number(n); }

// A decimal value read as a whole number: halves to the even neighbour.
qlonglong whole(const QVariant& value) { return qlonglong(Rounding::halfEven(DatasetValue::number(value), 0)); }

// Each pair names the column in the row being written, then the field read from the source, as
// treeType reading "CHICOT_QT" back from main shows.
const Pairs OwnerColumns = {{"NO_PROD", "No_prod"},   {"NO_ACT", "No_act"},       {"NOM_PROD", "Nom_prod"},
                            {"ADR_PROD", "Adresse"},  {"VIL_PROD", "Municip"},    {"CODE_PROD", "Code_post"},
                            {"TELB_PROD", "Tel_bur"}, {"TELR_PROD", "Tel_res"},   {"NAS_PROD", "NAS"},
                            {"REPRESENT", "Repres"},  {"TEL_REPRE", "Tel_rep"},   {"DATE_STAT", "Date_stat"}};

const Pairs SiteColumns = {
    {"SUPERF_P", "Punite"},       {"NO_PARC", "Pno_parc"},     {"LOT1", "Plot1"},           {"LOT2", "Plot2"},
    {"LOT3", "Plot3"},            {"LOT4", "Plot4"},           {"LOT5", "Plot5"},           {"RELIEF", "Relief"},
    {"TEXTURE", "Texture"},       {"PROFOND", "Profond"},      {"PIERRER", "Pierrer"},      {"DRAINAGE", "Drain"},
    {"ARB_RES", "Arb_r"},         {"DENS_T", "Dens_t"},        {"CLASSE_S", "Classe_s"},    {"ORIG_INV", "ORIG_INV"},
    {"ORIG_PEUP", "ORIG_PEUP"},   {"TIGE_OPP", "TIGE_OPP"},    {"POTENT_ENT", "POTENT_ENT"},
    {"TYPE_COEFD", "TYPE_COEFD"}, {"REC_LAT1", "REC_LAT1"},    {"REC_LAT2", "REC_LAT2"},    {"ARB_FR_QTE", "ARB_FR_QTE"},
    {"ARB_FR_ESS", "ARB_FR_ESS"}, {"ARB_VET_QT", "ARB_VET_QT"}, {"CHICOT_QT", "CHICOT_QT"}, {"RAVAGE", "RAVAGE"},
    {"TI_OPP_L", "TI_OPP_L"},     {"TI_OPP_F", "TI_OPP_F"},    {"TI_OPP_H", "TI_OPP_H"},    {"REG_F_RT", "REG_F_RT"},
    {"IQS", "IQS"},               {"ESPACEMENT", "ESPACEMENT"}, {"PCT_QUAL", "PCT_QUAL"},   {"MARTELAGE", "MARTELAGE"},
    {"SEMENCIERE", "SEMENCIERE"}, {"NB_MICRO", "NB_MICRO"},    {"AUTRE_FAUN", "AUTRE_FAUN"}, {"PENTE_C", "PENTE_C"},
    {"DEPOT_C", "DEPOT_C"},       {"DRAIN_C", "DRAIN_C"},      {"TYPE_ECOL", "TYPE_ECOL"},  {"TYPE_BAND1", "TYPE_BAND1"},
    {"TYPE_BAND2", "TYPE_BAND2"}, {"ZONES_AFF", "ZONES_AFF"}};

const Pairs StandColumns = {{"PEUP_DENS", "Densite"}, {"PEUP_HAUT", "Haut"},    {"PEUP_AGE", "Age"},
                            {"COUVERTUR", "Couv"},    {"MORTALITE", "Mort"},    {"COMPETI_H", "Comph"},
                            {"COMPETI_L", "Compl"},   {"REG_RES", "Reg_res"},   {"REG_FEU", "Reg_feu"},
                            {"REG_R_F", "Reg_r_f"},   {"REG_F_R", "Reg_f_r"},   {"NO_DEPOT", "No_dep"}};

const Pairs SpeciesTotals = {{"TTIGENM", "TEss_nbt_n"}, {"TDIAMNM", "TEss_diamn"}, {"TTIGEM", "TEss_nbt_m"},
                             {"TDIAMM", "TEss_diamm"},  {"TSURF_T", "TEss_surft"}, {"TVOLUME", "TEss_vol"}};

const Pairs SecondSiteColumns = {
    {"PROVENANCE", "provenance"}, {"RAPPORT", "rapport"},       {"PCT_M_1M", "PCT_M_1M"},   {"TIGE_FORME", "TIGE_FORME"},
    {"PLT_PROTEG", "PLT_PROTEG"}, {"TIGES_QUAL", "TIGES_QUAL"}, {"HAUT_REGEN", "HAUT_REGEN"}, {"TIGE_AVEN", "TIGE_AVEN"},
    {"ZONAGE", "ZONAGE"},         {"FRICHE", "FRICHE"},         {"BIODIVERS", "BIODIVERS"}, {"TYPE_DEMAN", "TYPE_DEMAN"},
    {"CIME_VERTE", "CIME_VERTE"}, {"TI_FEU_SD", "TI_FEU_SD"},   {"AN_INTERV", "AN_INTERV"}, {"PR_HUMUS", "PR_HUMUS"},
    {"LARG_BAND", "LARG_BAND"}};

const Pairs TextColumns = {{"PRODUIT", "PProduit"}, {"PERIODE", "Pperiode"}, {"TNM_TOT", "Ptnm_tot"},
                           {"VOL_ENL", "Pvol_enl"}, {"APPAREI", "Papparei"}, {"SURF_TER", "Psuf_ter"}};

// Copied from the prescription's texts row, not from the prescription itself.
const Pairs MemoColumns = {{"MEMO_PRES", "Descrip"},    {"MOD_INTERV", "Mod_interv"}, {"TYPE_MOD", "Type_mod"},
                           {"DEROG_REG", "DEROG_REG"},  {"AJUST_PPMV", "AJUST_PPMV"}, {"JUST_PPMV", "JUST_PPMV"}};

// Copied last, after the works, from the prescription.
const Pairs ClosingColumns = {{"Stock_t", "Stock"},   {"Quant_ha", "Pqu_ha_t"},    {"Qu_tot_h", "Pquant_h"},
                              {"Nom_tech", "Resp"},   {"Date_pres", "Date_presc"}, {"No_presc", "No_presc"}};


// "C" for snags, else "V" for veterans, else nothing: read back from the row as written.
QString treeType(const WorkRow& row, const char* snags, const char* veterans)
{
    // Snags are checked first, so a row with both quantities is typed "C".
    if (!row.text(QLatin1String(snags)).isEmpty()) return QStringLiteral("C");
    if (!row.text(QLatin1String(veterans)).isEmpty()) return QStringLiteral("V");
    return QString();
}

void fillInventory(WorkRow& second, const PrescriptionSources& s, PrescriptionRows::Variant variant)
{
    const QString number = s.prescription.text("No_presc");
    qlonglong tnmNb = 0, tnmPr = 0, tmNb = 0, tmDiam = 0;
    double vol = 0, surft = 0, surftRes = 0;
    int n = 0;
    for (const SourceRow& row : s.inventory) {
        // At most eight slots; the loop stops, not skips, at the first row of another
        // prescription, so this prescription's rows must come first in the list.
        if (n == 8 || row.text("No_presc") != number) break;
        ++n;
        second.set(numbered("ESS_INV", n), row.value("ESSENCE"));
        second.set(numbered("TNM_NB_H", n), row.value("TNM_NB_HA"));
        second.set(numbered("TNM_PR_H", n), row.value("TNM_PR_HA"));
        second.set(numbered("TM_NB_H", n), row.value("TM_NB_HA"));
        second.set(numbered("TM_DIAM", n), row.value("TM_DIAM"));
        second.set(numbered("VOL_HA", n), row.value("VOL_HA"));
        second.set(numbered("SURFT_HA", n), row.value("SURFT_HA"));
        second.set(numbered("SURFT_RES", n), row.value("SURFT_RES"));
        second.set(numbered("POURC_ENL", n), row.value("POURC_ENL"));
        if (variant == PrescriptionRows::Variant::Single) {
            // Ages are written only for Single and only when present, so a null age leaves its
            // column unset rather than 0.
            if (!DatasetValue::isNull(row.value("AGE"))) second.set(numbered("AGE", n), whole(row.value("AGE")));
            if (!DatasetValue::isNull(row.value("AGE_MAT")))
                second.set(numbered("AGE_MAT", n), whole(row.value("AGE_MAT")));
        }
        // Totals add rounded whole numbers while the slot columns keep the raw values; the three
        // decimal sums below are not rounded.
        tnmNb += whole(row.value("TNM_NB_HA"));
        tnmPr += whole(row.value("TNM_PR_HA"));
        tmNb += whole(row.value("TM_NB_HA"));
        // Diameters are weighted by stem count, so TM_DIAM_T below is an average, not a sum.
        tmDiam += whole(row.value("TM_DIAM")) * whole(row.value("TM_NB_HA"));
        vol += DatasetValue::number(row.value("VOL_HA"));
        surft += DatasetValue::number(row.value("SURFT_HA"));
        surftRes += DatasetValue::number(row.value("SURFT_RES"));
    }
    if (n == 0) return;  // no inventory: no totals at all
    second.set("TNM_NB_H_T", tnmNb);
    second.set("TNM_PR_H_T", tnmPr);
    second.set("TM_NB_H_T", tmNb);
    // Example: diameters 20 and 30 with 100 and 300 stems give 2000 + 9000 = 11000 over 400 =
    // 27.5, which rounds to 28; with a zero stem total the summed product is written as is.
    second.set("TM_DIAM_T", tmNb != 0 ? qlonglong(Rounding::halfEven(double(tmDiam) / double(tmNb), 0)) : tmDiam);
    second.set("VOL_HA_T", vol);
    second.set("SURFT_HA_T", surft);
    second.set("SURFT_REST", surftRes);
    // One decimal place: surft 12 and surftRes 8.5 give 3.5 / 12 * 1000 = 291.67, rounded to 292,
    // then 29.2; a zero surface leaves the column unset.
    if (surft != 0)
        second.set("POURC_ENLT", Rounding::halfEven((surft - surftRes) / surft * 100 * 10, 0) / 10);
}

void fillPlants(WorkRow& main, const PrescriptionSources& s, const PrintRows::References& refs,
                PrescriptionRows::Variant variant)
{
    const QString number = s.prescription.text("No_presc");
    QList<SourceRow> requests;
    for (const SourceRow& row : s.requests)
        if (variant == PrescriptionRows::Variant::Single || row.text("No_rap").isEmpty()) requests.append(row);
    qlonglong total = 0;
    for (int k = 1; k <= 4; ++k) {
        // Slot k is the k-th row: a report's request among them leaves its slot empty.
        if (k > requests.size()) break;
        const SourceRow& row = requests.at(k - 1);
        // A row of another prescription also leaves its slot empty; the loop goes on to the next
        // slot.
        if (row.text("No_presc") != number || !row.text("No_rap").isEmpty()) continue;
        main.set(numbered("CHOIX_F", k), row.value("Fixe"));
        main.set(numbered("ESS_DEM", k), row.value("Essence"));
        main.set(numbered("QUANT_PL", k), row.value("Quantite_p"));
        main.set(numbered("TYPE_PL", k), row.value("Type_plant"));
        main.set(numbered("METH_PL", k), row.value("Methode"));
        main.set(numbered("ESPACE", k), row.value("Espacement"));
        main.set(numbered("DENSITE", k), row.value("Densite"));
        const SourceRow species = refs.species(row.text("Essence"));
        // ESS_FRANC stays unset when the species code is not in the reference table.
        if (species.found()) main.set(numbered("ESS_FRANC", k), species.value("Nom_ess"));
        total += whole(row.value("Quantite_p"));
        // Rewritten after each filled slot as a running total, so it is absent when no slot is
        // filled.
        main.set("QUANT_T_P", total);
    }
}

void fillWorks(WorkRow& main, WorkRow& second, const PrescriptionSources& s, const PrintRows::References& refs,
               const QString& agencyPrefix, PrescriptionRows::Variant variant)
{
    const QString number = s.prescription.text("No_presc");
    // Only these agency prefixes get TAUX in Single; Batch writes it whenever a rate exists.
    const bool agencyRates = agencyPrefix == "01" || agencyPrefix == "02" || agencyPrefix == "03";
    Decimal montant, totTech, totExec;
    // Slot i is the i-th work line, at most five; a line of another prescription leaves its slot
    // empty and adds nothing to the totals.
    for (int i = 1; i <= 5 && i <= s.works.size(); ++i) {
        const SourceRow& line = s.works.at(i - 1);
        if (line.text("No_presc") != number) continue;
        const SourceRow catalogue = refs.works(line.text("Code_int"));
        const SourceRow rate = refs.rate(line.text("Env_budget"), line.text("Code_int"));
        // Single needs both the catalogue entry and a rate for the line's budget envelope to print
        // codes; Batch needs only the catalogue entry.
        const bool codes = catalogue.found() && (rate.found() || variant == PrescriptionRows::Variant::Batch);
        if (codes) {
            main.set(numbered("CODE_ACT", i), catalogue.value("Code_act"));
            main.set(numbered("CODE_TRA", i), catalogue.value("Code_trav"));
            main.set(numbered("DESC_TRA", i), catalogue.value("Traitement"));
            if (rate.found() && (agencyRates || variant == PrescriptionRows::Variant::Batch))
                main.set(numbered("TAUX", i), rate.value("Taux_ar"));
            second.set(numbered("Tex_teg", i), line.value("Tex_teg"));
        }
        if (rate.found()) {
            // The prescribed quantity as it is stored and printed, each side at its rate to the
            // cent as a line's amounts are made; the line's total adds its two sides.
            const QString type = line.text("Tex_teg");
            const QString zero = QStringLiteral("0");
            // "G" takes both sides; any other type writes no rates or amounts for the slot, though
            // its class, unit, program and envelope are still written below.
            const bool tech = type == "T" || type == "G", exec = type == "E" || type == "G";
            if (tech || exec) {
                // The side not used is passed a null rate.
                const LineAmounts::Parts amounts =
                    LineAmounts::parts(line.value("superf_p"), tech ? rate.value("Taux_tech") : QVariant(),
                                       exec ? rate.value("Taux_subv") : QVariant(), {}, {});
                main.set(numbered("TAUX_T", i), tech ? rate.value("Taux_tech") : QVariant(zero));
                main.set(numbered("TAUX_S", i), exec ? rate.value("Taux_subv") : QVariant(zero));
                // An unused side is written as the text "0", not as a number.
                second.set(numbered("TOT_T", i), tech ? QVariant(amounts.tech.toDouble()) : QVariant(zero));
                second.set(numbered("TOT_S", i), exec ? QVariant(amounts.exec.toDouble()) : QVariant(zero));
                main.set(numbered("Total", i), amounts.amount.toDouble());
                // Sums stay in Decimal and become double only when written, so the totals are not
                // built from rounded doubles.
                montant += amounts.amount;
                totTech += amounts.tech;
                totExec += amounts.exec;
            }
        }
        main.set(numbered("Classe_s", i), line.value("Classe_t"));
        main.set(numbered("Unite", i), line.value("superf_p"));
        main.set(numbered("Prog", i), line.value("program"));
        main.set(numbered("Env_budg", i), line.value("Env_budget"));
    }
    // Written even when no line matched, as 0.
    main.set("Montant_t", montant.toDouble());
    second.set("TOT_TECH", totTech.toDouble());
    second.set("TOT_EXEC", totExec.toDouble());
}

} // namespace

PrescriptionRows::Rows PrescriptionRows::build(const QSqlDatabase& db, const PrescriptionSources& s, const QString& key,
                                               Variant variant)
{
    // One lookup object serves every reference read of this build and of the fill helpers.
    const PrintRows::References refs(db);
    const SourceRow& pres = s.prescription;
    const SourceRow municipality = refs.municipality(s.lot.text("Municip"));
    const SourceRow cadastre = refs.cadastralUnit(s.lot.text("Unite_c"));
    const QString municipalityAgence = municipality.text("Agence");
    AgencyOfLot::Agency agency;
    // Without a municipality no search is made and agency stays default-constructed, so NOM_AGENCE
    // is set only after a successful search.
    if (municipality.found()) agency = AgencyOfLot::find(db, s.lot.text("Tenure"), municipalityAgence);
    const SourceRow constants = refs.constants();

    Rows rows;
    rows.agencyCode = agency.code;
    WorkRow& main = rows.main;
    WorkRow& second = rows.second;

    main.set("RGUID", key);
    if (agency.found) main.set("NOM_AGENCE", agency.name);
    main.set("NOM_OGC", constants.value("Nom_cie"));
    copy(main, s.owner, OwnerColumns);
    fillLot(main, s.lot, municipality, cadastre);
    // Written only when the target table has the column, so the insert does not name a missing
    // column.
    if (PrintRows::hasColumn(db, "paf_pres1", "CERTIFIE"))
        main.set("CERTIFIE", s.lot.value("Certifie"));
    copy(main, pres, SiteColumns);
    // Must follow the SiteColumns copy, since it reads CHICOT_QT and ARB_VET_QT back from main.
    main.set("TYPE_ARB", treeType(main, "CHICOT_QT", "ARB_VET_QT"));

    const SourceRow stand = refs.standType(pres.text("Nom_p"));
    // The stand type's Autre_peup flag picks the column for the stand name; a name missing from
    // the reference table is written in neither.
    if (stand.found()) main.set(DatasetValue::truth(stand.value("Autre_peup")) ? "AUTR_PEUP" : "PEUP_NOM", pres.value("Nom_p"));
    copy(main, pres, StandColumns);
    // Four species slots read Ess1 to Ess4 with their suffixes, e.g. k = 2 reads Ess2_nbt_n into
    // TIGENM2.
    for (int k = 1; k <= 4; ++k) {
        const QString ess = QStringLiteral("Ess%1").arg(k);
        main.set(numbered("ESSEN", k), pres.value(ess));
        main.set(numbered("TIGENM", k), pres.value(ess + "_nbt_n"));
        main.set(numbered("DIAMNM", k), pres.value(ess + "_diamn"));
        main.set(numbered("TIGEM", k), pres.value(ess + "_nbt_m"));
        main.set(numbered("DIAMM", k), pres.value(ess + "_diamm"));
        main.set(numbered("SURF_T", k), pres.value(ess + "_surft"));
        main.set(numbered("VOLUME", k), pres.value(ess + "_vol"));
    }
    copy(main, pres, SpeciesTotals);

    second.set("RGUID", key);
    second.set("NO_PRESC", pres.value("No_presc"));
    // Inventory slots and their totals go to the second row only.
    fillInventory(second, s, variant);
    copy(second, pres, SecondSiteColumns);

    fillPlants(main, s, refs, variant);
    main.set("OBJ_REB", pres.value("Objr"));
    // BANDE1 to BANDE7 always; the eighth band only when the table has that column.
    for (int b = 1; b <= 7; ++b) main.set(numbered("BANDE", b), pres.value(numbered("Bandep", b)));
    if (PrintRows::hasColumn(db, "paf_pres1", "BANDE8")) main.set("BANDE8", pres.value("Bandep8"));
    copy(main, pres, TextColumns);
    copy(main, s.texts, MemoColumns);

    // Only the first two characters of the municipality's agency are compared in fillWorks.
    fillWorks(main, second, s, refs, municipalityAgence.left(2), variant);

    copy(main, pres, ClosingColumns);
    for (int k = 1; k <= 4; ++k) {
        // The names cross over between the prescription and the work table.
        main.set(numbered("Ess_tnm", k), pres.value(numbered("Tnm_ess", k)));
        main.set(numbered("Tnm_ess", k), pres.value(numbered("Tnm_pourc", k)));
        main.set(numbered("T_ess", k), pres.value(numbered("Vol_march", k)));
    }
    // The FSC columns go to the second row, and only in Single.
    if (variant == Variant::Single)
        copy(second, pres,
             {{"ARB_F_FSC", "ARB_F_FSC"}, {"ARB_R_FSC", "ARB_R_FSC"}, {"CHICO_FSC", "CHICO_FSC"},
              {"ILOTS_FSC", "ILOTS_FSC"}, {"GRO_D_FSC", "GRO_D_FSC"}});
    return rows;
}

void PrescriptionRows::write(const QSqlDatabase& db, const Rows& rows)
{
    inTransaction(db, [&] {
        PrintRows::insert(db, "paf_pres2", rows.second);
        PrintRows::insert(db, "paf_pres1", rows.main);
    });
}
