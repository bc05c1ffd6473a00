/*
 * Defines the program-wide variables declared in the header with their start values, and reset,
 * which sets them back. Each variable starts empty, false or zero, except Cle_session, which is
 * made once per run from a new random UUID written without braces. reset leaves Cle_session as it
 * is, so a run keeps the same key for the shared work tables even after a reset.
 */
#include "shell/Global_v.h"

#include <QUuid>

namespace Global_v {

// Every string starts as a null QString, so isEmpty and isNull both hold until something is
// assigned.
QString Path_geomatique;
QString Path_images;
QString Path_rapports;
QString Path_talven;
QString Path_tolmira;
QString Path_projet;
QString Kizeo_api_key;
QString Code_groupement;
// The flags start false, so each mode stays off until start-up or a window turns it on.
bool Compacter_bd = false;
bool Documents_present = false;
bool Lot_visible_impression = false;
bool Sans_numerotation_paf = false;
QString Defaut_dir;
QString Version_courante;
QString Version_publiee;
bool Maj_disponible = false;
QString Zone_mtm;
bool Mode_administrateur = false;
bool Resultat_carte = false;
bool Mode_secteur = false;
QString Id_prop_courant;
QString Cle_propriete;
QString No_presc_courant;
QString No_agence_courant;
QString No_act_documents;
QString Cle_courante;
QString Champ_cle_courant;
QString No_act_suivant;
QString No_rap_suivant;
QString No_act_transfert;
QString Id_prop_rattache;
QString Langue_prod;
QString Msg_erreur_sigga;
QString Msg_avert_sigga;
bool Valid_sigga_actif = false;
QString Theme_actif;
QString Layer_lot;
QString Layer_peuplement;
QString Layer_prescription;
QString Layer_travaux;
QString Layer_paf;
QString Layer_paie;
QString Layer_tco;
QString Layer_ppmv;
QString Layer_lot_reforme;
bool Raster_actif = false;
double Superficie_trouvee = 0;
bool Item_associe = false;
QString Projection_choisie;
int Code_epsg_choisi = 0;
QString Code_theme_choisi;
QString Nom_controle;
QString Guid_impression;
// Built during static initialisation, before main runs: 36 lowercase hex characters and hyphens in
// 8-4-4-4-12 groups.
QString Cle_session = QUuid::createUuid().toString(QUuid::WithoutBraces);

// Each value set here must match its initialiser above, so that a test sees the program as it was
// at start. A variable added to the header needs a line in both places.
void reset()
{
    Path_geomatique = QString();
    Path_images = QString();
    Path_rapports = QString();
    Path_talven = QString();
    Path_tolmira = QString();
    Path_projet = QString();
    Kizeo_api_key = QString();
    Code_groupement = QString();
    Compacter_bd = false;
    Documents_present = false;
    Lot_visible_impression = false;
    Sans_numerotation_paf = false;
    Defaut_dir = QString();
    Version_courante = QString();
    Version_publiee = QString();
    Maj_disponible = false;
    Zone_mtm = QString();
    Mode_administrateur = false;
    Resultat_carte = false;
    Mode_secteur = false;
    Id_prop_courant = QString();
    Cle_propriete = QString();
    No_presc_courant = QString();
    No_agence_courant = QString();
    No_act_documents = QString();
    Cle_courante = QString();
    Champ_cle_courant = QString();
    No_act_suivant = QString();
    No_rap_suivant = QString();
    No_act_transfert = QString();
    Id_prop_rattache = QString();
    Langue_prod = QString();
    Msg_erreur_sigga = QString();
    Msg_avert_sigga = QString();
    Valid_sigga_actif = false;
    Theme_actif = QString();
    Layer_lot = QString();
    Layer_peuplement = QString();
    Layer_prescription = QString();
    Layer_travaux = QString();
    Layer_paf = QString();
    Layer_paie = QString();
    Layer_tco = QString();
    Layer_ppmv = QString();
    Layer_lot_reforme = QString();
    Raster_actif = false;
    Superficie_trouvee = 0;
    Item_associe = false;
    Projection_choisie = QString();
    Code_epsg_choisi = 0;
    Code_theme_choisi = QString();
    Nom_controle = QString();
    Guid_impression = QString();
}

} // namespace Global_v
