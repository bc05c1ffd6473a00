#pragma once
// The prescription sheet's controls, as a table for SheetBuilder.
#include <QString>
#include <QVector>

#include "sheets/SheetBuilder.h"

namespace TInfo_presControls {

const QVector<SheetBuilder::Control>& controls();

// Lists whose dictionary is not named after their field.
struct Dictionary {
    QString control;
    QString dictionary;
};
QVector<Dictionary> dictionaries();

} // namespace TInfo_presControls
