#pragma once
// The field search of the prescription and execution-report sheets: every named editor of the
// sheet (edit box, combo box, lookup combo) bound to the field is painted yellow. Nothing is
// unpainted first; the sheet's own repaint clears the colour.
#include <QString>

class QWidget;

namespace FieldSearch {

// answer is trimmed and compared exactly (case counts). Answers the number of editors painted.
int paintBoundEditors(QWidget* sheet, const QString& answer);

} // namespace FieldSearch
