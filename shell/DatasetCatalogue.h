#pragma once
// The named datasets of the data module, each under the name the windows and rules use
// (DataModule1->Banque_t). All are created closed, with their table or portable SQL and their
// parameters; the record rules hang on their event members.
//
// Work-table datasets bind their key when they open (in beforeOpen): Sel_mult, wwList_lot,
// Rap_taxe and Visi_temp the key of this run (:Cle_session = Global_v::Cle_session), the print
// datasets Paf_* the print-job key (:RGUID = Global_v::Guid_impression). A rule that needs
// beforeOpen on one of them calls the previous handler too.
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

class Dataset;
class QObject;

class DatasetCatalogue {
public:
    virtual ~DatasetCatalogue() = default;

    // Creates every dataset (closed), owned by owner; a second call only gives the main-database
    // datasets the connection kaldo (they must be closed).
    void createCatalogue(QObject* owner, const QSqlDatabase& kaldo);
    // The provincial validation database and the quote database, once their connections open.
    void attachSigga(const QSqlDatabase& db);
    void attachFdm(const QSqlDatabase& db);
    // Deletes every dataset (before the connections close).
    void destroyCatalogue();

    // Any dataset by its name, ignoring case, or nullptr.
    Dataset* dataset(const QString& name) const { return byName_.value(name.toLower()); }
    QVector<Dataset*> datasets() const { return all_; }

    // --- main database: datasets with record rules ---
    Dataset* wwInf_prod = nullptr;
    Dataset* wwInf_prop = nullptr;
    Dataset* wwAction_p = nullptr;
    Dataset* wwinf_appel = nullptr;
    Dataset* wwSuivie_p = nullptr;
    Dataset* Inf_peup = nullptr;
    Dataset* wwInf_inv = nullptr;
    Dataset* mem_peup = nullptr;
    Dataset* Inf_pres = nullptr;
    Dataset* wwPresc_inv = nullptr;
    Dataset* Demande = nullptr;
    Dataset* Banque_t = nullptr;
    Dataset* Inf_rap = nullptr;
    Dataset* Banque_f = nullptr;
    Dataset* Demande_exec = nullptr;
    Dataset* wwTravaux = nullptr;
    Dataset* Taux = nullptr;
    Dataset* wwAgence = nullptr;
    Dataset* wwSecteur = nullptr;
    Dataset* wwMunicipa = nullptr;
    Dataset* ADODict_list = nullptr;

    // --- main database: reference and list datasets ---
    Dataset* wwcadastre = nullptr;
    Dataset* wwEssence = nullptr;
    Dataset* wwPeuplement = nullptr;
    Dataset* wwRang = nullptr;
    Dataset* wwStock = nullptr;
    Dataset* Programme = nullptr;
    Dataset* Constante = nullptr;
    Dataset* Sel_mult = nullptr;
    Dataset* Inf_pas = nullptr;
    Dataset* wwList_lot = nullptr;
    Dataset* wwFacture = nullptr;
    Dataset* wwArchive = nullptr;
    Dataset* mem_prop = nullptr;
    Dataset* wwPresc_ty = nullptr;
    Dataset* wwFiche_type = nullptr;
    Dataset* wwMemotrav = nullptr;
    Dataset* wwChoix_memo = nullptr;
    Dataset* wwList_choix_dict = nullptr;
    Dataset* Select_inf_prod = nullptr;
    Dataset* wwtravaux_rap = nullptr;
    Dataset* ADOList_no_envoi = nullptr;
    Dataset* AdoListe_lot = nullptr;
    Dataset* Rap_taxe = nullptr;
    Dataset* Champs = nullptr;
    Dataset* TauxQuery = nullptr;
    Dataset* ADONextNo_act = nullptr;

    // --- main database: report rows of the print jobs ---
    Dataset* Paf_pres = nullptr;   // paf_pres1
    Dataset* Paf_pres2 = nullptr;  // paf_pres2
    Dataset* Paf_rap = nullptr;    // Paf_exec
    Dataset* Paf_rap2 = nullptr;   // Paf_exec2
    Dataset* Paf_prod = nullptr;
    Dataset* Paf_prop = nullptr;
    Dataset* Paf_peup = nullptr;
    Dataset* Paf_trav = nullptr;
    Dataset* Paf_ann = nullptr;    // PAF_ANN
    Dataset* Paf_text = nullptr;
    Dataset* Visi_temp = nullptr;  // paf_visi

    // --- main database: queries whose SQL their users set ---
    Dataset* ADOQuery1 = nullptr;
    Dataset* wwQuery1 = nullptr;
    Dataset* wwQuery2 = nullptr;
    Dataset* wwUpdate = nullptr;
    Dataset* wwUpdate_banque_t = nullptr;
    Dataset* wwCheck_if_exist = nullptr;
    Dataset* ADODelete = nullptr;
    Dataset* ADOEmptyTable = nullptr;
    Dataset* ADOUpdateStructure = nullptr;
    Dataset* ADOUpdate_banque_f = nullptr;
    Dataset* Banque_h = nullptr;
    Dataset* Banque_r = nullptr;
    Dataset* Banque_t_maj_paf = nullptr;
    Dataset* Liste_trav = nullptr;
    Dataset* Tmp_trav = nullptr;
    Dataset* Tmp_plant1 = nullptr;
    Dataset* Pres_memo = nullptr;
    Dataset* Rap_memo = nullptr;
    Dataset* mem_trav = nullptr;
    Dataset* wwChoix_parc = nullptr;
    Dataset* wwChoix_peup = nullptr;
    Dataset* Select_inf_prop = nullptr;
    Dataset* Sql_pres = nullptr;
    Dataset* Sql_rap = nullptr;
    Dataset* Sql_visite_query = nullptr;
    Dataset* wwSql_label = nullptr;
    Dataset* wwSql_prog = nullptr;
    Dataset* wwTravaux_sql = nullptr;
    Dataset* Vo_select = nullptr;
    Dataset* Rap_sql = nullptr;
    Dataset* Rap_sql_tmp = nullptr;
    Dataset* Rap_plant_stock = nullptr;
    Dataset* Rap_table = nullptr;
    Dataset* Rap_table2 = nullptr;
    Dataset* Rap_table_c1 = nullptr;
    Dataset* Rap_table_c2 = nullptr;
    Dataset* Rap_table_c3 = nullptr;
    Dataset* Rap_table_c4 = nullptr;
    Dataset* Rap_table_c5 = nullptr;
    Dataset* Rap_table_c6 = nullptr;
    Dataset* Rap_table_c7 = nullptr;
    Dataset* Rap_table_c8 = nullptr;
    Dataset* Rap_table_c9 = nullptr;
    Dataset* Rap_table_c10 = nullptr;
    Dataset* Rap_table_c11 = nullptr;
    Dataset* KizeoQuery = nullptr;
    Dataset* FDM_Inf_Pres = nullptr;
    Dataset* FDM_Traitements = nullptr;
    Dataset* FDM_listePrescription = nullptr;

    // --- provincial validation database (attachSigga) ---
    Dataset* SIGGA_prod = nullptr;
    Dataset* SIGGA_lot = nullptr;
    Dataset* SIGGA_act = nullptr;
    Dataset* SIGGA_ter_act = nullptr;
    Dataset* SIGGA_essence = nullptr;
    Dataset* SIGGA_stock = nullptr;
    Dataset* SIGGA_prog = nullptr;
    Dataset* SIGGA_region = nullptr;
    Dataset* SIGGA_terrain = nullptr;
    Dataset* SIGGA_reg_ecol = nullptr;
    Dataset* SIGGA_taux = nullptr;
    Dataset* SIGGA_conseil = nullptr;
    Dataset* SIGGA_uame = nullptr;
    Dataset* SIGGA_Preforet = nullptr;
    Dataset* SIGGA_Rapforet = nullptr;
    Dataset* wwDict_champ_v = nullptr;

    // --- quote database (attachFdm) ---
    Dataset* ADODict_list2 = nullptr;
    Dataset* FDM_DevisOperation = nullptr;
    Dataset* FDM_Lookup_Proprio = nullptr;
    Dataset* FDM_Lookup_Acces = nullptr;
    Dataset* FDM_Lookup_Mitigation = nullptr;
    Dataset* FDM_Lookup_Traficabilite = nullptr;
    Dataset* FDM_Lookup_Faconnage = nullptr;
    Dataset* FDM_Lookup_Debardage = nullptr;
    Dataset* FDM_Lookup_Transport = nullptr;
    Dataset* FDM_Lookup_Taux = nullptr;
    Dataset* FDM_Execute = nullptr;
    Dataset* FDM_Paiement = nullptr;
    Dataset* KizeoBDEQuery = nullptr;

private:
    QHash<QString, Dataset*> byName_;
    QVector<Dataset*> all_;
    QVector<Dataset*> kaldo_, sigga_, fdm_;
};
