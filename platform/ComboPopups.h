#pragma once
// The drop-down of a list box as wide as its longest item, whatever the box's own width: an item
// such as "2B1 Organisme de gestion en commun" reads whole instead of being cut in its middle.
namespace ComboPopups {

// Installs it for every list box of the program (once the application object exists).
void installWideDropDowns();

} // namespace ComboPopups
