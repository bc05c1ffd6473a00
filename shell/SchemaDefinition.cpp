/*
 * Turns the compact column notation of entries into the main database's table definitions, built
 * once on the first call to tables() and kept for the program's life, then answers lookups on
 * them. build() reads the entries in order. It adds the integer row key when the key is RowKey,
 * copies an earlier table's columns for "=Other", and expands the rest through expandInto,
 * parseOne and rangeValues. It then passes the table to SchemaFigures::declare, parses the indexes
 * and checks that the key column exists. Malformed notation throws std::invalid_argument out of
 * that first tables() call. table(), columnKind() and the column lists match names without regard
 * to case and give empty answers for unknown tables.
 */
#include "shell/SchemaDefinition.h"

#include "shell/SchemaFigures.h"

#include <QHash>
#include <stdexcept>

namespace SchemaDefinition {

namespace {

// One table of the main database. columns uses the notation of parseColumns; "=Other" as its
// first word copies the columns of a table defined before (its integer key left out). key is "ID"
// for an integer key given by the database, else the natural key column. indexes: "U:A+B" unique,
// "I:A" plain, separated by blanks.
struct TableEntry {
    // Table name as created; "=Other" and table() compare it upper-cased, so a reference must
    // match its spelling but not its case.
    const char* name;
    // Key column name. build() fails unless a column of that name, in any case, exists once the
    // columns are built. A key equal to RowKey makes build() add that integer column itself, ahead
    // of the others.
    const char* key;
    // Column notation read by expandInto, with an optional leading "=Other" word; an entry holding
    // only "=Other" adds no columns of its own.
    const char* columns;
    // Index notation for parseIndexes; an empty string gives the table no index.
    const char* indexes;
    // Copied unchanged into Table::optional; SECTEUR is the only entry that sets it.
    bool optional;
};

// The print jobs' report rows, the report catalogue's work tables and the hand-over tables follow
// the entity and reference tables. Widths that the program fixes are kept; other texts get 255.
const TableEntry entries[] = {
    // --- owners, lots and what hangs from them ---
    {"Inf_prod", "NO_ACT",
     "NO_ACT:T4 ABON_JOURN:B ADRESSE:T50 AUTRE1 AUTRE2 BUREAU_ENR CODE_POST:T7 DATE_NAIS:D DATE_STAT:D EMAIL "
     "MUNICIP:T50 NAS NEQ NOM:T60 NOM_PROD:T60 NO_PROD:T12 OCCUPATION REPRES:T60 STATUT TEL_BUR TEL_CEL TEL_FAX "
     "TEL_REP TEL_RES",
     // The provincial lot reference dates owners by their producer number.
     "I:NOM_PROD I:NO_PROD", false},
    {"Inf_prop", "ID_PROP",
     "ID_PROP:T10 ALTITUDE:I AUTRE1 AUTRE2 CERTIFIE:T1 DATE_DEB_C:D DATE_DEB_S:D DATE_ECHE:D DATE_FIN_C:D "
     "DATE_FIN_S:D DATE_PSG:D DATE_RESI:D DATE_RES_U:D DATE_SIGN:D DATE_SIG_U:D ECHELLE FEUILLET LOT:T12 MUNICIP "
     "NO_ACT:T4 NO_PHOTO1 NO_PHOTO2 NO_PLAN_G NO_PROP:T2 RANG REFERENCE:T1 REG_ECOL RESPONSAB SIGGA:T1 STATUT_PAF "
     "SUP_A:R SUP_B:R SUP_P:R SUP_R:R SUP_T:R TAXE_CERT:T1 TENURE UNITE_A UNITE_C U_EVAL:T20 ZONE",
     "I:NO_ACT I:MUNICIP", false},
    {"Action", "ID", "NO_ACT:T4 ANNULE:T1 DATE_EMIS:D NB_ACT:I NO_CERT TYPE_ACT VALEUR:R", "I:NO_ACT", false},
    {"Inf_appel", "ID", "NO_ACT:T4 DATE_APPEL:D DESCRIPTIO:M RESP", "I:NO_ACT", false},
    {"Mem_prop", "ID", "NO_ACT:T4 NO_PROP:T2 MEMO_GEN:M MEMO_OBJ:M MEMO_TRAV:M OBJECTIF{1-6}", "I:NO_ACT+NO_PROP",
     false},
    {"Suivie_p", "ID",
     "ID_PROP:T10 NO_PROP:T2 NO_PARC CODE_ESS COMP_ARB:I COMP_HERB:I DATE_V:D DEGAGEMENT DENS_REB DRAINAGE "
     "ESS_ARB{1-4} ESS_HERB{1-4} HAUT_ARB HAUT_HERB HAUT_MOY NB_TIGE_HA:I NOM_ESS PC_DEGAGE:I PC_OPPRIME:I "
     "PEUPL_VIS POUSSE_ANN REMARQUE:M SANTE STOCK_PARC SURVIE TECH_RESP TRAV_A_F:B TYPE_RAP",
     "I:ID_PROP", false},
    // --- stands ---
    {"Inf_peup", "ID_PEUP",
     "ID_PEUP:T10 ID_PROP:T10 NO_PEUP NOM_P SUPERF:R DENSITE HAUT AGE ORIG_PEUP ESS_P ESS_P_SI ARB_R CLASSE_S "
     "COMPH COMPL COUV DENS_T DRAIN MORT ORIG_INV PENTE PIERRE PROFOND REG_FEU REG_F_R REG_RES REG_R_F RELIEF "
     "STOCK TEXTURE TYPE_ECO FAUNE{1-16} "
     "(#_NBT_NM:R #_DIAM_NM:R #_NBT_M:R #_DIAM_M:R #_SURFT:R #_VOL:R){SE,AR,TP,AF} "
     "TT_NBT_NM:R TT_DIAM_NM:R TT_NBT_M:R TT_DIAM_M:R TOT_SURF:R TOT_VOL:R",
     "I:ID_PROP", false},
    {"Inf_inv", "ID",
     "ID_PEUP:T10 NB_PE:R STOCK_TOT:R TYPE_INV "
     "(DIAM_#:R HAUT_#:R NBT_M_#:R NBT_NM_#:R PCT_PR_#:R QUAL_# ST_#:R VOL_H_#:R){SP}",
     "U:ID_PEUP", false},
    {"Mem_peup", "ID", "ID_PEUP:T10 MEMO_PEUP:M MEMO_TRAV:M MEMO_FAUN:M MEMO_PPMV:M MEMO_FAU{2-4}:M", "U:ID_PEUP",
     false},
    // --- prescriptions ---
    {"Inf_pres", "NO_PRESC",
     "NO_PRESC:T13 ID_PROP:T10 DATE_PRESC:D RESP AGE AN_INTERV ARB_FR_ESS ARB_FR_QTE ARB_F_FSC ARB_R ARB_R_FSC "
     "ARB_VET_QT AUTRE_FAUN BANDEP{1-8} BIODIVERS:T1 CHICOT_QT CHICO_FSC CIME_VERTE CLASSE_S COMPH COMPL COUV "
     "DENSITE DENS_T DEPOT_C DRAIN DRAIN_C ENVOYE:B ESPACEMENT "
     "(ESS# ESS#_DIAMM ESS#_DIAMN ESS#_NBT_M ESS#_NBT_N ESS#_SURFT ESS#_VOL){1-4} "
     "EXECUTANT FRICHE:T1 GRO_D_FSC HAUT HAUT_REGEN ILOTS_FSC IMPRIMEE:B IQS LARG_BAND MARTELAGE MORT NB_MICRO "
     "NOM_P NO_DEP NO_ENVOI:T10 OBJR ORIG_INV ORIG_PEUP PAPPAREI PCT_M_1M PCT_QUAL PENTE_C PIERRER PLOT{1-5} "
     "PLT_PROTEG PNO_PARC POTENT_ENT PPERIODE PPEUP PPRODUIT PQUANT_H PQU_HA_T PROFOND PROVENANCE PR_HUMUS "
     "PSUF_TER PTNM_TOT PUNITE PVOL_ENL RAPPORT RAVAGE:B REC_LAT1 REC_LAT2 REG_FEU REG_F_R REG_F_RT REG_RES "
     "REG_R_F REJETE:T1 RELIEF SEMENCIERE STOCK TESS_DIAMM TESS_DIAMN TESS_NBT_M TESS_NBT_N TESS_SURFT TESS_VOL "
     "TEXTURE TIGES_QUAL TIGE_AVEN TIGE_FORME TIGE_OPP TI_FEU_SD TI_OPP_F TI_OPP_H TI_OPP_L TNM_ESS{1-4} "
     "TNM_POURC{1-4} TYPE_BAND1 TYPE_BAND2 TYPE_COEFD:T1 TYPE_DEMAN TYPE_ECOL VOL_MARCH{1-4} ZONAGE ZONES_AFF",
     "I:ID_PROP I:IMPRIMEE", false},
    {"Pres_mem", "ID", "NO_PRESC:T13 AJUST_PPMV:T1 DEROG_REG:T1 DESCRIP:M JUST_PPMV:M MOD_INTERV:M TYPE_MOD",
     "U:NO_PRESC", false},
    {"Presc_inv", "ID",
     "NO_PRESC:T13 ESSENCE AGE:I AGE_MAT:I POURC_ENL:R SURFT_HA:R SURFT_RES:R TM_DIAM:R TM_NB_HA:R TNM_NB_HA:R "
     "TNM_PR_HA:R VOL_HA:R",
     "I:NO_PRESC", false},
    {"Demande", "ID",
     "NO_PRESC:T13 NO_RAP:T1 AGE CC CODE_ACT:T4 CODE_STOCK DENSITE:I ESPACEMENT ESSENCE FIXE METHODE PEPINIERE "
     "PROVENANCE QUANTITE_E:I QUANTITE_P:I TYPE_PLANT",
     "I:NO_PRESC+NO_RAP", false},
    // --- execution reports ---
    {"Inf_rap", "ID",
     "NO_PRESC:T13 NO_RAP:T1 AN_PREP ARB_F_FSC ARB_R_FSC ATTEST_ING:T1 AUG_Q_TI AUT_FAUN BAND_COUP BAND_PIED "
     "BAS_SED BLESSURE CHICO_FSC CODE_PRE COEFF_DIST COMP_H COMP_L COMP_PL CONFORME DATE_DEB_D:D DATE_DEB_F:D "
     "DATE_EXC:D DATE_PL:D DATE_TRAIT:D DATE_TR_F:D DATUM DENS_PL DIAM_8CM DIAM_C DISP_D_C DIST_FOS EFF_TRAIT "
     "EQUIP ESPA_CH ESS_ARBF ETAT_FOS ETAT_PON EXECUTANT FABRIQUANT FEUILLET GRO_D_FSC HAUT_ELAG ILOTS_FSC "
     "IMPRIMEE:B LARG_CH LARG_EMP LATI_DEC LONG_DEC NBR_SEMAN NBR_TIG_T NBR_TOT_F NBR_TOT_R NBR_T_E_F NBR_T_E_FT "
     "NBR_T_E_R NBR_T_E_T NBTIGEFF NBTIGEFR NBT_F_R NBT_R_F NB_M_SITE NB_PLANT_T NOUV_AGE NOUV_APPEL NOUV_COMP "
     "NOUV_DENS NOUV_HAUT NO_POF NTM_NABAT NT_NABAT OCC_AND PAIE_DU PC_ARB_B PC_MORT PC_TI_RES POT_ENTAIL "
     "PRES_ORIG PROD_APP PROF_PR PROF_SE PROTECTEUR P_COEF_FI P_COEF_FT P_COEF_R P_COEF_T P_NTM_NABA P_PREL_CH "
     "P_PREL_TOT P_TIG_E_F P_TIG_E_FT P_TIG_E_R P_TIG_E_T QTE_ARBF QTE_ARBV QTE_CHIC QT_PROD QT_TI_RES QUALT_C "
     "QUALT_NB QUAL_PL QU_SITE REG_KYO:T1 REG_TI_FI REG_TI_FT REG_TI_R REG_TI_TOT RESP_BAND RESP_EX RG_ENL "
     "SUP_REB SURF_RES_F SURF_RES_R SURF_RL TIGES_1M TYPE_DEBAR TYPE_TER TYPE_TERR UNIF_EPAND VM_NABAT VOL_ABAND "
     "VOL_INTB",
     "U:NO_PRESC+NO_RAP I:IMPRIMEE", false},
    {"Rap_mem", "ID", "NO_PRESC:T13 NO_RAP:T1 AJUST_PPMV:T1 DEROG_REG:T1 DESCRIP:M JUST_PPMV:M",
     "U:NO_PRESC+NO_RAP", false},
    // Type reports: one row per works code, its NO_PRESC holding the code, then the report fields.
    {"Fiche_ty", "ID", "=Inf_rap", "I:NO_PRESC", false},
    // --- works lines ---
    {"Banque_t", "ID",
     "NO_PRESC:T13 NO_LIGNE:T1 ID_PEUP:T10 ID_PROP:T10 CODE_INT:T3 CLASSE_T:T1 ENV_BUDGET:T10 ETAT:T2 PRIORITE:T6 "
     "PROGRAM:T6 SUPERF_E:R SUPERF_F:R SUPERF_P:R S_PROGRAM:R TAUX_EXEC:R TAUX_TECH:R TEX_TEG:T1",
     "I:NO_PRESC I:ID_PEUP I:ID_PROP", false},
    {"Banque_f", "ID",
     "NO_PRESC:T13 NO_RAP:T1 NO_LIGNE:T1 CHEQUE_C:T1 CLASSE_T:T1 CODE_ACT:T4 CODE_INT:T3 CODE_TRAV:T8 "
     "ENV_BUDGET:T10 ETAT:T2 ID_ARC:T15 NO_FACT:T10 REJETE:T1 R_D:R R_P:S R_S:R SUPERFICIE:R TAUX:R TAUX_EXEC:R "
     "TAUX_TECH:R TAX_FAU_E:R TAX_FAU_T:R TEX_BEN_E:T1 TEX_BEN_T:T1 TEX_RED_E:R TEX_RED_T:R TEX_TEG:T1 TRAITE:B",
     "I:NO_PRESC+NO_RAP I:NO_FACT I:ID_ARC", false},
    {"Banque_h", "ID", "=Banque_f", "I:NO_PRESC+NO_RAP I:ETAT I:ID_ARC", false},
    {"Banque_r", "ID", "ID_PROP:T10 CODE_INT:T3 ENV_BUDGET:T10 ETAT:T2 SUPERF_F:R SUPERF_R:R", "I:ID_PROP", false},
    // --- reference tables and counters ---
    {"agence", "ID",
     "CODE:T2 PROGRAMME:T2 NOM_AGENCE ADR_AGENCE VIL_AGENCE COD_AGENCE:T7 CONS_FOR:T2 NO_AGENCE:T10 REGION_ADM:T2 "
     "NEXT_PRESC:I NO_FACTURE:I NEXT_ENVOI:I ACTIF_FACT:T1 ACTIF_PRES:T1 CHEMIN_MRN CHEMIN_DBF",
     "U:CODE+PROGRAMME", false},
    {"SECTEUR", "ID", "SECTEUR:T2 TENURE COMPTEUR:I", "U:SECTEUR+TENURE", true},
    {"Programme", "ID", "PROGRAMME:T6 ENV_BUDGET:T10", "U:PROGRAMME+ENV_BUDGET", false},
    {"constant", "ID", "NOM_CIE ADRESSE CODE_POSTE TELEPHONE NOM_RECL NOM_TRANS", "", false},
    {"Facture", "ID", "NUMERO:T10 DATE:D", "I:NUMERO", false},
    {"Taux", "ID",
     "CODE_INT:T3 ENV_BUDGET:T10 BUDGET_AI:R BUDGET_AR:R TAUX_AR:R TAUX_EXEC_:R TAUX_SUBV:R TAUX_TECH:R "
     "TAUX_TECH_:R",
     "U:CODE_INT+ENV_BUDGET", false},
    {"TRAVAUX", "CODE_INT",
     "CODE_INT:T3 CODE_ACT:T4 CODE_TRAV:T8 TRAITEMENT:T45 GROUPE:T2 UNITE_TR:T10 ACTIF:B CONTRAT CONTRAT_I:T1 "
     "DESC_FACT:T80 DESC_ANG:T80 TAUX:R TAUX_INTRA:R",
     "I:CODE_ACT", false},
    {"Mem_trav", "ID", "CODE_INT:T3 FRANCAIS:M ANGLAIS:M", "U:CODE_INT", false},
    {"Presc_ty", "ID",
     "CODE_INT:T3 AGENCE:T2 AGE:B AN_INTERV:B ARB_FR_ESS:B ARB_FR_QTE:B ARB_R:B ARB_VET_QT:B AUTRE_FAUN:B "
     "BANDEP1:B BIODIVERS:B CHICOT_QT:B CIME_VERTE:B CLASSE_S:B CLASSE_T:B COMPH:B COMPL:B COUV:B DEMANDE_P:B "
     "DENSITE:B DENS_T:B DEPOT_C:B DRAIN:B DRAIN_C:B ESPACEMENT:B ESS1:B ESS1_DIAMM:B ESS1_DIAMN:B ESS1_NBT_M:B "
     "ESS1_NBT_N:B ESS1_SURFT:B ESS1_VOL:B FRICHE:B HAUT:B HAUT_REGEN:B IQS:B LARG_BAND:B MARTELAGE:B MORT:B "
     "NB_MICRO:B NOM_P:B NO_DEP:B OBJR:B ORIG_INV:B ORIG_PEUP:B PAPPAREI:B PCT_M_1M:B PCT_QUAL:B PENTE_C:B "
     "PIERRER:B PLOT1:B PLT_PROTEG:B PNO_PARC:B POTENT_ENT:B PPERIODE:B PPEUP:B PPRODUIT:B PQUANT_H:B PQU_HA_T:B "
     "PROFOND:B PR_HUMUS:B PSUF_TER:B PTNM_TOT:B PUNITE:B PVOL_ENL:B RAPPORT:B REC_LAT1:B REC_LAT2:B REG_FEU:B "
     "REG_F_R:B REG_RES:B REG_R_F:B RELIEF:B SEMENCIERE:B TEXTURE:B TIGES_QUAL:B TIGE_AVEN:B TIGE_FORME:B "
     "TIGE_OPP:B TI_FEU_SD:B TI_OPP_F:B TI_OPP_H:B TI_OPP_L:B TNM_ESS1:B TYPE_BAND1:B TYPE_BAND2:B TYPE_COEFD:B "
     "TYPE_ECOL:B VOL_ESS_D:B VOL_MARCH1:B ZONAGE:B ZONES_AFF:B",
     "U:CODE_INT+AGENCE", false},
    // Species; the four group rows have the group code after one blank (" SE").
    {"Essence", "ID", "CODE_ESS NOM_ESS ESS_ANG Coef_def:R Solide_app:R ARCHIVE:B", "U:CODE_ESS", false},
    {"Peuple", "ID", "CODE_PEUP:T7 NOM:T150 PEUP_ANG:T40 C_TERRAIN:T2 AUTRE_PEUP:B ARCHIVE:B", "U:CODE_PEUP", false},
    {"Stock_98", "ID", "NO_STOCK ESSENCE TYPE AGE CC DIAMETRE HAUTEUR PEPIN PROV QTE", "I:NO_STOCK", false},
    {"Municipa", "CODE_MUNIC",
     "CODE_MUNIC:T5 NOM_MUNIC:T20 AGENCE:T20 COMTE:T25 MUNICIPAL:T25 M_R_C:T25 NO_DEPOT:T3 REG_ECOL:T4 "
     "SECTEUR:T2 UNITE_A:T20 U_CADAST{1-9}:T4",
     "", false},
    {"U_cadast", "CODE_CADAS", "CODE_CADAS:T4 NOM_CADAS:T20 UNITE_A:T3", "", false},
    {"Rang", "ID", "CODE NOM UNITE_C:T4", "I:CODE", false},
    {"Liste_choix_dict", "ID", "DICTIONNAIRE:T50 DESCRIPTION ACTIF:B", "I:DICTIONNAIRE", false},
    {"Choix_m_f", "ID", "MOT_CLE:T50 DESCRIP:M ANGLAIS:M", "I:MOT_CLE", false},
    {"Choix_m_g", "ID", "MOT_CLE:T50 DESCRIP:M ANGLAIS:M", "I:MOT_CLE", false},
    {"Choix_m_l", "ID", "MOT_CLE:T50 DESCRIP:M ANGLAIS:M", "I:MOT_CLE", false},
    {"Choix_m_m", "ID", "MOT_CLE:T50 DESCRIP:M ANGLAIS:M", "I:MOT_CLE", false},
    {"Choix_m_o", "ID", "MOT_CLE:T50 DESCRIP:M ANGLAIS:M", "I:MOT_CLE", false},
    {"Choix_m_p", "ID", "MOT_CLE:T50 DESCRIP:M ANGLAIS:M", "I:MOT_CLE", false},
    {"Choix_m_r", "ID", "MOT_CLE:T50 DESCRIP:M ANGLAIS:M", "I:MOT_CLE", false},
    {"Choix_m_t", "ID", "MOT_CLE:T50 DESCRIP:M ANGLAIS:M", "I:MOT_CLE", false},
    // The administrator password is kept as a salted hash, hence the width.
    {"Inf_pas", "ID", "MOT_PAS_S MOT_PAS_U", "", false},
    {"Champs_p", "ID", "Vue:T10 Alias:T50 NOM:T50 REF_SQL:T5 TYPE:T1 LARGEUR:I", "U:Vue+Alias", false},
    {"Archive", "ID", "NO_ACT:T4 Fichier Date_ass:D", "I:NO_ACT", false},
    // --- hand-over and work tables, keyed by the run of the program that fills them ---
    {"Sel_mult", "ID",
     "CLE_SESSION:T36 NO_ACT:T4 NO_PROP:T2 ID_PROP:T10 NOM_PROD:T60 AGENCE RANG LOT:T12 TENURE UNITE_C",
     "I:CLE_SESSION", false},
    // Lot lists: derived data shared by every workstation, one row per property, rebuilt as a whole.
    {"List_lot", "ID", "NO_ACT:T4 NO_PROP:T2 Liste_lot:M Sup_t_a:R Sup_t_b:R Sup_t_r:R Sup_t_t:R Sup_t_p:R",
     "I:NO_ACT+NO_PROP", false},
    {"Tmp_rap1", "ID",
     "CLE_SESSION:T36 Passe:T10 MUNICIPAL RESP_EX CODE_ACT:T4 TRAITEMENT CODE_INT:T3 GROUPE:T2 No_act:T4 Nom_prod "
     "SUP_FACT:R MONT_FACT:R SUP_EXEC:R MONT_EXEC:R SUP_COURS:R MONT_COURS:R SUP_PROG:R MONT_PROG:R SUP_TOTAL:R "
     "MONT_TOTAL:R MONT_PART:R Mont_budg:R Mont_f_{1-15}:R No_fact{1-15}:T10 ORDRE:R",
     "I:CLE_SESSION", false},
    {"Tmp_rap2", "ID",
     "CLE_SESSION:T36 Passe:T10 Nom_prod No_prop Unite_c Rang Lot Nom_munic MUNICIPAL Tenure Etat ID_PROP "
     "ID_TRAVAUX No_presc Punite No_ligne Program Date_paf ID_PEUP Resp Sup_trav{1-15}:R Mont_tra{1-15}:R "
     "Code_tra{1-15} Code_pro{1-15} Sup_fact{1-5}:R Sup_exec{1-5}:R",
     "I:CLE_SESSION", false},
    {"Tmp_rap3", "ID",
     "CLE_SESSION:T36 Nom_prod No_prop Unite_c Rang Lot Nom_munic No_presc No_parc Sup_parc Code_act Code_trav "
     "Sup_exec:R Taux:R Montant:R Etat",
     "I:CLE_SESSION", false},
    {"Rap_pl1", "ID",
     "CLE_SESSION:T36 Passe:T10 Type_plant NOM_PROD NO_PROP UNITE_C RANG LOT Adresse Code_post No_presc Tel_res "
     "Ville Nb_plant{1-20}:I ESS{1-60}",
     "I:CLE_SESSION", false},
    {"Tmp_trav", "ID", "CLE_SESSION:T36", "I:CLE_SESSION", false},
    {"tmp_sel", "ID", "CLE_SESSION:T36 idpresc:I", "I:CLE_SESSION", false},
    // The list sync joins each prescription to its sums of the session.
    {"tmp_ti", "ID", "CLE_SESSION:T36 NO_PRESC:T13 SommeDeSURFT_HA:R SommeDeSURFT_RES:R SommeDeVOL_HA:R",
     "I:CLE_SESSION+NO_PRESC", false},
    {"paf_visi", "ID",
     "CLE_SESSION:T36 NOM_AGENCE NOM_OGC NO_PROD NOM_PROD ADR_PROD VIL_PROD CODE_PROD TELB_PROD TELR_PROD NAS_PROD "
     "REPRESENT TEL_REPRE UNITE_MRN REG_ECOL UN_EVAL TENURE CADS_CODE CADS_NOM NO_PARC MUN_CODE MUN_NOM RANG_CODE "
     "RANG_NOM SUPERF_P LOT{1-5} NO_PROP NO_PHOTO ECHELLE FEUILLET ALTITUDE RELIEF TEXTURE PROFOND PIERRER "
     "DRAINAGE ARB_RES DENS_T CLASSE_S (CODE_ACT# CODE_TRA# UNITE#:R ETAT# NO_PRESC#){1-10} "
     "(DATE_VIS#:D POUR_SV# HAUTEUR# POUSS_ANN# STOCKING#){1-5} (ESS# NB_PLANT#:I TYPE#){1-10} DENSITE{1-10}:I "
     "NO_ACT TECHNICIEN DRAINAGE_P DEGAGEMENT ETAT_SANTE ESS{1-4}_COMPH ESS{1-4}_COMPL COMP_HERB:I COMP_LIGN:I "
     "POURC_DEG:I POURC_OPP:I NBR_TIGE_H:I REMARQUE:M TYPE_RAP PEUPL_VIS",
     "I:CLE_SESSION", false},
    {"rap_taxe", "ID",
     "CLE_SESSION:T36 NO_ACT:T4 NO_PROP:T2 CODE_ACT:T4 NOM_PROD:T60 REPRES:T60 ADRESSE:T50 VILLE:T50 CODE_POST:T7 "
     "NO_PROD:T12 CADASTRE:T30 MUNICIPA:T30 RANG:T20 LOT:T12 MATRICULE:T20 TRAVAIL:T80 UNITE:R TAUX_AF:I TAUX_SF:I "
     "MONTANT:R NOM_ING_F:T30 NO_PERMIS:T20 DATE_RAP:D EMM_CERT:D UNITE_TR:T10 TENURE:T3 DATE_DEBUT:D DATE_FIN:D "
     "DATE_STAT:D TAUX_AG:I MONTANT_AG:R TAUX_TECH:R TAUX_EXE:R TOT_TECH:R TOT_EXE:R TAXE_TECH:R TAXE_EXE:R "
     "TOTTX_TECH:R TOTTX_EXE:R DATEF_PAF:D",
     "I:CLE_SESSION", false},
    {"Rap_table_h", "ID", "=rap_taxe", "I:NO_ACT+NO_PROP", false},
    // --- report rows of the print jobs, keyed by the print-job key ---
    {"paf_pres1", "ID",
     "RGUID:T36 NOM_AGENCE NOM_OGC NO_PROD NO_ACT NOM_PROD ADR_PROD VIL_PROD CODE_PROD TELB_PROD TELR_PROD NAS_PROD "
     "REPRESENT TEL_REPRE DATE_STAT UNITE_MRN REG_ECOL UN_EVAL TENURE CADS_CODE CADS_NOM MUN_CODE MUN_NOM MRC_CODE "
     "RANG_CODE RANG_NOM NO_PROP NO_PHOTO NO_PHOTO2 FEUILLET ALTITUDE ECHELLE NO_PAF CERTIFIE SUPERF_P NO_PARC "
     "LOT{1-5} RELIEF TEXTURE PROFOND PIERRER DRAINAGE ARB_RES DENS_T CLASSE_S ORIG_INV ORIG_PEUP TIGE_OPP "
     "POTENT_ENT TYPE_COEFD REC_LAT1 REC_LAT2 ARB_FR_QTE ARB_FR_ESS ARB_VET_QT CHICOT_QT RAVAGE TI_OPP_L TI_OPP_F "
     "TI_OPP_H REG_F_RT IQS ESPACEMENT PCT_QUAL MARTELAGE SEMENCIERE NB_MICRO AUTRE_FAUN PENTE_C DEPOT_C DRAIN_C "
     "TYPE_ECOL TYPE_BAND1 TYPE_BAND2 ZONES_AFF TYPE_ARB AUTR_PEUP PEUP_NOM PEUP_DENS PEUP_HAUT PEUP_AGE COUVERTUR "
     "MORTALITE COMPETI_H COMPETI_L REG_RES REG_FEU REG_R_F REG_F_R NO_DEPOT ESSEN{1-4} TIGENM{1-4} DIAMNM{1-4} "
     "TIGEM{1-4} DIAMM{1-4} SURF_T{1-4} VOLUME{1-4} TTIGENM TDIAMNM TTIGEM TDIAMM TSURF_T TVOLUME CHOIX_F{1-4} "
     "ESS_DEM{1-4} QUANT_PL{1-4} TYPE_PL{1-4} METH_PL{1-4} ESPACE{1-4} DENSITE{1-4} ESS_FRANC{1-4} QUANT_T_P:I "
     "OBJ_REB BANDE{1-8} PRODUIT PERIODE TNM_TOT VOL_ENL APPAREI SURF_TER MEMO_PRES:M MOD_INTERV:M TYPE_MOD "
     "DEROG_REG AJUST_PPMV JUST_PPMV:M CODE_ACT{1-5} CODE_TRA{1-5} DESC_TRA{1-5} TAUX{1-5} TAUX_T{1-5} TAUX_S{1-5} "
     "Total{1-5}:R Classe_s{1-5} Unite{1-5} Prog{1-5} Env_budg{1-5} Montant_t:R Stock_t Quant_ha Qu_tot_h Nom_tech "
     "Date_pres No_presc (Ess_tnm# Tnm_ess# T_ess#){1-4}",
     "I:RGUID", false},
    {"paf_pres2", "ID",
     "RGUID:T36 NO_PRESC (ESS_INV# TNM_NB_H# TNM_PR_H# TM_NB_H# TM_DIAM# VOL_HA# SURFT_HA# SURFT_RES# POURC_ENL# "
     "AGE#:I AGE_MAT#:I){1-8} TNM_NB_H_T:I TNM_PR_H_T:I TM_NB_H_T:I TM_DIAM_T:I VOL_HA_T:R SURFT_HA_T:R "
     "SURFT_REST:R POURC_ENLT:R PROVENANCE RAPPORT PCT_M_1M TIGE_FORME PLT_PROTEG TIGES_QUAL HAUT_REGEN TIGE_AVEN "
     "ZONAGE FRICHE BIODIVERS TYPE_DEMAN CIME_VERTE TI_FEU_SD AN_INTERV PR_HUMUS LARG_BAND "
     "(Tex_teg# TOT_T#:R TOT_S#:R){1-5} TOT_TECH:R TOT_EXEC:R ARB_F_FSC ARB_R_FSC CHICO_FSC ILOTS_FSC GRO_D_FSC",
     "I:RGUID", false},
    {"Paf_exec", "ID",
     "RGUID:T36 NOM_OGC NO_PROD NO_ACT NOM_PROD ADR_PROD VIL_PROD CODE_PROD TELB_PROD TELR_PROD NAS_PROD REPRESENT "
     "TEL_REPRE UNITE_MRN REG_ECOL UN_EVAL TENURE CADS_CODE CADS_NOM MUN_CODE MUN_NOM MRC_CODE RANG_CODE RANG_NOM "
     "NO_PROP NO_PHOTO NO_PHOTO2 FEUILLET ALTITUDE:I ECHELLE NO_PAF CERTIFIE SUPERF_P NO_PARC LOT{1-5} OBJ_REB "
     "(ESS_PLAN# NB_PLANT#:I AGE_PLANT# PROVENANC# PEPINIERE# TYPE_PL# DENSITE#:I ESPACEMEN# CODE_ACTR# COD_STOCK# "
     "ESS_FRANC#){1-5} NO_PRESC NO_RAP DATE_EXC:D DATE_PL:D DENS_PL QUAL_PL QU_SITE COMP_PL SUP_REB NB_PLANT_T "
     "DIAM_C SURF_RES_R SURF_RES_F NBTIGEFR NBT_R_F NBTIGEFF NBT_F_R NBR_SEMAN PC_T_E_T:I LARG_CH ESPA_CH VOL_ABAND "
     "NTM_NABAT VM_NABAT NT_NABAT COMP_H COMP_L QUALT_C QUALT_NB BLESSURE EFF_TRAIT OCC_AND BAND_COUP BAND_PIED "
     "DISP_D_C NB_M_SITE EQUIP PROF_PR PROF_SE DIST_FOS BAS_SED ETAT_FOS ETAT_PON SURF_RL LARG_EMP RG_ENL VOL_INTB "
     "PROD_APP QT_PROD RESP_BAND UNIF_EPAND FABRIQUANT DATE_TRAIT:D EXECUTANT PRES_ORIG RESP_EX CONFORME TYPE_DEBAR "
     "POT_ENTAIL NOUV_APPEL NBR_TOT_R NBR_TOT_F HAUT_ELAG NBR_TIG_T PROTECTEUR QTE_ARBF ESS_ARBF NBR_T_E_F "
     "NBR_T_E_R NBR_T_E_T P_TIG_E_F P_TIG_E_R P_TIG_E_T QTE_ARBV QTE_CHIC NBR_T_E_FT PC_ARB_B DATE_TR_F:D "
     "DATE_DEB_D:D DATE_DEB_F:D P_TIG_E_FT P_PREL_CH P_PREL_TOT PC_TI_RES QT_TI_RES PC_MORT P_COEF_R P_COEF_FT "
     "P_COEF_FI P_COEF_T REG_TI_R REG_TI_FI REG_TI_FT REG_TI_TOT TYPE_TER P_NTM_NABA PCT_PRELEV COEFF_DIST TIGES_1M "
     "PAIE_DU ATTEST_ING:T1 AUG_Q_TI DIAM_8CM TYPE_ARB AUT_FAUN EXEC_MEMO:M ARB_F_FSC ARB_R_FSC CHICO_FSC ILOTS_FSC "
     "GRO_D_FSC DEROG_REG AJUST_PPMV JUST_PPMV:M",
     "I:RGUID", false},
    {"Paf_exec2", "ID",
     "RGUID:T36 NO_PRESC (TAUX_TECH#:R TAUX_EXEC#:R CODE_ACT# CODE_TRAV# DESC_TRA# UNITE#:R RED_EXEC#:R "
     "RED_TECH#:R S_T_EXEC#:R S_T_TECH#:R T_EXEC#:R T_TECH#:R Total#:R TEX_BEN_T# TEX_BEN_E# TEX_TEG# ENV_BUDG# "
     "Classe_t# No_fact# Cheque_c#){1-4} MONT_TOT:R MONT_TOT_E:R MONT_TOT_T:R",
     "I:RGUID", false},
    {"Paf_prod", "ID",
     "RGUID:T36 NO_ACT NOM ADRESSE VILLE CODE_POST REPRESENT TEL_RES TEL_BUR NO_PRODUCT NAS DATE_NAIS PROFIL "
     "TEL_CEL NEQ EMAIL BUREAU_ENR NO_PROP No_paf DATE_PAF",
     "I:RGUID+NO_ACT", false},
    {"Paf_text", "ID",
     "RGUID:T36 NO_ACT NOM_PROD ADRESSE VILLE CODE_POST REPRESENT TEL_RES TEL_BUR NO_PROD NOM_CIE ADRES_CIE "
     "CODE_CIE TEL_CIE NOM_TRANS ING_FOR EMAIL BUREAU_ENR Tech_for NO_PROP NO_PLAN_G NO_CARTE NO_PHOTO ECHELLE "
     "VALIDE:D VALIDE_10 MUNICIPAL CADASTRE CODE_MUNI CODE_CADAS CODE_RANG NOM_RANG LOT CARTE_PPMV Zone CERTIFIE "
     "AGENCE DATE_DEB_C DATE_FIN_C Liste_lot:M Rem_obj:M Rem_sign:M Trav_prop:M",
     "I:RGUID+NO_ACT", false},
    {"Paf_prop", "ID",
     "RGUID:T36 NO_ACT NO_PROD NOM NO_PROP CODE_MRC NOM_MRC CODE_MUNI NOM_MUNI CODE_CADAS NOM_CADAS CODE_RANG "
     "NOM_RANG LOT UNITE_EVAL Zone Superf_b:R Superf_a:R Superf_r:R Superf_t:R Superf_p:R Feuillet Photo Echelle "
     "No_paf Tenure Unite_a Date_valid Date_debut:D Date_prise Statut_paf Contact Date_nais Profil Tel_res Tel_bur "
     "Adr_prod Vil_prod Cod_prod Repres OGC:T1 Liste_lot:M REGION_ADM M_UNITE_A NO_AGENCE VALID_10 TEL_CEL EMAIL "
     "NEQ TEL_FAX Prod_arb Prod_acer Prod_faun Prod_recr Prod_for Objectif2 Rem_obj:M REM_SIGN:M",
     "I:RGUID+NO_ACT", false},
    {"Paf_peup", "ID",
     "RGUID:T36 NO_ACT NO_PROP NO_PROD NOM NO_PEUP CODE_PEUP Ess_princ NO_CARTE NO_PHOTO NO_PHOTO2 ORIG_PEUP "
     "CLASSE_T NOM_PEUP Ess_franc{1-5} Ess_fr{1-6}_si Ess_c{1-6}_si Ess_franc Superficie:R Densite1 Densite2 "
     "Hauteur1 Hauteur2 Age1 Age2 TYPE_ECO Ess_p_si Reg_res Comph Compl Stock Couv Mortalite Pourc_r_r Pourc_r_f "
     "Peup_memo:M Trav_memo:M Faun_memo:M Memo_faun:M Memo_ppmv:M Memo_faun{2-4}:M "
     "Vol_ha_se:R Vol_ha_ar:R Vol_ha_tp:R Vol_ha_af:R Vol_ha_tot:R Vol_se Vol_ar Vol_tp Vol_af Vol_tot St_se:R "
     "St_ar:R St_tp:R St_af:R St_tot:R Vol_se_pc Vol_ar_pc Vol_tp_pc Vol_af_pc Diam_se:R Diam_ar:R Diam_tp:R "
     "Diam_af:R Diam_tot:R Stock_tot:R Type_inv Faune{1-8} Faune{9-12}:I Faune{13-16} Liste_lot:M",
     "I:RGUID+NO_ACT", false},
    {"Paf_trav", "ID",
     "RGUID:T36 NO_ACT NO_PROP NO_PROD NOM MUNICIPAL CADASTRE CODE_MUNI CODE_CADAS CODE_RANG NOM_RANG LOT NO_PAF "
     "NO_CARTE NO_PEUP CODE_PEUP NOM_PEUP Ess_princ Ess_franc{1-5} Ess_fr{1-6}_si Ess_c{1-6}_si Ess_franc TYPE_ECO "
     "Superficie:R Densite1 Densite2 Hauteur1 Hauteur2 ORIG_PEUP Age1 Age2 Comph Compl Vol_se:R Vol_ar:R Vol_pt:R "
     "Vol_af:R Vol_tot:R Vol_se_t Vol_ar_t Vol_tp_t Vol_af_t Vol_tot_t St_tot:R Faune{13-16} Ess_p_si Faune{1-8} "
     "Faune{9-12}:I Stock_tot:R Type_inv Traitement Memo_trait:M Peup_memo:M Faun_memo:M Desc_memo:M Zone_aff:M "
     "Memo_faun:M Memo_ppmv:M Memo_faun{2-4}:M Trav_prop:M Superf_tr:R Priorite Programme Liste_lot:M",
     "I:RGUID+NO_ACT", false},
    {"PAF_ANN", "ID",
     "RGUID:T36 NO_ACT NO_PROP NO_PROD NO_PAF NOM ADRESSE VILLE CODE_POST REPRESENT TEL_RES TEL_BUR CODE_MRC "
     "NOM_MRC CODE_MUNI NOM_MUNI CODE_CADAS NOM_CADAS CODE_RANG NOM_RANG LOT UNITE_EVAL Zone Superf_b:R Superf_a:R "
     "Superf_r:R Superf_t:R Feuillet Photo Tenure Prod_for Objectif2 Prod_arb Prod_acer Prod_faun Prod_recr "
     "Rem_obj:M Rem_sign:M Trav_prop:M ING_FOR VALIDE Date_prise Tech_for Liste_lot:M Sup_t_b:R Sup_t_a:R Sup_t_t:R "
     "Sup_t_r:R Sup_t_p:R NO_PEUP CODE_PEUP ORIG_PEUP ORIG_INV TYPE_ECO Ess_p_si Comph Compl NOM_PEUP Ess_princ "
     "Ess_franc{1-5} Ess_code{1-5} Ess_fr{1-6}_si Ess_c{1-6}_si TOT_ST:R Ess_franc:M Superficie:R Densite1 Densite2 "
     "Hauteur1 Hauteur2 Age1 Age2 Stock Couv Mortalite Pourc_r_r Pourc_r_f Reg_ecol Peup_memo:M Desc_memo:M "
     "Zone_aff:M Faun_memo:M Memo_faun:M Memo_ppmv:M Memo_faun{2-4}:M Vol_ha_se:R Vol_ha_ar:R Vol_ha_tp:R "
     "Vol_ha_af:R Vol_ha_tot:R Vol_se Vol_ar Vol_tp Vol_af Vol_tot St_tot:R Tige_r_ha:R Tige_f_ha:R Tige_t_ha:R "
     "T_reg_res:R T_reg_feu:R T_reg_tot:R Diam_se:R Diam_ar:R Diam_tp:R Diam_af:R Diam_tot:R Faune{1-8} "
     "Faune{9-12}:I Faune{13-16} Stock_tot:R Type_inv Traitement Memo_trait:M Code_act Code_trav Superf_tr:R "
     "Priorite Programme",
     "I:RGUID+NO_PEUP", false},
};

// Hash key for names compared without case. position in build() and byName in table() both store
// and look up upper-cased names, so "inf_PROD" finds Inf_prod.
QString upper(const QString& s) { return s.toUpper(); }

// Always throws, so callers go on after a failed check without an else; the message carries the
// offending token or range.
[[noreturn]] void fail(const QString& what)
{
    throw std::invalid_argument(what.toStdString());
}

Column parseOne(const QString& token)
{
    // Splits "NAME:KIND" at the first colon: "NOM:T60" gives name NOM and kind T60, while a bare
    // "STATUT" takes kind T, text of width 255.
    const int colon = token.indexOf(':');
    Column c;
    c.name = colon < 0 ? token : token.left(colon);
    const QString kind = colon < 0 ? QString("T") : token.mid(colon + 1);
    // A token such as ":R" has an empty name and is refused.
    if (c.name.isEmpty()) fail("colonne sans nom: " + token);
    // Width stays 0 for every kind but text.
    c.width = 0;
    // The kind decides the column type. Only T may take a width after it; S, I, R, D, B and M must
    // stand alone, so "I4" or a lower-case "r" fails as unknown.
    if (kind.startsWith('T')) {
        c.kind = Kind::Text;
        bool ok = true;
        // A bare T means 255 and "T4" gives 4. "T0" and "T-1" give a width that is not positive,
        // and "Tx" leaves ok false, so all fail and every text column has a width of at least 1.
        c.width = kind.size() == 1 ? 255 : kind.mid(1).toInt(&ok);
        if (!ok || c.width <= 0) fail("largeur invalide: " + token);
    } else if (kind == "S") c.kind = Kind::SmallInt;
    else if (kind == "I") c.kind = Kind::Integer;
    else if (kind == "R") c.kind = Kind::Real;
    else if (kind == "D") c.kind = Kind::Date;
    else if (kind == "B") c.kind = Kind::Boolean;
    else if (kind == "M") c.kind = Kind::Memo;
    else fail("type inconnu: " + token);
    return c;
}

// "{1-5}", "{SP}" or "{SE,AR}" → the values that replace the placeholder.
QStringList rangeValues(const QString& range)
{
    // "{SP}" yields the 26 codes of speciesCodes() in their listed order. With Inf_inv's
    // eight-member group this gives 208 columns: DIAM_AUT to VOL_H_AUT first, then the eight of
    // BOJ, and so on.
    if (range == "SP") return speciesCodes();
    // A comma list is taken literally and in order: "{SE,AR,TP,AF}" gives four values. Items are
    // not trimmed.
    if (range.contains(',')) return range.split(',');
    // Otherwise the range must be two integers "from-to" with from ≤ to. "{2-4}" gives 2, 3, 4 and
    // "{5-5}" gives one value, while "{4-2}", "{3}" (no second bound) and "{1-2-3}" fail.
    const QStringList bounds = range.split('-');
    bool ok1 = false, ok2 = false;
    const int from = bounds.value(0).toInt(&ok1), to = bounds.value(1).toInt(&ok2);
    if (bounds.size() != 2 || !ok1 || !ok2 || from > to) fail("intervalle invalide: {" + range + "}");
    QStringList values;
    // Numbers are written without padding, so "Mont_f_{1-15}" names Mont_f_1 up to Mont_f_15.
    for (int i = from; i <= to; ++i) values << QString::number(i);
    return values;
}

// Appends rather than replaces, so build() can place these columns after the row key and any
// copied columns already in out.
void expandInto(const QString& notation, QVector<Column>* out)
{
    int i = 0;
    const int n = notation.size();
    while (i < n) {
        // Blanks only separate items, and any number of them is accepted.
        if (notation[i].isSpace()) { ++i; continue; }
        // A group "(A# B#){range}" repeats all its members for each range value in turn, replacing
        // every # in each member: "(ESS# ESS#_VOL){1-2}" gives ESS1, ESS1_VOL, ESS2, ESS2_VOL.
        if (notation[i] == '(') {
            const int close = notation.indexOf(')', i);
            const int braceOpen = close + 1;
            // The { must follow the ) directly, with no blank between. A missing ) is caught here
            // by close < 0 before any index is used. Groups cannot nest, since the first ) after
            // the ( closes the group.
            if (close < 0 || braceOpen >= n || notation[braceOpen] != '{') fail("groupe invalide près de " + notation.mid(i, 20));
            const int braceClose = notation.indexOf('}', braceOpen);
            if (braceClose < 0) fail("groupe sans fin: " + notation.mid(i, 20));
            // Members are split on blanks and each goes straight to parseOne with no brace
            // expansion, so a member may carry a kind such as ":R" but not a range of its own.
            const QStringList members = notation.mid(i + 1, close - i - 1).split(' ', Qt::SkipEmptyParts);
            for (const QString& value : rangeValues(notation.mid(braceOpen + 1, braceClose - braceOpen - 1)))
                for (QString member : members) out->append(parseOne(member.replace('#', value)));
            // Scanning resumes right after the group's closing brace; text glued to that brace is
            // read as the next token.
            i = braceClose + 1;
            continue;
        }
        // A plain token runs to the next blank, so a range inside a token cannot contain blanks.
        int end = i;
        while (end < n && !notation[end].isSpace()) ++end;
        const QString token = notation.mid(i, end - i);
        i = end;
        const int open = token.indexOf('{');
        if (open < 0) {
            out->append(parseOne(token));
            continue;
        }
        const int close = token.indexOf('}', open);
        // A { with no } after it in the same token fails.
        if (close < 0) fail("intervalle sans fin: " + token);
        // Only the first {…} of a token is expanded. The text before and after it, kind included,
        // is kept around each value: "Ess_fr{1-6}_si" gives Ess_fr1_si to Ess_fr6_si, and
        // "Faune{9-12}:I" gives four integer columns, Faune9 to Faune12.
        const QString before = token.left(open), after = token.mid(close + 1);
        for (const QString& value : rangeValues(token.mid(open + 1, close - open - 1)))
            out->append(parseOne(before + value + after));
    }
}

// Reads blank-separated items, "U:cols" for unique and "I:cols" for plain, with columns joined by
// +. "U:NO_PRESC+NO_RAP" gives one unique index on NO_PRESC then NO_RAP. Column names are taken as
// written and not looked up in the table here.
QVector<Index> parseIndexes(const QString& notation)
{
    QVector<Index> indexes;
    for (const QString& item : notation.split(' ', Qt::SkipEmptyParts)) {
        // The item must start with an upper-case U or I, then a colon, then at least one
        // character; "X:A", "U-A" and "U:" fail.
        if (item.size() < 3 || item[1] != ':' || (item[0] != 'U' && item[0] != 'I')) fail("index invalide: " + item);
        // A leading U sets the unique flag; the column list keeps the order written.
        indexes.append(Index{item.mid(2).split('+'), item[0] == 'U'});
    }
    return indexes;
}

// Builds the definitions in entries order. That order is also the order of tables(), and the order
// in which any "=Other" source must already appear.
QVector<Table> build()
{
    QVector<Table> all;
    // Maps each upper-cased table name already built to its place in all, so "=Other" can only
    // refer to a table defined above it.
    QHash<QString, int> position;
    for (const TableEntry& entry : entries) {
        Table t;
        t.name = entry.name;
        t.key = entry.key;
        t.optional = entry.optional;
        QString columns = entry.columns;
        // A table keyed by RowKey gets that integer column first, ahead of any copied or listed
        // columns.
        if (t.key == RowKey) t.columns.append(Column{RowKey, Kind::Integer, 0, true});
        // For "=Other", the source's columns are copied in their order, leaving out auto-increment
        // ones, so the copy keeps only its own row key. Fiche_ty, "=Inf_rap", thus holds its own
        // key column followed by NO_PRESC, NO_RAP and the rest of Inf_rap. The rest of the
        // notation after the first word is then expanded as usual; "=Banque_f" alone leaves an
        // empty rest that adds nothing.
        if (columns.startsWith('=')) {
            const QString source = columns.mid(1).section(' ', 0, 0);
            // The source is looked up upper-cased; a source that is misspelled or defined further
            // down fails.
            if (!position.contains(upper(source))) fail("table source inconnue: " + source);
            for (const Column& c : all[position[upper(source)]].columns)
                if (!c.autoIncrement) t.columns.append(c);
            columns = columns.section(' ', 1);
        }
        // Columns from the notation come after the key and any copied columns.
        expandInto(columns, &t.columns);
        // Called once the column list is complete, before the indexes are read and the key is
        // checked, while the table is not yet in all.
        SchemaFigures::declare(t);
        t.indexes = parseIndexes(entry.indexes);
        // The key must be one of the columns, compared without case. Inf_prod's NO_ACT is found
        // among its listed columns, while a RowKey table finds the column added above.
        if (!t.column(t.key)) fail(t.name + ": clé absente " + t.key);
        // Registered only after every check passes, so later "=Other" entries can copy it.
        position.insert(upper(t.name), all.size());
        all.append(t);
    }
    return all;
}

} // namespace

// Linear search by name without regard to case. The pointer points into columns: for a table from
// tables() it stays valid for the whole run, and for any other Table only while that object's
// columns are unchanged.
const Column* Table::column(const QString& wanted) const
{
    for (const Column& c : columns)
        if (c.name.compare(wanted, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Names in definition order and in their defined spelling, including the row key and expanded
// columns.
QStringList Table::columnNames() const
{
    QStringList names;
    for (const Column& c : columns) names << c.name;
    return names;
}

// Function-local static list made on first use; its order is the order in which "{SP}" expands
// columns.
const QStringList& speciesCodes()
{
    static const QStringList codes = {"AUT", "BOJ", "BOP", "CEP", "CET", "CHR", "EPB", "EPN", "EPO",
                                      "ERP", "ERR", "ERS", "FRA", "FRN", "HEG", "MEL", "PEB", "PET",
                                      "PIB", "PIG", "PIR", "PRU", "SAB", "SAL", "THO", "TIL"};
    return codes;
}

// Expands notation on its own. Unlike build(), it adds no row key, does not treat "=Other" as a
// copy and does not call SchemaFigures::declare. "A:I B{1-2}" gives A as an integer and B1, B2 as
// text of width 255. Bad notation throws std::invalid_argument.
QVector<Column> parseColumns(const QString& notation)
{
    QVector<Column> columns;
    expandInto(notation, &columns);
    return columns;
}

const QVector<Table>& tables()
{
    // Built on the first call only, and the static's initialisation is thread-safe. If build()
    // throws, the static stays uninitialised and the next call tries again, throwing the same
    // error.
    static const QVector<Table> all = build();
    return all;
}

const Table* table(const QString& name)
{
    // Name index built once over tables(), upper-cased so that lookups ignore case.
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> h;
        for (int i = 0; i < tables().size(); ++i) h.insert(upper(tables()[i].name), i);
        return h;
    }();
    const auto it = byName.constFind(upper(name));
    // Unknown names give nullptr; a found pointer points into the static vector and stays valid
    // for the program's life.
    return it == byName.constEnd() ? nullptr : &tables()[*it];
}

Kind columnKind(const QString& tableName, const QString& columnName, bool* found)
{
    const Table* t = table(tableName);
    const Column* c = t ? t->column(columnName) : nullptr;
    // An unknown table or column answers Kind::Text with *found set to false; found may be null
    // when the caller wants only the kind.
    if (found) *found = c != nullptr;
    return c ? c->kind : Kind::Text;
}

namespace {

// Names of one table's columns of the given kind, in definition order; empty for an unknown table.
QStringList columnsOfKind(const QString& tableName, Kind kind)
{
    QStringList names;
    if (const Table* t = table(tableName))
        for (const Column& c : t->columns)
            if (c.kind == kind) names << c.name;
    return names;
}

} // namespace

// Returns only columns whose figure is set, keyed by the column's defined spelling, so callers
// must match names in that case; an unknown table gives an empty hash.
QHash<QString, TypedInput::Figure> figureColumns(const QString& tableName)
{
    QHash<QString, TypedInput::Figure> rules;
    if (const Table* t = table(tableName))
        for (const Column& c : t->columns)
            if (c.figure) rules.insert(c.name, *c.figure);
    return rules;
}

// Boolean columns of one table in definition order; for Inf_pres, as declared, they include ENVOYE
// and IMPRIMEE.
QStringList booleanColumns(const QString& tableName) { return columnsOfKind(tableName, Kind::Boolean); }

// Date columns of one table in definition order; for Facture that is DATE alone.
QStringList dateColumns(const QString& tableName) { return columnsOfKind(tableName, Kind::Date); }

// Column names that are Boolean in every table where they occur, compared without case, computed
// once over tables() and sorted.
QStringList unambiguousBooleanColumns()
{
    static const QStringList names = [] {
        QHash<QString, bool> alwaysBoolean; // upper-case name → yes/no wherever it appears
        QHash<QString, QString> spelling;
        for (const Table& t : tables())
            for (const Column& c : t.columns) {
                const QString k = upper(c.name);
                const bool boolean = c.kind == Kind::Boolean;
                // A name starts as true and turns false for good at its first non-Boolean use.
                // DENSITE, Boolean in Presc_ty but text in Inf_peup, is left out, while ENVOYE,
                // Boolean in its only table, stays.
                alwaysBoolean[k] = alwaysBoolean.value(k, true) && boolean;
                // The last table holding the name decides the spelling returned.
                spelling.insert(k, c.name);
            }
        QStringList result;
        for (auto it = alwaysBoolean.constBegin(); it != alwaysBoolean.constEnd(); ++it)
            if (it.value()) result << spelling.value(it.key());
        // The hash has no fixed order, so the sort gives a stable result; it is case-sensitive, so
        // upper-case names sort before lower-case ones.
        result.sort();
        return result;
    }();
    return names;
}

} // namespace SchemaDefinition
