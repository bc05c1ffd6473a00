#pragma once
// The field search of the prescription and execution-report sheets: every named editor of the
// sheet (edit box, combo box, lookup combo) bound to the field is painted yellow. The provincial
// required-field marking paints with the same painter and clears the colours first.
#include <QString>
#include <QStringList>

class QWidget;

namespace FieldSearch {

// answer is trimmed and compared exactly (case counts). Answers the number of editors painted.
// Nothing is unpainted first.
int paintBoundEditors(QWidget* sheet, const QString& answer);

// The named editors bound to one of the fields (compared exactly) are painted yellow; answers
// how many.
int paintFields(QWidget* sheet, const QStringList& fields);

// Gives every editor painted by this painter its normal colour back.
void resetEditors(QWidget* sheet);

// Whether the editor is painted yellow.
bool isPainted(const QWidget* editor);

} // namespace FieldSearch
