/*
 * Builds the main window's menu bar from one static table whose rows give a nesting level, a
 * caption, an object name, an optional TF_main member function, hidden and disabled flags and an
 * optional shortcut. build walks the rows in order and keeps the open menu of each level. A row
 * followed by a deeper row, or one of the two names filled later, becomes a submenu that takes the
 * deeper rows after it. Any other row becomes an action that calls its member function on the
 * window. captionOf finds the shown caption of a command, and the table's order is the menus'
 * order.
 */
#include "shell/MainMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "shell/TF_main.h"

namespace MainMenu {

namespace {
// The table's fifth and sixth columns are hidden then disabled, so H and D share one value and
// only their column gives them meaning.
constexpr bool H = true;  // hidden
constexpr bool D = true;  // disabled
// V in either column leaves the item shown or enabled.
constexpr bool V = false; // visible / enabled
} // namespace

// The table is built once, on the first call, as a function-local static and is then shared by
// build and captionOf. Row order is menu order. A row's level may go only one step deeper than the
// row before it, because build finds a deeper row's menu in the slot the previous row filled; it
// may step back up by any amount.
const QVector<Item>& items()
{
    // Level 0 rows go on the bar. A row without a command either heads the rows below it, or
    // becomes an action with no connection, which does nothing when triggered (for example "Ajout
    // des polygones"). A row marked V still becomes unreachable when a menu above it is H: the
    // rows under "Contrôle" and "Traitements automatiques" are such. Two rows may share one
    // command: the hidden "Rechercherunchampdelaprescription2" calls the same function as its
    // visible row under "Facturation des travaux".
    static const QVector<Item> table{
        {0, "Plan de gestion", "Plandegestion3", nullptr, V, V, nullptr},
        {1, "Délimitation de la propriété forestière", "Dlimitationdelaproprit1", nullptr, V, V, nullptr},
        {2, "Délimiter les limites", "Dlimiterleslimites1", &TF_main::Dlimiterleslimites1Click, H, V, nullptr},
        {2, "Créer la propriété", "Crerlaproprit1", &TF_main::Crerlaproprit1Click, H, V, nullptr},
        {2, "Sauvegarder la propriété", "Sauvegarderlaproprit1", &TF_main::Sauvegarderlaproprit1Click, V, V, nullptr},
        {2, "Mettre à jour le cadastre en fonction du thème actif", "Mettreajourlecadastreenfonctionduthemeactif1",
         &TF_main::Mettreajourlecadastreenfonctionduthemeactif1Click, H, D, nullptr},
        {2, "Ajouter la fusion du thème actif dans la couche de lots", "Ajouterlafusionduthemeactifdanslacouchedelots1",
         &TF_main::Ajouterlafusionduthemeactifdanslacouchedelots1Click, H, D, nullptr},
        {1, "Préparation du plan d'aménagement", "Prparationduplandamnagement1", nullptr, V, V, nullptr},
        {2, "Création de la couche de base", "Mthodebasesurlaphotointerprtation1",
         &TF_main::Mthodebasesurlaphotointerprtation1Click, V, V, nullptr},
        {2, "Clip sur la carte écoforestière", "Mthodeconventionnelle1", &TF_main::Mthodeconventionnelle1Click, V, V, nullptr},
        {1, "Mise à jour du plan à partir du polygone sélectionné", "Misejourduplanpartirdupolygoneslectionn1",
         &TF_main::Misejourduplanpartirdupolygoneslectionn1Click, V, V, nullptr},
        {1, "Numérotation automatique des strates", "Numrotationautomatiquedesstrates1",
         &TF_main::Numrotationautomatiquedesstrates1Click, V, V, nullptr},
        {1, "Mettre de côté le plan de gestion actif", "Mettredectduplandegestion1",
         &TF_main::Mettredectduplandegestion1Click, V, V, nullptr},
        {1, "Récupérer un plan mis de côté", "Rcuprerunplanmisdect1", &TF_main::Rcuprerunplanmisdect1Click, V, V, nullptr},
        {1, "Intégration du plan à la couche de peuplements", "Plandegestion2", &TF_main::Plandegestion2Click, V, V, nullptr},
        {1, "Convertir la numérotation automatique en annotation", "Convertirlanumrotationautomatiqueenannotation1",
         &TF_main::Convertirlanumrotationautomatiqueenannotation1Click, V, V, nullptr},
        {1, "Création du clip sur le PPMV", "CrationduclipsurlePPMV1", &TF_main::CrationduclipsurlePPMV1Click, V, V, nullptr},
        {1, "Création de l'image pour le PAF", "CrationdelimagepourlePAF1", nullptr, V, V, nullptr},
        {2, "Image 1", "Image11", &TF_main::Image11Click, V, V, nullptr},
        {2, "Image 2", "Image21", &TF_main::Image21Click, V, V, nullptr},
        {2, "Image 3", "Image31", &TF_main::Image31Click, V, V, nullptr},
        {2, "Image 4", "Image41", &TF_main::Image41Click, V, V, nullptr},
        {1, "Impression des plans de gestion", "Plandegestion1", &TF_main::Plandegestion1Click, V, V, nullptr},
        {1, "Géoréférene d'une photo aérienne scannée", "Gorfrenedunephotoarienne1", nullptr, H, V, nullptr},
        {1, "Sauvegarde de la légende du PPMV", "SauvegardedelalgendeduPPMV1",
         &TF_main::SauvegardedelalgendeduPPMV1Click, H, V, nullptr},
        {1, "Charger la légende du PPMV", "ChargerlalgendeduPPMV1", &TF_main::ChargerlalgendeduPPMV1Click, V, V, nullptr},
        {1, "Préparation des fichiers RARU", "PrparationdesfichiersRARU1", &TF_main::PrparationdesfichiersRARU1Click, H, V, nullptr},
        {1, "Charger les WMS du MFFP", "ChargerlesWMSduMFFP1", &TF_main::ChargerlesWMSduMFFP1Click, H, V, nullptr},

        {0, "Relevés GPS", "RelevsGPS1", nullptr, V, V, nullptr},
        {1, "GPS Garmin", "GPSGarmin1", nullptr, V, V, nullptr},
        {2, "Exportation des items sélectionnés vers le GARMIN en format Track et GPX",
         "ExportationdesitemsslectionnsversleGARMIN1", &TF_main::ExportationdesitemsslectionnsversleGARMIN1Click, V, V, nullptr},
        {2, "Récupération des données (Garmin port serie 60Cx et moins)", "Rcuprationdesdonnes1",
         &TF_main::Rcuprationdesdonnes1Click, H, V, nullptr},
        {2, "Conversion des données en fichier SHP (MTM83)", "ConversiondesdonnesenfichierSHPMTM831",
         &TF_main::ConversiondesdonnesenfichierSHPMTM831Click, V, V, nullptr},
        {1, "Transfert du relevé vers les travaux prescrits", "Transfert1", &TF_main::Transfert1Click, V, V, "Ctrl+P"},
        {1, "Transfert du relevé vers les travaux réalisés", "Transfertdurelevverslestravauxraliss1",
         &TF_main::Transfertdurelevverslestravauxraliss1Click, V, V, "Ctrl+R"},
        {1, "Transfert du relevé vers un fichier temporaire", "Transfertdurelevversunfichiertemporaire1",
         &TF_main::Transfertdurelevversunfichiertemporaire1Click, V, V, "Ctrl+T"},
        {1, "Transfert de polygones sélectionnés vers.....", PolygonTransferMenuName, nullptr, V, V, "Ctrl+Z"},

        {0, "Facturation des travaux", "Facturationdestravaux1", nullptr, V, V, nullptr},
        {1, "Nouvelle facture de travaux", "Nouvellefacture1", &TF_main::Nouvellefacture1Click, V, V, nullptr},
        {1, "Nouvel envoi de prescription", "Envoideprescription1", &TF_main::Envoideprescription1Click, V, V, nullptr},
        {1, "Transfert de facture/prescription", "Transfertdefacture1", &TF_main::Transfertdefacture1Click, V, V, nullptr},
        {1, "Saisie des travaux en cours", "Saisiedestravauxencours1", &TF_main::Saisiedestravauxencours1Click, V, V, nullptr},
        {1, "Rechercher un champ de la prescription", "Rechercherunchampdelaprescription1",
         &TF_main::Rechercherunchampdelaprescription1Click, V, V, nullptr},
        {1, "Rechercher un champ du rapport d'exécution", "Rechercherunchampdurapportdexcution1",
         &TF_main::Rechercherunchampdurapportdexcution1Click, V, V, nullptr},

        {0, "Listes et rapport", "Listesetrapport1", nullptr, V, V, nullptr},
        {1, "Mise à jour de la table Liste_lot", "Mise1", &TF_main::Mise1Click, V, V, nullptr},
        {1, "Liste de propriétaires", "Listedepropritaires1", nullptr, V, V, nullptr},
        {2, "Générale", "Gnrale4", &TF_main::Gnrale4Click, V, V, nullptr},
        {2, "Actions", "Actions2", &TF_main::Actions2Click, V, V, nullptr},
        {2, "Abonnés au journal", "Abonnsaujournal2", &TF_main::Abonnsaujournal2Click, V, V, nullptr},
        {2, "Etiquettes", "Etiquettes1", &TF_main::Etiquettes1Click, V, V, nullptr},
        {2, "Lettre personnalisées", "Lettrepersonnalises1", nullptr, V, V, nullptr},
        {3, "Générale", "Gnrale3", &TF_main::Gnrale3Click, V, V, nullptr},
        {3, "Convocation ", "Convocation1", &TF_main::Convocation1Click, V, V, nullptr},
        {3, "Dividendes", "Dividendes2", &TF_main::Dividendes2Click, V, V, nullptr},
        {1, "Liste des propriétés", "Listedesproprits1", nullptr, V, V, nullptr},
        {2, "Générales", "Gnrales3", &TF_main::Gnrales3Click, V, V, nullptr},
        {2, "Convention", "Convention2", &TF_main::Convention2Click, V, V, nullptr},
        {2, "Etiquettes de dossier", "Etiquettesdedossier2", &TF_main::Etiquettesdedossier2Click, V, V, nullptr},
        {2, "Lettre personnalisée", "Lettrepersonnalise2", nullptr, V, V, nullptr},
        {3, "Renouvellement de conventions", "Renouvellementdeconventions2",
         &TF_main::Renouvellementdeconventions2Click, V, V, nullptr},
        {1, "Liste des peuplements", "Listedespeuplements2", &TF_main::Listedespeuplements2Click, V, V, nullptr},
        {1, "Liste des prescriptions", "Listedesprescriptions1", nullptr, V, V, nullptr},
        {2, "Générales", "Gnrales4", &TF_main::Gnrales4Click, V, V, nullptr},
        {2, "Lettre personnalisée", "Lettrepersonnalise3", nullptr, V, V, nullptr},
        {3, "Participation du propriétaire", "Participationdupropritaire2",
         &TF_main::Participationdupropritaire2Click, V, V, nullptr},
        {1, "Liste des rapports d'exécution", "Listedesrapportsdexcution1",
         &TF_main::Listedesrapportsdexcution1Click, V, V, nullptr},
        {1, "Liste des travaux", "Listedestravaux1", nullptr, V, V, nullptr},
        {2, "Suivi des travaux", "Suividestravaux1", &TF_main::Suividestravaux1Click, V, V, nullptr},
        {2, "Suivi comparatif", "Suivicomparatif2", &TF_main::Suivicomparatif2Click, V, V, nullptr},
        {2, "Sommaire par no. de producteur", "Sommaireparnodeproducteur1",
         &TF_main::Sommaireparnodeproducteur1Click, V, V, nullptr},
        {2, "Sommaire par technicien", "Sommairepartechnicien2", &TF_main::Sommairepartechnicien2Click, V, V, nullptr},
        {2, "Compte rendu par activité", "Compterenduparactivit2", &TF_main::Compterenduparactivit2Click, V, V, nullptr},
        {2, "Détail par facture", "Dtailparfacture2", &TF_main::Dtailparfacture2Click, V, V, nullptr},
        {2, "Historique de parcelle", "Historiquedeparcelle2", &TF_main::Historiquedeparcelle2Click, V, V, nullptr},
        {2, "Prévus au plan d'aménagement", "Prvusauplandamnagement2", &TF_main::Prvusauplandamnagement2Click, V, V, nullptr},
        {2, "En cours", "Encours2", &TF_main::Encours2Click, V, V, nullptr},
        {2, "Lettre personnalisée", "Lettrepersonnalise4", nullptr, V, V, nullptr},
        {3, "Travaux facturés", "Travauxfacturs2", &TF_main::Travauxfacturs2Click, V, V, nullptr},
        {1, "Liste de plants", "Listedeplants1", nullptr, V, V, nullptr},
        {2, "Par type de plant", "Partypedeplant1", &TF_main::Partypedeplant1Click, V, V, nullptr},
        {2, "Facturés par code de stock", "Factursparcodedestock1", &TF_main::Factursparcodedestock1Click, V, V, nullptr},
        {1, "Sélection Multiple", "SlectionMultiple2", &TF_main::SlectionMultiple2Click, V, V, nullptr},
        {1, "Imprimer la fenêtre de vue", "Jpeg1", &TF_main::Jpeg1Click, V, V, nullptr},

        {0, "Impression des rapports techniques", "Impressiondesrapportstechniques1", nullptr, V, V, nullptr},
        {1, "Prescriptions/Rapports d'exécution", "PrescriptionsRapportsdexcution1",
         &TF_main::PrescriptionsRapportsdexcution1Click, V, V, nullptr},
        {1, "Formulaire de visite", "Formulairedevisite1", &TF_main::Formulairedevisite1Click, V, V, nullptr},
        {1, "Rapport de l'ingénieur", "Rapportdelingnieur1", &TF_main::Rapportdelingnieur1Click, V, V, nullptr},
        {1, "Formulaire d'enregistrement", "Formulairedenregistrement1", &TF_main::Formulairedenregistrement1Click, V, V, nullptr},

        {0, "Utilitaires", "Utilitaires1", nullptr, V, V, nullptr},
        {1, "Appliquer la configuration de base pour la carte", "Appliquerlaconfigurationdebasepourlacarte1",
         &TF_main::Appliquerlaconfigurationdebasepourlacarte1Click, H, V, nullptr},
        {1, "Annuler la configuration de base de la carte", "Annulerlaconfigurationdebase1",
         &TF_main::Annulerlaconfigurationdebase1Click, H, V, nullptr},
        {1, "Gestion des constantes", "Gestiondesconstantes1", &TF_main::Gestiondesconstantes1Click, V, V, nullptr},
        {1, "Gestion des paramètres géomatiques", "Gestiondesparamtresgomatiques1",
         &TF_main::Gestiondesparamtresgomatiques1Click, V, V, nullptr},
        {1, "Gestion des fenêtres de choix", "Gestiondesfentresdechoix1", &TF_main::Gestiondesfentresdechoix1Click, V, V, nullptr},
        {1, "Gestion du dictionnaire des travaux", "Gestiondudictionnairedestravaux1",
         &TF_main::Gestiondudictionnairedestravaux1Click, V, V, nullptr},
        {1, "Gestion des prescriptions type", "Gestiondesprescriptionstype1",
         &TF_main::Gestiondesprescriptionstype1Click, V, V, nullptr},
        {1, "Gestion des rapports d'exécution type", "Gestiondesrapportdexcutiontype1",
         &TF_main::Gestiondesrapportdexcutiontype1Click, V, D, nullptr},
        {1, "Exporter la sélection", "Exporterlaslection1", &TF_main::Exporterlaslection1Click, H, V, nullptr},
        {1, "Importation et projection", "Importationetprojection1", &TF_main::Importationetprojection1Click, H, V, nullptr},
        {1, "Programmation des travaux", "Programmationdestravaux1", &TF_main::Programmationdestravaux1Click, V, V, nullptr},
        {1, "Fermeture de l'année", "Fermeturedelanne1", &TF_main::Fermeturedelanne1Click, V, V, nullptr},
        {1, "Maintenance SIGGA", "MaintenanceSIGGA1", &TF_main::MaintenanceSIGGA1Click, V, V, nullptr},
        {1, "Actualiser les archives", "Actualiserlesarchives1", &TF_main::Actualiserlesarchives1Click, V, V, nullptr},
        {1, "Géomatique", "Gomatique1", nullptr, H, V, nullptr},
        {2, "Création d'un plan de sondage systématique", "Crationdunplandesondagesystmatique1",
         &TF_main::Crationdunplandesondagesystmatique1Click, H, V, nullptr},
        {2, "Création de virées continues", "Crationdunvirescontinue1", &TF_main::Crationdunvirescontinue1Click, H, V, nullptr},
        {2, "Calcul de dimension de ponceau", "Calculdedimensiondeponceau1",
         &TF_main::Calculdedimensiondeponceau1Click, H, V, nullptr},
        {2, "Association des polygones de travaux (Historique)", "AssociationdespolygonesdetravauxHistorique1",
         &TF_main::AssociationdespolygonesdetravauxHistorique1Click, V, V, nullptr},
        {1, "Conversion", "Conversion1", nullptr, V, V, nullptr},
        {2, "SHP en Couche Réseau (MDB)", "SHP1", &TF_main::SHP1Click, V, V, nullptr},
        {2, "Couche Réseau en SHP", "CoucheRseauenSHP1", &TF_main::CoucheRseauenSHP1Click, V, V, nullptr},
        {2, "Ajouter un fichier SHP à une couche réseaux existante", "AjouterunfichierSHPunecoucherseauxexistante1",
         &TF_main::AjouterunfichierSHPunecoucherseauxexistante1Click, V, V, nullptr},
        {2, "Fichier BMP --> JPEG", "FichierBMPJPEG1", &TF_main::FichierBMPJPEG1Click, V, V, nullptr},
        {2, "Fichier de ligne en polygones prescrits", "Fichierdeligneenpolygoneprescrits1",
         &TF_main::Fichierdeligneenpolygoneprescrits1Click, V, V, nullptr},
        {2, "Fichier de ligne en polygones exécutés", "Fichierdeligneenpolygoneexcuts1",
         &TF_main::Fichierdeligneenpolygoneexcuts1Click, V, V, nullptr},
        {2, "Fichier de points en polygones prescrits", "Ficherdepointsenpolygonesprescrits1",
         &TF_main::Ficherdepointsenpolygonesprescrits1Click, V, V, nullptr},
        {2, "Fichier de points en polygones exécutés", "Fichierdepointsenpolygonesexcuts1",
         &TF_main::Fichierdepointsenpolygonesexcuts1Click, V, V, nullptr},
        {2, "Création de la couche annuelle des travaux - Agence du BSL", "Crationdelacoucheannuelledestravauxpourlagence1",
         &TF_main::Crationdelacoucheannuelledestravauxpourlagence1Click, V, V, nullptr},
        {2, "Création de la couche des paf - Agence BSL", "Crationdelacouchedespafpourlagence1",
         &TF_main::Crationdelacouchedespafpourlagence1Click, V, V, nullptr},
        {2, "Création de la couche annuelle des travaux - Agence Gaspésie", "Agencegaspesie1",
         &TF_main::Agencegaspesie1Click, V, V, nullptr},
        {2, "Création de la couche annuelle des PAF - Agence Gaspésie", "Agencegaspesiepaf1",
         &TF_main::Agencegaspesiepaf1Click, V, V, nullptr},
        {2, "Création de la couche annuelle pour le MFFP (pilote)", AgencyMenuName, nullptr, V, V, nullptr},
        {1, "Rechercher un champ de la prescription", "Rechercherunchampdelaprescription2",
         &TF_main::Rechercherunchampdelaprescription1Click, H, V, nullptr},
        {1, "Rechercher un champ du rapport d'exécution", "Rechercherunchampdurapportdexcution2",
         &TF_main::Rechercherunchampdurapportdexcution1Click, H, V, nullptr},
        {1, "Vider les tables temporaires pour impressions", "Viderlestablestemporairespourimpressions1",
         &TF_main::Viderlestablestemporairespourimpressions1Click, V, V, nullptr},
        {1, "Formulaires Kizeo", "FormulairesKizeo1", nullptr, V, V, nullptr},
        {2, "Mettre à jour les listes de choix Kizeo", "MettrejourleslistesdechoixKizeo1",
         &TF_main::MettrejourleslistesdechoixKizeo1Click, V, V, nullptr},

        {0, "Traitements automatiques", "Traitementsautomatiques1", nullptr, H, V, nullptr},
        {1, "Ajout des polygones", "Ajoutdespolygones1", nullptr, V, V, nullptr},
        {1, "Enregister", "Enregister1", nullptr, V, V, nullptr},

        {0, "Tests d'intégrité", "Testsdintgrit1", nullptr, H, V, nullptr},
        {1, "Détection des doublons", "Dtectiondesdoublons1", nullptr, V, V, nullptr},
        {1, "Détection des ajouts manquants", "Dtectiondesajoutsmanquants1", nullptr, H, V, nullptr},
        {1, "Détection des polygones manquants", "Dtectiondespolygonesmanquants1", nullptr, H, V, nullptr},
        {1, "Élimination des polygone < 0.01", "Liminationdespolygone0011", nullptr, V, V, nullptr},

        {0, "Contrôle", "Contrle1", nullptr, H, V, nullptr},
        {1, "Prochain", "Prochain1", &TF_main::Button2Click, V, V, "Ctrl+Q"},
        {1, "Précédent", "Prcdent1", nullptr, V, V, "Ctrl+A"},
        {1, "Ajout", "Ajout2", nullptr, V, V, "F1"},
        {1, "Substitué", "Substitu1", nullptr, V, V, "F2"},
        {1, "Fractionner", "Fractionner1", nullptr, V, V, "F3"},
        {1, "Enregistrer", "Enregistrer1", nullptr, V, V, "F4"},
        {1, "Enregistrer tout", "Enregistrertout1", nullptr, V, V, "F5"},

        {0, "Planificateur", "Planificateur1", nullptr, V, V, nullptr},
        {1, "Devis d'opération", "Devisdopration2", &TF_main::Devisdopration2Click, V, V, nullptr},
    };
    // The reference stays valid for the life of the program, since it refers to the static.
    return table;
}

// Scans the rows in table order and gives the caption of the first row whose command matches and
// which is not itself hidden, or an empty string when none does. The hidden row
// Rechercherunchampdelaprescription2 is skipped, so that command yields "Rechercher un champ de la
// prescription" from its shown row. Only the row's own flag is checked, so Button2Click yields
// "Prochain" even though its "Contrôle" menu is hidden.
QString captionOf(Command command)
{
    // The caption is stored as UTF-8 bytes, hence fromUtf8, which keeps accented letters such as
    // the é of "Délimitation".
    for (const Item& item : items())
        if (item.command == command && !item.hidden) return QString::fromUtf8(item.caption);
    return {};
}

namespace {

// Why a command shown greyed for good is not offered: its hint says so after its name.
QString whyNotOffered(const char* name)
{
    // Matching is on the row's object name, not its caption. Only this disabled row has a reason
    // to show.
    if (qstrcmp(name, "Gestiondesrapportdexcutiontype1") == 0)
        return QStringLiteral("Non offert : les rapports d'exécution type sont les lignes de la table Fiche_ty,\n"
                              "qui vient avec la base de données ; le bouton « Automatique » du rapport\n"
                              "d'exécution reprend leurs valeurs.");
    // An empty result tells build to set no hint, so any other disabled row is only greyed.
    return {};
}

} // namespace

// Creates every menu and action with its parent widget as owner, so the bar and its menus own all
// of them. Each action's trigger is tied to window and is dropped when window is destroyed. Called
// once per bar; a second call would add a second set of items.
void build(QMenuBar* bar, TF_main* window)
{
    // Rows are read by index because each step looks ahead to the next row's level.
    const QVector<Item>& table = items();
    // The menu that receives the items of each level; entry 0 is the bar itself.
    QVector<QWidget*> parents{bar};
    // Whether the item of each level above is hidden: the keys of a hidden menu's items reach nothing.
    QVector<bool> hiddenAbove;
    // One pass in table order. The row's position and the two level-indexed vectors alone decide
    // where each item goes.
    for (int i = 0; i < table.size(); ++i) {
        const Item& item = table[i];
        // Cutting the list back to this row's level drops the menus of deeper levels that have
        // closed. After "Image 4" at level 2, the level-1 row "Impression des plans de gestion"
        // leaves parents as {bar, "Plan de gestion" menu}, so it lands in that menu.
        parents.resize(item.level + 1);
        // Kept the same length as parents, so entry level - 1 always holds the flag of the last
        // row one level up.
        hiddenAbove.resize(item.level + 1);
        // Hidden state passes down every level. For example, "Prochain" is V, but its parent
        // "Contrôle" is H, so it is unreachable, and so is any row nested below it.
        const bool unreachable = item.hidden || (item.level > 0 && hiddenAbove[item.level - 1]);
        // Stored so that this row's own children, read next, see it as their parent's flag.
        hiddenAbove[item.level] = unreachable;
        QWidget* parent = parents[item.level];
        // The last row has no row after it and so never heads a menu.
        const bool hasChildren = i + 1 < table.size() && table[i + 1].level > item.level;
        // These two names, from the header, always get a menu, even with no rows below them. Such
        // a menu starts empty and its entry is placed on its parent like any other.
        const bool filledLater = qstrcmp(item.name, AgencyMenuName) == 0 || qstrcmp(item.name, PolygonTransferMenuName) == 0;
        QAction* action = nullptr;
        if (hasChildren || filledLater) {
            // The menu's QObject parent is the bar or the enclosing menu, which then owns and
            // deletes it.
            auto* menu = new QMenu(QString::fromUtf8(item.caption), parent);
            // The suffix gives the QMenu widget a name apart from its menu action, which takes the
            // plain row name further down. A lookup by the plain name therefore finds the action,
            // and one with "_menu" finds the menu.
            menu->setObjectName(QString::fromUtf8(item.name) + QStringLiteral("_menu"));
            // A command greyed during a record's edit says why in its hint.
            menu->setToolTipsVisible(true);
            // The submenu's entry in its parent is this action. The flags, hint and shortcut set
            // below apply to that entry: hiding it hides the whole submenu.
            action = menu->menuAction();
            // Since parents was just cut to level + 1 entries, the new menu lands at index level +
            // 1. That is where the following deeper rows look for their parent.
            parents.append(menu);
        } else {
            // Owned by the enclosing menu or bar. Leaf rows never take a slot in parents, so a row
            // deeper than a leaf would find no menu.
            action = new QAction(QString::fromUtf8(item.caption), parent);
            if (item.command) {
                const Command command = item.command;
                // The command is copied into the lambda as a pointer to member and called on
                // window. Rows with a null command get no connection at all.
                QObject::connect(action, &QAction::triggered, window, [window, command] { (window->*command)(); });
            }
        }
        // Both leaves and menu entries carry the row name, which other code can find by object
        // name.
        action->setObjectName(QString::fromUtf8(item.name));
        action->setVisible(!item.hidden);
        // A disabled submenu entry greys the entry and cannot be opened. "Gestion des rapports
        // d'exécution type" is V and D, so it is shown but greyed.
        action->setEnabled(!item.disabled);
        // Only disabled rows get a hint. For a row under a menu, the tooltip shows because build
        // turned on its parent menu's tooltips.
        if (item.disabled) {
            const QString why = whyNotOffered(item.name);
            if (!why.isEmpty()) {
                // The tooltip repeats the caption before the reason. For "Gestion des rapports
                // d'exécution type" it reads the caption, a line break, then the three lines about
                // Fiche_ty.
                action->setToolTip(action->text() + QLatin1Char('\n') + why);
                // The status tip carries the reason alone; the window's status bar shows it while
                // the pointer is on the item.
                action->setStatusTip(why);
            }
        }
        // Shortcut texts are plain ASCII such as "Ctrl+P" or "F4", hence fromLatin1. A menu entry
        // may carry one too, as "Transfert de polygones sélectionnés vers....." carries Ctrl+Z.
        if (item.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
        // An unreachable action's key is limited to the widget holding it, and a hidden menu never
        // gets focus. So the F1 to F5 and Ctrl+Q/Ctrl+A keys of the hidden "Contrôle" rows do not
        // fire from the window, where reachable shortcuts keep their default window-wide scope.
        if (unreachable) action->setShortcutContext(Qt::WidgetShortcut);
        // Entry 0 of parents is the bar and every later entry is a menu created above, so the
        // static_cast holds. Each item is appended, so items appear in table order within their
        // parent.
        if (auto* bar0 = qobject_cast<QMenuBar*>(parent))
            bar0->addAction(action);
        else
            static_cast<QMenu*>(parent)->addAction(action);
    }
}

} // namespace MainMenu
