#include "shell/FieldSearch.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include "platform/FieldLink.h"

namespace FieldSearch {

int paintBoundEditors(QWidget* sheet, const QString& answer)
{
    if (!sheet) return 0;
    const QString field = answer.trimmed();
    if (field.isEmpty()) return 0;
    int painted = 0;
    for (QWidget* editor : sheet->findChildren<QWidget*>()) {
        // Named edit boxes and combo boxes (lookup combos included) only; the name compares exactly.
        if (editor->objectName().isEmpty()) continue;
        if (!qobject_cast<QLineEdit*>(editor) && !qobject_cast<QComboBox*>(editor)) continue;
        if (FieldLink::boundField(editor) != field) continue;
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Base, Qt::yellow);
        palette.setColor(QPalette::Button, Qt::yellow);
        editor->setPalette(palette);
        ++painted;
    }
    return painted;
}

} // namespace FieldSearch
