#pragma once
// The stand sheet's table of controls: the description group, the six pages with the 26 species
// rows of the inventory generated from the species list, the prism calculation box, the works
// grid and the buttons. Names follow the layout tools' convention, so a species row (its caption
// label L_<code>, its editors E_<code> and E_<code>a … g) moves and hides as a unit.
#include <QString>
#include <QStringList>
#include <QVector>

#include "sheets/SheetBuilder.h"

namespace StandSheetLayout {

const QVector<SheetBuilder::Control>& controls();

// The inventory columns of a species row, in the order of its editors (E_<code>, then a … g):
// ST_, HAUT_, VOL_H_, DIAM_, PCT_PR_, NBT_M_, NBT_NM_, QUAL_.
const QStringList& inventoryPrefixes();
// The editor of column prefix (as above) of species code: "E_SAB", "E_SABa" …
QString inventoryEditor(const QString& code, int prefixIndex);

// The twelve species editors: main species E_8, E_8b … E_8f, lower stratum E_9, E_9b … E_9f.
const QStringList& mainSpeciesEditors();
const QStringList& lowerSpeciesEditors();

// The pick lists and the dictionary each opens ("" for the bound column's name).
struct PickList {
    QString editor;
    QString dictionary;
};
const QVector<PickList>& pickLists();

} // namespace StandSheetLayout
