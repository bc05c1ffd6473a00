/*
 * Builds every dataset of the catalogue from one static table. Each row names the member it fills,
 * its connection group, and either a table (with an optional index and filter) or a query.
 * createCatalogue walks the table once, configures each dataset, stores it in its member, in all_,
 * in byName_ under its lower-case name, and in one of the three connection lists. attachSigga and
 * attachFdm later rebind two of those lists, and destroyCatalogue resets every member to nullptr
 * before deleting the datasets. Lookup and calculated fields are added after the loop, because
 * each needs two datasets that already exist.
 */
#include "shell/DatasetCatalogue.h"

#include <QObject>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/NameOrder.h"
#include "shell/Global_v.h"
#include "shell/SchemaDefinition.h"

namespace {

// The group decides the starting connection: Kaldo rows get the connection passed to
// createCatalogue, and the other two start on a default QSqlDatabase until attachSigga or
// attachFdm binds them. The group also picks which of kaldo_, sigga_ or fdm_ the dataset joins.
enum class Conn { Kaldo, Sigga, Fdm };
// The key a work-table dataset binds when it opens.
enum class JobKey { None, Session, PrintJob };

// Rows are aggregate-initialised in field order, so a row that stops after key leaves names false.
// A row sets table or sql, or neither for datasets whose SQL is set later.
struct Definition {
    // Used twice through this->*member: createCatalogue stores the new dataset there, and
    // destroyCatalogue resets it to nullptr.
    Dataset* DatasetCatalogue::*member;
    // Filled by DS from the member's own spelling, so the dataset's name and its member cannot
    // drift apart.
    const char* name;
    Conn conn;
    // A non-null table also names the table whose yes/no, date and figure columns the schema gives
    // this dataset.
    const char* table;   // a table dataset, or nullptr
    // For a fixed query, the table DatasetSql::firstFromTable finds in this text stands in for the
    // table in the schema lookups.
    const char* sql;     // a query, or nullptr (SQL set by its users)
    // Passed unchanged to setIndexFieldNames. Several fields are separated by semicolons, as in
    // "CODE;PROGRAMME" for wwAgence.
    const char* index;   // order of a table dataset
    // The text is set on the dataset but filtering is switched off at once, so the dataset shows
    // all rows until a user turns the filter on.
    const char* filter;  // filter text of a table dataset, switched on by its users
    // Only Session and PrintJob install a beforeOpen handler. None leaves beforeOpen untouched.
    JobKey key;
    // Given to setIndexFieldNames with the index. It matters only on rows that have an index.
    bool names = false;  // the index orders names (NameOrder)
};

// Fills the first two fields of a row: DS(Taux) becomes &DatasetCatalogue::Taux, "Taux". It is
// undefined right after the table.
#define DS(m) &DatasetCatalogue::m, #m

// Queries are written once for both engines: no brackets, no "-1" for true, no double-quoted
// literals; values are parameters.
const Definition definitions[] = {
    // With record rules
    {DS(wwInf_prod), Conn::Kaldo, "Inf_prod", nullptr, "NOM_PROD", nullptr, JobKey::None, true},
    {DS(wwInf_prop), Conn::Kaldo, nullptr,
     "SELECT Inf_prop.*, Municipa.Nom_munic, U_cadast.Nom_cadas FROM Inf_prop "
     "LEFT JOIN Municipa ON Municipa.Code_munic = Inf_prop.Municip "
     "LEFT JOIN U_cadast ON U_cadast.Code_cadas = Inf_prop.Unite_c",
     nullptr, nullptr, JobKey::None},
    {DS(wwAction_p), Conn::Kaldo, nullptr, "SELECT * FROM Action", nullptr, nullptr, JobKey::None},
    {DS(wwinf_appel), Conn::Kaldo, nullptr, "SELECT * FROM Inf_appel", nullptr, nullptr, JobKey::None},
    {DS(wwSuivie_p), Conn::Kaldo, nullptr, "SELECT * FROM Suivie_p ORDER BY No_prop", nullptr, nullptr, JobKey::None},
    {DS(Inf_peup), Conn::Kaldo, nullptr, "SELECT * FROM Inf_peup", nullptr, nullptr, JobKey::None},
    {DS(wwInf_inv), Conn::Kaldo, nullptr, "SELECT * FROM Inf_inv WHERE ID_PEUP = :Pid_peup", nullptr, nullptr, JobKey::None},
    {DS(mem_peup), Conn::Kaldo, nullptr, "SELECT * FROM Mem_peup WHERE ID_PEUP = :Pid_peup", nullptr, nullptr, JobKey::None},
    {DS(Inf_pres), Conn::Kaldo, nullptr, "SELECT * FROM Inf_pres WHERE No_presc = :Pno_presc", nullptr, nullptr, JobKey::None},
    {DS(wwPresc_inv), Conn::Kaldo, nullptr, "SELECT * FROM Presc_inv WHERE No_presc = :Pno_presc", nullptr, nullptr, JobKey::None},
    {DS(Demande), Conn::Kaldo, nullptr, "SELECT * FROM Demande WHERE No_presc = :Pno_presc", nullptr, nullptr, JobKey::None},
    {DS(Banque_t), Conn::Kaldo, nullptr, "SELECT * FROM Banque_t WHERE No_presc = :Pno_presc", nullptr, nullptr, JobKey::None},
    {DS(Inf_rap), Conn::Kaldo, nullptr, "SELECT * FROM Inf_rap WHERE No_presc = :Pno_presc", nullptr, nullptr, JobKey::None},
    {DS(Banque_f), Conn::Kaldo, nullptr, "SELECT * FROM Banque_f WHERE No_presc = :Pno_presc", nullptr, nullptr, JobKey::None},
    {DS(Demande_exec), Conn::Kaldo, nullptr, "SELECT * FROM Demande WHERE No_presc = :Pno_presc AND No_rap = :Pno_rap",
     nullptr, nullptr, JobKey::None},
    {DS(wwTravaux), Conn::Kaldo, "TRAVAUX", nullptr, "CODE_ACT", "ACTIF = 1", JobKey::None},
    {DS(Taux), Conn::Kaldo, "Taux", nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwAgence), Conn::Kaldo, "agence", nullptr, "CODE;PROGRAMME", nullptr, JobKey::None},
    {DS(wwSecteur), Conn::Kaldo, "SECTEUR", nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwMunicipa), Conn::Kaldo, "Municipa", nullptr, "NOM_MUNIC", nullptr, JobKey::None, true},
    {DS(ADODict_list), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    // Reference and lists
    {DS(wwcadastre), Conn::Kaldo, "U_cadast", nullptr, "NOM_CADAS", nullptr, JobKey::None, true},
    {DS(wwEssence), Conn::Kaldo, "Essence", nullptr, "CODE_ESS", "ARCHIVE = 0", JobKey::None},
    {DS(wwPeuplement), Conn::Kaldo, "Peuple", nullptr, "CODE_PEUP", "ARCHIVE = 0", JobKey::None},
    {DS(wwRang), Conn::Kaldo, "Rang", nullptr, "CODE", nullptr, JobKey::None},
    {DS(wwStock), Conn::Kaldo, "Stock_98", nullptr, nullptr, nullptr, JobKey::None},
    {DS(Programme), Conn::Kaldo, "Programme", nullptr, nullptr, nullptr, JobKey::None},
    {DS(Constante), Conn::Kaldo, "constant", nullptr, nullptr, nullptr, JobKey::None},
    {DS(Sel_mult), Conn::Kaldo, nullptr, "SELECT * FROM Sel_mult WHERE CLE_SESSION = :Cle_session ORDER BY ID",
     nullptr, nullptr, JobKey::Session},
    {DS(Inf_pas), Conn::Kaldo, "Inf_pas", nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwList_lot), Conn::Kaldo, nullptr, "SELECT * FROM List_lot ORDER BY NO_ACT, NO_PROP", nullptr, nullptr,
     JobKey::None},
    {DS(wwFacture), Conn::Kaldo, nullptr, "SELECT * FROM Facture ORDER BY DATE DESC", nullptr, nullptr, JobKey::None},
    {DS(wwArchive), Conn::Kaldo, nullptr, "SELECT * FROM Archive", nullptr, nullptr, JobKey::None},
    {DS(mem_prop), Conn::Kaldo, nullptr, "SELECT * FROM Mem_prop", nullptr, nullptr, JobKey::None},
    {DS(wwPresc_ty), Conn::Kaldo, nullptr, "SELECT * FROM Presc_ty", nullptr, nullptr, JobKey::None},
    {DS(wwFiche_type), Conn::Kaldo, nullptr, "SELECT * FROM Fiche_ty", nullptr, nullptr, JobKey::None},
    {DS(wwMemotrav), Conn::Kaldo, nullptr, "SELECT * FROM Mem_trav WHERE Code_int = :Mcode_int", nullptr, nullptr, JobKey::None},
    {DS(wwChoix_memo), Conn::Kaldo, nullptr, "SELECT Descrip, Mot_cle FROM Choix_m_l ORDER BY Mot_cle " NAME_ORDER_COLLATE,
     nullptr, nullptr, JobKey::None},
    {DS(wwList_choix_dict), Conn::Kaldo, nullptr, "SELECT * FROM Liste_choix_dict ORDER BY ID", nullptr, nullptr, JobKey::None},
    {DS(Select_inf_prod), Conn::Kaldo, nullptr, "SELECT * FROM Inf_prod ORDER BY Nom_prod " NAME_ORDER_COLLATE, nullptr,
     nullptr, JobKey::None},
    {DS(wwtravaux_rap), Conn::Kaldo, nullptr, "SELECT * FROM TRAVAUX WHERE ACTIF <> 0 ORDER BY Code_act", nullptr, nullptr,
     JobKey::None},
    {DS(ADOList_no_envoi), Conn::Kaldo, nullptr, "SELECT DISTINCT No_envoi FROM Inf_pres ORDER BY No_envoi DESC", nullptr,
     nullptr, JobKey::None},
    {DS(AdoListe_lot), Conn::Kaldo, nullptr,
     "SELECT Lot FROM Inf_prop WHERE No_act = :Pno_act AND No_prop = :Pno_prop ORDER BY Lot", nullptr, nullptr, JobKey::None},
    {DS(Rap_taxe), Conn::Kaldo, nullptr,
     "SELECT * FROM rap_taxe WHERE CLE_SESSION = :Cle_session ORDER BY Nom_prod " NAME_ORDER_COLLATE
     ", No_act, NO_PROP, CODE_ACT", nullptr,
     nullptr, JobKey::Session},
    {DS(Champs), Conn::Kaldo, nullptr, "SELECT * FROM Champs_p ORDER BY Vue, Alias", nullptr, nullptr, JobKey::None},
    {DS(TauxQuery), Conn::Kaldo, nullptr,
     "SELECT Taux.CODE_INT, Taux.ENV_BUDGET, Taux.TAUX_SUBV, Taux.TAUX_TECH FROM Taux ORDER BY Taux.CODE_INT, "
     "Taux.ENV_BUDGET",
     nullptr, nullptr, JobKey::None},
    // The highest free owner number just below a used one; "0000" is not an owner number.
    {DS(ADONextNo_act), Conn::Kaldo, nullptr,
     "SELECT MAX(CAST(I.NO_ACT AS INTEGER) - 1) FROM Inf_prod I WHERE CAST(I.NO_ACT AS INTEGER) > 1 AND NOT EXISTS "
     "(SELECT 1 FROM Inf_prod P WHERE CAST(P.NO_ACT AS INTEGER) = CAST(I.NO_ACT AS INTEGER) - 1)",
     nullptr, nullptr, JobKey::None},
    // Report rows of the print jobs, in the order they were written
    {DS(Paf_pres), Conn::Kaldo, nullptr, "SELECT * FROM paf_pres1 WHERE RGUID = :RGUID ORDER BY ID", nullptr, nullptr,
     JobKey::PrintJob},
    {DS(Paf_pres2), Conn::Kaldo, nullptr, "SELECT * FROM paf_pres2 WHERE RGUID = :RGUID ORDER BY ID", nullptr, nullptr,
     JobKey::PrintJob},
    {DS(Paf_rap), Conn::Kaldo, nullptr, "SELECT * FROM Paf_exec WHERE RGUID = :RGUID ORDER BY ID", nullptr, nullptr,
     JobKey::PrintJob},
    {DS(Paf_rap2), Conn::Kaldo, nullptr, "SELECT * FROM Paf_exec2 WHERE RGUID = :RGUID ORDER BY ID", nullptr, nullptr,
     JobKey::PrintJob},
    {DS(Paf_prod), Conn::Kaldo, nullptr, "SELECT * FROM Paf_prod WHERE RGUID = :RGUID ORDER BY NO_ACT, ID", nullptr,
     nullptr, JobKey::PrintJob},
    {DS(Paf_prop), Conn::Kaldo, nullptr, "SELECT * FROM Paf_prop WHERE RGUID = :RGUID ORDER BY NO_ACT, ID", nullptr,
     nullptr, JobKey::PrintJob},
    {DS(Paf_peup), Conn::Kaldo, nullptr, "SELECT * FROM Paf_peup WHERE RGUID = :RGUID ORDER BY ID", nullptr, nullptr,
     JobKey::PrintJob},
    {DS(Paf_trav), Conn::Kaldo, nullptr, "SELECT * FROM Paf_trav WHERE RGUID = :RGUID ORDER BY ID", nullptr, nullptr,
     JobKey::PrintJob},
    {DS(Paf_ann), Conn::Kaldo, nullptr, "SELECT * FROM PAF_ANN WHERE RGUID = :RGUID ORDER BY NO_PEUP, ID", nullptr,
     nullptr, JobKey::PrintJob},
    {DS(Paf_text), Conn::Kaldo, nullptr, "SELECT * FROM Paf_text WHERE RGUID = :RGUID ORDER BY ID", nullptr, nullptr,
     JobKey::PrintJob},
    {DS(Visi_temp), Conn::Kaldo, nullptr, "SELECT * FROM paf_visi WHERE CLE_SESSION = :Cle_session ORDER BY ID", nullptr,
     nullptr, JobKey::Session},
    // SQL set by their users (a few with the text they start with)
    {DS(ADOQuery1), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwQuery1), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwQuery2), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwUpdate), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwUpdate_banque_t), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwCheck_if_exist), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(ADODelete), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(ADOEmptyTable), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(ADOUpdateStructure), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(ADOUpdate_banque_f), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Banque_h), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Banque_r), Conn::Kaldo, nullptr, "SELECT * FROM Banque_r WHERE Id_prop = :PId_prop", nullptr, nullptr, JobKey::None},
    {DS(Banque_t_maj_paf), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Liste_trav), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Tmp_trav), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Tmp_plant1), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Pres_memo), Conn::Kaldo, nullptr, "SELECT * FROM Pres_mem WHERE No_presc = :Pno_presc", nullptr, nullptr, JobKey::None},
    {DS(Rap_memo), Conn::Kaldo, nullptr, "SELECT * FROM Rap_mem WHERE No_presc = :Pno_presc AND No_rap = :Pno_rap", nullptr,
     nullptr, JobKey::None},
    {DS(mem_trav), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwChoix_parc), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwChoix_peup), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Select_inf_prop), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Sql_pres), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Sql_rap), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Sql_visite_query), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwSql_label), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwSql_prog), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwTravaux_sql), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Vo_select), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_sql), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_sql_tmp), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_plant_stock), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table2), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table_c1), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table_c2), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table_c3), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table_c4), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table_c5), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table_c6), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table_c7), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table_c8), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table_c9), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table_c10), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(Rap_table_c11), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(KizeoQuery), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(FDM_Inf_Pres), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(FDM_Traitements), Conn::Kaldo, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(FDM_listePrescription), Conn::Kaldo, nullptr, "SELECT DISTINCT Nom_prod AS Nom FROM Inf_prod", nullptr, nullptr,
     JobKey::None},
    // Provincial validation database
    {DS(SIGGA_prod), Conn::Sigga, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_lot), Conn::Sigga, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_act), Conn::Sigga, "Activite", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_ter_act), Conn::Sigga, "Terr_Act", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_essence), Conn::Sigga, "Essence", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_stock), Conn::Sigga, "Stock", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_prog), Conn::Sigga, "Prog", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_region), Conn::Sigga, "Region", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_terrain), Conn::Sigga, "Terrain", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_reg_ecol), Conn::Sigga, "Reg_Eco", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_taux), Conn::Sigga, "Taux", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_conseil), Conn::Sigga, "Conseil", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_uame), Conn::Sigga, "Uniam", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_Preforet), Conn::Sigga, "Preforet", nullptr, nullptr, nullptr, JobKey::None},
    {DS(SIGGA_Rapforet), Conn::Sigga, "Rapforet", nullptr, nullptr, nullptr, JobKey::None},
    {DS(wwDict_champ_v), Conn::Sigga, "Dict_champ_v", nullptr, nullptr, nullptr, JobKey::None},
    // Quote database
    {DS(ADODict_list2), Conn::Fdm, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(FDM_DevisOperation), Conn::Fdm, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(FDM_Lookup_Proprio), Conn::Fdm, nullptr, "SELECT * FROM devis_proprio", nullptr, nullptr, JobKey::None},
    {DS(FDM_Lookup_Acces), Conn::Fdm, nullptr, "SELECT * FROM devis_acces", nullptr, nullptr, JobKey::None},
    {DS(FDM_Lookup_Mitigation), Conn::Fdm, nullptr, "SELECT * FROM devis_mitigation", nullptr, nullptr, JobKey::None},
    {DS(FDM_Lookup_Traficabilite), Conn::Fdm, nullptr, "SELECT * FROM devis_traficabilite", nullptr, nullptr, JobKey::None},
    {DS(FDM_Lookup_Faconnage), Conn::Fdm, nullptr, "SELECT * FROM devis_faconnage", nullptr, nullptr, JobKey::None},
    {DS(FDM_Lookup_Debardage), Conn::Fdm, nullptr, "SELECT * FROM devis_debardage", nullptr, nullptr, JobKey::None},
    {DS(FDM_Lookup_Transport), Conn::Fdm, nullptr, "SELECT * FROM devis_transport", nullptr, nullptr, JobKey::None},
    {DS(FDM_Lookup_Taux), Conn::Fdm, nullptr, "SELECT description_taux, taux FROM Devis_Trav_Taux", nullptr, nullptr,
     JobKey::None},
    {DS(FDM_Execute), Conn::Fdm, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(FDM_Paiement), Conn::Fdm, nullptr, nullptr, nullptr, nullptr, JobKey::None},
    {DS(KizeoBDEQuery), Conn::Fdm, nullptr, nullptr, nullptr, nullptr, JobKey::None},
};

#undef DS

// The yes/no columns a dataset of the main database shows: those of its table, or, for a query
// whose SQL its users set, every column that is yes/no wherever the schema has it.
QStringList booleansFor(const Definition& d)
{
    // A table dataset takes the yes/no columns of its own table.
    if (d.table) return SchemaDefinition::booleanColumns(d.table);
    // A fixed query takes those of the table firstFromTable finds in its SQL, so columns from
    // other joined tables are looked up only if that table has them.
    if (d.sql) return SchemaDefinition::booleanColumns(DatasetSql::firstFromTable(d.sql));
    // Reached when both table and sql are null, as for the datasets whose SQL their users set; the
    // table they will read is unknown when the catalogue is built.
    return SchemaDefinition::unambiguousBooleanColumns();
}

// The works catalogue's codes and text beside a works line, and its two catalogue rates.
void addWorksLineFields(Dataset* lines, Dataset* catalogue)
{
    // All three lookups match CODE_INT on both sides and differ only in the new field's name and
    // the catalogue column they show.
    lines->addLookupField(QStringLiteral("code_act"), catalogue, QStringLiteral("CODE_INT"), QStringLiteral("CODE_INT"),
                          QStringLiteral("CODE_ACT"));
    lines->addLookupField(QStringLiteral("code_trav"), catalogue, QStringLiteral("CODE_INT"), QStringLiteral("CODE_INT"),
                          QStringLiteral("CODE_TRAV"));
    lines->addLookupField(QStringLiteral("Traitement"), catalogue, QStringLiteral("CODE_INT"), QStringLiteral("CODE_INT"),
                          QStringLiteral("TRAITEMENT"));
    // The two rates are declared only as Double calculated fields; this function gives them no
    // value.
    lines->addCalculatedField(QStringLiteral("taux_tech_r"), QVariant::Double);
    lines->addCalculatedField(QStringLiteral("taux_exec_r"), QVariant::Double);
}

} // namespace

// The first call, or the first after destroyCatalogue, builds every dataset. A later call only
// rebinds the main-database datasets to kaldo.
void DatasetCatalogue::createCatalogue(QObject* owner, const QSqlDatabase& kaldo)
{
    // A non-empty all_ means the catalogue exists. Members, names and added fields are kept, and
    // sigga_ and fdm_ keep whatever connection they were attached to.
    if (!all_.isEmpty()) {
        for (Dataset* ds : kaldo_) ds->setDatabase(kaldo);
        return;
    }
    for (const Definition& d : definitions) {
        // Rows outside the Kaldo group get a default-constructed QSqlDatabase here and stay
        // unbound until their attach call. The Latin-1 name is the member's spelling from DS.
        auto* ds = new Dataset(d.conn == Conn::Kaldo ? kaldo : QSqlDatabase(), QString::fromLatin1(d.name), owner);
        if (d.table) ds->setTableName(QString::fromLatin1(d.table));
        if (d.sql) ds->setSql(QString::fromLatin1(d.sql));
        // d.names is passed even when false, so a table index without names orders its keys the
        // plain way.
        if (d.index) ds->setIndexFieldNames(QString::fromLatin1(d.index), d.names);
        // The filter text is stored for later, but setFiltered(false) keeps it inactive when the
        // dataset first opens.
        if (d.filter) {
            ds->setFilter(QString::fromLatin1(d.filter));
            ds->setFiltered(false);
        }
        // Boolean, date and figure columns are set only for the Kaldo group; SIGGA and quote
        // datasets get none of them here.
        if (d.conn == Conn::Kaldo) {
            ds->setBooleanFields(booleansFor(d));
            // SQLite keeps dates as text: the dataset learns which columns are dates from the schema,
            // and which hold figures, whatever box or cell types them
            if (d.table || d.sql) {
                // A table dataset uses its table; a fixed query uses the first FROM table of its
                // SQL. Rows with neither get no date or figure fields at all.
                const QString table =
                    d.table ? QString::fromLatin1(d.table) : DatasetSql::firstFromTable(QString::fromLatin1(d.sql));
                ds->setDateFields(SchemaDefinition::dateColumns(table));
                ds->setFigureFields(SchemaDefinition::figureColumns(table));
            }
        }
        // The lambda reads Global_v::Cle_session each time the dataset opens, not when it is
        // created, so a key set after the catalogue is built is still bound.
        if (d.key == JobKey::Session)
            ds->beforeOpen = [](Dataset& self) { self.setParam(QStringLiteral("Cle_session"), Global_v::Cle_session); };
        // Assigning replaces any earlier beforeOpen. Since a row has only one key, each dataset
        // gets at most one of the two handlers here.
        if (d.key == JobKey::PrintJob)
            ds->beforeOpen = [](Dataset& self) { self.setParam(QStringLiteral("RGUID"), Global_v::Guid_impression); };
        // Stores the dataset in the member named by DS, so windows can reach it as, for example,
        // Banque_t.
        this->*(d.member) = ds;
        all_.append(ds);
        // Keyed in lower case to match dataset(), which lowers the name it is given. Two names
        // equal apart from case would leave only the later one in byName_.
        byName_.insert(ds->name().toLower(), ds);
        (d.conn == Conn::Kaldo ? kaldo_ : d.conn == Conn::Sigga ? sigga_ : fdm_).append(ds);
    }
    // Runs after the loop, because Banque_t, Banque_t_maj_paf and wwTravaux must all exist first.
    // Both line datasets look up the same works catalogue.
    addWorksLineFields(Banque_t, wwTravaux);
    addWorksLineFields(Banque_t_maj_paf, wwTravaux);
    // Banque_f gets one Double calculated field, SOUS_TOTAL, which has no column behind it.
    Banque_f->addCalculatedField(QStringLiteral("SOUS_TOTAL"), QVariant::Double);
}

// Each dataset is closed before it switches, so none stays open on the previous connection.
void DatasetCatalogue::attachSigga(const QSqlDatabase& db)
{
    for (Dataset* ds : sigga_) {
        ds->close();
        ds->setDatabase(db);
    }
}

// Same order as attachSigga: close, then rebind every quote-database dataset.
void DatasetCatalogue::attachFdm(const QSqlDatabase& db)
{
    for (Dataset* ds : fdm_) {
        ds->close();
        ds->setDatabase(db);
    }
}

void DatasetCatalogue::destroyCatalogue()
{
    // Members are reset from the same table before the deletion, so no member is left holding a
    // deleted dataset.
    for (const Definition& d : definitions) this->*(d.member) = nullptr;
    // all_ holds every created dataset exactly once, so deleting through it frees each one. The
    // other lists and byName_ only hold copies of the same pointers.
    qDeleteAll(all_);
    all_.clear();
    kaldo_.clear();
    sigga_.clear();
    fdm_.clear();
    // With all_ empty again, the next createCatalogue builds a full catalogue rather than
    // rebinding.
    byName_.clear();
}
