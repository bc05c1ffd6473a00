/*
 * Builds the tests' small record sheet from one static control table through SheetBuilder, bound
 * to an empty dataset of its own, and sends layout files to a temporary data root. The table gives
 * each widget its kind, its parent by name and its geometry, and the built result then finds
 * widgets by name. Globals are reset once the widgets exist and again on destruction, so each
 * sheet starts and ends with default globals.
 */
#include "LayoutSheet.h"

#include "sheets/SheetWidgets.h"
#include "shell/Global_v.h"

using Kind = SheetBuilder::Kind;

LayoutSheet::LayoutSheet() : sheet_(new QWidget)
{
    sheet_->setObjectName("Info_test");
    // Static, so the table is built once; L_3 shares its row at top 20 with e_3 and E_3a–E_3d and
    // has L_3a under it, the group the companion tests rely on.
    static const QVector<SheetBuilder::Control> controls = {
        {"Panel1", Kind::Panel, "", {0, 0, 400, 300}},
        {"GroupBox1", Kind::GroupBox, "Panel1", {10, 10, 300, 120}, "Identification"},
        {"GroupBox2", Kind::GroupBox, "Panel1", {10, 140, 300, 100}, "Catégorie"},
        {"L_3", Kind::Label, "GroupBox1", {8, 20, 60, 17}, "Lot :"},
        {"e_3", Kind::Edit, "GroupBox1", {80, 20, 60, 21}, "LOT", 0},
        {"E_3a", Kind::ComboBox, "GroupBox1", {150, 20, 30, 21}, "LOT_A", 1},
        {"E_3b", Kind::ComboBox, "GroupBox1", {185, 20, 30, 21}, "LOT_B", 2},
        {"E_3c", Kind::ComboBox, "GroupBox1", {220, 20, 30, 21}, "LOT_C", 3},
        {"E_3d", Kind::LookupCombo, "GroupBox1", {255, 20, 30, 21}, "LOT_D", 4},
        {"L_3a", Kind::Label, "GroupBox1", {8, 44, 60, 17}, "Rang :"},
        {"L_4", Kind::Label, "GroupBox1", {8, 70, 60, 17}, "Date :"},
        {"E_4", Kind::DateEdit, "GroupBox1", {80, 70, 100, 21}, "DATE_V", 5},
        {"E_5", Kind::CheckBox, "GroupBox1", {190, 70, 100, 17}, "Actif", -1, "ACTIF"},
        {"E_6", Kind::RadioGroup, "GroupBox2", {8, 20, 150, 70}, "Langue", -1, "LANGUE"},
        {"Tabs1", Kind::Tabs, "", {0, 300, 400, 100}},
        {"Page1", Kind::Page, "Tabs1", {}, "Notes"},
        {"L_7", Kind::Label, "Page1", {4, 4, 80, 17}, "Remarque :"},
        {"E_7", Kind::Edit, "Page1", {90, 4, 200, 21}, "REMARQUE", 0},
    };
    built_ = SheetBuilder::build(sheet_.get(), controls, {&rows_, {}});
    // Visible labels, then the values stored for them.
    built_.get<DbRadioGroup>("E_6")->setItems({"Français", "Anglais"}, {"F", "A"});
    Global_v::reset();
    // Set after the reset, which would otherwise undo it; layout files are then read and written
    // under root_.
    Global_v::Path_geomatique = root_.path();
}

LayoutSheet::~LayoutSheet() { Global_v::reset(); }
