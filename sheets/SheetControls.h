#pragma once
// The kinds of named controls that record-sheet layouts know, and what the layout tools do to
// any of them: find by name whatever the case, read and set the caption, mark in red and give
// the sheet's own colours back.
//
// A control's kind comes from its class, tested in this order: QLabel, the radio group (its own
// class, never a group box), QGroupBox, QCheckBox, QDateEdit or DateBox, QComboBox (lookup combos too),
// QLineEdit, and a plain QFrame (a panel, used as a parent only). Anything else is not handled.
#include <QList>
#include <QString>

class QWidget;

namespace SheetControls {

enum class Kind { None, Label, GroupBox, Panel, Edit, ComboBox, DateEdit, CheckBox, RadioGroup };

Kind kindOf(const QWidget* control);
// Edits, combo boxes and date editors: what the layout file gives a tab index instead of a caption.
bool isEditor(Kind kind);
// Labels, group boxes, check boxes and radio groups.
bool hasCaption(Kind kind);

// The named controls of handled kinds on the sheet, depth first in creation order (inside pages,
// group boxes and other containers): the sheet itself and the insides of editors (a date
// editor's line edit) are not among them, nor Qt's own parts.
QList<QWidget*> controls(QWidget* sheet);
// The control so named, compared without regard to case; nullptr when the sheet has none.
QWidget* find(QWidget* sheet, const QString& name);
// find, kept only when its kind is among kinds.
QWidget* find(QWidget* sheet, const QString& name, std::initializer_list<Kind> kinds);

QString caption(const QWidget* control);
void setCaption(QWidget* control, const QString& text);

// The tab index a sheet gives an editor (-1 when none): written to layout files, never applied.
int tabIndex(const QWidget* control);
void setTabIndex(QWidget* control, int index);

// Red background for the selection; restore puts back what the control had before (the
// sheet's own palette). Restoring an unmarked control does nothing.
void mark(QWidget* control);
void restore(QWidget* control);
bool isMarked(const QWidget* control);

// Reparents keeping the control's own shown/hidden flag (Qt hides a reparented widget).
void moveInto(QWidget* control, QWidget* parent, int left, int top);

} // namespace SheetControls
