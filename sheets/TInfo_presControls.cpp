// The prescription sheet's table of controls: names, kinds, places, captions and fields, as the
// agencies' layout files know them.
#include "sheets/TInfo_presControls.h"

namespace {

using SheetBuilder::Control;
using Kind = SheetBuilder::Kind;

// Builds the rows of one group: a caption label and its editor per entry, left to right in
// columns of the given widths.
class Rows {
public:
    // Holds a reference to the caller's vector and appends to it directly, so the vector must
    // outlive the Rows. The group name and widths stay empty and zero until at() sets them.
    explicit Rows(QVector<Control>& out) : out_(out) {}
    // Moves the builder to another column by changing the group, the label's left edge and both
    // widths. The tab counter is not reset, so a second at() on the same Rows carries on where the
    // last field stopped. In pages(), E_4 to E_7 get tabs 0 to 3, then E_8 to E_11 get 4 to 7.
    Rows& at(const QString& parent, int left, int labelWidth, int editWidth)
    {
        parent_ = parent;
        left_ = left;
        labelWidth_ = labelWidth;
        editWidth_ = editWidth;
        return *this;
    }
    // A caption and its editor on the row top; the tab index counts in the group.
    Rows& field(int top, const QString& label, const QString& caption, const QString& editor, Kind kind,
                const QString& field, const QString& source = QString())
    {
        // The caption sits two pixels below the row top in a box 16 high, against the editor's 20.
        // For at("GroupBox1", 6, 100, 170).field(76, ...), label L_4 lands at {6, 78, 100, 16}. An
        // empty label name skips the caption but still places the editor and uses a tab number.
        if (!label.isEmpty()) out_.push_back({label, Kind::Label, parent_, {left_, top + 2, labelWidth_, 16}, caption});
        // The editor starts where the label column ends, so E_4 lands at {106, 76, 170, 20}. The
        // tab number is read before the increment, so the first field placed through a Rows gets
        // 0. The seventh slot stays empty and the eighth carries the source name, empty by
        // default.
        out_.push_back({editor, kind, parent_, {left_ + labelWidth_, top, editWidth_, 20}, field, tab_++, QString(), source});
        return *this;
    }

private:
    // A reference member, so Rows cannot be copy-assigned, and every push_back lands in the vector
    // given to the constructor.
    QVector<Control>& out_;
    QString parent_;
    // Column geometry set by at(). Only tab_ is never reset, and it counts every field placed
    // through this object.
    int left_ = 0, labelWidth_ = 0, editWidth_ = 0, tab_ = 0;
};

// Fills the sheet above the tabbed pages: the search box on the left, the navigator and tool
// buttons across the top, and the budget and stand groups stacked on the right. GroupBox4 runs
// from y 26 to 197 (26 + 171), exactly where GroupBox2 starts. GroupBox2 ends at 395, two pixels
// above the notebook that pages() places at 397.
void top(QVector<Control>& c)
{
    // Each row follows the Control order that Rows also uses: name, kind, parent name (empty for
    // the sheet itself), {left, top, width, height} inside the parent, and a caption for labels,
    // buttons and boxes or a field for editors. Then come a tab number, a seventh slot and a
    // source name. Check boxes and radio groups put their field in the seventh slot, as
    // DBCheckBox7's ENVOYE does below. The two budget lists and the grid read from Banque_t; the
    // other rows here leave the source empty.
    c += {
        {"Inf_pres_recherche", Kind::GroupBox, "", {0, 0, 247, 341}, ""},
        {"Button1", Kind::Button, "Inf_pres_recherche", {4, 317, 98, 22}, "Description"},
        {"Button6", Kind::Button, "Inf_pres_recherche", {104, 317, 140, 22}, "Sauvegarde du modèlee"},
        {"DBNavigator1", Kind::Navigator, "", {252, 2, 120, 22}, ""},
        // The map image box has a caption of its own (its hint says what it does); the number box
        // holds all thirteen digits.
        {"CheckBox1", Kind::CheckBox, "", {373, 5, 60, 18}, "Image"},
        {"SpeedButton12", Kind::Button, "", {434, 2, 36, 22}, "Impr."},
        {"SpeedButton4", Kind::Button, "", {472, 2, 28, 22}, "No."},
        {"SpeedButton5", Kind::Button, "", {502, 2, 28, 22}, "Lot"},
        {"SpeedButton13", Kind::Button, "", {532, 2, 20, 22}, "K"},
        {"DBText1", Kind::Edit, "", {552, 3, 98, 20}, "NO_PRESC"},

        {"GroupBox4", Kind::GroupBox, "", {252, 26, 393, 171}, "Travaux sylvicoles"},
        {"Label72", Kind::Label, "GroupBox4", {6, 16, 240, 14}, "Env.budgétaire en groupe   - ligne par ligne"},
        // Wide enough for the longest envelope code with the list's arrow ("PAMV-AR", "FONDS-REG").
        {"wwDBLookupCombo1", Kind::ComboBox, "GroupBox4", {6, 32, 118, 20}, "ENV_BUDGET", 0, "", "Banque_t"},
        {"wwDBLookupCombo5", Kind::ComboBox, "GroupBox4", {128, 32, 118, 20}, "ENV_BUDGET", 1, "", "Banque_t"},
        {"Label2", Kind::Label, "GroupBox4", {252, 16, 40, 14}, "Date"},
        {"DBEdit7", Kind::Edit, "GroupBox4", {252, 32, 80, 20}, "DATE_PRESC", 2},
        {"SpeedButton6", Kind::Button, "GroupBox4", {338, 31, 52, 22}, "Champs"},
        {"wwDBGrid1", Kind::Grid, "GroupBox4", {4, 56, 385, 110}, "", -1, "", "Banque_t"},
    };
    // The stand group: the stand and its type across the top; the density on a row of its own,
    // wide enough for its longest item ("A - 81 % et plus") beside the arrow; under it the height,
    // age and cover, then the vegetation to remove and the regeneration, each under its
    // heading, and the distribution coefficient under its own (both columns start "rénineux").
    // Every caption fits its place at the sheets' 8 points.
    c += {
        {"GroupBox2", Kind::GroupBox, "", {252, 197, 393, 198}, "Description du peuplement"},
        {"L_12", Kind::Label, "GroupBox2", {4, 16, 48, 16}, "No.peup"},
        {"E_12", Kind::Edit, "GroupBox2", {52, 14, 34, 20}, "PPEUP", 0},
        {"E_12a", Kind::LookupCombo, "GroupBox2", {86, 14, 14, 20}, "PPEUP", 20},
        {"L_13", Kind::Label, "GroupBox2", {104, 16, 68, 16}, "Gr.essences"},
        {"E_13", Kind::LookupCombo, "GroupBox2", {172, 14, 56, 20}, "NOM_P", 1},
        {"L_14", Kind::Label, "GroupBox2", {232, 9, 76, 28}, "Origine ou perturbation"},
        {"E_14", Kind::ComboBox, "GroupBox2", {308, 14, 81, 20}, "ORIG_PEUP", 2},

        {"L_15", Kind::Label, "GroupBox2", {4, 38, 48, 16}, "Densité:"},
        {"E_15", Kind::ComboBox, "GroupBox2", {54, 36, 174, 20}, "DENSITE", 3},
        {"L_16", Kind::Label, "GroupBox2", {4, 81, 48, 16}, "Hauteur"},
        {"E_16", Kind::Edit, "GroupBox2", {54, 79, 46, 20}, "HAUT", 4},
        {"L_17", Kind::Label, "GroupBox2", {4, 102, 48, 16}, "Age"},
        {"E_17", Kind::Edit, "GroupBox2", {54, 100, 46, 20}, "AGE", 5},
        {"L_22", Kind::Label, "GroupBox2", {4, 123, 74, 16}, "Couv.         %"},
        {"E_22", Kind::Edit, "GroupBox2", {78, 121, 24, 20}, "COUV", 6},
        {"L_72", Kind::Label, "GroupBox2", {4, 144, 96, 16}, "No Envoi"},
        {"E_72", Kind::Edit, "GroupBox2", {4, 158, 96, 20}, "NO_ENVOI", 7},
        {"DBCheckBox7", Kind::CheckBox, "GroupBox2", {4, 179, 96, 16}, "Envoyé", 21, "ENVOYE"},

        {"L_veg", Kind::Label, "GroupBox2", {104, 60, 124, 14}, "Végétation à éliminer:"},
        {"L_86", Kind::Label, "GroupBox2", {104, 76, 98, 16}, "herbacée          %"},
        {"E_86", Kind::Edit, "GroupBox2", {202, 74, 26, 20}, "COMPH", 8},
        {"L_87", Kind::Label, "GroupBox2", {104, 97, 98, 16}, "ligneuse           %"},
        {"E_87", Kind::Edit, "GroupBox2", {202, 95, 26, 20}, "COMPL", 9},
        {"L_reg", Kind::Label, "GroupBox2", {104, 118, 124, 14}, "Régénération:"},
        {"L_92", Kind::Label, "GroupBox2", {104, 134, 98, 16}, "rénineux "},
        {"E_92", Kind::Edit, "GroupBox2", {202, 132, 26, 20}, "REG_RES", 10},
        {"L_93", Kind::Label, "GroupBox2", {104, 155, 98, 16}, "feuillus"},
        {"E_93", Kind::Edit, "GroupBox2", {202, 153, 26, 20}, "REG_FEU", 11},

        {"L_coef", Kind::Label, "GroupBox2", {232, 60, 157, 14}, "Coefficient de distribution:"},
        {"L_88", Kind::Label, "GroupBox2", {232, 76, 100, 16}, "rénineux           %"},
        {"E_88", Kind::Edit, "GroupBox2", {332, 74, 36, 20}, "REG_R_F", 12},
        {"L_89", Kind::Label, "GroupBox2", {232, 97, 100, 16}, "feuillus Fi          %"},
        {"E_89", Kind::Edit, "GroupBox2", {332, 95, 36, 20}, "REG_F_R", 13},
        {"L_90", Kind::Label, "GroupBox2", {232, 118, 100, 16}, "feuillus FT         %"},
        {"E_90", Kind::Edit, "GroupBox2", {332, 116, 36, 20}, "REG_F_RT", 14},
        {"L_91", Kind::Label, "GroupBox2", {232, 139, 100, 16}, "total              %"},
        {"E_91", Kind::Edit, "GroupBox2", {332, 137, 36, 20}, "STOCK", 15},
        {"L_21", Kind::Label, "GroupBox2", {232, 160, 100, 16}, "Mortalité:          %"},
        {"E_21", Kind::Edit, "GroupBox2", {332, 158, 36, 20}, "MORT", 16},

        {"ComboBox_haut", Kind::ComboBox, "GroupBox2", {54, 79, 46, 20}, "HAUT", 22},
        {"ComboBox_age", Kind::ComboBox, "GroupBox2", {54, 100, 46, 20}, "AGE", 23},
    };
}

// Declares the notebook and all eleven of its pages, then fills the first five: Parcelle, Plants,
// Récolte, Autres and Autres2. morePages() fills the remaining pages and names as parents the
// pages declared here.
void pages(QVector<Control>& c)
{
    // Pages carry an empty rectangle and only their tab caption. The notebook spans y 397 to 621,
    // and most pages hold one group of 634 by 194 at their origin.
    c += {
        {"TabbedNotebook2", Kind::Tabs, "", {2, 397, 642, 224}, ""},
        {"Page_parcelle", Kind::Page, "TabbedNotebook2", {}, "Parcelle"},
        {"Page_plants", Kind::Page, "TabbedNotebook2", {}, "Plants"},
        {"Page_recolte", Kind::Page, "TabbedNotebook2", {}, "Récolte"},
        {"Page_autres", Kind::Page, "TabbedNotebook2", {}, "Autres"},
        {"Page_autres2", Kind::Page, "TabbedNotebook2", {}, "Autres2"},
        {"Page_volume", Kind::Page, "TabbedNotebook2", {}, "Volume/essence"},
        {"Page_faunique", Kind::Page, "TabbedNotebook2", {}, "Faunique"},
        {"Page_ppmv1", Kind::Page, "TabbedNotebook2", {}, "Ppmv1"},
        {"Page_ppmv2", Kind::Page, "TabbedNotebook2", {}, "Ppmv2"},
        {"Page_bandes", Kind::Page, "TabbedNotebook2", {}, "Bandes"},
        {"Page_paf", Kind::Page, "TabbedNotebook2", {}, "Paf"},
        {"GroupBox1", Kind::GroupBox, "Page_parcelle", {0, 0, 634, 194}, "Identification et description de la parcelle"},
        {"L_1", Kind::Label, "GroupBox1", {6, 22, 40, 16}, "No.:"},
        {"E_1", Kind::Edit, "GroupBox1", {50, 20, 40, 20}, "PNO_PARC", 0},
        {"E_1a", Kind::LookupCombo, "GroupBox1", {92, 20, 18, 20}, "PNO_PARC", 1},
        {"L_2", Kind::Label, "GroupBox1", {120, 22, 30, 16}, "S/L:"},
        {"E_2", Kind::Edit, "GroupBox1", {150, 20, 60, 20}, "PUNITE", 2},
        {"L_3", Kind::Label, "GroupBox1", {6, 48, 44, 16}, "Lot(s):"},
        {"e_3", Kind::ComboBox, "GroupBox1", {50, 46, 70, 20}, "PLOT1", 3},
        {"E_3a", Kind::ComboBox, "GroupBox1", {124, 46, 70, 20}, "PLOT2", 4},
        {"E_3d", Kind::ComboBox, "GroupBox1", {198, 46, 70, 20}, "PLOT3", 5},
        {"E_3b", Kind::ComboBox, "GroupBox1", {272, 46, 70, 20}, "PLOT4", 6},
        {"E_3c", Kind::ComboBox, "GroupBox1", {346, 46, 70, 20}, "PLOT5", 7},
    };
    // One Rows serves every label-and-editor column on these five pages, so its tab counter runs
    // on from group to group. GroupBox1's eight fields take 0 to 7, GroupBox8's four take 8 to 11,
    // GroupBox7's thirteen take 12 to 24, and GroupBox9's eighteen take 25 to 42.
    Rows r(c);
    // The parcel group's left column, with rows 24 apart from 76 to 148, below the lot lists at
    // 46. Labels 100 wide put the lists at x 106 to 276.
    r.at("GroupBox1", 6, 100, 170)
        .field(76, "L_4", "Relief:", "E_4", Kind::ComboBox, "RELIEF")
        .field(100, "L_5", "Texture:", "wwDBLookupCombo4", Kind::ComboBox, "TEXTURE")
        .field(124, "L_6", "Profondeur:", "E_6", Kind::ComboBox, "PROFOND")
        .field(148, "L_7", "Pierrosité:", "E_7", Kind::ComboBox, "PIERRER");
    // Right column from x 300, where 110-wide labels put the lists at 410 to 580. It uses the same
    // four rows as the left column, so each row pairs two properties.
    r.at("GroupBox1", 300, 110, 170)
        .field(76, "L_8", "Drainage:", "E_8", Kind::ComboBox, "DRAIN")
        .field(100, "L_9", "Arbre résiduels:", "E_9", Kind::ComboBox, "ARB_R")
        .field(124, "L_10", "Densité (déchets):", "E_10", Kind::ComboBox, "DENS_T")
        .field(148, "L_11", "Classe de site:", "E_11", Kind::ComboBox, "CLASSE_S");

    // The Plants and Récolte pages. The plants grid and its navigator name Demande as their
    // source. E_74, the total, has the fixed tab 8, after the 0 to 7 the loop below gives. On
    // Récolte, Panel1 and GroupBox8 both fill the page at 634 by 194.
    c += {
        {"GroupBox3", Kind::GroupBox, "Page_plants", {0, 0, 634, 194}, ""},
        {"L_68", Kind::Label, "GroupBox3", {6, 14, 44, 16}, "Dépôt:"},
        {"E_68", Kind::Edit, "GroupBox3", {50, 12, 80, 20}, "NO_DEP", 0},
        {"L_69", Kind::Label, "GroupBox3", {150, 14, 140, 16}, "Objectif de reboisement:"},
        {"E_69", Kind::ComboBox, "GroupBox3", {290, 12, 200, 20}, "OBJR", 1},
        {"wwDBGrid2", Kind::Grid, "GroupBox3", {4, 38, 626, 124}, "", -1, "", "Demande"},
        {"DBNavigator2", Kind::Navigator, "GroupBox3", {4, 166, 120, 22}, "", -1, "", "Demande"},

        {"Panel1", Kind::Panel, "Page_recolte", {0, 0, 634, 194}, ""},
        {"GroupBox8", Kind::GroupBox, "Panel1", {0, 0, 634, 194}, ""},
        {"L_76", Kind::Label, "GroupBox8", {6, 14, 220, 16}, "Tiges non marchandes à enlever/ha"},
        {"L_74", Kind::Label, "GroupBox8", {6, 138, 40, 16}, "Total"},
        {"E_74", Kind::Edit, "GroupBox8", {90, 136, 50, 20}, "PTNM_TOT", 8},
        {"L_80", Kind::Label, "GroupBox8", {330, 14, 200, 16}, "Volume marchand à enlever"},
    };
    // Builds four rows of stems to remove, one per i, whose names take 76 + i. For i = 2 this
    // gives E_78b (species list, TNM_ESS3, tab 4), E_78a (percent, TNM_POURC3, tab 5) and the %
    // label L_78p.
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(76 + i);
        // The rows are 24 apart from 34: 34, 58, 82 and 106, the same tops as the four volume rows
        // placed with Rows below. The Total row at 136 comes after the last one ends at 126.
        const int y = 34 + i * 24;
        c.push_back({"E_" + n + "b", Kind::LookupCombo, "GroupBox8", {6, y, 80, 20}, QString("TNM_ESS%1").arg(i + 1), i * 2});
        c.push_back({"E_" + n + "a", Kind::Edit, "GroupBox8", {90, y, 50, 20}, QString("TNM_POURC%1").arg(i + 1), i * 2 + 1});
        // The % sign sits right of the 50-wide percent box (90 + 50 = 140, label at 144). It is
        // two pixels lower, like the Rows captions.
        c.push_back({"L_" + n + "p", Kind::Label, "GroupBox8", {144, y + 2, 14, 16}, "%"});
    }
    // The merchantable volume column starts at x 330, the same x as its heading L_80, and its
    // editors run from 450 to 520. Its tab numbers carry on from GroupBox1's, starting at 8.
    r.at("GroupBox8", 330, 120, 70)
        .field(34, "L_82", "Sapin, épinette", "E_82", Kind::Edit, "VOL_MARCH1")
        .field(58, "L_83", "Autres résineux", "E_83", Kind::Edit, "VOL_MARCH2")
        .field(82, "L_84", "Tremble, peuplier", "E_84", Kind::Edit, "VOL_MARCH3")
        .field(106, "L_85", "Autres feuillus", "E_85", Kind::Edit, "VOL_MARCH4");

    // The group is pushed before the Rows calls that name it as parent. Throughout this table,
    // each container row comes before its children.
    c.push_back({"GroupBox7", Kind::GroupBox, "Page_autres", {0, 0, 634, 194}, ""});
    // The Autres left column, with rows 22 apart from 12 to 144. Its editors are 80 wide at x 156
    // to 236, so the m2 and m3 unit labels below sit at x 240 on rows 14 and 36.
    r.at("GroupBox7", 6, 150, 80)
        .field(12, "L_25", "Surf. terrière résiduelle :", "E_25", Kind::Edit, "PSUF_TER")
        .field(34, "L_26", "Volume à enlever :", "E_26", Kind::Edit, "PVOL_ENL")
        .field(56, "L_27", "Produit à utiliser :", "E_27", Kind::ComboBox, "PPRODUIT")
        .field(78, "L_28", "Qté/ha", "E_28", Kind::Edit, "PQU_HA_T")
        .field(100, "L_29", "Qté totale", "E_29", Kind::Edit, "PQUANT_H")
        .field(122, "L_30", "Période", "E_30", Kind::Edit, "PPERIODE")
        .field(144, "L_32", "Potentiel d'entailles:", "E_32", Kind::Edit, "POTENT_ENT");
    // The right column uses 232-wide captions for the long texts, which puts the editors at 554 to
    // 624, inside the group's 634. Its rows run 12 to 122, and the check box below takes 148.
    r.at("GroupBox7", 322, 232, 70)
        .field(12, "L_33a", "Tiges ou microsites opprimés: Ligneux", "E_33a", Kind::Edit, "TI_OPP_L")
        .field(34, "L_33b", "Herbacé", "E_33b", Kind::Edit, "TI_OPP_H")
        .field(56, "L_33c", "Framboise", "E_33c", Kind::Edit, "TI_OPP_F")
        .field(78, "L_33d", "Total", "E_33d", Kind::Edit, "TIGE_OPP")
        .field(100, "L_34", "Tiges feuillues-Qual. Sciage et déroulage", "E_34", Kind::Edit, "TI_FEU_SD")
        .field(122, "L_31", "Année dernière intervention", "E_31", Kind::Edit, "AN_INTERV");
    // Unit labels beside the first two left editors. The check box names its field, TYPE_COEFD, in
    // the seventh slot after its caption and tab 20.
    c += {
        {"L_25u", Kind::Label, "GroupBox7", {240, 14, 24, 16}, "m2"},
        {"L_26u", Kind::Label, "GroupBox7", {240, 36, 24, 16}, "m3"},
        {"DBCheckBox1", Kind::CheckBox, "GroupBox7", {330, 148, 200, 18}, "Coefficient selon inventaire", 20, "TYPE_COEFD"},
    };

    // Autres2 holds three Rows columns and two check boxes. Its group is pushed first so the rows
    // below can name it.
    c.push_back({"GroupBox9", Kind::GroupBox, "Page_autres2", {0, 0, 634, 194}, ""});
    // Rows are only 20 apart (10 to 150) so that eight fit in the 194-high group. Editors in this
    // first column run 136 to 196, and the second column starts at 200 with editors at 340 to 396.
    r.at("GroupBox9", 6, 130, 60)
        .field(10, "L_35", "% de qualité", "E_35", Kind::Edit, "PCT_QUAL")
        .field(30, "L_36", "Martelage", "E_36", Kind::Edit, "MARTELAGE")
        .field(50, "L_37", "Tiges semencières", "E_37", Kind::Edit, "SEMENCIERE")
        .field(70, "L_38", "Microsites propices", "E_38", Kind::Edit, "NB_MICRO")
        .field(90, "L_39", "Rapport H/D", "E_39", Kind::Edit, "RAPPORT")
        .field(110, "L_40", "Tiges de - de 1mètre", "E_40", Kind::Edit, "PCT_M_1M")
        .field(130, "L_41", "Tiges bien formées", "E_41", Kind::Edit, "TIGE_FORME")
        .field(150, "L_42", "Plants à protéger", "E_42", Kind::Edit, "PLT_PROTEG");
    r.at("GroupBox9", 200, 140, 56)
        .field(10, "L_43", "Tiges de qualité", "E_43", Kind::Edit, "TIGES_QUAL")
        .field(30, "L_44", "Hauteur régénération", "E_44", Kind::Edit, "HAUT_REGEN")
        .field(50, "L_45", "Nb Tiges d'avenir", "E_45", Kind::Edit, "TIGE_AVEN")
        .field(70, "L_46", "Cime verte", "E_46", Kind::Edit, "CIME_VERTE")
        .field(90, "L_47", "Prof. de l'humus", "E_47", Kind::Edit, "PR_HUMUS")
        .field(110, "L_48", "Largeur des bandes", "E_48", Kind::Edit, "LARG_BAND")
        .field(130, "L_23", "Régénéré selon kyoto:", "E_23", Kind::Edit, "NO_DEP")
        .field(150, "L_24", "Hauteur de la broussaille", "E_24", Kind::Edit, "BANDEP8");
    // The third column starts at x 400, with editors from 504 to 630. The two check boxes below
    // take rows 64 and 86 in the same column, 230 wide.
    r.at("GroupBox9", 400, 104, 126)
        .field(10, "L_70", "Appareil à utiliser", "E_70", Kind::ComboBox, "PAPPAREI")
        .field(34, "L_71", "Exécuté par", "E_71", Kind::ComboBox, "EXECUTANT");
    // Both check boxes carry fixed tabs, 30 and 31. These sit inside the 25 to 42 range the Rows
    // counter gives this group.
    c += {
        {"DBCheckBox5", Kind::CheckBox, "GroupBox9", {400, 64, 230, 18}, "Demande de reboisement Friche:", 30, "FRICHE"},
        {"DBCheckBox6", Kind::CheckBox, "GroupBox9", {400, 86, 230, 18}, "Présence d'éléments de biodiversité:", 31,
         "BIODIVERS"},
    };
}

// Fills the volume, Faunique, Ppmv1, Ppmv2, Bandes and Paf pages and the description panel below
// the notebook. controls() calls it after pages(), so the Page_ parents are already in the table.
void morePages(QVector<Control>& c)
{
    // The volume page. Across the top sit a parcel count with its Calcul button and the percent to
    // remove. Below is the inventory grid (source wwPresc_inv), and GroupBox6 stands on the right,
    // 204 wide from x 430. DBRadioGroup1 lies within GroupBox6's area but is a child of the page,
    // not of the group.
    c += {
        {"Label89", Kind::Label, "Page_volume", {4, 6, 100, 16}, "Nb. de parcelle :"},
        {"Nbr_de_parcelle", Kind::Edit, "Page_volume", {104, 4, 40, 20}, ""},
        {"SpeedButton8", Kind::Button, "Page_volume", {148, 3, 50, 22}, "Calcul"},
        {"Label137", Kind::Label, "Page_volume", {206, 6, 100, 16}, "% à enlever total"},
        {"DBEdit95", Kind::Edit, "Page_volume", {306, 4, 60, 20}, "PTNM_TOT", 0},
        {"SpeedButton11", Kind::Button, "Page_volume", {370, 3, 56, 22}, "Moy P."},
        {"wwDBGrid3", Kind::Grid, "Page_volume", {2, 28, 428, 164}, "", -1, "", "wwPresc_inv"},
        {"DBRadioGroup1", Kind::RadioGroup, "Page_volume", {436, 28, 196, 80}, "Provenance des données", 1, "ORIG_INV"},
        {"GroupBox6", Kind::GroupBox, "Page_volume", {430, 0, 204, 194}, "Prisme     Hauteur     Diamètre moyen"},
        {"SpeedButton9", Kind::Button, "GroupBox6", {6, 168, 190, 22}, "Retour au formulaire"},
    };
    // Eight species rows of three unbound edits, under the group caption's three headings. Row i =
    // 1 is PP_ess1, H_ess1 and D_ess1 at y 14 with tabs 3, 4 and 5. Row 8 sits at 14 + 7 × 19 =
    // 147 with tabs 24 to 26. It ends at 165, just above the return button at 168.
    for (int i = 1; i <= 8; ++i) {
        const int y = 14 + (i - 1) * 19;
        const QString n = QString::number(i);
        c.push_back({"PP_ess" + n, Kind::Edit, "GroupBox6", {6, y, 56, 18}, "", i * 3});
        c.push_back({"H_ess" + n, Kind::Edit, "GroupBox6", {68, y, 56, 18}, "", i * 3 + 1});
        c.push_back({"D_ess" + n, Kind::Edit, "GroupBox6", {130, y, 56, 18}, "", i * 3 + 2});
    }

    c.push_back({"GroupBox10", Kind::GroupBox, "Page_faunique", {0, 0, 634, 194}, ""});
    // A fresh Rows, so the tab counter restarts at 0. The Faunique fields take 0 to 13 and the
    // Bandes fields after them take 14 to 21.
    Rows r(c);
    // The left Faunique column has editors at 146 to 206. The Qte/ha unit labels at x 208 sit
    // right after them on rows 34, 78 and 100, the caption tops of E_50, E_52 and E_53.
    r.at("GroupBox10", 6, 140, 60)
        .field(10, "L_49", "Recou. latéral 0-1 m(%) :", "E_49", Kind::Edit, "REC_LAT1")
        .field(32, "L_50", "Arbres fruitiers:", "E_50", Kind::Edit, "ARB_FR_QTE")
        .field(54, "L_51", "Essences :", "E_51", Kind::Edit, "ARB_FR_ESS")
        .field(76, "L_52", "Arbres vétérans :", "E_52", Kind::Edit, "ARB_VET_QT")
        .field(98, "L_53", "Chicots :", "E_53", Kind::Edit, "CHICOT_QT")
        .field(120, "L_54", "Autres :", "E_54", Kind::Edit, "AUTRE_FAUN")
        .field(142, "L_55", "Espacement :", "E_55", Kind::Edit, "ESPACEMENT")
        .field(164, "L_56", "IQS:", "E_56", Kind::Edit, "IQS");
    // A single field on row 10 beside E_49, with its caption at x 212 and its editor at 270 to
    // 320. It puts the second lateral cover band next to the first.
    r.at("GroupBox10", 212, 58, 50).field(10, "L_49a", "1-2 m (%)", "E_49a", Kind::Edit, "REC_LAT2");
    // The FSC column starts at x 330 with 200-wide captions, so the editors run 530 to 600. Its
    // rows run 10 to 98, with the RAVAGE check box under them at 124.
    r.at("GroupBox10", 330, 200, 70)
        .field(10, "L_F1", "Arbustes fruitiers FSC  ", "DBEdit1", Kind::Edit, "ARB_F_FSC")
        .field(32, "L_F2", "Chicots FSC", "DBEdit2", Kind::Edit, "CHICO_FSC")
        .field(54, "L_F3", "Arbres résiduels (vétérans) FSC  ", "DBEdit3", Kind::Edit, "ARB_R_FSC")
        .field(76, "L_F4", "Ilôts non traité ou trouée FSC", "DBEdit4", Kind::Edit, "ILOTS_FSC")
        .field(98, "L_F5", "Gros débris FSC", "DBEdit5", Kind::Edit, "GRO_D_FSC");
    // Holds the unit labels, the RAVAGE check box, and then the Ppmv1, Ppmv2, Bandes and Paf pages
    // in one list. The two memos, DBRadioGroup2 and the Ppmv2 check boxes read Pres_memo. Each
    // memo has an unbound lookup list (empty fifth slot) with an Insérer le texte button, and each
    // memo page has its own Sauver.
    c += {
        {"L_50u", Kind::Label, "GroupBox10", {208, 34, 50, 16}, "Qte/ha"},
        {"L_52u", Kind::Label, "GroupBox10", {208, 78, 50, 16}, "Qte/ha"},
        {"L_53u", Kind::Label, "GroupBox10", {208, 100, 50, 16}, "Qte/ha"},
        {"DBCheckBox4", Kind::CheckBox, "GroupBox10", {330, 124, 200, 18}, "Ravage de chevreuil:", 30, "RAVAGE"},

        {"GroupBox11", Kind::GroupBox, "Page_ppmv1", {0, 0, 634, 194}, ""},
        {"L_57", Kind::Label, "GroupBox11", {6, 12, 190, 16}, "Carte (Pente, dépôt, drainage ) :"},
        {"E_57", Kind::ComboBox, "GroupBox11", {196, 10, 60, 20}, "PENTE_C", 0},
        {"E_57a", Kind::ComboBox, "GroupBox11", {260, 10, 60, 20}, "DEPOT_C", 1},
        {"E_57b", Kind::ComboBox, "GroupBox11", {324, 10, 60, 20}, "DRAIN_C", 2},
        {"L_58", Kind::Label, "GroupBox11", {6, 36, 190, 16}, "Type écologique :"},
        {"E_58", Kind::ComboBox, "GroupBox11", {196, 34, 188, 20}, "TYPE_ECOL", 3},
        {"L_59", Kind::Label, "GroupBox11", {6, 60, 190, 16}, "Zone d'affectation :"},
        {"E_59", Kind::ComboBox, "GroupBox11", {196, 58, 188, 20}, "ZONES_AFF", 4},
        {"DBRadioGroup2", Kind::RadioGroup, "GroupBox11", {396, 4, 230, 52}, "", 5, "TYPE_MOD", "Pres_memo"},
        {"DBMemo2", Kind::Memo, "GroupBox11", {6, 84, 470, 104}, "MOD_INTERV", -1, "", "Pres_memo"},
        {"wwDBLookupCombo15", Kind::LookupCombo, "GroupBox11", {482, 84, 146, 20}, ""},
        {"SpeedButton7", Kind::Button, "GroupBox11", {482, 108, 146, 22}, "Insérer le texte"},
        {"Button3", Kind::Button, "GroupBox11", {482, 166, 146, 22}, "Sauver"},

        {"GroupBox12", Kind::GroupBox, "Page_ppmv2", {0, 0, 634, 194}, ""},
        {"DBCheckBox2", Kind::CheckBox, "GroupBox12", {6, 8, 200, 18}, "Dérogation à un règlement :", 0, "DEROG_REG",
         "Pres_memo"},
        {"DBCheckBox3", Kind::CheckBox, "GroupBox12", {210, 8, 180, 18}, "Ajustement au PPMV:", 1, "AJUST_PPMV", "Pres_memo"},
        {"L_JUST", Kind::Label, "GroupBox12", {6, 30, 220, 16}, "Si oui justification ou précision :"},
        {"DBMemo3", Kind::Memo, "GroupBox12", {6, 48, 380, 140}, "JUST_PPMV", -1, "", "Pres_memo"},
        {"DBRadioGroup3", Kind::RadioGroup, "GroupBox12", {392, 2, 238, 50}, "Demande participation financière", 2,
         "TYPE_DEMAN"},
        {"DBRadioGroup4", Kind::RadioGroup, "GroupBox12", {392, 54, 238, 70}, "Site de reboisement", 3, "NO_DEP"},
        {"wwDBLookupCombo16", Kind::LookupCombo, "GroupBox12", {392, 128, 120, 20}, ""},
        {"SpeedButton10", Kind::Button, "GroupBox12", {516, 127, 114, 22}, "Insérer le texte"},
        {"Button2", Kind::Button, "GroupBox12", {392, 166, 100, 22}, "Sauver"},

        {"GroupBox13", Kind::GroupBox, "Page_bandes", {0, 0, 634, 194}, ""},
        {"E_62a", Kind::ComboBox, "GroupBox13", {270, 54, 110, 20}, "TYPE_BAND1", 20},
        {"E_62b", Kind::ComboBox, "GroupBox13", {384, 54, 110, 20}, "TYPE_BAND2", 21},

        {"Label74", Kind::Label, "Page_paf", {4, 4, 300, 16}, "No.  Nom   Code d'act.       Prog."},
        {"Button4", Kind::Button, "Page_paf", {520, 4, 108, 22}, "M.A.J PAF"},
        {"GroupBox5", Kind::GroupBox, "Page_paf", {0, 22, 514, 172}, "Mise à jour du plan d'aménagement forestier"},
        {"Label78", Kind::Label, "GroupBox5", {306, 14, 60, 16}, "Transfert"},
        {"Label1", Kind::Label, "GroupBox5", {376, 16, 60, 16}, "Sup.prog"},
        {"Edit1", Kind::Edit, "GroupBox5", {436, 14, 70, 20}, ""},
        {"Button5", Kind::Button, "GroupBox5", {376, 40, 130, 22}, "Transferrer"},
        {"SpeedButton3", Kind::Button, "GroupBox5", {376, 66, 130, 22}, "Effacer du PAF"},
        {"Button9", Kind::Button, "GroupBox5", {376, 92, 130, 22}, "MAJ"},
    };
    // The Bandes column has 150-wide labels and editors at 156 to 256, on rows 22 apart. E_62a and
    // E_62b, pushed above, sit on the Piscicultures row (54) to its right, at x 270 and 384.
    r.at("GroupBox13", 6, 150, 100)
        .field(10, "L_60", "Habitations permanentes", "E_60", Kind::Edit, "BANDEP1")
        .field(32, "L_61", "Eau potable", "E_61", Kind::Edit, "BANDEP2")
        .field(54, "L_62", "Piscicultures", "E_62", Kind::Edit, "BANDEP3")
        .field(76, "L_63", "Cours d'eau", "E_63", Kind::Edit, "BANDEP4")
        .field(98, "L_64", "Activités récréatives", "E_64", Kind::Edit, "BANDEP5")
        .field(120, "L_65", "Secteurs expérimentals", "E_65", Kind::Edit, "BANDEP6")
        .field(142, "L_66", "Étangs ou lacs", "E_66", Kind::Edit, "BANDEP7")
        .field(164, "L_67", "Autres", "E_67", Kind::Edit, "BANDEP8");

    // The panel starts at y 621, where the notebook (397 + 224) ends. Its memo reads Pres_memo,
    // like the Ppmv memos.
    c += {
        // Below the pages, never over them: the plants grid's buttons sit at the foot of its page.
        {"Panel_description", Kind::Panel, "", {2, 621, 644, 126}, ""},
        {"Label53", Kind::Label, "Panel_description", {4, 6, 80, 16}, "Responsable:"},
        {"wwDBLookupCombo10", Kind::ComboBox, "Panel_description", {84, 4, 160, 20}, "RESP", 0},
        {"DBMemo1", Kind::Memo, "Panel_description", {4, 28, 480, 93}, "DESCRIP", -1, "", "Pres_memo"},
        {"List_memo", Kind::LookupCombo, "Panel_description", {490, 28, 150, 20}, ""},
        {"SpeedButton2", Kind::Button, "Panel_description", {490, 52, 150, 22}, "Insérer le texte"},
        {"Button10", Kind::Button, "Panel_description", {490, 99, 150, 22}, "Sauver"},
    };
}

} // namespace

namespace TInfo_presControls {

// Builds the table once, on the first call, in a function-local static whose initialisation C++
// runs only once, even across threads. Every later call returns the same vector by reference, and
// that reference stays valid for the rest of the program.
const QVector<SheetBuilder::Control>& controls()
{
    // top, pages and morePages run in this order, so every group, page and panel row comes before
    // the rows that name it as parent. Rows keep the order in which they were pushed.
    static const QVector<Control> rows = [] {
        QVector<Control> c;
        top(c);
        pages(c);
        morePages(c);
        return c;
    }();
    return rows;
}

// Lists whose dictionary name differs from their field. E_58 is bound to TYPE_ECOL but reads
// TYPE_ECO, and E_7 is bound to PIERRER but reads PIERRE. Both budget lists are bound to
// ENV_BUDGET and read ENV_BUDG, and E_62a and E_62b share BANDE_P. Each call builds a new vector.
QVector<Dictionary> dictionaries()
{
    // The lists with a dictionary of their own; every other list is the dictionary named after
    // its field.
    return {{"E_58", "TYPE_ECO"},         {"E_62a", "BANDE_P"},         {"E_62b", "BANDE_P"},
            {"E_7", "PIERRE"},            {"wwDBLookupCombo1", "ENV_BUDG"}, {"wwDBLookupCombo5", "ENV_BUDG"}};
}

} // namespace TInfo_presControls
