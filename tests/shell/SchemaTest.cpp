/*
 * Checks the main database schema from three sides: the compact column notation parser, the table
 * definitions in SchemaDefinition, and MainSchema::ensure run against an engine. The
 * expectedTables list names the tables and columns the program uses. The helpers query the engine
 * back for column names, column kinds and a full structure snapshot, which the tests compare with
 * the definitions or with an earlier snapshot. The upgrade tests first create tables the way an
 * older database held them, then run ensure and check that rows survive, new columns and keys
 * appear, and a second run changes nothing. The last test drives TDataModule1 on a temporary data
 * root and checks that an Access file at the main database path is refused and left byte for byte
 * as it was.
 */
#include <QDir>
#include <QHash>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

#include "EngineFixture.h"
#include "TestSupport.h"
#include "platform/DbConnection.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/SchemaDefinition.h"
#include "shell/TDataModule1.h"

using SchemaDefinition::Kind;

namespace {

// The tables and columns the program has always read and written, as the record sheets, rules and
// print jobs name them.
struct Expected {
    // Name as the tests pass it to queries; the engine matches it against the created table
    // without regard to case.
    const char* table;
    // Space-separated column names, split by expectedColumns. An empty string means only the
    // table's existence is checked.
    const char* columns;
};
// Each entry is checked after MainSchema::ensure: the table must answer a query and hold every
// listed column, compared without regard to case. Extra columns in the database are allowed.
const Expected expectedTables[] = {
    {"Inf_prod", "ABON_JOURN ADRESSE AUTRE1 AUTRE2 CODE_POST DATE_NAIS DATE_STAT EMAIL MUNICIP NAS NOM NOM_PROD NO_ACT "
                 "NO_PROD OCCUPATION REPRES STATUT TEL_BUR TEL_CEL TEL_FAX TEL_REP TEL_RES"},
    {"Inf_prop", "ALTITUDE AUTRE1 AUTRE2 CERTIFIE DATE_DEB_C DATE_DEB_S DATE_ECHE DATE_FIN_C DATE_FIN_S DATE_PSG "
                 "DATE_RESI DATE_RES_U DATE_SIGN DATE_SIG_U ECHELLE FEUILLET ID_PROP LOT MUNICIP NO_ACT NO_PHOTO1 "
                 "NO_PHOTO2 NO_PLAN_G NO_PROP RANG REFERENCE REG_ECOL RESPONSAB SIGGA STATUT_PAF SUP_A SUP_B SUP_P "
                 "SUP_R SUP_T TAXE_CERT TENURE UNITE_A UNITE_C U_EVAL ZONE"},
    {"Action", "ANNULE DATE_EMIS NB_ACT NO_ACT NO_CERT TYPE_ACT VALEUR"},
    {"Inf_appel", "DATE_APPEL DESCRIPTIO NO_ACT RESP"},
    {"Mem_prop", "ID MEMO_GEN MEMO_OBJ MEMO_TRAV NO_ACT NO_PROP"},
    {"Suivie_p", "CODE_ESS COMP_ARB COMP_HERB DATE_V DEGAGEMENT DENS_REB DRAINAGE ESS_ARB1 ESS_ARB2 ESS_ARB3 ESS_ARB4 "
                 "ESS_HERB1 ESS_HERB2 ESS_HERB3 ESS_HERB4 HAUT_ARB HAUT_HERB HAUT_MOY ID_PROP NB_TIGE_HA NOM_ESS "
                 "NO_PARC NO_PROP PC_DEGAGE PC_OPPRIME PEUPL_VIS POUSSE_ANN REMARQUE SANTE STOCK_PARC SURVIE "
                 "TECH_RESP TRAV_A_F TYPE_RAP"},
    {"Inf_peup", "AF_DIAM_M AF_DIAM_NM AF_NBT_M AF_NBT_NM AF_SURFT AF_VOL AGE ARB_R AR_DIAM_M AR_DIAM_NM AR_NBT_M "
                 "AR_NBT_NM AR_SURFT AR_VOL CLASSE_S COMPH COMPL COUV DENSITE DENS_T DRAIN ESS_P ESS_P_SI FAUNE1 "
                 "FAUNE10 FAUNE11 FAUNE12 FAUNE13 FAUNE14 FAUNE15 FAUNE16 FAUNE2 FAUNE3 FAUNE4 FAUNE5 FAUNE6 FAUNE7 "
                 "FAUNE8 FAUNE9 HAUT ID_PEUP ID_PROP MORT NOM_P NO_PEUP ORIG_INV ORIG_PEUP PENTE PIERRE PROFOND "
                 "REG_FEU REG_F_R REG_RES REG_R_F RELIEF SE_DIAM_M SE_DIAM_NM SE_NBT_M SE_NBT_NM SE_SURFT SE_VOL STOCK "
                 "SUPERF TEXTURE TOT_SURF TOT_VOL TP_DIAM_M TP_DIAM_NM TP_NBT_M TP_NBT_NM TP_SURFT TP_VOL TT_DIAM_M "
                 "TT_DIAM_NM TT_NBT_M TT_NBT_NM TYPE_ECO"},
    {"Inf_inv", "ID_PEUP NB_PE STOCK_TOT TYPE_INV"},
    {"Mem_peup", "ID_PEUP MEMO_PEUP"},
    {"Inf_pres", "AGE AN_INTERV ARB_FR_ESS ARB_FR_QTE ARB_F_FSC ARB_R ARB_R_FSC ARB_VET_QT AUTRE_FAUN BANDEP1 BANDEP2 "
                 "BANDEP3 BANDEP4 BANDEP5 BANDEP6 BANDEP7 BANDEP8 BIODIVERS CHICOT_QT CHICO_FSC CIME_VERTE CLASSE_S "
                 "COMPH COMPL COUV DATE_PRESC DENSITE DENS_T DEPOT_C DRAIN DRAIN_C ENVOYE ESPACEMENT ESS1 ESS1_DIAMM "
                 "ESS1_DIAMN ESS1_NBT_M ESS1_NBT_N ESS1_SURFT ESS1_VOL ESS2 ESS2_DIAMM ESS2_DIAMN ESS2_NBT_M "
                 "ESS2_NBT_N ESS2_SURFT ESS2_VOL ESS3 ESS3_DIAMM ESS3_DIAMN ESS3_NBT_M ESS3_NBT_N ESS3_SURFT ESS3_VOL "
                 "ESS4 ESS4_DIAMM ESS4_DIAMN ESS4_NBT_M ESS4_NBT_N ESS4_SURFT ESS4_VOL EXECUTANT FRICHE GRO_D_FSC "
                 "HAUT HAUT_REGEN ID_PROP ILOTS_FSC IMPRIMEE IQS LARG_BAND MARTELAGE MORT NB_MICRO NOM_P NO_DEP "
                 "NO_ENVOI NO_PRESC OBJR ORIG_INV ORIG_PEUP PAPPAREI PCT_M_1M PCT_QUAL PENTE_C PIERRER PLOT1 PLOT2 "
                 "PLOT3 PLOT4 PLOT5 PLT_PROTEG PNO_PARC POTENT_ENT PPERIODE PPEUP PPRODUIT PQUANT_H PQU_HA_T PROFOND "
                 "PROVENANCE PR_HUMUS PSUF_TER PTNM_TOT PUNITE PVOL_ENL RAPPORT RAVAGE REC_LAT1 REC_LAT2 REG_FEU "
                 "REG_F_R REG_F_RT REG_RES REG_R_F REJETE RELIEF RESP SEMENCIERE STOCK TESS_DIAMM TESS_DIAMN "
                 "TESS_NBT_M TESS_NBT_N TESS_SURFT TESS_VOL TEXTURE TIGES_QUAL TIGE_AVEN TIGE_FORME TIGE_OPP TI_FEU_SD "
                 "TI_OPP_F TI_OPP_H TI_OPP_L TNM_ESS1 TNM_ESS2 TNM_ESS3 TNM_ESS4 TNM_POURC1 TNM_POURC2 TNM_POURC3 "
                 "TNM_POURC4 TYPE_BAND1 TYPE_BAND2 TYPE_COEFD TYPE_DEMAN TYPE_ECOL VOL_MARCH1 VOL_MARCH2 VOL_MARCH3 "
                 "VOL_MARCH4 ZONAGE ZONES_AFF"},
    {"Pres_mem", "AJUST_PPMV DEROG_REG DESCRIP JUST_PPMV MOD_INTERV NO_PRESC TYPE_MOD"},
    {"Presc_inv", "AGE AGE_MAT ESSENCE NO_PRESC POURC_ENL SURFT_HA SURFT_RES TM_DIAM TM_NB_HA TNM_NB_HA TNM_PR_HA VOL_HA"},
    {"Demande", "AGE CC CODE_ACT CODE_STOCK DENSITE ESPACEMENT ESSENCE FIXE METHODE NO_PRESC NO_RAP PEPINIERE PROVENANCE "
                "QUANTITE_E QUANTITE_P TYPE_PLANT"},
    {"Inf_rap", "AN_PREP ARB_F_FSC ARB_R_FSC ATTEST_ING AUG_Q_TI BAND_COUP BAND_PIED BAS_SED BLESSURE CHICO_FSC CODE_PRE "
                "COEFF_DIST COMP_H COMP_L COMP_PL CONFORME DATE_DEB_D DATE_DEB_F DATE_EXC DATE_PL DATE_TRAIT DATE_TR_F "
                "DATUM DIAM_8CM DIAM_C DISP_D_C DIST_FOS EFF_TRAIT EQUIP ESPA_CH ESS_ARBF ETAT_FOS ETAT_PON EXECUTANT "
                "FABRIQUANT FEUILLET GRO_D_FSC HAUT_ELAG ILOTS_FSC IMPRIMEE LARG_CH LARG_EMP LATI_DEC LONG_DEC "
                "NBR_SEMAN NBR_TIG_T NBR_TOT_F NBR_TOT_R NBR_T_E_F NBR_T_E_FT NBR_T_E_R NBR_T_E_T NBTIGEFF NBTIGEFR "
                "NBT_F_R NBT_R_F NB_M_SITE NB_PLANT_T NOUV_AGE NOUV_APPEL NOUV_COMP NOUV_DENS NOUV_HAUT NO_POF NO_PRESC "
                "NO_RAP NTM_NABAT NT_NABAT OCC_AND PAIE_DU PC_ARB_B PC_MORT PC_TI_RES POT_ENTAIL PRES_ORIG PROD_APP "
                "PROF_PR PROF_SE PROTECTEUR P_COEF_FI P_COEF_FT P_COEF_R P_COEF_T P_NTM_NABA P_PREL_CH P_PREL_TOT "
                "P_TIG_E_F P_TIG_E_FT P_TIG_E_R P_TIG_E_T QTE_ARBF QTE_ARBV QTE_CHIC QT_PROD QT_TI_RES QUALT_C "
                "QUALT_NB QUAL_PL QU_SITE REG_KYO REG_TI_FI REG_TI_FT REG_TI_R REG_TI_TOT RESP_BAND RESP_EX RG_ENL "
                "SUP_REB SURF_RES_F SURF_RES_R SURF_RL TIGES_1M TYPE_DEBAR TYPE_TER TYPE_TERR UNIF_EPAND VM_NABAT "
                "VOL_ABAND VOL_INTB"},
    {"Rap_mem", "AJUST_PPMV DEROG_REG DESCRIP JUST_PPMV NO_PRESC NO_RAP"},
    {"Banque_t", "CLASSE_T CODE_INT ENV_BUDGET ETAT ID ID_PEUP ID_PROP NO_LIGNE NO_PRESC PRIORITE PROGRAM SUPERF_E "
                 "SUPERF_F SUPERF_P S_PROGRAM TAUX_EXEC TAUX_TECH TEX_TEG"},
    {"Banque_f", "CHEQUE_C CLASSE_T CODE_ACT CODE_INT CODE_TRAV ENV_BUDGET ETAT ID_ARC NO_FACT NO_LIGNE NO_PRESC NO_RAP "
                 "REJETE R_D R_P R_S SUPERFICIE TAUX TAUX_EXEC TAUX_TECH TAX_FAU_E TAX_FAU_T TEX_BEN_E TEX_BEN_T "
                 "TEX_RED_E TEX_RED_T TEX_TEG TRAITE"},
    {"Banque_h", "ID CHEQUE_C CLASSE_T CODE_ACT CODE_INT CODE_TRAV ENV_BUDGET ETAT ID_ARC NO_FACT NO_LIGNE NO_PRESC "
                 "NO_RAP REJETE R_D R_P R_S SUPERFICIE TAUX TAUX_EXEC TAUX_TECH TAX_FAU_E TAX_FAU_T TEX_BEN_E "
                 "TEX_BEN_T TEX_RED_E TEX_RED_T TEX_TEG TRAITE"},
    {"Banque_r", "ENV_BUDGET ETAT ID_PROP SUPERF_F SUPERF_R CODE_INT"},
    {"agence", "ACTIF_FACT ACTIF_PRES ADR_AGENCE CHEMIN_DBF CHEMIN_MRN CODE COD_AGENCE CONS_FOR NEXT_ENVOI NEXT_PRESC "
               "NOM_AGENCE NO_AGENCE NO_FACTURE PROGRAMME REGION_ADM VIL_AGENCE"},
    {"Programme", "ENV_BUDGET PROGRAMME"},
    {"constant", "ADRESSE CODE_POSTE NOM_CIE NOM_RECL NOM_TRANS TELEPHONE"},
    {"Facture", "DATE NUMERO"},
    {"Taux", "CODE_INT BUDGET_AI BUDGET_AR ENV_BUDGET TAUX_AR TAUX_EXEC_ TAUX_SUBV TAUX_TECH TAUX_TECH_"},
    {"TRAVAUX", "ACTIF CODE_ACT CODE_INT CODE_TRAV CONTRAT CONTRAT_I DESC_ANG DESC_FACT GROUPE TAUX TAUX_INTRA "
                "TRAITEMENT UNITE_TR"},
    {"Mem_trav", "ANGLAIS CODE_INT FRANCAIS"},
    {"Presc_ty", "AGE AGENCE AN_INTERV ARB_FR_ESS ARB_FR_QTE ARB_R ARB_VET_QT AUTRE_FAUN BANDEP1 BIODIVERS CHICOT_QT "
                 "CIME_VERTE CLASSE_S CLASSE_T CODE_INT COMPH COMPL COUV DEMANDE_P DENSITE DENS_T DEPOT_C DRAIN DRAIN_C "
                 "ESPACEMENT ESS1 ESS1_DIAMM ESS1_DIAMN ESS1_NBT_M ESS1_NBT_N ESS1_SURFT ESS1_VOL FRICHE HAUT "
                 "HAUT_REGEN IQS LARG_BAND MARTELAGE MORT NB_MICRO NOM_P NO_DEP OBJR ORIG_INV ORIG_PEUP PAPPAREI "
                 "PCT_M_1M PCT_QUAL PENTE_C PIERRER PLOT1 PLT_PROTEG PNO_PARC POTENT_ENT PPERIODE PPEUP PPRODUIT "
                 "PQUANT_H PQU_HA_T PROFOND PR_HUMUS PSUF_TER PTNM_TOT PUNITE PVOL_ENL RAPPORT REC_LAT1 REC_LAT2 "
                 "REG_FEU REG_F_R REG_RES REG_R_F RELIEF SEMENCIERE TEXTURE TIGES_QUAL TIGE_AVEN TIGE_FORME TIGE_OPP "
                 "TI_FEU_SD TI_OPP_F TI_OPP_H TI_OPP_L TNM_ESS1 TYPE_BAND1 TYPE_BAND2 TYPE_COEFD TYPE_ECOL VOL_ESS_D "
                 "VOL_MARCH1 ZONAGE ZONES_AFF"},
    {"Fiche_ty", "NO_PRESC"},
    {"Essence", "ID CODE_ESS Coef_def NOM_ESS Solide_app ARCHIVE"},
    {"Peuple", "ID AUTRE_PEUP CODE_PEUP C_TERRAIN NOM PEUP_ANG ARCHIVE"},
    {"Stock_98", "AGE CC DIAMETRE ESSENCE HAUTEUR NO_STOCK PEPIN PROV QTE TYPE"},
    {"Municipa", "AGENCE CODE_MUNIC COMTE MUNICIPAL M_R_C NOM_MUNIC NO_DEPOT REG_ECOL SECTEUR UNITE_A U_CADAST1 "
                 "U_CADAST2 U_CADAST3 U_CADAST4 U_CADAST5 U_CADAST6 U_CADAST7 U_CADAST8 U_CADAST9"},
    {"U_cadast", "CODE_CADAS NOM_CADAS UNITE_A"},
    {"Rang", "CODE NOM UNITE_C"},
    {"Liste_choix_dict", "ID DESCRIPTION DICTIONNAIRE"},
    {"Choix_m_f", "ANGLAIS DESCRIP MOT_CLE"}, {"Choix_m_g", "ANGLAIS DESCRIP MOT_CLE"},
    {"Choix_m_l", "ANGLAIS DESCRIP MOT_CLE"}, {"Choix_m_m", "ANGLAIS DESCRIP MOT_CLE"},
    {"Choix_m_o", "ANGLAIS DESCRIP MOT_CLE"}, {"Choix_m_p", "ANGLAIS DESCRIP MOT_CLE"},
    {"Choix_m_r", "ANGLAIS DESCRIP MOT_CLE"}, {"Choix_m_t", "ANGLAIS DESCRIP MOT_CLE"},
    {"Inf_pas", "MOT_PAS_S MOT_PAS_U"},
    {"Champs_p", "Vue Alias"},
    {"Sel_mult", "AGENCE ID_PROP LOT NOM_PROD NO_ACT NO_PROP RANG TENURE UNITE_C"},
    {"List_lot", "Liste_lot"},
    {"Archive", "Date_ass Fichier NO_ACT"},
    {"Tmp_rap1", ""}, {"Tmp_rap2", ""}, {"Tmp_rap3", ""}, {"Rap_pl1", ""}, {"Tmp_trav", ""}, {"tmp_sel", ""},
    {"tmp_ti", "NO_PRESC SommeDeSURFT_HA SommeDeSURFT_RES SommeDeVOL_HA"},
    {"Rap_table_h", "NO_ACT"},
    {"paf_pres1", "RGUID"}, {"paf_pres2", "RGUID"}, {"Paf_exec", "RGUID"}, {"Paf_exec2", "RGUID"},
    {"Paf_prod", "RGUID"}, {"Paf_prop", "RGUID"}, {"Paf_peup", "RGUID"}, {"Paf_trav", "RGUID"},
    {"PAF_ANN", "RGUID"}, {"Paf_text", "RGUID"},
    {"paf_visi", "NO_ACT NO_PROP"},
    {"rap_taxe", "CADASTRE CODE_ACT DATEF_PAF DATE_DEBUT DATE_FIN DATE_RAP DATE_STAT MATRICULE MONTANT MONTANT_AG "
                 "MUNICIPA NOM_PROD NO_ACT NO_PROP TAUX_AF TAUX_AG TAUX_EXE TAUX_SF TAUX_TECH TAXE_EXE TAXE_TECH "
                 "TOTTX_EXE TOTTX_TECH TOT_EXE TOT_TECH TRAVAIL UNITE UNITE_TR VILLE"},
};

// Splits the entry's column string and, for Inf_inv only, appends one column per species code for
// each of eight prefixes. For example, code SAB adds DIAM_SAB, HAUT_SAB and so on up to VOL_H_SAB,
// so Inf_inv gains 8 × the number of codes.
QStringList expectedColumns(const Expected& e)
{
    // SkipEmptyParts turns the empty strings of the work tables into an empty list rather than a
    // list holding one empty name.
    QStringList columns = QString(e.columns).split(' ', Qt::SkipEmptyParts);
    if (QString(e.table) == "Inf_inv")
        for (const QString& code : SchemaDefinition::speciesCodes())
            for (const char* prefix : {"DIAM_", "HAUT_", "NBT_M_", "NBT_NM_", "PCT_PR_", "QUAL_", "ST_", "VOL_H_"})
                columns << prefix + code;
    return columns;
}

// Column names of a table as the engine answers a query on it; empty when the query fails.
QStringList queriedColumns(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    // WHERE 1 = 0 returns no rows, but the record still carries the column names. A failed exec,
    // such as on a missing table, yields the empty list that the caller reports as "table
    // absente".
    if (!q.exec("SELECT * FROM " + table + " WHERE 1 = 0")) return {};
    QStringList names;
    // q.record() is read again on each pass. Its count is the number of result columns, so every
    // name is collected in the engine's order.
    for (int i = 0; i < q.record().count(); ++i) names << q.record().fieldName(i);
    return names;
}

// The engine's own description of every column: "TABLE.COLUMN" → "type[ width]", with the
// indexes and recorded steps, so that two states of a database can be compared.
QStringList structureSnapshot(const QSqlDatabase& db, bool postgres)
{
    QStringList lines;
    QSqlQuery q(db);
    if (postgres) {
        // PostgreSQL: one line per column with type, width and default, ordered by table and then
        // column position. Without this order the comparison would depend on catalogue order.
        q.exec("SELECT table_name, column_name, data_type, character_maximum_length, column_default "
               "FROM information_schema.columns WHERE table_schema = current_schema() ORDER BY 1, ordinal_position");
        // This loop must drain the column query before q is reused for the index query below,
        // because exec replaces the result.
        while (q.next())
            lines << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString(), q.value(4).toString()}.join('|');
        // The index rows of this query are read by the shared loop after the if/else, in the same
        // name|definition form as SQLite's.
        q.exec("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() ORDER BY 1");
    } else {
        // SQLite keeps the CREATE statement of each table and index in sqlite_master, so one
        // name|sql line captures columns, types, defaults and indexes together.
        q.exec("SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'index') ORDER BY name");
    }
    while (q.next()) lines << q.value(0).toString() + '|' + q.value(1).toString();
    // The recorded upgrade steps, including when each was applied. A second ensure that recorded a
    // step again would add a line here. If Version_schema is missing, the query fails and nothing
    // is added.
    q.exec("SELECT ETAPE, DESCRIPTION, DATE_APPLIQUEE FROM Version_schema ORDER BY ETAPE");
    while (q.next()) lines << q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString();
    return lines;
}

// The kind of every column as created, read back from the engine: SQLite's declared type and
// default, PostgreSQL's data type, width and default. Keyed "TABLE.COLUMN" in upper case.
QHash<QString, QString> engineKinds(const QSqlDatabase& db, bool postgres)
{
    QHash<QString, QString> kinds;
    auto kindOf = [](QString type, const QString& width, const QString& defaultValue) -> QString {
        type = type.toLower();
        // For "varchar(60)", mid(8) gives "60)" and chopped(1) drops the parenthesis, giving
        // "texte 60".
        if (type.startsWith("varchar(")) return "texte " + type.mid(8).chopped(1);
        // PostgreSQL reports varchar as "character varying" and puts the width in a separate
        // column.
        if (type == "character varying") return "texte " + width;
        // A smallint whose default is exactly "0" counts as a yes/no column; any other default or
        // none reads as a small integer. This mirrors how expectedKind separates Boolean from
        // SmallInt.
        if (type == "smallint") return defaultValue == "0" ? "oui/non" : "petit entier";
        if (type == "integer") return "entier";
        if (type == "real" || type == "double precision") return "réel";
        if (type == "date") return "date";
        if (type == "text") return "texte libre";
        // An unknown type is returned in lower case as it stands, so the comparison fails showing
        // the real type.
        return type;
    };
    QSqlQuery q(db);
    if (postgres) {
        q.exec("SELECT table_name, column_name, data_type, character_maximum_length, column_default "
               "FROM information_schema.columns WHERE table_schema = current_schema()");
        while (q.next())
            kinds.insert((q.value(0).toString() + '.' + q.value(1).toString()).toUpper(),
                         kindOf(q.value(2).toString(), q.value(3).toString(), q.value(4).toString()));
        return kinds;
    }
    for (const QString& table : MainSchema::tableNames(db)) {
        q.exec("PRAGMA table_info(" + table + ")");
        while (q.next())
            kinds.insert((table + '.' + q.value(1).toString()).toUpper(),
                         kindOf(q.value(2).toString(), {}, q.value(4).toString()));
    }
    return kinds;
}

// The kind word the engine should report for a column as SchemaDefinition declares it. The one
// difference between the engines is Date: PostgreSQL has a date type, while on SQLite the column
// is created as free text.
QString expectedKind(const SchemaDefinition::Column& c, bool postgres)
{
    switch (c.kind) {
    case Kind::Text: return "texte " + QString::number(c.width);
    case Kind::SmallInt: return "petit entier";
    case Kind::Boolean: return "oui/non";
    case Kind::Integer: return "entier";
    case Kind::Real: return "réel";
    case Kind::Date: return postgres ? "date" : "texte libre";
    case Kind::Memo: return "texte libre";
    }
    // Reached only for a value outside the listed kinds. The empty string then differs from
    // anything engineKinds produces.
    return {};
}

// First column of the first row, or an invalid QVariant when the statement fails or returns no
// row. Callers then see "" from toString() and 0 from toInt().
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec() || !q.next()) return {};
    return q.value(0);
}

// Runs a statement and records a non-fatal gtest failure with the SQL and the engine's error when
// it fails. The bool lets callers wrap it in ASSERT_TRUE to stop the test.
bool run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    bool ok = false;
    // Without values the text is executed directly, so statements with no placeholders, such as
    // CREATE TABLE, never go through prepare.
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) ADD_FAILURE() << sql << ": " << q.lastError().text();
    return ok;
}

} // namespace

// The notation gives each column a name and an optional ":kind". A range {a-b} or list {x,y}
// repeats a name. A parenthesised group with # repeats several columns, the # taking each value in
// turn.
TEST(SchemaNotation, ExpandsRangesGroupsAndKinds)
{
    struct Case { const char* notation; const char* names; const char* kinds; };
    // kinds: one letter per column (T text, S, I, R, D, B, M) with the text width after T.
    const Case cases[] = {
        {"NO_ACT:T4 NOM", "NO_ACT NOM", "T4 T255"},
        {"A:S B:I C:R D:D E:B F:M", "A B C D E F", "S I R D B M"},
        {"LOT{1-3}:R", "LOT1 LOT2 LOT3", "R R R"},
        {"Ess_fr{1-2}_si", "Ess_fr1_si Ess_fr2_si", "T255 T255"},
        {"(CODE# UNITE#:R){1-2}", "CODE1 UNITE1 CODE2 UNITE2", "T255 R T255 R"},
        {"(#_VOL:R){SE,AR}", "SE_VOL AR_VOL", "R R"},
        {"ST_{SP}:R", nullptr, nullptr},
    };
    // Encodes a parsed column with the same letters as the kinds column of the cases, so a whole
    // case compares as one joined string.
    auto kindOf = [](const SchemaDefinition::Column& c) -> QString {
        switch (c.kind) {
        case Kind::Text: return "T" + QString::number(c.width);
        case Kind::SmallInt: return "S";
        case Kind::Integer: return "I";
        case Kind::Real: return "R";
        case Kind::Date: return "D";
        case Kind::Boolean: return "B";
        case Kind::Memo: return "M";
        }
        return "?";
    };
    for (const Case& c : cases) {
        const auto columns = SchemaDefinition::parseColumns(c.notation);
        QStringList names, kinds;
        for (const auto& column : columns) {
            names << column.name;
            kinds << kindOf(column);
        }
        if (!c.names) {
            EXPECT_EQ(columns.size(), SchemaDefinition::speciesCodes().size()) << c.notation;
            EXPECT_EQ(names.value(0), "ST_" + SchemaDefinition::speciesCodes().first());
            continue;
        }
        EXPECT_EQ(names.join(' '), QString(c.names)) << c.notation;
        EXPECT_EQ(kinds.join(' '), QString(c.kinds)) << c.notation;
    }
    // Each malformed notation must throw std::invalid_argument: an unknown kind letter, a zero
    // width, a reversed range, an unclosed brace, an unclosed group, a group with no repetition,
    // or a kind without a name.
    for (const char* bad : {"A:Q", "A:T0", "A{3-1}", "A{1-", "(A# B#){1-2", "(A#)", ":T4"})
        EXPECT_THROW(SchemaDefinition::parseColumns(bad), std::invalid_argument) << bad;
}

// Checks the static definitions without any engine: table and column names unique regardless of
// case, the key and every indexed column present, and the required job columns on shared work
// tables.
TEST(SchemaDefinitionTable, EveryTableIsConsistent)
{
    QStringList tableNames;
    for (const auto& t : SchemaDefinition::tables()) {
        EXPECT_FALSE(tableNames.contains(t.name, Qt::CaseInsensitive)) << "table en double " << t.name;
        tableNames << t.name;
        QStringList seen;
        for (const auto& c : t.columns) {
            EXPECT_FALSE(seen.contains(c.name, Qt::CaseInsensitive)) << t.name << "." << c.name << " en double";
            seen << c.name;
        }
        // ASSERT stops the whole test at the first table whose key names no column. Later tables
        // are then not checked.
        ASSERT_NE(t.column(t.key), nullptr) << t.name;
        for (const auto& index : t.indexes)
            for (const QString& column : index.columns)
                EXPECT_NE(t.column(column), nullptr) << t.name << ": index sur " << column;
        // Work tables filled by several workstations carry the key of their run or of their job.
        for (const char* shared : {"Sel_mult", "Tmp_rap1", "Tmp_rap2", "Tmp_rap3", "Rap_pl1", "paf_visi",
                                   "rap_taxe", "Rap_table_h", "tmp_sel"})
            if (t.name == shared) EXPECT_NE(t.column(SchemaDefinition::SessionKey), nullptr) << t.name;
        // Every table whose name starts with paf_ in any case, Paf_exec and PAF_ANN included,
        // needs the print job column; only paf_visi is exempt.
        if (t.name.startsWith("paf_", Qt::CaseInsensitive) && t.name.compare("paf_visi", Qt::CaseInsensitive) != 0)
            EXPECT_NE(t.column(SchemaDefinition::PrintJobKey), nullptr) << t.name;
    }
}

// columnKind looks up tables and columns without regard to case. When nothing matches, it clears
// the found flag and, as the cases expect, returns Kind::Text.
TEST(SchemaDefinitionTable, ColumnKindsIgnoreCase)
{
    struct Case { const char* table; const char* column; bool found; Kind kind; };
    const Case cases[] = {
        {"INF_PRES", "date_presc", true, Kind::Date},   {"inf_pres", "ENVOYE", true, Kind::Boolean},
        {"Inf_pres", "ESS1_NBT_N", true, Kind::Text},   {"Banque_f", "R_P", true, Kind::SmallInt},
        {"banque_h", "superficie", true, Kind::Real},    {"Pres_mem", "DESCRIP", true, Kind::Memo},
        {"agence", "NEXT_PRESC", true, Kind::Integer},   {"Inf_inv", "vol_h_sab", true, Kind::Real},
        {"Inf_pres", "PAS_UNE_COLONNE", false, Kind::Text}, {"Pas_une_table", "NO_ACT", false, Kind::Text},
    };
    for (const Case& c : cases) {
        // The flag starts opposite to the expected result, so the check below passes only if
        // columnKind actually writes it.
        bool found = !c.found;
        EXPECT_EQ(SchemaDefinition::columnKind(c.table, c.column, &found), c.kind) << c.table << "." << c.column;
        EXPECT_EQ(found, c.found) << c.table << "." << c.column;
    }
    // Looked up by the lower-case name, Inf_prod's only yes/no column is ABON_JOURN.
    const QStringList booleans = SchemaDefinition::booleanColumns("inf_prod");
    EXPECT_EQ(booleans, QStringList{"ABON_JOURN"});
}

// The TEST_P cases below get their database from EngineTest's db(). postgres() tells which engine
// it is and selects the matching branch of the helpers above.
class MainSchemaTest : public EngineTest {};
ON_BOTH_ENGINES(MainSchemaTest);

TEST_P(MainSchemaTest, CreatesEveryTableAndColumnTheProgramUses)
{
    QString error;
    ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;
    for (const Expected& e : expectedTables) {
        const QStringList columns = queriedColumns(db(), e.table);
        ASSERT_FALSE(columns.isEmpty()) << "table absente " << e.table;
        for (const QString& c : expectedColumns(e))
            EXPECT_TRUE(columns.contains(c, Qt::CaseInsensitive)) << e.table << "." << c;
    }
    // Per its message, SECTEUR changes how numbering works, so ensure must not create it. Only
    // createSecteur does, as a later test shows.
    EXPECT_FALSE(MainSchema::tableExists(db(), "SECTEUR")) << "the sector table switches numbering: not by default";
    EXPECT_EQ(MainSchema::version(db()), MainSchema::latestVersion());
}

// Compares the kind of every column, as the engine reports it, with its definition. Optional
// tables and auto-increment columns are skipped because neither is checked for a fixed created
// type.
TEST_P(MainSchemaTest, EveryColumnHasItsKindAndWidth)
{
    QString error;
    ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;
    const QHash<QString, QString> kinds = engineKinds(db(), postgres());
    for (const auto& t : SchemaDefinition::tables()) {
        if (t.optional) continue;
        for (const auto& c : t.columns) {
            if (c.autoIncrement) continue;
            // "absente" as the default makes a missing column fail with a readable value rather
            // than an empty string.
            EXPECT_EQ(kinds.value((t.name + '.' + c.name).toUpper(), "absente"), expectedKind(c, postgres()))
                << t.name << "." << c.name;
        }
    }
}

TEST_P(MainSchemaTest, SecondRunChangesNothing)
{
    QString error;
    ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;
    // A row is added before the snapshot so that the reruns are also shown to keep data, checked
    // at the end.
    ASSERT_TRUE(run(db(), "INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (?, ?)", {"0007", "L'Heureux"}));
    const QStringList before = structureSnapshot(db(), postgres());
    // Guards against a vacuous pass: if the snapshot queries failed, both snapshots would be
    // equally empty.
    ASSERT_GT(before.size(), 100);
    // Two more runs, so a change that appears only from the second run onward is also caught.
    ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;
    ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;
    EXPECT_EQ(structureSnapshot(db(), postgres()), before);
    EXPECT_EQ(scalar(db(), "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = ?", {"0007"}).toString(), "L'Heureux");
}

TEST_P(MainSchemaTest, AwkwardNamesAndApostrophesWork)
{
    QString error;
    ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;
    // Table Action, column DATE, memo texts and yes/no columns, all through bound values.
    ASSERT_TRUE(run(db(), "INSERT INTO Action (NO_ACT, TYPE_ACT, ANNULE) VALUES (?, ?, ?)", {"0001", "D'Amour", "N"}));
    // The column named DATE is written through bound values, and the count below compares it as
    // text against "2023-12-31".
    ASSERT_TRUE(run(db(), "INSERT INTO Facture (NUMERO, DATE) VALUES (?, ?)", {"2023070001", "2023-06-15"}));
    // A 5000-character memo, stored and accepted.
    ASSERT_TRUE(run(db(), "INSERT INTO Pres_mem (NO_PRESC, DESCRIP) VALUES (?, ?)", {"0123401230001", QString(5000, 'x')}));
    ASSERT_TRUE(run(db(), "INSERT INTO TRAVAUX (CODE_INT, CODE_ACT) VALUES (?, ?)", {"001", "PC"}));
    EXPECT_EQ(scalar(db(), "SELECT TYPE_ACT FROM Action WHERE NO_ACT = ?", {"0001"}).toString(), "D'Amour");
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM Facture WHERE DATE <= ?", {"2023-12-31"}).toInt(), 1);
    // TRAVAUX's ACTIF is not given in the insert, so the 0 read back comes from the column's
    // default.
    EXPECT_EQ(scalar(db(), "SELECT ACTIF FROM TRAVAUX WHERE CODE_INT = ?", {"001"}).toInt(), 0)
        << "a yes/no column left out of an insert is false";
    // The keys the program treats as unique refuse a second row.
    QSqlQuery q(db());
    // The same prepared statement is executed twice with the same NO_PRESC and NO_RAP pair. The
    // first exec must succeed and the second must be refused by the table's uniqueness on that
    // pair.
    q.prepare("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (?, ?)");
    q.addBindValue("0123401230001");
    q.addBindValue("1");
    ASSERT_TRUE(q.exec()) << q.lastError().text();
    q.addBindValue("0123401230001");
    q.addBindValue("1");
    EXPECT_FALSE(q.exec());
}

// After ensure, the old tables created here keep their rows and the extra column. They also gain
// the defined columns, row IDs and keys, an unrelated table is left in place, and a second ensure
// changes nothing.
TEST_P(MainSchemaTest, UpgradesAnOldDatabaseKeepingItsRows)
{
    // Tables as an older database held them: no row keys, fewer columns, one table of its own.
    ASSERT_TRUE(run(db(), "CREATE TABLE ESSENCE (CODE_ESS VARCHAR(3), NOM_ESS VARCHAR(40))"));
    // Two species rows with no ID column. After ensure, each must get its own ID, checked by the
    // DISTINCT count below.
    ASSERT_TRUE(run(db(), "INSERT INTO ESSENCE (CODE_ESS, NOM_ESS) VALUES (?, ?), (?, ?)",
                    {"SAB", "Sapin baumier", "EPN", "Épinette noire"}));
    // A column that is not in the definitions, with a space in its name. Its value must survive
    // the upgrade.
    ASSERT_TRUE(run(db(), "CREATE TABLE Inf_prop (ID_PROP VARCHAR(10), LOT VARCHAR(12), \"Autre chose\" VARCHAR(20))"));
    ASSERT_TRUE(run(db(), "INSERT INTO Inf_prop (ID_PROP, LOT, \"Autre chose\") VALUES (?, ?, ?)", {"AbCdEfGhIj", "12", "L'Île"}));
    ASSERT_TRUE(run(db(), "CREATE TABLE Notes_locales (TEXTE VARCHAR(20))"));
    QString error;
    ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;

    // Queried as Essence although created as ESSENCE. Unquoted names match regardless of case on
    // both engines.
    EXPECT_EQ(scalar(db(), "SELECT NOM_ESS FROM Essence WHERE CODE_ESS = ?", {"EPN"}).toString(), "Épinette noire");
    EXPECT_EQ(scalar(db(), "SELECT COUNT(DISTINCT ID) FROM Essence").toInt(), 2) << "every species got its row key";
    EXPECT_EQ(scalar(db(), "SELECT \"Autre chose\" FROM Inf_prop WHERE ID_PROP = ?", {"AbCdEfGhIj"}).toString(), "L'Île");
    EXPECT_TRUE(queriedColumns(db(), "Inf_prop").contains("SUP_T", Qt::CaseInsensitive));
    EXPECT_TRUE(MainSchema::tableExists(db(), "Notes_locales"));
    // Inf_prop's key now refuses a second lot under the same key.
    QSqlQuery q(db());
    // The old table had no key. After the upgrade, a second row with the same ID_PROP is refused.
    q.prepare("INSERT INTO Inf_prop (ID_PROP) VALUES (?)");
    q.addBindValue("AbCdEfGhIj");
    EXPECT_FALSE(q.exec());
    const QStringList once = structureSnapshot(db(), postgres());
    ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;
    EXPECT_EQ(structureSnapshot(db(), postgres()), once);
}

// A step that cannot apply must roll back entirely: ensure fails with an error naming the step,
// the version stays 0, no other table of the step exists, and the old table keeps its columns and
// rows.
TEST_P(MainSchemaTest, AFailedStepIsReportedAndUndone)
{
    // Two lots under one key: the lot table cannot get its primary key.
    ASSERT_TRUE(run(db(), "CREATE TABLE Inf_prop (ID_PROP VARCHAR(10), LOT VARCHAR(12))"));
    // Duplicate ID_PROP "A" makes adding Inf_prop's primary key fail inside step 1.
    ASSERT_TRUE(run(db(), "INSERT INTO Inf_prop (ID_PROP, LOT) VALUES (?, ?), (?, ?)", {"A", "1", "A", "2"}));
    QString error;
    EXPECT_FALSE(MainSchema::ensure(db(), &error));
    EXPECT_TRUE(error.contains("Mise à jour 1")) << error;
    EXPECT_EQ(MainSchema::version(db()), 0);
    EXPECT_FALSE(MainSchema::tableExists(db(), "Inf_prod")) << "the step is one transaction";
    // Still just ID_PROP and LOT. Columns added earlier in the step were undone with it.
    EXPECT_EQ(queriedColumns(db(), "Inf_prop").size(), 2);
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM Inf_prop").toInt(), 2);
    // Once the duplicate is settled, the upgrade goes through.
    ASSERT_TRUE(run(db(), "UPDATE Inf_prop SET ID_PROP = ? WHERE LOT = ?", {"B", "2"}));
    EXPECT_TRUE(MainSchema::ensure(db(), &error)) << error;
}

TEST_P(MainSchemaTest, SectorTableOnlyOnRequestAndKeptAfterwards)
{
    QString error;
    ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;
    // Called twice: the second call on an existing SECTEUR must also report success.
    ASSERT_TRUE(MainSchema::createSecteur(db(), &error)) << error;
    ASSERT_TRUE(MainSchema::createSecteur(db(), &error)) << error;
    ASSERT_TRUE(run(db(), "INSERT INTO SECTEUR (SECTEUR, TENURE, COMPTEUR) VALUES (?, ?, ?)", {"01", "2", 12}));
    // ensure runs again after SECTEUR holds a row. The COMPTEUR read back below shows it neither
    // dropped nor emptied the table.
    ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error;
    EXPECT_EQ(scalar(db(), "SELECT COMPTEUR FROM Secteur WHERE SECTEUR = ?", {"01"}).toInt(), 12);
}

TEST(MainDatabaseFile, NewDataRootGetsTheSchemaAndAnAccessFileIsLeftAlone)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("MDB");
    // Reset first so no path or mode left by another test reaches the module. It is reset again at
    // the end for the same reason.
    Global_v::reset();
    Global_v::Path_geomatique = dir.path();
    {
        TDataModule1 module;
        // On a data root whose MDB folder is empty, wwc must create the main database with its
        // schema.
        ASSERT_TRUE(module.wwc()) << module.lastError();
        EXPECT_TRUE(MainSchema::tableExists(module.ADOConnection_kaldo(), "Inf_prod"));
        EXPECT_FALSE(Global_v::Mode_secteur);
    }
    // An Access file where the main database should be: refused, not a byte changed.
    const QByteArray access = QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4096, 'j');
    const QString path = dir.filePath("MDB/DataKaldo.mdb");
    // Removes the database the first module created, so the Access file takes its place at the
    // same path.
    QFile::remove(path);
    TestSupport::writeFile(path, access);
    {
        TDataModule1 module;
        EXPECT_FALSE(module.wwc());
        EXPECT_TRUE(module.lastError().contains("Access")) << module.lastError();
        EXPECT_FALSE(module.ADOConnection_kaldo().isOpen());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), access);
    // No SQLite write-ahead log beside the file: the module did not open it as a SQLite database
    // for writing.
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    Global_v::reset();
}
