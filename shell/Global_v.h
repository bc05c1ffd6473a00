#pragma once
// Program-wide state: folders, current keys, modes and layer roles that the windows and rules
// hand each other. Everything starts empty, false or zero.
#include <QString>

namespace Global_v {

// Folders
extern QString Path_geomatique;   // data root
extern QString Path_images;
extern QString Path_rapports;
extern QString Path_talven;
extern QString Path_tolmira;
extern QString Path_projet;       // map-project folder, ends with a separator
// Path file values
extern QString Kizeo_api_key;
extern QString Code_groupement;
// Start-up
extern bool Compacter_bd;
extern bool Documents_present;
extern bool Lot_visible_impression;
extern bool Sans_numerotation_paf;
extern QString Defaut_dir;
extern QString Version_courante;
extern QString Version_publiee;
extern bool Maj_disponible;
extern QString Zone_mtm;
// Modes
extern bool Mode_administrateur;
extern bool Resultat_carte;
extern bool Mode_secteur;
// Current keys
extern QString Id_prop_courant;
extern QString Cle_propriete;
extern QString No_presc_courant;
extern QString No_agence_courant;
extern QString No_act_documents;
extern QString Cle_courante;
extern QString Champ_cle_courant;
extern QString No_act_suivant;
extern QString No_rap_suivant;
extern QString No_act_transfert;
extern QString Id_prop_rattache;
extern QString Langue_prod;
// Provincial validation
extern QString Msg_erreur_sigga;
extern QString Msg_avert_sigga;
extern bool Valid_sigga_actif;
// Map
extern QString Theme_actif;
extern QString Layer_lot;
extern QString Layer_peuplement;
extern QString Layer_prescription;
extern QString Layer_travaux;
extern QString Layer_paf;
extern QString Layer_paie;
extern QString Layer_tco;
extern QString Layer_ppmv;
extern QString Layer_lot_reforme;
extern bool Raster_actif;
extern double Superficie_trouvee;
extern bool Item_associe;
extern QString Projection_choisie;
extern int Code_epsg_choisi;
extern QString Code_theme_choisi;
// Layout tools and printing
extern QString Nom_controle;
extern QString Guid_impression;
// Key of this run of the program, for the work tables that several workstations share.
extern QString Cle_session;

// Puts every variable back to its start value (tests, and nothing else).
void reset();

} // namespace Global_v
