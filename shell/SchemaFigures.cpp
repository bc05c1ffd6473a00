#include "shell/SchemaFigures.h"

#include <stdexcept>

namespace SchemaFigures {

namespace {

using Figure = TypedInput::Figure;

// A figure of each kind: a measure (an area, a height, a volume), a count, a percent, a whole
// percent (the report's shares of stems, added up as whole numbers by its print), and a measure
// that may be below zero (a longitude west of Greenwich). The figures the provincial forest files
// carry away keep within their fields there (foretpre N(4), volstpre N(8,2) and N(3)).
const Figure Measure{Figure::Kind::Number};
const Figure Count{Figure::Kind::Whole};
const Figure Percent{Figure::Kind::Percent};
const Figure WholePercent{Figure::Kind::Percent, false, 0};
const Figure Signed{Figure::Kind::Number, true};
const Figure FourDigits{Figure::Kind::Whole, false, 0, 4};
// the prescription's height and age: the province's check takes digits and a decimal point
// ("12.5"), its forest file four digits before them
const Figure FourDigitMeasure{Figure::Kind::Number, false, -1, 4};
const Figure ThreeDigits{Figure::Kind::Whole, false, 0, 3};
const Figure Hundredths{Figure::Kind::Number, false, 2, 5};
const Figure Dollars{Figure::Kind::Number, false, 2};  // budgets and reductions, dollars and cents
// A rate per unit keeps the decimals it is given (the regional fund's 12.825): its real column holds
// fifteen significant digits on either engine, which the figure rule already bounds.
const Figure Rate{Figure::Kind::Number};
// A species' coefficients, which turn basal area and height into the inventory's volumes.
const Figure Coefficient{Figure::Kind::Number};

// Columns in the notation of SchemaDefinition::parseColumns (names only).
struct Entry {
    const char* table;
    const Figure* figure;
    const char* columns;
};

const Entry entries[] = {
    // lots
    {"Inf_prop", &Measure, "SUP_A SUP_B SUP_P SUP_R SUP_T"},
    {"Inf_prop", &Count, "ALTITUDE"},
    {"Action", &Count, "NB_ACT"},
    {"Action", &Measure, "VALEUR"},
    {"Suivie_p", &Measure, "HAUT_MOY HAUT_ARB HAUT_HERB POUSSE_ANN"},
    {"Suivie_p", &Percent, "SURVIE STOCK_PARC"},
    {"Suivie_p", &WholePercent, "PC_OPPRIME PC_DEGAGE COMP_HERB COMP_ARB"},
    {"Suivie_p", &Count, "NB_TIGE_HA"},
    // the agencies' counters (the year closing's grid, the agencies' window)
    {"agence", &Count, "NEXT_PRESC NO_FACTURE NEXT_ENVOI"},
    {"SECTEUR", &Count, "COMPTEUR"},
    // stands and their inventory
    {"Inf_peup", &Measure,
     "SUPERF (#_NBT_NM #_DIAM_NM #_NBT_M #_DIAM_M #_SURFT #_VOL){SE,AR,TP,AF} TT_NBT_NM TT_DIAM_NM TT_NBT_M "
     "TT_DIAM_M TOT_SURF TOT_VOL"},
    {"Inf_peup", &Percent, "COUV MORT REG_RES REG_FEU COMPH COMPL"},
    {"Inf_peup", &Count, "REG_R_F REG_F_R"},
    {"Inf_inv", &Measure, "(ST_# HAUT_# VOL_H_# DIAM_#){SP}"},
    {"Inf_inv", &Count, "NB_PE (NBT_M_# NBT_NM_#){SP}"},
    {"Inf_inv", &Percent, "STOCK_TOT (PCT_PR_# QUAL_#){SP}"},
    // prescriptions
    {"Inf_pres", &Measure,
     "PUNITE PSUF_TER PVOL_ENL PQU_HA_T PQUANT_H VOL_MARCH{1-4} RAPPORT HAUT_REGEN PR_HUMUS LARG_BAND "
     "BANDEP{1-8} IQS"},
    {"Inf_pres", &Percent,
     "COUV MORT COMPH COMPL REG_RES REG_FEU REG_R_F REG_F_R REG_F_RT STOCK TNM_POURC{1-4} PTNM_TOT PCT_QUAL "
     "PCT_M_1M REC_LAT1 REC_LAT2"},
    {"Inf_pres", &FourDigitMeasure, "HAUT AGE"},
    {"Inf_pres", &WholePercent, "CIME_VERTE"},
    {"Inf_pres", &Count,
     "AN_INTERV POTENT_ENT TI_OPP_L TI_OPP_H TI_OPP_F TIGE_OPP TI_FEU_SD SEMENCIERE NB_MICRO TIGE_FORME PLT_PROTEG "
     "TIGES_QUAL TIGE_AVEN ARB_FR_QTE ARB_VET_QT CHICOT_QT"},
    {"Presc_inv", &Measure, "TM_DIAM TM_NB_HA TNM_NB_HA TNM_PR_HA"},
    {"Presc_inv", &Hundredths, "SURFT_HA SURFT_RES VOL_HA"},
    {"Presc_inv", &ThreeDigits, "AGE"},
    {"Presc_inv", &Count, "AGE_MAT"},
    {"Presc_inv", &WholePercent, "POURC_ENL"},
    {"Demande", &Count, "DENSITE QUANTITE_E QUANTITE_P"},
    // execution reports (the type reports copy their columns)
    {"Inf_rap", &Measure,
     "SURF_RES_R SURF_RES_F DIAM_C BLESSURE LARG_CH VOL_ABAND VM_NABAT BAND_COUP BAND_PIED VOL_INTB DIST_FOS "
     "SURF_RL LARG_EMP RG_ENL PROF_PR PROF_SE QT_PROD HAUT_ELAG TIGES_1M SUP_REB LATI_DEC"},
    {"Inf_rap", &Signed, "LONG_DEC"},
    {"Inf_rap", &FourDigits, "EFF_TRAIT"},
    {"Inf_rap", &Count,
     "NBTIGEFR NBTIGEFF ESPA_CH NT_NABAT NTM_NABAT NB_M_SITE BAS_SED NBR_SEMAN POT_ENTAIL NBR_TIG_T QTE_ARBF QTE_ARBV "
     "QTE_CHIC NBR_T_E_R NBR_T_E_F NBR_T_E_FT NBR_T_E_T NBR_TOT_R NBR_TOT_F REG_TI_R REG_TI_FI REG_TI_FT REG_TI_TOT "
     "QT_TI_RES QUALT_NB NB_PLANT_T AN_PREP"},
    {"Inf_rap", &WholePercent, "NBT_R_F NBT_F_R"},
    // the quality of stems kept is chosen from its list, or typed as a percent when the list is empty
    {"Inf_rap", &Percent,
     "QUALT_C P_NTM_NABA COMP_H COMP_L OCC_AND UNIF_EPAND P_TIG_E_R P_TIG_E_F P_TIG_E_FT P_TIG_E_T PC_ARB_B P_PREL_CH "
     "P_PREL_TOT PC_TI_RES PC_MORT P_COEF_R P_COEF_FI P_COEF_FT P_COEF_T COEFF_DIST QUAL_PL"},
    // the works dictionary's rates, which invoices take
    {"TRAVAUX", &Rate, "TAUX TAUX_INTRA"},
    {"Taux", &Rate, "TAUX_AR TAUX_SUBV TAUX_TECH TAUX_EXEC_ TAUX_TECH_"},
    {"Taux", &Dollars, "BUDGET_AR BUDGET_AI"},
    // works lines
    {"Banque_t", &Measure, "SUPERF_E SUPERF_F SUPERF_P S_PROGRAM"},
    {"Banque_t", &Rate, "TAUX_EXEC TAUX_TECH"},
    {"Banque_f", &Measure, "SUPERFICIE"},
    {"Banque_f", &Rate, "TAUX_EXEC TAUX_TECH"},
    {"Banque_f", &Dollars, "TEX_RED_E TEX_RED_T TAX_FAU_E TAX_FAU_T"},
    // the reference lists of the choice-list window
    {"Essence", &Coefficient, "Coef_def Solide_app"},
    {"Stock_98", &Count, "QTE"},
    {"Stock_98", &Measure, "CC DIAMETRE HAUTEUR"},
};

} // namespace

void declare(SchemaDefinition::Table& table)
{
    for (const Entry& entry : entries) {
        if (table.name.compare(QLatin1String(entry.table), Qt::CaseInsensitive) != 0) continue;
        for (const SchemaDefinition::Column& named : SchemaDefinition::parseColumns(QLatin1String(entry.columns))) {
            bool found = false;
            for (SchemaDefinition::Column& c : table.columns)
                if (c.name.compare(named.name, Qt::CaseInsensitive) == 0) {
                    c.figure = *entry.figure;
                    found = true;
                }
            if (!found) throw std::invalid_argument((table.name + QStringLiteral(": colonne de chiffres absente ") + named.name).toStdString());
        }
    }
}

} // namespace SchemaFigures
