#include "sheets/TInfo_prod.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "sheets/Form_tools_g.h"
#include "sheets/LayoutFile.h"
#include "sheets/OwnerLots.h"
#include "sheets/SheetWidgets.h"
#include "shell/Global_v.h"
#include "shell/PickLists.h"
#include "shell/TDataModule1.h"
#include "shell/TSelect_mult.h"

TInfo_prod* Info_prod = nullptr;

namespace {

using SheetBuilder::Control;
using Kind = SheetBuilder::Kind;

// name, kind, parent, geometry, caption or field, tab, field, source
const QVector<Control>& controls()
{
    static const QVector<Control> rows = {
        {"GroupBox1", Kind::GroupBox, "", {0, 0, 620, 176}, "Information sur le propriétaire"},
        {"L_1", Kind::Label, "GroupBox1", {8, 20, 60, 16}, "No.act."},
        {"E_1", Kind::Edit, "GroupBox1", {70, 18, 50, 20}, "NO_ACT", 0},
        {"L_2", Kind::Label, "GroupBox1", {130, 20, 80, 16}, "Nom, prénom"},
        {"E_2", Kind::Edit, "GroupBox1", {210, 18, 220, 20}, "NOM_PROD", 1},
        {"L_3", Kind::Label, "GroupBox1", {8, 44, 60, 16}, "Adresse"},
        {"E_3", Kind::Edit, "GroupBox1", {70, 42, 200, 20}, "ADRESSE", 2},
        {"L_4", Kind::Label, "GroupBox1", {276, 44, 40, 16}, "Ville"},
        {"E_4", Kind::Edit, "GroupBox1", {316, 42, 114, 20}, "MUNICIP", 3},
        {"L_5", Kind::Label, "GroupBox1", {8, 68, 70, 16}, "Code postal"},
        {"E_5", Kind::Edit, "GroupBox1", {80, 66, 60, 20}, "CODE_POST", 4},
        {"L_6", Kind::Label, "GroupBox1", {146, 68, 40, 16}, "N.A.S"},
        {"E_6", Kind::Edit, "GroupBox1", {186, 66, 84, 20}, "NAS", 5},
        {"L_7", Kind::Label, "GroupBox1", {276, 68, 100, 16}, "Date de naissance"},
        {"E_7", Kind::DateEdit, "GroupBox1", {376, 66, 54, 20}, "DATE_NAIS", 6},
        {"L_8", Kind::Label, "GroupBox1", {8, 92, 50, 16}, "Profil"},
        {"E_8", Kind::DictCombo, "GroupBox1", {60, 90, 110, 20}, "OCCUPATION", 7},
        {"L_9", Kind::Label, "GroupBox1", {176, 92, 80, 16}, "Représentant"},
        {"E_9", Kind::Edit, "GroupBox1", {256, 90, 174, 20}, "REPRES", 8},
        {"L_10", Kind::Label, "GroupBox1", {8, 116, 80, 16}, "No. de prod."},
        {"E_10", Kind::Edit, "GroupBox1", {88, 114, 82, 20}, "NO_PROD", 9},
        {"L_11", Kind::Label, "GroupBox1", {176, 116, 44, 16}, "Statut "},
        {"E_11", Kind::DictCombo, "GroupBox1", {220, 114, 90, 20}, "STATUT", 10},
        {"L_11a", Kind::Label, "GroupBox1", {316, 116, 30, 16}, "Date"},
        {"E_11a", Kind::DateEdit, "GroupBox1", {346, 114, 84, 20}, "DATE_STAT", 11},
        {"L_12", Kind::Label, "GroupBox1", {8, 140, 44, 16}, "E-mail"},
        {"E_12", Kind::Edit, "GroupBox1", {56, 138, 180, 20}, "EMAIL", 12},
        {"E_20", Kind::CheckBox, "GroupBox1", {244, 140, 130, 16}, "Abonné au journal ", 13, "ABON_JOURN"},
        {"L_NEQ", Kind::Label, "GroupBox1", {380, 140, 50, 16}, "No. NEQ"},
        {"E_NEQ", Kind::Edit, "GroupBox1", {430, 138, 90, 20}, "", 14},
        {"L_13", Kind::Label, "GroupBox1", {440, 20, 70, 16}, "Résidence"},
        {"E_13", Kind::Edit, "GroupBox1", {510, 18, 100, 20}, "TEL_RES", 15},
        {"L_14", Kind::Label, "GroupBox1", {440, 44, 70, 16}, "Bureau"},
        {"E_14", Kind::Edit, "GroupBox1", {510, 42, 100, 20}, "TEL_BUR", 16},
        {"L_15", Kind::Label, "GroupBox1", {440, 68, 70, 16}, "Cellulaire"},
        {"E_15", Kind::Edit, "GroupBox1", {510, 66, 100, 20}, "TEL_CEL", 17},
        {"L_16", Kind::Label, "GroupBox1", {440, 92, 70, 16}, "Fax"},
        {"E_16", Kind::Edit, "GroupBox1", {510, 90, 100, 20}, "TEL_FAX", 18},
        {"L_17", Kind::Label, "GroupBox1", {440, 116, 70, 16}, "Représentant"},
        {"E_17", Kind::Edit, "GroupBox1", {510, 114, 100, 20}, "TEL_REP", 19},
        {"L_18", Kind::Label, "GroupBox1", {8, 160, 40, 14}, "Autre"},
        {"E_18", Kind::Edit, "GroupBox1", {56, 158, 150, 16}, "AUTRE1", 20},
        {"L_19", Kind::Label, "GroupBox1", {212, 160, 40, 14}, "Autre"},
        {"E_19", Kind::Edit, "GroupBox1", {256, 158, 150, 16}, "AUTRE2", 21},
        {"DBNavigator1", Kind::Navigator, "", {0, 178, 240, 22}, ""},
        {"SpeedButton1", Kind::Button, "", {244, 178, 60, 22}, "No.act"},

        {"TabbedNotebook1", Kind::Tabs, "", {0, 204, 620, 460}, ""},
        {"Page0", Kind::Page, "TabbedNotebook1", {}, "Liste des lots"},
        {"wwDBGrid1", Kind::Grid, "Page0", {0, 0, 614, 330}, "", -1, "", "wwInf_prop"},
        {"Button_reorg", Kind::Button, "Page0", {4, 336, 360, 22}, "Réorganisation locale des lots par propriété forestière"},
        {"Page1", Kind::Page, "TabbedNotebook1", {}, "Gestion des lots"},
        {"GroupBox2", Kind::GroupBox, "Page1", {0, 0, 300, 200}, "Informations sur le lot"},
        {"L_30", Kind::Label, "GroupBox2", {8, 20, 70, 16}, "No.prop."},
        {"E_30", Kind::Edit, "GroupBox2", {90, 18, 40, 20}, "NO_PROP", 0, "", "wwInf_prop"},
        {"L_31", Kind::Label, "GroupBox2", {8, 44, 70, 16}, "Cadastre"},
        {"E_31", Kind::LookupCombo, "GroupBox2", {90, 42, 80, 20}, "UNITE_C", 1, "", "wwInf_prop"},
        {"L_32", Kind::Label, "GroupBox2", {176, 44, 40, 16}, "Rang"},
        {"E_32", Kind::LookupCombo, "GroupBox2", {216, 42, 76, 20}, "RANG", 2, "", "wwInf_prop"},
        {"L_33", Kind::Label, "GroupBox2", {8, 68, 70, 16}, "Lot / Id"},
        {"E_33", Kind::Edit, "GroupBox2", {90, 66, 80, 20}, "LOT", 3, "", "wwInf_prop"},
        {"L_34", Kind::Label, "GroupBox2", {8, 92, 80, 16}, "Municipalité"},
        {"E_34", Kind::LookupCombo, "GroupBox2", {90, 90, 80, 20}, "MUNICIP", 4, "", "wwInf_prop"},
        {"L_35", Kind::Label, "GroupBox2", {8, 116, 70, 16}, "U.Aménag."},
        {"E_35", Kind::Edit, "GroupBox2", {90, 114, 60, 20}, "UNITE_A", 5, "", "wwInf_prop"},
        {"L_36", Kind::Label, "GroupBox2", {156, 116, 70, 16}, "Unité éval."},
        {"E_36", Kind::Edit, "GroupBox2", {226, 114, 66, 20}, "U_EVAL", 6, "", "wwInf_prop"},
        {"L_37", Kind::Label, "GroupBox2", {8, 140, 70, 16}, "Autre"},
        {"E_37", Kind::Edit, "GroupBox2", {90, 138, 200, 20}, "AUTRE1", 7, "", "wwInf_prop"},
        {"E_38", Kind::CheckBox, "GroupBox2", {8, 166, 90, 16}, "Certifié", 8, "CERTIFIE", "wwInf_prop"},
        {"E_39", Kind::CheckBox, "GroupBox2", {110, 166, 90, 16}, "$FSC", 9, "TAXE_CERT", "wwInf_prop"},
        {"GroupBox3", Kind::GroupBox, "Page1", {304, 0, 306, 92}, "Superficies"},
        {"L_40", Kind::Label, "GroupBox3", {8, 20, 60, 16}, "Boisée"},
        {"E_40", Kind::Edit, "GroupBox3", {80, 18, 60, 20}, "SUP_B", 10, "", "wwInf_prop"},
        {"L_41", Kind::Label, "GroupBox3", {150, 20, 80, 16}, "Aménagement"},
        {"E_41", Kind::Edit, "GroupBox3", {234, 18, 60, 20}, "SUP_A", 11, "", "wwInf_prop"},
        {"L_42", Kind::Label, "GroupBox3", {8, 44, 60, 16}, "Réserve"},
        {"E_42", Kind::Edit, "GroupBox3", {80, 42, 60, 20}, "SUP_R", 12, "", "wwInf_prop"},
        {"L_43", Kind::Label, "GroupBox3", {150, 44, 80, 16}, "Productive"},
        {"E_43", Kind::Edit, "GroupBox3", {234, 42, 60, 20}, "SUP_P", 13, "", "wwInf_prop"},
        {"L_44", Kind::Label, "GroupBox3", {8, 68, 60, 16}, "Totale"},
        {"E_44", Kind::Edit, "GroupBox3", {80, 66, 60, 20}, "SUP_T", 14, "", "wwInf_prop"},
        {"L_45", Kind::Label, "GroupBox3", {150, 68, 80, 16}, "Altitude"},
        {"E_45", Kind::Edit, "GroupBox3", {234, 66, 60, 20}, "ALTITUDE", 15, "", "wwInf_prop"},
        {"GroupBox6", Kind::GroupBox, "Page1", {304, 94, 120, 72}, "SIGGA"},
        {"E_70", Kind::CheckBox, "GroupBox6", {8, 30, 108, 16}, "Jamais associé", 16, "SIGGA", "wwInf_prop"},
        {"GroupBox7", Kind::GroupBox, "Page1", {428, 94, 182, 72}, "Responsable"},
        {"E_71", Kind::Edit, "GroupBox7", {8, 20, 166, 20}, "RESPONSAB", 17, "", "wwInf_prop"},
        {"E_72", Kind::Edit, "GroupBox7", {8, 44, 166, 20}, "AUTRE2", 18, "", "wwInf_prop"},
        {"DBNavigator2", Kind::Navigator, "Page1", {304, 172, 200, 22}, "", -1, "", "wwInf_prop"},
        {"Button_transfert", Kind::Button, "Page1", {508, 172, 72, 22}, "Transfert"},
        {"Button_D", Kind::Button, "Page1", {584, 172, 24, 22}, "D"},
        {"GroupBox4", Kind::GroupBox, "Page1", {0, 198, 610, 116}, "Information sur la convention, le statut et la certification"},
        {"L_46", Kind::Label, "GroupBox4", {8, 20, 100, 16}, "Date de signature"},
        {"E_46", Kind::DateEdit, "GroupBox4", {108, 18, 90, 20}, "DATE_SIGN", 19, "", "wwInf_prop"},
        {"L_47", Kind::Label, "GroupBox4", {8, 44, 100, 16}, "Date d'échéance"},
        {"E_47", Kind::DateEdit, "GroupBox4", {108, 42, 90, 20}, "DATE_ECHE", 20, "", "wwInf_prop"},
        {"L_55", Kind::Label, "GroupBox4", {8, 68, 100, 16}, "Résiliation"},
        {"E_55", Kind::DateEdit, "GroupBox4", {108, 66, 90, 20}, "DATE_RESI", 21, "", "wwInf_prop"},
        {"L_48", Kind::Label, "GroupBox4", {8, 92, 100, 16}, "Tenure"},
        {"E_48", Kind::DictCombo, "GroupBox4", {108, 90, 90, 20}, "TENURE", 22, "", "wwInf_prop"},
        {"L_56", Kind::Label, "GroupBox4", {206, 20, 104, 16}, "Date de début enr."},
        {"E_56", Kind::DateEdit, "GroupBox4", {310, 18, 90, 20}, "DATE_DEB_S", 23, "", "wwInf_prop"},
        {"L_57", Kind::Label, "GroupBox4", {206, 44, 104, 16}, "Date de fin"},
        {"E_57", Kind::DateEdit, "GroupBox4", {310, 42, 90, 20}, "DATE_FIN_S", 24, "", "wwInf_prop"},
        {"L_58", Kind::Label, "GroupBox4", {206, 68, 104, 16}, "Date début certf."},
        {"E_58", Kind::DateEdit, "GroupBox4", {310, 66, 90, 20}, "DATE_DEB_C", 25, "", "wwInf_prop"},
        {"L_59", Kind::Label, "GroupBox4", {206, 92, 104, 16}, "Date de fin "},
        {"E_59", Kind::DateEdit, "GroupBox4", {310, 90, 90, 20}, "DATE_FIN_C", 26, "", "wwInf_prop"},
        {"L_69", Kind::Label, "GroupBox4", {412, 20, 100, 16}, "(conv.unif)"},
        {"L_60", Kind::Label, "GroupBox4", {412, 44, 100, 16}, "Date de signature"},
        {"E_60", Kind::DateEdit, "GroupBox4", {512, 42, 90, 20}, "DATE_SIG_U", 27, "", "wwInf_prop"},
        {"L_61", Kind::Label, "GroupBox4", {412, 68, 100, 16}, "Résiliation"},
        {"E_61", Kind::DateEdit, "GroupBox4", {512, 66, 90, 20}, "DATE_RES_U", 28, "", "wwInf_prop"},
        {"GroupBox5", Kind::GroupBox, "Page1", {0, 316, 610, 116}, "Autres informations"},
        {"L_50", Kind::Label, "GroupBox5", {8, 20, 70, 16}, "No. de PAF"},
        {"E_50", Kind::Edit, "GroupBox5", {80, 18, 80, 20}, "NO_PLAN_G", 29, "", "wwInf_prop"},
        {"L_51", Kind::Label, "GroupBox5", {170, 20, 60, 16}, "Valide"},
        {"E_51", Kind::DateEdit, "GroupBox5", {230, 18, 80, 20}, "DATE_PSG", 30, "", "wwInf_prop"},
        {"L_62", Kind::Label, "GroupBox5", {8, 44, 70, 16}, "Zone"},
        {"E_62", Kind::DictCombo, "GroupBox5", {80, 42, 80, 20}, "ZONE", 31, "", "wwInf_prop"},
        {"L_63", Kind::Label, "GroupBox5", {170, 44, 60, 16}, "Région"},
        {"E_63", Kind::Edit, "GroupBox5", {230, 42, 80, 20}, "REG_ECOL", 32, "", "wwInf_prop"},
        {"L_64", Kind::Label, "GroupBox5", {8, 68, 70, 16}, "Échelle"},
        {"E_64", Kind::DictCombo, "GroupBox5", {80, 66, 80, 20}, "ECHELLE", 33, "", "wwInf_prop"},
        {"L_65", Kind::Label, "GroupBox5", {170, 68, 60, 16}, "Feuillet"},
        {"E_65", Kind::DictCombo, "GroupBox5", {230, 66, 80, 20}, "FEUILLET", 34, "", "wwInf_prop"},
        {"L_52", Kind::Label, "GroupBox5", {8, 92, 70, 16}, "Photo 1"},
        {"E_52", Kind::Edit, "GroupBox5", {80, 90, 80, 20}, "NO_PHOTO1", 35, "", "wwInf_prop"},
        {"L_53", Kind::Label, "GroupBox5", {170, 92, 60, 16}, "Anc.no.lot"},
        {"E_53", Kind::Edit, "GroupBox5", {230, 90, 80, 20}, "NO_PHOTO2", 36, "", "wwInf_prop"},
        {"E_54", Kind::RadioGroup, "GroupBox5", {320, 12, 282, 98}, "Statut du PAF", 37, "STATUT_PAF", "wwInf_prop"},
        {"Page2", Kind::Page, "TabbedNotebook1", {}, "Gestion des actions"},
        {"wwDBGrid3", Kind::Grid, "Page2", {0, 0, 614, 320}, "", -1, "", "wwAction_p"},
        {"DBNavigator3", Kind::Navigator, "Page2", {0, 326, 240, 22}, "", -1, "", "wwAction_p"},
        {"Page3", Kind::Page, "TabbedNotebook1", {}, "Remarques"},
        {"Memo1", Kind::Memo, "Page3", {0, 0, 400, 340}, "MEMO_GEN", -1, "", "mem_prop"},
        {"Button_ajout", Kind::Button, "Page3", {406, 250, 200, 22}, "Ajouter le texte du mot clé"},
        {"Button_sauve", Kind::Button, "Page3", {406, 276, 200, 22}, "Sauvegarder"},
        {"Page4", Kind::Page, "TabbedNotebook1", {}, "Photo"},
        {"Page5", Kind::Page, "TabbedNotebook1", {}, "Appels telephoniques"},
        {"wwDBGrid9", Kind::Grid, "Page5", {0, 0, 614, 320}, "", -1, "", "wwinf_appel"},
        {"DBNavigator9", Kind::Navigator, "Page5", {0, 326, 240, 22}, "", -1, "", "wwinf_appel"},
        {"Page6", Kind::Page, "TabbedNotebook1", {}, "Visites"},
        {"TabbedNotebook2", Kind::Tabs, "Page6", {0, 0, 614, 426}, ""},
        {"Page6a", Kind::Page, "TabbedNotebook2", {}, "Liste des fiches"},
        {"wwDBGrid8", Kind::Grid, "Page6a", {0, 0, 606, 396}, "", -1, "", "wwSuivie_p"},
        {"Page6b", Kind::Page, "TabbedNotebook2", {}, "Gestion des fiches"},
        {"L_80", Kind::Label, "Page6b", {4, 6, 110, 16}, "No. de parcelle :"},
        {"Mno_parc", Kind::Edit, "Page6b", {116, 4, 60, 20}, ""},
        {"L_81", Kind::Label, "Page6b", {190, 6, 100, 16}, "Date de la visite"},
        {"E_81", Kind::DateEdit, "Page6b", {290, 4, 90, 20}, "DATE_V", 1, "", "wwSuivie_p"},
        {"L_82", Kind::Label, "Page6b", {390, 6, 90, 16}, "Type de rapport"},
        {"E_82", Kind::DictCombo, "Page6b", {480, 4, 120, 20}, "TYPE_RAP", 2, "", "wwSuivie_p"},
        {"L_83", Kind::Label, "Page6b", {4, 30, 110, 16}, "Technicien"},
        {"E_83", Kind::DictCombo, "Page6b", {116, 28, 120, 20}, "TECH_RESP", 3, "", "wwSuivie_p"},
        {"L_84", Kind::Label, "Page6b", {250, 30, 120, 16}, "Peuplements visités"},
        {"E_84", Kind::Edit, "Page6b", {370, 28, 230, 20}, "PEUPL_VIS", 4, "", "wwSuivie_p"},
        {"L_85", Kind::Label, "Page6b", {4, 54, 140, 16}, "Hauteur moy. des plants"},
        {"E_85", Kind::Edit, "Page6b", {146, 52, 50, 20}, "HAUT_MOY", 5, "", "wwSuivie_p"},
        {"L_86", Kind::Label, "Page6b", {206, 54, 70, 16}, "% de survie:"},
        {"E_86", Kind::Edit, "Page6b", {276, 52, 50, 20}, "SURVIE", 6, "", "wwSuivie_p"},
        {"L_87", Kind::Label, "Page6b", {336, 54, 96, 16}, "Pousse annuelle"},
        {"E_87", Kind::Edit, "Page6b", {432, 52, 50, 20}, "POUSSE_ANN", 7, "", "wwSuivie_p"},
        {"L_88", Kind::Label, "Page6b", {490, 54, 56, 16}, "Stocking:"},
        {"E_88", Kind::Edit, "Page6b", {546, 52, 54, 20}, "STOCK_PARC", 8, "", "wwSuivie_p"},
        {"L_89", Kind::Label, "Page6b", {4, 78, 110, 16}, "Etat du drainage:"},
        {"E_89", Kind::DictCombo, "Page6b", {116, 76, 120, 20}, "DRAINAGE", 9, "", "wwSuivie_p"},
        {"L_90", Kind::Label, "Page6b", {250, 78, 70, 16}, "dégagement"},
        {"E_90", Kind::DictCombo, "Page6b", {320, 76, 110, 20}, "DEGAGEMENT", 10, "", "wwSuivie_p"},
        {"L_91", Kind::Label, "Page6b", {440, 78, 70, 16}, "Etat de santé "},
        {"E_91", Kind::DictCombo, "Page6b", {510, 76, 90, 20}, "SANTE", 11, "", "wwSuivie_p"},
        {"L_92", Kind::Label, "Page6b", {4, 102, 70, 16}, "% opprimé"},
        {"E_92", Kind::Edit, "Page6b", {76, 100, 50, 20}, "PC_OPPRIME", 12, "", "wwSuivie_p"},
        {"L_93", Kind::Label, "Page6b", {136, 102, 60, 16}, "% dégagé:"},
        {"E_93", Kind::Edit, "Page6b", {196, 100, 50, 20}, "PC_DEGAGE", 13, "", "wwSuivie_p"},
        {"L_94", Kind::Label, "Page6b", {256, 102, 76, 16}, "Nb.tiges ha:"},
        {"E_94", Kind::Edit, "Page6b", {332, 100, 60, 20}, "NB_TIGE_HA", 14, "", "wwSuivie_p"},
        {"L_95", Kind::Label, "Page6b", {402, 102, 76, 16}, "Densité reb."},
        {"E_95", Kind::Edit, "Page6b", {478, 100, 60, 20}, "DENS_REB", 15, "", "wwSuivie_p"},
        {"GroupBox8", Kind::GroupBox, "Page6b", {0, 126, 606, 76}, "Compétition"},
        {"L_96", Kind::Label, "GroupBox8", {8, 22, 60, 16}, "Herbacée"},
        {"E_96", Kind::Edit, "GroupBox8", {70, 20, 36, 20}, "COMP_HERB", 16, "", "wwSuivie_p"},
        {"L_96p", Kind::Label, "GroupBox8", {108, 22, 14, 16}, "%"},
        {"E_97", Kind::LookupCombo, "GroupBox8", {124, 20, 90, 20}, "ESS_HERB1", 17, "", "wwSuivie_p"},
        {"E_98", Kind::LookupCombo, "GroupBox8", {218, 20, 90, 20}, "ESS_HERB2", 18, "", "wwSuivie_p"},
        {"E_99", Kind::LookupCombo, "GroupBox8", {312, 20, 90, 20}, "ESS_HERB3", 19, "", "wwSuivie_p"},
        {"E_100", Kind::LookupCombo, "GroupBox8", {406, 20, 90, 20}, "ESS_HERB4", 20, "", "wwSuivie_p"},
        {"E_101", Kind::Edit, "GroupBox8", {502, 20, 50, 20}, "HAUT_HERB", 21, "", "wwSuivie_p"},
        {"L_101", Kind::Label, "GroupBox8", {556, 22, 40, 16}, "m"},
        {"L_102", Kind::Label, "GroupBox8", {8, 48, 60, 16}, "Ligneuse"},
        {"E_102", Kind::Edit, "GroupBox8", {70, 46, 36, 20}, "COMP_ARB", 22, "", "wwSuivie_p"},
        {"L_102p", Kind::Label, "GroupBox8", {108, 48, 14, 16}, "%"},
        {"E_103", Kind::LookupCombo, "GroupBox8", {124, 46, 90, 20}, "ESS_ARB1", 23, "", "wwSuivie_p"},
        {"E_104", Kind::LookupCombo, "GroupBox8", {218, 46, 90, 20}, "ESS_ARB2", 24, "", "wwSuivie_p"},
        {"E_105", Kind::LookupCombo, "GroupBox8", {312, 46, 90, 20}, "ESS_ARB3", 25, "", "wwSuivie_p"},
        {"E_106", Kind::LookupCombo, "GroupBox8", {406, 46, 90, 20}, "ESS_ARB4", 26, "", "wwSuivie_p"},
        {"E_107", Kind::Edit, "GroupBox8", {502, 46, 50, 20}, "HAUT_ARB", 27, "", "wwSuivie_p"},
        {"L_107", Kind::Label, "GroupBox8", {556, 48, 40, 16}, "m"},
        {"L_108", Kind::Label, "Page6b", {4, 208, 70, 16}, "Remarque"},
        {"E_108", Kind::Memo, "Page6b", {4, 226, 596, 120}, "REMARQUE", 28, "", "wwSuivie_p"},
        {"E_109", Kind::CheckBox, "Page6b", {4, 352, 130, 16}, "Travaux à faire", 29, "TRAV_A_F", "wwSuivie_p"},
        {"DBNavigator8", Kind::Navigator, "Page6b", {0, 372, 240, 22}, "", -1, "", "wwSuivie_p"},
    };
    return rows;
}

void setGrid(const SheetBuilder::Built& b, const char* grid, const QVector<QPair<QString, QString>>& columns)
{
    auto* view = b.get<QTableView>(QLatin1String(grid));
    if (!view) return;
    auto* model = qobject_cast<DatasetModel*>(view->model());
    if (!model) return;
    QStringList fields;
    for (const auto& c : columns) fields << c.second;
    model->setColumns(fields);
    for (const auto& c : columns) model->setHeaderCaption(c.second, c.first);
}

// A grid column edited with a dictionary's descriptions.
void gridPickList(const SheetBuilder::Built& b, const char* grid, int column, Dataset* list, const char* dictionary)
{
    auto* view = b.get<QTableView>(QLatin1String(grid));
    if (!view || !list) return;
    QStringList items{QString()};
    try {
        items += PickLists::descriptions(list->database(), QLatin1String(dictionary));
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    view->setItemDelegateForColumn(column, new PickListDelegate(items, view));
}

// Runs a command, its database error shown.
template <class Work>
void guarded(Work work)
{
    try {
        work();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

} // namespace

TInfo_prod::TInfo_prod(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Info_prod"));
    setWindowTitle(QStringLiteral("Propriétaire"));
}

TInfo_prod::~TInfo_prod() = default;

void TInfo_prod::build()
{
    if (built__ || !DataModule1) return;
    built__ = true;
    DatasetCatalogue* dm = DataModule1;
    built_ = SheetBuilder::buildSheet(this, controls(), dm, dm->wwInf_prod);
    resize(620, 664);

    control("E_1")->setEnabled(false);  // the data module numbers new owners
    if (auto* nas = built_.get<QLineEdit>("E_6")) nas->setMaxLength(11);
    if (auto* other = built_.get<QLineEdit>("E_37")) other->setMaxLength(30);
    // Check boxes store letters, not the default 1 and 0.
    for (const char* box : {"E_38", "E_39"})
        if (FieldLink* link = FieldLink::linkOf(control(QLatin1String(box)))) link->setCheckValues("O", "N");
    if (FieldLink* link = FieldLink::linkOf(control("E_70"))) link->setCheckValues("X", "N");
    // Three visit lists read dictionaries of their own.
    for (const auto& own : {std::pair<const char*, const char*>{"E_83", "RESP"}, {"E_89", "DRAIN"}, {"E_90", "DEGAG_PL"}})
        if (auto* list = built_.get<DbDictionaryCombo>(QLatin1String(own.first)))
            list->setDictionary(dm->wwList_choix_dict, QLatin1String(own.second));
    if (auto* rang = built_.get<DbLookupCombo>("E_32")) {
        rang->setLookup(dm->wwRang, "NOM", {{"NOM", "Rang", 16}, {"CODE", "Code", 4}});
        rang->setEditable(true);
        rang->installEventFilter(this);
    }
    if (auto* signature = control("E_60")) signature->installEventFilter(this);
    const QVector<DbLookupCombo::Column> species{{"CODE_ESS", "Code", 6}, {"NOM_ESS", "Essence", 20}};
    for (const char* name : {"E_97", "E_98", "E_99", "E_100", "E_103", "E_104", "E_105", "E_106"})
        if (auto* combo = built_.get<DbLookupCombo>(QLatin1String(name))) combo->setLookup(dm->wwEssence, "CODE_ESS", species);
    if (auto* lotStatus = built_.get<DbRadioGroup>("E_54"))
        lotStatus->setItems({"Nouveau", "Modification", "Révision", "Transfert"},
                            {QStringLiteral("N"), QStringLiteral("M"), QStringLiteral("R"), QStringLiteral("Transfert")});
    if (auto* unit = built_.get<DbLookupCombo>("E_31"))
        unit->setLookup(dm->wwcadastre, "CODE_CADAS", {{"NOM_CADAS", "Cadastre", 20}, {"CODE_CADAS", "Code", 6}});
    if (auto* munic = built_.get<DbLookupCombo>("E_34")) {
        munic->setLookup(dm->wwMunicipa, "CODE_MUNIC",
                         {{"NOM_MUNIC", "Municipalité", 20}, {"CODE_MUNIC", "Code", 6}, {"M_R_C", "M.R.C", 12},
                          {"AGENCE", "Agence", 10}});
        connect(munic, &DbPickList::droppedDown, this, [this] { guarded([this] { lots_->municipalityListOpened(); }); });
        // After the choice reached the lot (the combo tells it once closed).
        connect(munic, &DbPickList::closedUp, this, [this] {
            QTimer::singleShot(0, this, [this] { guarded([this] { lots_->municipalityListClosed(); }); });
        });
    }

    setGrid(built_, "wwDBGrid1",
            {{"Prop.", "NO_PROP"}, {"Municipalité", "Nom_munic"}, {"Cadastre", "Nom_cadas"}, {"Rang", "RANG"},
             {"Lot", "LOT"}, {"Cert.", "CERTIFIE"}, {"Tenure", "TENURE"}, {"Anc.No.Lot", "NO_PHOTO2"},
             {"No.Paf", "NO_PLAN_G"}, {"Date éché PAF", "DATE_PSG"}, {"Unité éval.", "U_EVAL"}, {"Sup.tot", "SUP_T"}});
    setGrid(built_, "wwDBGrid3",
            {{"Type d'action", "TYPE_ACT"}, {"No.cert.", "NO_CERT"}, {"Nb.", "NB_ACT"}, {"Valeur", "VALEUR"},
             {"Annulée", "ANNULE"}, {"Date d'émisson", "DATE_EMIS"}});
    setGrid(built_, "wwDBGrid9", {{"Date", "DATE_APPEL"}, {"Description", "DESCRIPTIO"}, {"Responsable", "RESP"}});
    gridPickList(built_, "wwDBGrid3", 0, dm->wwList_choix_dict, "TYPE_ACT");
    gridPickList(built_, "wwDBGrid9", 2, dm->wwList_choix_dict, "RESP");
    setGrid(built_, "wwDBGrid8", {{"No. parc", "NO_PARC"}, {"Date de la visite", "DATE_V"}, {"Technicien", "TECH_RESP"}});

    // Remarks: which memo and which keyword table.
    auto* kinds = new DbRadioGroup(control("Page3"));
    kinds->setObjectName(QStringLiteral("RadioGroup_memo"));
    kinds->setGeometry(406, 0, 200, 80);
    kinds->setItems({"Générale", "Objectifs", "Travaux "});
    kinds->setValue(QStringLiteral("Générale"));
    built_.add(kinds);
    auto* keywords = new QListWidget(control("Page3"));
    keywords->setObjectName(QStringLiteral("ListBox_mots"));
    keywords->setGeometry(406, 84, 200, 160);
    built_.add(keywords);
    connect(kinds, &DbRadioGroup::valueChanged, this, [this, kinds] { MemoRadioClick(kinds->currentIndex()); });

    auto* scroll = new QScrollArea(control("Page4"));
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setGeometry(0, 0, 614, 370);
    auto* photo = new QLabel;
    photo->setObjectName(QStringLiteral("Image1"));
    scroll->setWidget(photo);
    scroll->setWidgetResizable(true);
    built_.add(photo);

    lots_ = std::make_unique<OwnerLots>(dm->wwInf_prod->database(), *DataModule1);
    auto click = [this](const char* name, void (TInfo_prod::*slot)()) {
        if (auto* b = built_.get<QToolButton>(QLatin1String(name))) connect(b, &QToolButton::clicked, this, slot);
    };
    click("Button_transfert", &TInfo_prod::TransfertClick);
    click("Button_D", &TInfo_prod::DuplicataClick);
    click("SpeedButton1", &TInfo_prod::RenumeroterClick);
    click("Button_reorg", &TInfo_prod::ReorganisationClick);
    click("Button_ajout", &TInfo_prod::AjouterMotCleClick);
    if (auto* save = built_.get<QToolButton>("Button_sauve"))
        connect(save, &QToolButton::clicked, this, [] { OwnerLots::settle(DataModule1->mem_prop); });
    if (auto* parcel = built_.get<QLineEdit>("Mno_parc"))
        connect(parcel, &QLineEdit::editingFinished, this, &TInfo_prod::Mno_parcExit);
    if (auto* tabs = built_.get<QTabWidget>("TabbedNotebook1"))
        connect(tabs, &QTabWidget::currentChanged, this, &TInfo_prod::TabbedNotebook1Change);
    control("Button_transfert")->setToolTip(QStringLiteral("Permet de transferrer un lot à un autre propriétaire"));
    control("Button_D")->setToolTip(QStringLiteral("Cré un duplicata de la fiche du lot"));
    control("SpeedButton1")->setToolTip(QStringLiteral("Permet de modifier le no. d'actionnaire"));

    try {
        for (Dataset* ds : {dm->wwList_choix_dict, dm->wwInf_prod, dm->wwcadastre, dm->wwRang, dm->wwMunicipa})
            if (ds && !ds->active()) ds->open();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    // "No. NEQ" only where the owner table has the column.
    const bool neq = dm->wwInf_prod->active() && dm->wwInf_prod->hasField(QStringLiteral("NEQ"));
    control("L_NEQ")->setVisible(neq);
    control("E_NEQ")->setVisible(neq);
    if (neq) FieldLink::bind(control("E_NEQ"), dm->wwInf_prod, QStringLiteral("NEQ"));
    connect(dm->wwInf_prod, &Dataset::currentChanged, this, [this] { DataSource1DataChange(); });
    connect(dm->wwInf_prod, &Dataset::dataChanged, this, [this] { DataSource1DataChange(); });
    connect(dm->wwInf_prop, &Dataset::currentChanged, this, [this] {
        if (lots_) lots_->lotChanged(built_.get<QLineEdit>("Mno_parc")->text());
    });
    Form_tools_g::attachSheet(this, Form_tools_g::SheetMenu::ownerOrStand());
    SheetBuilder::showBuiltChildren(this);
    DataSource1DataChange();
}

bool TInfo_prod::eventFilter(QObject* watched, QEvent* event)
{
    const bool in = event->type() == QEvent::FocusIn;
    const bool out = event->type() == QEvent::FocusOut &&
                     static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
    if (lots_ && (in || out)) {
        if (watched == control("E_32")) {
            auto* rang = built_.get<QComboBox>("E_32");
            guarded([&] {
                if (in)
                    lots_->rangEntered();
                else
                    lots_->rangLeft(rang->currentText());
            });
        } else if (watched == control("E_60") && in) {
            guarded([this] { lots_->signatureDateEntered(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TInfo_prod::showEvent(QShowEvent* event)
{
    build();
    QWidget::showEvent(event);
    Form_tools_g::Tools_apply_pattern(this, LayoutFile::ownerSheetFile());
    if (QWidget* save = findChild<QWidget*>(QStringLiteral("Sauvegardedumodle1"))) save->hide();
}

void TInfo_prod::DataSource1DataChange()
{
    if (!lots_) return;
    try {
        lots_->ownerChanged();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    if (auto* profile = built_.get<QComboBox>("E_8")) Global_v::Langue_prod = profile->currentText();
}

void TInfo_prod::TabbedNotebook1Change(int page)
{
    auto* photo = built_.get<QLabel>("Image1");
    if (photo) photo->clear();
    Dataset* lot = DataModule1->wwInf_prop;
    if (!lot || !lot->active() || lot->isEmpty()) return;
    const QString noAct = lot->value(QStringLiteral("NO_ACT")).toString().trimmed();
    const QString noProp = lot->value(QStringLiteral("NO_PROP")).toString().trimmed();
    try {
        if (page == 3) {
            Dataset* memo = DataModule1->mem_prop;
            if (!OwnerLots::settle(memo)) return;
            memo->close();
            memo->setSql(QStringLiteral("SELECT * FROM Mem_prop WHERE NO_ACT = :Pno_act AND NO_PROP = :Pno_prop"));
            memo->setParam(QStringLiteral("Pno_act"), noAct);
            memo->setParam(QStringLiteral("Pno_prop"), noProp);
            memo->open();
            if (memo->isEmpty()) {
                memo->append();
                memo->field(QStringLiteral("NO_ACT")).setValue(noAct);
                memo->field(QStringLiteral("NO_PROP")).setValue(noProp);
                memo->post();
            }
            MemoRadioClick(memoKind_);
        } else if (page == 4 && photo) {
            const QString name = Paths::safeFileName(noAct + noProp + QStringLiteral(".jpg"));
            for (const QString& root : {Global_v::Path_geomatique, Global_v::Path_images}) {
                const QString path = Paths::findExisting(Paths::join(QStringList{root, QStringLiteral("JPG_PAF"), name}));
                if (!path.isEmpty()) {
                    photo->setPixmap(QPixmap(path));
                    break;
                }
            }
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TInfo_prod::MemoRadioClick(int which)
{
    static const char* tables[] = {"Choix_m_g", "Choix_m_o", "Choix_m_t"};
    static const char* columns[] = {"MEMO_GEN", "MEMO_OBJ", "MEMO_TRAV"};
    memoKind_ = qBound(0, which, 2);
    if (QWidget* memo = control("Memo1"))
        FieldLink::bind(memo, DataModule1->mem_prop, QLatin1String(columns[memoKind_]));
    Dataset* choices = DataModule1->wwChoix_memo;
    auto* list = built_.get<QListWidget>("ListBox_mots");
    if (!choices || !list) return;
    try {
        choices->close();
        choices->setSql(QStringLiteral("SELECT DESCRIP, MOT_CLE, ANGLAIS FROM %1 ORDER BY MOT_CLE")
                            .arg(QLatin1String(tables[memoKind_])));
        choices->open();
        list->clear();
        for (choices->first(); !choices->eof(); choices->next())
            list->addItem(choices->value(QStringLiteral("MOT_CLE")).toString());
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TInfo_prod::AjouterMotCleClick()
{
    auto* list = built_.get<QListWidget>("ListBox_mots");
    Dataset* choices = DataModule1->wwChoix_memo;
    Dataset* memo = DataModule1->mem_prop;
    if (!list || !list->currentItem() || !choices || !memo || !memo->active() || memo->isEmpty()) return;
    if (!choices->locate(QStringLiteral("MOT_CLE"), list->currentItem()->text())) return;
    static const char* columns[] = {"MEMO_GEN", "MEMO_OBJ", "MEMO_TRAV"};
    const QString column = QLatin1String(columns[memoKind_]);
    const QString text = OwnerLots::keywordText(built_.get<QComboBox>("E_8")->currentText(),
                                                choices->value(QStringLiteral("DESCRIP")).toString(),
                                                choices->value(QStringLiteral("ANGLAIS")).toString());
    if (!memo->isEditing() && !memo->edit()) return;
    memo->field(column).setValue(memo->value(column).toString() + text);
    if (OwnerLots::settle(memo)) memo->edit();
}

void TInfo_prod::Mno_parcExit()
{
    if (lots_) lots_->lotChanged(built_.get<QLineEdit>("Mno_parc")->text());
}

void TInfo_prod::TransfertClick()
{
    Dataset* lot = DataModule1->wwInf_prop;
    if (!lot || !lot->active() || lot->isEmpty()) return;
    const QString idProp = lot->value(QStringLiteral("ID_PROP")).toString();
    const QString oldKey = lot->value(QStringLiteral("NO_ACT")).toString() + lot->value(QStringLiteral("NO_PROP")).toString();
    Global_v::No_act_transfert.clear();
    {
        TSelect_mult dialog(this);
        dialog.InitSel_multiple(this, QStringLiteral("F"));
    }
    if (Global_v::No_act_transfert.isEmpty()) return;
    try {
        lots_->transfer(idProp, oldKey, Global_v::No_act_transfert, Global_v::Path_images);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TInfo_prod::DuplicataClick()
{
    if (Messages::ask(QStringLiteral("Voulez-vous réellement créer un duplicata de ce lot ?")) != Messages::Answer::Yes)
        return;
    try {
        lots_->duplicate();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TInfo_prod::RenumeroterClick()
{
    Dataset* owners = DataModule1->wwInf_prod;
    if (!owners || !owners->active() || owners->isEmpty()) return;
    const QString oldNo = owners->value(QStringLiteral("NO_ACT")).toString();
    bool ok = false;
    const QString newNo = QInputDialog::getText(this, QStringLiteral("Entrer le nouveau d' actionnaire "),
                                                QStringLiteral("no. :"), QLineEdit::Normal, QStringLiteral("0000"), &ok)
                              .trimmed();
    if (!ok) return;
    try {
        switch (lots_->renumber(oldNo, newNo)) {
        case OwnerLots::Renumbered::Taken: Messages::show(QStringLiteral("No. déja existant !!!")); break;
        case OwnerLots::Renumbered::Invalid:
            Messages::show(QStringLiteral("Le no. d'actionnaire doit compter quatre chiffres."));
            break;
        case OwnerLots::Renumbered::Done: break;
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void TInfo_prod::ReorganisationClick()
{
    Dataset* owners = DataModule1->wwInf_prod;
    if (!owners || !owners->active() || owners->isEmpty()) return;
    try {
        lots_->reorganise(owners->value(QStringLiteral("NO_ACT")).toString());
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}
