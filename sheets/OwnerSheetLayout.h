#pragma once
// The owner and lot sheet's table of controls: the owner group above the seven pages (lots grid,
// lot editors, certificates, remarks, photo, calls, visits with their list and editors).
#include <QVector>

#include "sheets/SheetBuilder.h"

namespace OwnerSheetLayout {

const QVector<SheetBuilder::Control>& controls();

} // namespace OwnerSheetLayout
