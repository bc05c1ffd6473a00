/*
 * Describes the execution-report sheet as one flat list of SheetBuilder controls. The left panel,
 * the notebook's Description page and the two group boxes under the notebook are placed by hand.
 * Pages 1 to 6 are not: entries() lists their rows in display order, and controls() hands each
 * page's rows to layPage, which works out every label and editor rectangle from the row count and
 * the caption lengths. Each list is built on first call into a function-local static and returned
 * by reference. captionOf reads the same table back to name a field, while the pick lists,
 * dictionaries and check-box names add per-editor details keyed by editor name.
 */
#include "sheets/InfoExecLayout.h"

#include <QRect>
#include <algorithm>

namespace InfoExecLayout {

namespace {

using SheetBuilder::Control;
using Kind = SheetBuilder::Kind;

// One row of a report page: its caption, its editors with their fields, their kind.
enum class K { Edit, Filter, Dict, Date, Pick, Radio, Check };
// A row's editors share the space to the right of its single caption. The first editor's name also
// names the caption label, and later editors carry a letter suffix (E_48a, E_48b …), so the layout
// tools pick them up as companions of the same label.
struct Entry {
    // Must be exactly one of "Page1" … "Page6"; controls() lays out only the rows whose page
    // matches one of those names.
    const char* page;
    const char* caption;
    QVector<QPair<const char*, const char*>> editors;  // name, field
    // Decides both the control kind (through kindOf) and the layout: a Radio row takes two row
    // slots, and a Check row spans the column with no separate label.
    K kind;
};

// Order matters. layPage places a page's rows top to bottom in table order, and captionOf returns
// the first row holding a field. VM_NABAT, FABRIQUANT and UNIF_EPAND each appear on two pages, so
// the earlier row wins for them.
const QVector<Entry>& entries()
{
    static const QVector<Entry> rows = {
        {"Page1", "Surface terrière résiduelle résineux", {{"E_7", "SURF_RES_R"}}, K::Filter},
        {"Page1", "feuillus", {{"E_100", "SURF_RES_F"}}, K::Filter},
        {"Page1", "Diamètre des couronnes de lumière...", {{"E_8", "DIAM_C"}}, K::Filter},
        {"Page1", "Tiges choisies: résineux ", {{"E_9", "NBTIGEFR"}}, K::Filter},
        {"Page1", "%", {{"E_101", "NBT_R_F"}}, K::Edit},
        {"Page1", "feuillus", {{"E_102", "NBTIGEFF"}}, K::Edit},
        {"Page1", "%", {{"E_103", "NBT_F_R"}}, K::Edit},
        {"Page1", "  Qualité des tiges conservées", {{"E_10", "QUALT_C"}}, K::Dict},
        {"Page1", "  Blessures aux arbres", {{"E_11", "BLESSURE"}}, K::Filter},
        {"Page1", "  Chemin de débardage largeur ", {{"E_12", "LARG_CH"}}, K::Filter},
        {"Page1", "espacement", {{"E_104", "ESPA_CH"}}, K::Filter},
        {"Page1", "  Volume marchand abandonné", {{"E_13", "VOL_ABAND"}}, K::Filter},
        {"Page1", "Nombres de tiges marchandes: non abattues", {{"E_14", "NT_NABAT"}}, K::Edit},
        {"Page1", "volume", {{"E_105", "VM_NABAT"}}, K::Edit},

        {"Page2", "Nombres de tiges non marchandes résiduelles", {{"E_15", "NTM_NABAT"}}, K::Edit},
        {"Page2", "%", {{"E_111", "P_NTM_NABA"}}, K::Edit},
        {"Page2", "Végétation éliminée. herbacée/ligneuse", {{"E_16", "COMP_H"}}, K::Filter},
        {"Page2", "%", {{"E_107", "COMP_L"}}, K::Filter},
        {"Page2", "Efficacité du traitement", {{"E_17", "EFF_TRAIT"}}, K::Filter},
        {"Page2", "Largueur des bandes coupées", {{"E_19", "BAND_COUP"}}, K::Filter},
        {"Page2", "m", {{"E_108", "BAND_PIED"}}, K::Filter},
        {"Page2", "Vol. récolté total", {{"E_29", "VOL_INTB"}}, K::Edit},
        {"Page2", "Nombre de microsites à l'hectare.", {{"E_21", "NB_M_SITE"}}, K::Filter},
        {"Page2", "Distance entre les fossés.", {{"E_22", "DIST_FOS"}}, K::Filter},
        {"Page2", "Disposition des déchets de coupe", {{"E_20", "DISP_D_C"}}, K::Dict},
        {"Page2", "Surface de roulement largeur", {{"E_27", "SURF_RL"}}, K::Filter},
        {"Page2", "Emprise", {{"E_110", "LARG_EMP"}}, K::Filter},
        {"Page2", "Prélèvement des rangées", {{"E_28", "RG_ENL"}}, K::Filter},
        {"Page2", "Profondeur des fossés principaux", {{"E_23", "PROF_PR"}}, K::Filter},
        {"Page2", "secondaire", {{"E_112", "PROF_SE"}}, K::Filter},
        {"Page2", "Bassins de sédimentation", {{"E_24", "BAS_SED"}}, K::Edit},
        {"Page2", "Equipement utillisé", {{"E_25", "EQUIP"}}, K::Dict},
        {"Page2", "Andains %", {{"E_18", "OCC_AND"}}, K::Filter},

        {"Page3", "Etat des fossés", {{"E_26", "ETAT_FOS"}}, K::Dict},
        {"Page3", "Etat des ponceaux", {{"E_113", "ETAT_PON"}}, K::Dict},
        {"Page3", "Produit appliqué", {{"E_30", "PROD_APP"}}, K::Dict},
        {"Page3", "Date du traitement - Début", {{"E_32", "DATE_TRAIT"}}, K::Date},
        {"Page3", "Date du traitement - Fin", {{"E_33", "DATE_TR_F"}}, K::Date},
        {"Page3", "Paiement est fait au", {{"E_80", "PAIE_DU"}}, K::Radio},
        {"Page3", "Respect des bandes de protection", {{"E_36", "RESP_BAND"}}, K::Pick},
        {"Page3", "Fabriquant du produit", {{"E_37", "FABRIQUANT"}}, K::Dict},
        {"Page3", "Travaux réalisé par", {{"E_38", "EXECUTANT"}}, K::Dict},
        {"Page3", "Travaux conforme ?", {{"E_40", "CONFORME"}}, K::Pick},
        {"Page3", "Responsable", {{"E_41", "RESP_EX"}}, K::Dict},
        {"Page3", "Date du rapport ", {{"E_42", "DATE_EXC"}}, K::Date},
        {"Page3", "Quantité à l'hectare:", {{"E_31", "QT_PROD"}}, K::Edit},
        {"Page3", "Attestation de l'ingénieur", {{"DBCheckBox1", "ATTEST_ING"}}, K::Check},
        {"Page3", "No. de prescription d'origine", {{"E_34", "PRES_ORIG"}}, K::Edit},
        {"Page3", "Uniformité de l'épandage", {{"E_35", "UNIF_EPAND"}}, K::Edit},
        {"Page3", "Date du débrouss. Début", {{"E_90", "DATE_DEB_D"}}, K::Date},
        {"Page3", "Fin", {{"E_91", "DATE_DEB_F"}}, K::Date},

        {"Page4", "Type de débardage :", {{"E_43", "TYPE_DEBAR"}}, K::Dict},
        {"Page4", "Nbr. de semenciers (qte/ha) :", {{"E_44", "NBR_SEMAN"}}, K::Filter},
        {"Page4", "Potentiel d'entailles :", {{"E_45", "POT_ENTAIL"}}, K::Filter},
        {"Page4", "Hauteur d'élagage :", {{"E_46", "HAUT_ELAG"}}, K::Filter},
        {"Page4", "Nouvelle appellation :", {{"E_47", "NOUV_APPEL"}}, K::Edit},
        {"Page4", "Nouv. appellation détaillée :",
         {{"E_48", "NOUV_COMP"}, {"E_48a", "NOUV_DENS"}, {"E_48b", "NOUV_HAUT"}, {"E_48c", "NOUV_AGE"}}, K::Edit},
        {"Page4", "Nbr. de tiges traitées:", {{"E_49", "NBR_TIG_T"}}, K::Filter},
        {"Page4", "Protecteur :", {{"E_52", "PROTECTEUR"}}, K::Edit},
        {"Page4", "Arbres fruitiers (qté/h) :", {{"E_50", "QTE_ARBF"}}, K::Filter},
        {"Page4", "Essences:", {{"E_53", "ESS_ARBF"}}, K::Edit},
        {"Page4", "Arbres vétérans ", {{"E_51", "QTE_ARBV"}}, K::Edit},
        {"Page4", "Chicots:", {{"E_54", "QTE_CHIC"}}, K::Filter},
        {"Page4", "Tiges éclaircies ou dégagées: Résineux : % Tiges/ha", {{"E_87", "P_TIG_E_R"}, {"E_87a", "NBR_T_E_R"}}, K::Filter},
        {"Page4", "Feuillus intolérants:", {{"E_81", "P_TIG_E_F"}, {"E_81a", "NBR_T_E_F"}}, K::Filter},
        {"Page4", "Feuillus tolérants:", {{"E_82", "P_TIG_E_FT"}, {"E_82a", "NBR_T_E_FT"}}, K::Filter},
        {"Page4", "Totale :", {{"E_83", "P_TIG_E_T"}, {"E_83a", "NBR_T_E_T"}}, K::Filter},
        {"Page4", "Tiges totales (éclaircies ou non ) : Résineux", {{"E_85", "NBR_TOT_R"}}, K::Filter},
        {"Page4", "Feuillus", {{"E_86", "NBR_TOT_F"}}, K::Filter},
        {"Page4", "Arbustes fruitiers FSC  ", {{"E_115", "ARB_F_FSC"}}, K::Edit},
        {"Page4", "Chicots FSC", {{"E_116", "CHICO_FSC"}}, K::Edit},
        {"Page4", "Arbres résiduels (vétérans)  ", {{"E_117", "ARB_R_FSC"}}, K::Edit},
        {"Page4", "Ilôts non traité ou trouée ", {{"E_118", "ILOTS_FSC"}}, K::Edit},
        {"Page4", "Gros débris ", {{"E_119", "GRO_D_FSC"}}, K::Edit},

        {"Page5", "Arbres ou plants blessés %", {{"E_57", "PC_ARB_B"}}, K::Filter},
        {"Page5", "Prélèvement.... Chemin........ %", {{"E_58", "P_PREL_CH"}}, K::Filter},
        {"Page5", "Total %", {{"E_59", "P_PREL_TOT"}}, K::Filter},
        {"Page5", "Qualité des tiges résiduelles %", {{"E_60", "PC_TI_RES"}}, K::Filter},
        {"Page5", "Taux d'affectation ou mortalité %", {{"E_61", "PC_MORT"}}, K::Filter},
        {"Page5", "Coefficient de distribution Résineux:", {{"E_92", "P_COEF_R"}, {"E_96", "REG_TI_R"}}, K::Filter},
        {"Page5", "Feuillus intolérants", {{"E_93", "P_COEF_FI"}, {"E_97", "REG_TI_FI"}}, K::Filter},
        {"Page5", "Feuillus tolérants:", {{"E_94", "P_COEF_FT"}, {"E_98", "REG_TI_FT"}}, K::Filter},
        {"Page5", "Total :", {{"E_95", "P_COEF_T"}, {"E_99", "REG_TI_TOT"}}, K::Filter},
        {"Page5", "ti/ha", {{"E_114", "QT_TI_RES"}}, K::Filter},
        {"Page5", "Type de terrain", {{"E_70", "TYPE_TER"}}, K::Edit},
        {"Page5", "Coefficient distribution", {{"E_62", "COEFF_DIST"}}, K::Filter},
        {"Page5", "Tiges de - de 1m", {{"E_63", "TIGES_1M"}}, K::Filter},
        {"Page5", "Nb Tiges de Qualité", {{"E_64", "QUALT_NB"}}, K::Filter},
        {"Page5", "% Cimes vertes", {{"E_65", "UNIF_EPAND"}}, K::Filter},
        {"Page5", "Aug. qualité des tiges", {{"E_66", "AUG_Q_TI"}}, K::Pick},
        {"Page5", "Diamètre après traitement < 8cm", {{"E_67", "DIAM_8CM"}}, K::Pick},
        {"Page5", "Volume marchand récolté", {{"E_68", "VM_NABAT"}}, K::Pick},
        {"Page5", "Autre:", {{"E_69", "FABRIQUANT"}}, K::Edit},

        {"Page6", "Préparation de terrain de la plantation: Code d'activité :", {{"E_72", "CODE_PRE"}}, K::Edit},
        {"Page6", "Année :", {{"E_73", "AN_PREP"}}, K::Edit},
        {"Page6", "Type de terrain :", {{"E_74", "TYPE_TERR"}}, K::Edit},
        {"Page6", "Localisation de la plantation: Feuillet :", {{"E_75", "FEUILLET"}}, K::Edit},
        {"Page6", "No. POF :", {{"E_76", "NO_POF"}}, K::Edit},
        {"Page6", "Long.(dd)", {{"E_77", "LONG_DEC"}}, K::Edit},
        {"Page6", "Lat.(dd)", {{"E_78", "LATI_DEC"}}, K::Edit},
        {"Page6", "NAD", {{"E_79", "DATUM"}}, K::Edit},
        {"Page6", "Régénéré selon KYOTO", {{"DBCheckBox4", "REG_KYO"}}, K::Check},
    };
    return rows;
}

// Edit and Filter rows both become plain edits; nothing in this file treats Filter rows apart from
// Edit rows.
Kind kindOf(K k)
{
    switch (k) {
    case K::Dict: return Kind::DictCombo;
    case K::Date: return Kind::DateEdit;
    case K::Pick: return Kind::ComboBox;
    case K::Radio: return Kind::RadioGroup;
    case K::Check: return Kind::CheckBox;
    case K::Edit:
    case K::Filter: break;
    }
    return Kind::Edit;
}

constexpr int PagesHeight = 485;            // the notebook's height
// 485 − 36 = 449 pixels are shared among the rows of one column.
constexpr int PageRoom = PagesHeight - 36;  // under its tabs, less the first row's margin
constexpr int LongCaption = 40;             // characters: three lines beside an editor in two columns
constexpr int ThreeLines = 41;              // pixels, at the sheets' 8 points

// Lays a page's rows out in one column, or two when they would not fit. The rows share the
// page's height, so that a caption beside its editor has room for its lines: two in one column,
// two or three in two columns (a long caption's row is taller, the others share what is left).
void layPage(QVector<Control>& out, const QString& page, const QVector<const Entry*>& rows)
{
    int total = 0;  // a radio group takes two rows
    // Counts row slots rather than rows, so a radio group weighs as two rows both for the column
    // choice and for the row height.
    for (const Entry* e : rows) total += e->kind == K::Radio ? 2 : 1;
    // More than 15 slots go to two columns. Page1 (14) and Page6 (9) stay in one column; Page2
    // (19), Page3 (18 rows, 19 slots), Page4 (23) and Page5 (19) are split.
    const bool twoColumns = total > 15;
    const int columnWidth = twoColumns ? 192 : 384;
    const int labelWidth = twoColumns ? 112 : 250;
    // The first column takes the odd slot: 23 slots give 12 and 11. qMax keeps a page with no rows
    // from dividing by zero below.
    const int perColumn = qMax(twoColumns ? (total + 1) / 2 : total, 1);
    // Only in two columns, where a label is 112 pixels wide, does a caption count as long; radio
    // groups already get a double height. The length is counted in characters after UTF-8
    // decoding, so an accented letter counts once.
    const auto isLong = [twoColumns](const Entry* e) {
        return twoColumns && e->kind != K::Radio && QString::fromUtf8(e->caption).size() > LongCaption;
    };
    // Each column's plain row height, once its long rows have theirs.
    int longRows[2] = {0, 0};
    int row = 0;
    for (const Entry* e : rows) {
        // Uses the same column rule as the placing loop (first slot divided by perColumn, capped
        // at 1), so the counts match the rows that will get the taller height.
        if (isLong(e)) ++longRows[qMin(row / perColumn, 1)];
        row += e->kind == K::Radio ? 2 : 1;
    }
    int plain[2];
    // Each long row takes ThreeLines from the room and the rest is split among the other rows,
    // clamped to 34–44 pixels in two columns or 24–30 in one. Page4: column 1 holds its two long
    // "Tiges …" captions, so (449 − 2·41)/(12 − 2) = 36, while column 0 gets 449/12 = 37. Page1:
    // 449/14 = 32, clamped to 30.
    for (int c = 0; c < 2; ++c)
        plain[c] = qBound(twoColumns ? 34 : 24, (PageRoom - longRows[c] * ThreeLines) / qMax(perColumn - longRows[c], 1),
                          twoColumns ? 44 : 30);
    // Tab numbers restart at 0 on each page and advance only for editors, check boxes and radio
    // groups, never for labels.
    int tab = 0;
    row = 0;
    // current starts at −1 so that the first row also sets top.
    int top = 0, current = -1;
    for (const Entry* e : rows) {
        const int column = qMin(row / perColumn, 1);
        // Entering a new column starts again at the top margin: 8 pixels in two columns, 4 in one.
        if (column != current) {
            current = column;
            top = twoColumns ? 8 : 4;
        }
        // A long row gets at least ThreeLines, so Page4's long rows take 41 where column 1's other
        // rows take 36.
        const int rowHeight = isLong(e) ? qMax(ThreeLines, plain[column]) : plain[column];
        const int left = column * columnWidth + 2;
        const int editorsLeft = left + labelWidth + 4;
        const int editorsWidth = columnWidth - labelWidth - 8;
        // For check and radio rows this name becomes the control's own name; for other rows it
        // gives the label's name.
        const QString first = QLatin1String(e->editors.first().first);
        // A check row is a single box across the column showing the caption itself, 20 pixels
        // high, with its field given separately. It still advances by a full row height.
        if (e->kind == K::Check) {
            out.append({first, Kind::CheckBox, page, QRect(left, top, columnWidth - 6, 20), QString::fromUtf8(e->caption), tab++,
                        QLatin1String(e->editors.first().second)});
            ++row;
            top += rowHeight;
            continue;
        }
        // A radio group covers two row heights less 2 pixels. Advancing row by 2 keeps the column
        // choice of later rows counting both slots.
        if (e->kind == K::Radio) {
            out.append({first, Kind::RadioGroup, page, QRect(left, top, columnWidth - 6, rowHeight * 2 - 2),
                        QString::fromUtf8(e->caption), tab++, QLatin1String(e->editors.first().second)});
            row += 2;
            top += 2 * rowHeight;
            continue;
        }
        const QString suffix = first.mid(1);  // E_7 → L_7: the layout tools pair them by name
        // In two columns the label starts 6 pixels above the row top and the editors 2 below it,
        // giving a full row height for two or three caption lines. In one column the label starts
        // 2 above and is 2 shorter.
        out.append({QLatin1Char('L') + suffix, Kind::Label, page,
                    QRect(left, top - (twoColumns ? 6 : 2), labelWidth, rowHeight - (twoColumns ? 0 : 2)),
                    QString::fromUtf8(e->caption)});
        const int n = e->editors.size();
        // Editors split the space with 2-pixel gaps. In two columns that space is 192 − 112 − 8 =
        // 72 pixels, so E_48's four editors get (72 − 6)/4 = 16 each and a two-editor row gets 35
        // each; in one column it is 126.
        const int each = (editorsWidth - (n - 1) * 2) / n;
        // Editors keep the row's order, each taking the next tab number and carrying the field
        // paired with its name.
        for (int i = 0; i < n; ++i)
            out.append({QLatin1String(e->editors[i].first), kindOf(e->kind), page,
                        QRect(editorsLeft + i * (each + 2), top + (twoColumns ? 2 : 0), each, 20),
                        QLatin1String(e->editors[i].second), tab++});
        ++row;
        top += rowHeight;
    }
}

} // namespace

// Built once on first call. The hand-placed controls come first, then the notebook pages are
// declared, then the laid-out pages are appended in Page1 … Page6 order, then the remaining fixed
// controls.
const QVector<Control>& controls()
{
    static const QVector<Control> rows = [] {
        QVector<Control> c = {
            {"Inf_exec_recherche", Kind::GroupBox, "", {0, 0, 247, 325}, ""},
            {"Button5", Kind::Button, "", {2, 327, 243, 20}, "Sauvegarder la fiche personalisée"},
            {"DBText1", Kind::Edit, "", {2, 350, 100, 20}, "NO_PRESC"},
            {"Label42", Kind::Label, "", {106, 352, 22, 16}, "No."},
            {"DBText2", Kind::Edit, "", {128, 350, 20, 20}, "NO_RAP"},
            {"Button1", Kind::Button, "", {154, 349, 91, 22}, "Automatique"},
            {"DBNavigator1", Kind::Navigator, "", {2, 374, 135, 22}, ""},
            {"SpeedButton3", Kind::Button, "", {140, 374, 34, 22}, "Imp."},
            {"SpeedButton4", Kind::Button, "", {176, 374, 22, 22}, "D"},
            {"SpeedButton1", Kind::Button, "", {200, 374, 22, 22}, "K"},
            {"Label6", Kind::Label, "", {2, 402, 56, 16}, "% $ FSC"},
            {"Label3", Kind::Label, "", {60, 402, 10, 16}, "T"},
            {"DBEdit1", Kind::Edit, "", {72, 400, 50, 20}, "TAX_FAU_T", -1, "", "Banque_f"},
            {"Label5", Kind::Label, "", {128, 402, 10, 16}, "E"},
            {"DBEdit2", Kind::Edit, "", {140, 400, 50, 20}, "TAX_FAU_E", -1, "", "Banque_f"},
            {"Label1", Kind::Label, "", {2, 426, 50, 16}, "Nouveau"},
            {"CheckBox1", Kind::CheckBox, "", {54, 426, 16, 16}, "CheckBox1"},
            {"Label2", Kind::Label, "", {80, 426, 50, 16}, "Prescrit"},
            {"CheckBox2", Kind::CheckBox, "", {132, 426, 16, 16}, "CheckBox1"},
            {"wwDBComboBox_visible", Kind::ComboBox, "", {160, 424, 40, 20}, ""},
            {"wwDBComboBox_name_c", Kind::ComboBox, "", {202, 424, 40, 20}, ""},
            {"Button2", Kind::Button, "", {160, 424, 20, 20}, "V"},
            {"Button3", Kind::Button, "", {182, 424, 60, 20}, "Facturation"},

            {"TabbedNotebook1", Kind::Tabs, "", {253, 0, 393, PagesHeight}, ""},
            {"Page0", Kind::Page, "TabbedNotebook1", {}, "Description"},
            {"GroupBox10", Kind::GroupBox, "Page0", {2, 2, 383, 410}, ""},
            {"DBMemo1", Kind::Memo, "GroupBox10", {6, 8, 371, 200}, "DESCRIP", 0, "", "Rap_memo"},
            {"wwDBLookupCombo3", Kind::LookupCombo, "GroupBox10", {6, 212, 300, 20}, ""},
            {"SpeedButton2", Kind::Button, "GroupBox10", {310, 212, 67, 20}, "Insérer"},
            {"DBCheckBox2", Kind::CheckBox, "GroupBox10", {6, 238, 300, 18}, "Dérogation à un règlement :", 1, "DEROG_REG", "Rap_memo"},
            {"DBCheckBox3", Kind::CheckBox, "GroupBox10", {6, 258, 300, 18}, "Ajustement au PPMV:", 2, "AJUST_PPMV", "Rap_memo"},
            {"L_just", Kind::Label, "GroupBox10", {6, 280, 300, 16}, "Si oui justification ou précision :"},
            {"DBMemo2", Kind::Memo, "GroupBox10", {6, 298, 371, 106}, "JUST_PPMV", 3, "", "Rap_memo"},
            {"Page1", Kind::Page, "TabbedNotebook1", {}, "Page 1"},
            {"Page2", Kind::Page, "TabbedNotebook1", {}, "Page 2"},
            {"Page3", Kind::Page, "TabbedNotebook1", {}, "Page 3"},
            {"Page4", Kind::Page, "TabbedNotebook1", {}, "Page 4"},
            {"Page5", Kind::Page, "TabbedNotebook1", {}, "Page 5"},
            {"Page6", Kind::Page, "TabbedNotebook1", {}, "Kyoto"},
        };
        // Each page's rows are taken in table order. The Entry pointers point into the static
        // table of entries(), which outlives this loop.
        for (const char* page : {"Page1", "Page2", "Page3", "Page4", "Page5", "Page6"}) {
            QVector<const Entry*> rows;
            for (const Entry& e : entries())
                if (qstrcmp(e.page, page) == 0) rows << &e;
            layPage(c, QLatin1String(page), rows);
        }
        // Page6's nine rows fit one column at 30 pixels, so its last row, a check box, ends at 4 +
        // 8·30 + 20 = 264, above this button at 290.
        c.append({"Button4", Kind::Button, "Page6", {2, 290, 150, 22}, "Saisie automatique"});
        c.append({"GroupBox6", Kind::GroupBox, "", {0, 0, 247, 120}, "Rapport d'exécution type"});

        // Both boxes are positioned from PagesHeight. GroupBox1 starts 2 pixels under the notebook
        // (487) and is 110 high, so GroupBox2 at 485 + 113 = 598 begins one pixel below it.
        c.append({"GroupBox1", Kind::GroupBox, "", {0, PagesHeight + 2, 642, 110}, "Travaux exécutés et demande d'aide financière"});
        c.append({"wwDBGrid1", Kind::Grid, "GroupBox1", {4, 16, 608, 90}, "", -1, "", "Banque_f"});
        c.append({"DBNavigator2", Kind::Navigator, "GroupBox1", {614, 16, 24, 22}, "", -1, "", "Banque_f"});
        c.append({"GroupBox2", Kind::GroupBox, "", {0, PagesHeight + 113, 642, 150}, "Renseignements sur la plantation"});
        c.append({"L_3", Kind::Label, "GroupBox2", {4, 18, 34, 16}, "Date "});
        c.append({"E_3", Kind::DateEdit, "GroupBox2", {38, 16, 104, 20}, "DATE_PL", 0});
        c.append({"L_4", Kind::Label, "GroupBox2", {146, 18, 74, 16}, "% de qualité:"});
        c.append({"E_4", Kind::Edit, "GroupBox2", {222, 16, 40, 20}, "QUAL_PL", 1});
        c.append({"L_2", Kind::Label, "GroupBox2", {266, 18, 92, 16}, "Superficie reb.:"});
        c.append({"E_2", Kind::Edit, "GroupBox2", {360, 16, 50, 20}, "SUP_REB", 2});
        c.append({"L_1", Kind::Label, "GroupBox2", {414, 18, 92, 16}, "Total de plants:"});
        c.append({"E_1", Kind::Edit, "GroupBox2", {508, 16, 60, 20}, "NB_PLANT_T", 3});
        c.append({"Label45", Kind::Label, "GroupBox2", {572, 18, 60, 16}, "NO_RAP"});
        c.append({"L_6", Kind::Label, "GroupBox2", {4, 40, 70, 16}, "Vég. comp.:"});
        c.append({"E_6", Kind::DictCombo, "GroupBox2", {76, 38, 180, 20}, "COMP_PL", 4});
        c.append({"L_5", Kind::Label, "GroupBox2", {262, 40, 90, 16}, "Qualité du site:"});
        c.append({"E_5", Kind::DictCombo, "GroupBox2", {354, 38, 180, 20}, "QU_SITE", 5});
        c.append({"wwDBGrid2", Kind::Grid, "GroupBox2", {4, 62, 634, 84}, "", -1, "", "Demande_exec"});
        return c;
    }();
    return rows;
}

// Each of the table's five Pick editors has its list here. E_36 offers one-letter items and the
// others offer words.
const QVector<PickList>& pickLists()
{
    static const QVector<PickList> lists = {
        {"E_36", {"O", "N"}}, {"E_40", {"Oui", "Non"}}, {"E_66", {"Oui", "Non"}},
        {"E_67", {"Oui", "Non"}}, {"E_68", {"Oui", "Non"}},
    };
    return lists;
}

const QVector<OwnDictionary>& ownDictionaries()
{
    // E_30, E_41 and E_43 are Dict rows of the table.
    static const QVector<OwnDictionary> lists = {{"E_30", "PPRODUIT"}, {"E_41", "RESP"}, {"E_43", "PAPPAREI"}};
    return lists;
}

// The search is linear and case-insensitive over every editor of every row, and whitespace in the
// caption is collapsed. A caption with no letter, such as "%", is prefixed by the previous row's
// caption: P_NTM_NABA gives "Nombres de tiges non marchandes résiduelles %". VM_NABAT gives
// Page1's "volume", because the first match wins.
QString captionOf(const QString& field)
{
    const QVector<Entry>& rows = entries();
    for (int i = 0; i < rows.size(); ++i)
        for (const auto& editor : rows[i].editors)
            if (field.compare(QLatin1String(editor.second), Qt::CaseInsensitive) == 0) {
                const QString caption = QString::fromUtf8(rows[i].caption).simplified();
                const bool word = std::any_of(caption.cbegin(), caption.cend(), [](QChar c) { return c.isLetter(); });
                // The table's first row has no row above it to borrow from.
                if (word || i == 0) return caption;
                return QString::fromUtf8(rows[i - 1].caption).simplified() + ' ' + caption;
            }
    return field;
}

// Two of these are table rows (DBCheckBox1 and DBCheckBox4); the other two are placed by hand on
// the Description page.
const QStringList& textCheckBoxes()
{
    static const QStringList names = {"DBCheckBox1", "DBCheckBox2", "DBCheckBox3", "DBCheckBox4"};
    return names;
}

} // namespace InfoExecLayout
