/*
 * Builds the stand sheet's control table once, as a flat list of SheetBuilder entries: name, kind,
 * parent, rectangle, then a caption or bound column, a tab order, and for some a further column
 * and a dataset. The description group and the page frames are written out by hand. The species
 * rows of the two inventory pages, the group totals, the prism box, the terrain fields and the
 * wildlife fields are generated by loops, so their names, places and columns follow from the
 * species and group lists of StandInventory. The helpers below expose the same naming rules, so
 * other code can find a control by name.
 */
#include "sheets/StandSheetLayout.h"

#include "sheets/StandInventory.h"

namespace StandSheetLayout {

namespace {

using SheetBuilder::Control;
using Kind = SheetBuilder::Kind;

// The eight column prefixes of a species row, in editor order: editor i binds prefix i plus the
// species code, so this order fixes which editor (E_<code>, then a … g) holds which figure.
const char* const kInventoryPrefixes[] = {"ST_", "HAUT_", "VOL_H_", "DIAM_", "PCT_PR_", "NBT_M_", "NBT_NM_", "QUAL_"};
// Header captions of the first inventory page, one per prefix and in the same order; inventoryPage
// reads eight of them, so each caption set must keep eight entries.
const char* const kLongCaptions[] = {"Prisme: ",     "Hauteur: ",          "Volume: ",
                                     "Diamètre: ",   "% Présence: ",       "Nb Tige marchande: ",
                                     "Nb Ti non marchande: ", "Qualité: "};
// Shorter captions for the second page, with the same count and order.
const char* const kShortCaptions[] = {"Prisme: ",   "Hauteur: ",  "Volume: ",   "Diamètre: ",
                                      "% Prés.: ",  "Nb Ti. M: ", "Nb Ti. NM: ", "Qualité: "};

// One page of species rows: a caption header, then per species its label and eight editors.
void inventoryPage(QVector<Control>& rows, const QString& page, const QString& headerPrefix, const QStringList& codes,
                   const char* const captions[], int rowHeight)
{
    // Columns are 71 wide and start right of the 36-wide species label; headers leave a 2-pixel
    // gap and editors a 4-pixel gap. Example: column 3 (DIAM_) starts at 40 + 3×71 = 253.
    const int left = 40, width = 71;
    for (int i = 0; i < 8; ++i)
        rows.append({headerPrefix + QString::number(i + 1), Kind::Label, page, {left + i * width, 0, width - 2, 28},
                     QString::fromUtf8(captions[i])});
    // The tab order counts through the whole page, row by row: editor i of row r gets r×8+i, so
    // Tab runs across one species before going down to the next.
    int tab = 0;
    for (int r = 0; r < codes.size(); ++r) {
        const QString& code = codes.at(r);
        // Rows start under the 28-high headers. With rowHeight 20, the third species (r = 2) sits
        // at y 70 and its editors are 19 high.
        const int top = 30 + r * rowHeight;
        rows.append({QStringLiteral("L_") + code, Kind::Label, page, {2, top + 2, 36, 16}, code});
        // Each editor binds prefix+code on wwInf_inv. For code SAB, index 3 gives editor E_SABc on
        // column DIAM_SAB.
        for (int i = 0; i < 8; ++i)
            rows.append({inventoryEditor(code, i), Kind::Edit, page, {left + i * width, top, width - 4, rowHeight - 1},
                         QLatin1String(kInventoryPrefixes[i]) + code, tab++, QString(), QStringLiteral("wwInf_inv")});
    }
}

// Each parent is listed before its children: GroupBox1 before GroupBox2, the notebook before its
// pages, and each page before its controls.
QVector<Control> build()
{
    // Used by the three extra Page1 controls, which bind wwInf_inv like the species editors.
    const QString inv = QStringLiteral("wwInf_inv");
    // The description and the navigator stand right of the top-left corner, which the search
    // window takes; the pages and the works grid run under it, the width of the sheet.
    QVector<Control> rows = {
        {"GroupBox1", Kind::GroupBox, "", {254, 0, 392, 274}, "Description du peuplement"},
        {"L_1", Kind::Label, "GroupBox1", {6, 20, 26, 16}, "No.:"},
        {"E_1", Kind::Edit, "GroupBox1", {34, 18, 40, 20}, "NO_PEUP", 0},
        {"L_2", Kind::Label, "GroupBox1", {80, 20, 30, 16}, "Nom:"},
        {"E_2", Kind::LookupCombo, "GroupBox1", {112, 18, 150, 20}, "NOM_P", 1},
        {"L_3", Kind::Label, "GroupBox1", {268, 20, 62, 16}, "Superficie:"},
        {"E_3", Kind::Edit, "GroupBox1", {330, 18, 56, 20}, "SUPERF", 2},
        {"L_4", Kind::Label, "GroupBox1", {6, 44, 48, 16}, "Densité:"},
        {"E_4", Kind::ComboBox, "GroupBox1", {56, 42, 118, 20}, "DENSITE", 4},
        {"L_5", Kind::Label, "GroupBox1", {180, 44, 50, 16}, "Hauteur:"},
        {"E_5", Kind::ComboBox, "GroupBox1", {232, 42, 118, 20}, "HAUT", 5},
        {"L_6", Kind::Label, "GroupBox1", {6, 68, 48, 16}, "Age:"},
        {"E_6", Kind::ComboBox, "GroupBox1", {56, 66, 60, 20}, "AGE", 6},
        {"L_7", Kind::Label, "GroupBox1", {122, 68, 60, 16}, "Orig/pert.:"},
        {"E_7", Kind::ComboBox, "GroupBox1", {184, 66, 130, 20}, "ORIG_PEUP", 7},
        {"L_12", Kind::Label, "GroupBox1", {6, 92, 68, 16}, "Couverture:"},
        {"E_12", Kind::Edit, "GroupBox1", {76, 90, 36, 20}, "COUV", 3},
        {"L_12a", Kind::Label, "GroupBox1", {114, 92, 12, 16}, "%"},
        {"L_13", Kind::Label, "GroupBox1", {132, 92, 58, 16}, "Mortalité:"},
        {"E_13", Kind::Edit, "GroupBox1", {192, 90, 36, 20}, "MORT", 20},
        {"L_13a", Kind::Label, "GroupBox1", {230, 92, 12, 16}, "%"},
        {"L_8", Kind::Label, "GroupBox1", {6, 116, 130, 16}, "Essences principales"},
        {"L_9", Kind::Label, "GroupBox1", {6, 156, 130, 16}, "Strate inférieure"},
    };
    // The species editors take tabs 8–13 (main) and 14–19 (lower), between ORIG_PEUP (7) and MORT
    // (20). COUV takes tab 3 out of screen order, so it comes right after SUPERF.
    int tab = 8;
    for (int i = 0; i < 6; ++i) {
        // Main and lower species line up column by column, 62 apart. The fourth (i = 3) sits at x
        // 192: E_8d at y 132 and E_9d at y 172.
        rows.append({mainSpeciesEditors().at(i), Kind::LookupCombo, "GroupBox1", {6 + i * 62, 132, 58, 20}, "", tab + i});
        rows.append({lowerSpeciesEditors().at(i), Kind::LookupCombo, "GroupBox1", {6 + i * 62, 172, 58, 20}, "", tab + 6 + i});
    }
    // GroupBox2 sits inside GroupBox1, under the lower stratum row. Its four editors take tabs
    // 21–24, after the mortality field.
    rows += QVector<Control>{
        {"GroupBox2", Kind::GroupBox, "GroupBox1", {6, 196, 380, 72}, "Coefficient de distribution"},
        {"L_10", Kind::Label, "GroupBox2", {6, 22, 66, 16}, "Résineuse :"},
        {"E_10", Kind::Edit, "GroupBox2", {72, 20, 34, 20}, "REG_RES", 21},
        {"L_10a", Kind::Label, "GroupBox2", {108, 22, 14, 16}, "%"},
        {"E_10a", Kind::Edit, "GroupBox2", {124, 20, 50, 20}, "REG_R_F", 22},
        {"L_10b", Kind::Label, "GroupBox2", {178, 22, 56, 16}, "Tiges/ha"},
        {"L_11", Kind::Label, "GroupBox2", {6, 46, 66, 16}, "Feuillue :"},
        {"E_11", Kind::Edit, "GroupBox2", {72, 44, 34, 20}, "REG_FEU", 23},
        {"L_11a", Kind::Label, "GroupBox2", {108, 46, 14, 16}, "%"},
        {"E_11a", Kind::Edit, "GroupBox2", {124, 44, 50, 20}, "REG_F_R", 24},
        {"L_11b", Kind::Label, "GroupBox2", {178, 46, 56, 16}, "Tiges/ha"},

        {"DBNavigator1", Kind::Navigator, "", {254, 278, 240, 22}, ""},
        {"Button_transfert", Kind::Button, "", {498, 278, 64, 22}, "Transfert"},
        {"Button_K", Kind::Button, "", {566, 278, 24, 22}, "K"},
        {"Button_epur", Kind::Button, "", {254, 304, 100, 22}, "Épur. complète"},
        {"Button_modele", Kind::Button, "", {358, 304, 140, 22}, "Sauvegarde du modèle"},

        {"TabbedNotebook2", Kind::Tabs, "", {0, 336, 646, 328}, ""},
        {"Page0", Kind::Page, "TabbedNotebook2", {}, "Vol. et surfaces terrières"},
    };

    // Group totals: a caption per group, six editors each.
    const QStringList groupHeaders = {"Tiges non-marchandes", "Diam. (cm)", "Tiges marchandes", "Diam. (cm)",
                                      "Surf. terrière (m²)", "Volume (m³)"};
    // The headers L_V1…L_V6 stand over the six editor columns, 80 apart from x 120.
    for (int i = 0; i < groupHeaders.size(); ++i)
        rows.append({QStringLiteral("L_V%1").arg(i + 1), Kind::Label, "Page0", {120 + i * 80, 4, 78, 28}, groupHeaders.at(i)});
    // suffixes and totals run parallel to the headers: editor column i binds <group>+suffixes[i]
    // on a group row, and totals[i] on the Total row.
    const QStringList suffixes = {"_NBT_NM", "_DIAM_NM", "_NBT_M", "_DIAM_M", "_SURFT", "_VOL"};
    const QStringList totals = {"TT_NBT_NM", "TT_DIAM_NM", "TT_NBT_M", "TT_DIAM_M", "TOT_SURF", "TOT_VOL"};
    // Five rows: the first four codes of StandInventory::groups(), then Total at g = 4, so
    // groups() must hold at least four codes. Example g = 1, i = 2: editor E_21b at x 280, y 62,
    // bound to groups()[1]+"_NBT_M", with tab 8.
    for (int g = 0; g <= 4; ++g) {
        const QString suffix = QString::number(20 + g);
        const int top = 36 + g * 26;
        const bool total = g == 4;
        rows.append({"L_" + suffix, Kind::Label, "Page0", {6, top + 2, 112, 16},
                     total ? QStringLiteral("Total") : StandInventory::groupCaption(StandInventory::groups().at(g))});
        // The first editor of a row takes no letter and the next five take a … e. Tab orders run
        // g×6+i across the page.
        for (int i = 0; i < 6; ++i)
            rows.append({"E_" + suffix + (i ? QString(QChar('a' + i - 1)) : QString()), Kind::Edit, "Page0",
                         {120 + i * 80, top, 74, 20}, total ? totals.at(i) : StandInventory::groups().at(g) + suffixes.at(i),
                         g * 6 + i});
    }
    // Placed under the Total row, which ends at y 160.
    rows.append({"Button_calcul", Kind::Button, "Page0", {120, 170, 80, 22}, "Calcul"});

    // The prism calculation box, hidden until "Calcul".
    rows += QVector<Control>{
        {"Cal_volBox", Kind::Panel, "Page0", {0, 0, 640, 300}, ""},
        {"Label_box", Kind::Label, "Cal_volBox", {120, 8, 440, 16},
         "Points de prisme    Hauteur      Diamètre moyen   Coef.défilement"},
    };
    // One prism row per group, using the same four groups. Its three editors bind no column and
    // take tabs g×3 to g×3+2, so NB_PARC's tab 12 follows the last group's 11.
    for (int g = 0; g < 4; ++g) {
        const QString code = StandInventory::groups().at(g);
        const int top = 30 + g * 26;
        rows.append({"Label_" + code, Kind::Label, "Cal_volBox", {8, top + 2, 110, 16}, StandInventory::groupCaption(code)});
        rows.append({"PP_" + code, Kind::Edit, "Cal_volBox", {120, top, 70, 20}, "", g * 3});
        rows.append({"H_" + code, Kind::Edit, "Cal_volBox", {220, top, 60, 20}, "", g * 3 + 1});
        rows.append({"D_" + code, Kind::Edit, "Cal_volBox", {300, top, 70, 20}, "", g * 3 + 2});
        rows.append({"Coef_" + code, Kind::Label, "Cal_volBox", {420, top + 2, 60, 16}, ""});
    }
    rows += QVector<Control>{
        {"Label_parc", Kind::Label, "Cal_volBox", {8, 142, 110, 16}, "Nombre de parcelle"},
        {"NB_PARC", Kind::Edit, "Cal_volBox", {120, 140, 70, 20}, "", 12},
        {"Button_retour", Kind::Button, "Cal_volBox", {120, 172, 120, 22}, "Retour à la fiche"},
        {"Page1", Kind::Page, "TabbedNotebook2", {}, "Inventaire"},
    };
    // First inventory page: long captions, 20-high rows, and header labels L_I1…L_I8.
    inventoryPage(rows, "Page1", "L_I", StandInventory::firstPageSpecies(), kLongCaptions, 20);
    // NB_PE, STOCK_TOT and TYPE_INV take tabs 200–202. Species editors count tabs from 0, so these
    // come after them while the page holds at most 25 species (25×8 = 200). The check box gives
    // its caption fifth and its column TYPE_INV seventh.
    rows += QVector<Control>{
        {"L_14", Kind::Label, "Page1", {4, 276, 40, 16}, "Nb. PE"},
        {"E_14", Kind::Edit, "Page1", {44, 274, 40, 20}, "NB_PE", 200, "", inv},
        {"L_15", Kind::Label, "Page1", {94, 276, 40, 16}, "Coef.D"},
        {"E_15", Kind::Edit, "Page1", {134, 274, 50, 20}, "STOCK_TOT", 201, "", inv},
        {"E_16", Kind::CheckBox, "Page1", {196, 276, 50, 16}, "Inv.", 202, "TYPE_INV", inv},
        {"Button_totaux", Kind::Button, "Page1", {256, 274, 150, 22}, "Calculer les totaux"},
        {"Page2", Kind::Page, "TabbedNotebook2", {}, "suite ...."},
    };
    // Second page: short captions, 19-high rows and headers L_S1…L_S8. Its editors' tabs restart
    // at 0.
    inventoryPage(rows, "Page2", "L_S", StandInventory::nextPageSpecies(), kShortCaptions, 19);
    rows += QVector<Control>{
        {"Page3", Kind::Page, "TabbedNotebook2", {}, "Textes descriptifs"},
        {"RadioGroup1", Kind::RadioGroup, "Page3", {0, 0, 110, 170}, "Texte"},
        {"Memo1", Kind::Memo, "Page3", {114, 0, 320, 300}, "MEMO_PEUP", -1, "", "mem_peup"},
        {"Button_ajout", Kind::Button, "Page3", {440, 250, 170, 22}, "Ajouter le texte du mot clé"},
        {"Button_sauver", Kind::Button, "Page3", {440, 276, 170, 22}, "Sauver"},
        {"Page4", Kind::Page, "TabbedNotebook2", {}, "Terrain"},
    };
    // A terrain entry: caption, bound column and kind. The kind decides between a combo box and a
    // typed edit, and pickLists() lists the combo ones.
    struct Field {
        const char* caption;
        const char* column;
        Kind kind;
    };
    const Field terrain[] = {
        {"Relief", "RELIEF", Kind::ComboBox},        {"Profondeur", "PROFOND", Kind::ComboBox},
        {"Drainage", "DRAIN", Kind::ComboBox},       {"Densité", "DENS_T", Kind::Edit},
        {"Pente", "PENTE", Kind::ComboBox},          {"Texture", "TEXTURE", Kind::ComboBox},
        {"Pierrosité", "PIERRE", Kind::Edit},        {"Arbres rés.", "ARB_R", Kind::Edit},
        {"Site", "CLASSE_S", Kind::ComboBox},        {"Végétation Herb.", "COMPH", Kind::Edit},
        {"% Lign.       ", "COMPL", Kind::Edit},     {"Type écol.", "TYPE_ECO", Kind::ComboBox},
    };
    // Two columns of six, 26 apart: i < 6 at x 4, the rest at x 300. Example i = 8 (Site): E_38 at
    // x 404, y 58, on CLASSE_S, with tab 8.
    for (int i = 0; i < 12; ++i) {
        const QString suffix = QString::number(30 + i);
        const int left = i < 6 ? 4 : 300, top = 6 + (i % 6) * 26;
        rows.append({"L_" + suffix, Kind::Label, "Page4", {left, top + 2, 100, 16}, QString::fromUtf8(terrain[i].caption)});
        rows.append({"E_" + suffix, terrain[i].kind, "Page4", {left + 104, top, 170, 20}, terrain[i].column, i});
    }
    // Like the check box, the radio group gives its caption fifth and its column ORIG_INV seventh.
    // Tab 12 follows the twelve terrain editors.
    rows.append({"E_42", Kind::RadioGroup, "Page4", {4, 166, 200, 60}, "Données forestières", 12, "ORIG_INV"});
    rows.append({"Page5", Kind::Page, "TabbedNotebook2", {}, "Faune"});
    // Sixteen wildlife fields, E_50…E_65, in two columns of eight, bound to FAUNE1…FAUNE16 and
    // captioned Champ1…Champ16. Example i = 9: E_59, a typed edit on FAUNE10 at x 374, y 32.
    for (int i = 0; i < 16; ++i) {
        const QString suffix = QString::number(50 + i);
        const int left = i < 8 ? 4 : 300, top = 6 + (i % 8) * 26;
        const bool text = i >= 8 && i <= 11;  // FAUNE9 to FAUNE12 are typed, the others chosen
        rows.append({"L_" + suffix, Kind::Label, "Page5", {left, top + 2, 70, 16}, QStringLiteral("Champ%1").arg(i + 1)});
        rows.append({"E_" + suffix, text ? Kind::Edit : Kind::ComboBox, "Page5", {left + 74, top, 200, 20},
                     QStringLiteral("FAUNE%1").arg(i + 1), i});
    }
    // The works grid spans the sheet's width under the notebook, which ends at y 664, and binds
    // Banque_t.
    rows.append({"wwDBGrid1", Kind::Grid, "", {0, 666, 646, 86}, "", -1, "", "Banque_t"});
    return rows;
}

} // namespace

// Built on the first call and kept for the program's life, so the returned reference stays valid.
// A function-local static is initialised only once, even with concurrent first callers.
const QVector<Control>& controls()
{
    static const QVector<Control> rows = build();
    return rows;
}

// Same order as kInventoryPrefixes, so index i here matches inventoryEditor's prefixIndex i.
const QStringList& inventoryPrefixes()
{
    static const QStringList prefixes = [] {
        QStringList p;
        for (const char* prefix : kInventoryPrefixes) p << QLatin1String(prefix);
        return p;
    }();
    return prefixes;
}

QString inventoryEditor(const QString& code, int prefixIndex)
{
    // Index 0 adds no letter; index k ≥ 1 adds 'a'+k−1, so 7 gives g. Example: ("SAB", 4) gives
    // E_SABd.
    return QStringLiteral("E_") + code + (prefixIndex == 0 ? QString() : QString(QChar('a' + prefixIndex - 1)));
}

const QStringList& mainSpeciesEditors()
{
    // The first main species editor is E_8 and the next ones skip 'a' (b … f). The order is the
    // column order on the sheet.
    static const QStringList names = {"E_8", "E_8b", "E_8c", "E_8d", "E_8e", "E_8f"};
    return names;
}

const QStringList& lowerSpeciesEditors()
{
    static const QStringList names = {"E_9", "E_9b", "E_9c", "E_9d", "E_9e", "E_9f"};
    return names;
}

// Density, height, age and slope name their dictionary. The empty entries (E_7, the other terrain
// combos, the wildlife combos) take the dictionary named after the bound column, as the header
// states.
const QVector<PickList>& pickLists()
{
    static const QVector<PickList> lists = [] {
        QVector<PickList> l = {{"E_4", "CHOIX_D"}, {"E_5", "CHOIX_H"}, {"E_6", "CHOIX_A"}, {"E_7", ""}, {"E_34", "PENTE_C"}};
        // The terrain combos other than Pente: Relief, Profondeur, Drainage, Texture, Site and
        // Type écol.
        for (int i : {30, 31, 32, 35, 38, 41}) l.append({QStringLiteral("E_%1").arg(i), QString()});
        // FAUNE9…FAUNE12 (E_58…E_61) are typed edits in the build loop and get no list, so only
        // the other twelve wildlife editors are listed.
        for (int i = 0; i < 16; ++i)
            if (i < 8 || i > 11) l.append({QStringLiteral("E_%1").arg(50 + i), QString()});
        return l;
    }();
    return lists;
}

} // namespace StandSheetLayout
