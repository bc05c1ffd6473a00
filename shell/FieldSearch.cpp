/*
 * Paints yellow the named edit and combo boxes of a sheet that FieldLink reports bound to the
 * asked fields, and later gives them back their colours. The first time an editor is painted,
 * paint records in dynamic properties whether the editor had a palette of its own, and that
 * palette. resetEditors reads these properties back and clears the mark, which isPainted also
 * reads. Painting an editor twice keeps the palette saved the first time, so a reset returns the
 * colours from before any painting.
 */
#include "shell/FieldSearch.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include "platform/FieldLink.h"

namespace FieldSearch {

namespace {

// The mark set on each painted editor; resetEditors and isPainted look only at it.
const char* const PaintedProperty = "kaldoRequiredPainted";

// Named edit boxes and combo boxes (lookup combos included) only.
bool isEditor(const QWidget* w)
{
    return !w->objectName().isEmpty() && (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w));
}

void paint(QWidget* editor)
{
    if (!editor->property(PaintedProperty).toBool()) {
        // Keeps whether the editor had a palette of its own, to give it back as it was.
        editor->setProperty(PaintedProperty, true);
        editor->setProperty("kaldoRequiredOwnPalette", editor->testAttribute(Qt::WA_SetPalette));
        editor->setProperty("kaldoRequiredPalette", QVariant::fromValue(editor->palette()));
    }
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::yellow);
    palette.setColor(QPalette::Button, Qt::yellow);
    editor->setPalette(palette);
}

} // namespace

int paintFields(QWidget* sheet, const QStringList& fields)
{
    // A null sheet or an empty list paints nothing and answers 0.
    if (!sheet || fields.isEmpty()) return 0;
    int painted = 0;
    for (QWidget* editor : sheet->findChildren<QWidget*>()) {
        if (!isEditor(editor)) continue;
        const QString bound = FieldLink::boundField(editor);
        // Comparison is exact and case-sensitive: with fields {"NO_LOT"}, an editor bound to
        // "NO_LOT" is painted and one bound to "no_lot" is not.
        if (bound.isEmpty() || !fields.contains(bound)) continue;
        paint(editor);
        ++painted;
    }
    return painted;
}

int paintBoundEditors(QWidget* sheet, const QString& answer)
{
    const QString field = answer.trimmed();
    if (field.isEmpty()) return 0;
    return paintFields(sheet, {field});
}

void resetEditors(QWidget* sheet)
{
    if (!sheet) return;
    for (QWidget* editor : sheet->findChildren<QWidget*>()) {
        if (!editor->property(PaintedProperty).toBool()) continue;
        // An editor that had its own palette gets it back; the others get an empty QPalette, so
        // they take the inherited colours again.
        if (editor->property("kaldoRequiredOwnPalette").toBool())
            editor->setPalette(editor->property("kaldoRequiredPalette").value<QPalette>());
        else
            editor->setPalette(QPalette());
        // Removing the mark makes the next paint save the editor's palette anew.
        editor->setProperty(PaintedProperty, QVariant());
    }
}

bool isPainted(const QWidget* editor) { return editor && editor->property(PaintedProperty).toBool(); }

} // namespace FieldSearch
