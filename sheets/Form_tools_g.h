#pragma once
// The layout tools shared by the record sheets: in administrator mode a click on a caption label
// selects it with its companions (painted red), and the selection can be hidden, given another
// caption or moved into a group box; the arrangement is saved to and applied from the sheet's
// layout file in the data root (sheets/LayoutFile.h).
//
// Companions follow sheet names: the label L<suffix> goes with its editor E<suffix>, further
// editors E<suffix>a … E<suffix>n and further labels L<suffix>a … L<suffix>n (case ignored).
// One selection serves the whole program: Global_v::Nom_controle, looked up by name on whichever
// sheet calls next. Only the six editing tools test Global_v::Mode_administrateur.
#include <QString>
#include <functional>

class QWidget;

namespace Form_tools_g {

void Tools_select_label(QWidget* Sender, QWidget* sheet);
void Tools_select_checkbox(QWidget* Sender, QWidget* sheet);
void Tools_select_radiogroup(QWidget* Sender, QWidget* sheet);
void Tools_hide_selected(QWidget* Sender, QWidget* sheet);
// Asks each caption in turn ("Entrer le nouveau text" / "Kaldo forestier"); a caption the layout
// file could not carry is refused with a message and the old one kept.
void Tools_edit_text(QWidget* Sender, QWidget* sheet);
// Sender: the clicked group box.
void Tools_move_parent(QWidget* Sender, QWidget* sheet);
// Writes the layout file fileName in the data root; false after telling the user.
bool Tools_save_pattern(QWidget* Sender, QWidget* sheet, const QString& fileName);
// Applies the layout file when the data root has it; a missing file changes nothing.
void Tools_apply_pattern(QWidget* sheet, const QString& fileName);

// The input box of the caption change and of the key prompt (title, prompt, text in and out);
// false when cancelled. Tests replace it.
extern std::function<bool(const QString& title, const QString& prompt, QString& text)> askText;

// The save commands' key (prescription and report sheets): "Entrez le no. de l'agence ou
// env.budg.", default "01". False when cancelled or refused (an empty answer, a path piece),
// the user told why.
bool askPatternKey(QString* key);

// Shows again every hidden control of the sheet (administrator mode only).
void Tools_show_hidden(QWidget* sheet);

// The popup entries of a sheet.
struct SheetMenu {
    QString hide;
    QString editText;
    bool showHidden = false;  // "Afficher les items non visible"
    static SheetMenu ownerOrStand() { return {QStringLiteral("Visible"), QStringLiteral("Modifier le texte"), false}; }
    static SheetMenu prescription() { return {QStringLiteral("Non Visible"), QStringLiteral("Modifier le text "), true}; }
    static SheetMenu report() { return {QStringLiteral("Non Visible"), QStringLiteral("Modifier le text"), true}; }
};
// Attaches the tools to a built sheet: clicks on its labels select, clicks on its group boxes
// move the selection there, entering a check box or radio group selects it, and the sheet's
// popup offers the menu's entries. Call once the sheet's controls exist.
void attachSheet(QWidget* sheet, const SheetMenu& menu);

} // namespace Form_tools_g
