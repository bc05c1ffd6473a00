#pragma once
// The 98 boxes of the prescription-type page, in order: the flags a new row resets, the flags it
// leaves empty, then six boxes bound to no flag (shown disabled: no column holds them).
#include <QVector>

namespace PrescriptionFlagBoxes {

struct Box {
    const char* field;   // "" for a box bound to no flag
    const char* caption;
};

const QVector<Box>& boxes();

} // namespace PrescriptionFlagBoxes
