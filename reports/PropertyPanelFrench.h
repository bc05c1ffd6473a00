#pragma once
// The template designer's property panel in French: its yes/no values, which the property library
// writes "true"/"false" unless the whole program runs under a French locale (and even then its
// catalogue says "Aucun" for no).
class QTreeView;

namespace PropertyPanelFrench {

// The values of yes/no properties read "Oui" and "Non" in every property panel; once is enough.
void installYesNo();
// The panel's captions whole: their column as wide as the longest, the panel as wide as both.
void fitCaptions(QTreeView* panel, int valueWidth);

} // namespace PropertyPanelFrench
