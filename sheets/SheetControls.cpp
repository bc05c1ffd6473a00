/*
 * Classifies the widgets of a record sheet by their class and walks the sheet to list its named
 * controls. Per-widget state is stored in dynamic properties: the tab index and, while a control
 * is marked, its previous palette, its auto-fill flag and whether it had a palette of its own.
 * mark and restore work as a pair over those properties, so restore undoes only what mark
 * recorded. find and the caption helpers rest on kindOf and on the control list.
 */
#include "sheets/SheetControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>

#include "platform/DateBox.h"
#include "sheets/SheetWidgets.h"

namespace SheetControls {

namespace {

// The state lives in properties on the widgets themselves, so it goes away with each widget and
// needs no separate table.
const char* const TabProperty = "kaldoTabIndex";
const char* const MarkedProperty = "kaldoMarked";
const char* const PaletteProperty = "kaldoPalette";
const char* const AutoFillProperty = "kaldoAutoFill";
const char* const OwnPaletteProperty = "kaldoOwnPalette";

// Group boxes and panels are containers that collect descends into; None also counts as a
// non-leaf, so collect searches inside unhandled widgets such as pages and tab widgets.
bool isLeaf(Kind kind) { return kind != Kind::None && kind != Kind::GroupBox && kind != Kind::Panel; }

void collect(QWidget* parent, QList<QWidget*>& out)
{
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Top-level windows parented to the sheet, such as popups, are skipped with everything
        // inside them.
        if (!w || w->isWindow()) continue;
        const QString name = w->objectName();
        if (name.startsWith(QLatin1String("qt_"))) {
            collect(w, out);  // a tab widget's stack holds the sheet's pages
            continue;
        }
        const Kind kind = kindOf(w);
        if (!name.isEmpty() && kind != Kind::None) out << w;
        // An unnamed container is not listed but is still searched, so named controls inside it
        // are found.
        if (!isLeaf(kind)) collect(w, out);
    }
}

} // namespace

Kind kindOf(const QWidget* control)
{
    if (!control) return Kind::None;
    if (qobject_cast<const QLabel*>(control)) return Kind::Label;
    if (qobject_cast<const DbRadioGroup*>(control)) return Kind::RadioGroup;
    if (qobject_cast<const QGroupBox*>(control)) return Kind::GroupBox;
    if (qobject_cast<const QCheckBox*>(control)) return Kind::CheckBox;
    if (qobject_cast<const QDateEdit*>(control) || qobject_cast<const DateBox*>(control)) return Kind::DateEdit;
    if (qobject_cast<const QComboBox*>(control)) return Kind::ComboBox;
    if (qobject_cast<const QLineEdit*>(control)) return Kind::Edit;
    // Only a plain QFrame, compared by its meta-object, is a panel; any subclass of QFrame that
    // reaches this line, such as a table view, gives None.
    if (control->metaObject() == &QFrame::staticMetaObject) return Kind::Panel;
    return Kind::None;
}

bool isEditor(Kind kind) { return kind == Kind::Edit || kind == Kind::ComboBox || kind == Kind::DateEdit; }

bool hasCaption(Kind kind)
{
    return kind == Kind::Label || kind == Kind::GroupBox || kind == Kind::CheckBox || kind == Kind::RadioGroup;
}

QList<QWidget*> controls(QWidget* sheet)
{
    QList<QWidget*> out;
    if (sheet) collect(sheet, out);
    return out;
}

// Each call walks the whole control list; when two names differ only by case, the first one in
// depth-first order wins.
QWidget* find(QWidget* sheet, const QString& name)
{
    if (!sheet || name.isEmpty()) return nullptr;
    for (QWidget* w : controls(sheet))
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

// A name that exists with another kind gives nullptr, the same as an unknown name.
QWidget* find(QWidget* sheet, const QString& name, std::initializer_list<Kind> kinds)
{
    QWidget* w = find(sheet, name);
    if (!w) return nullptr;
    const Kind kind = kindOf(w);
    for (Kind k : kinds)
        if (k == kind) return w;
    return nullptr;
}

QString caption(const QWidget* control)
{
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* radio = qobject_cast<const DbRadioGroup*>(control)) return radio->title();
    if (auto* box = qobject_cast<const QGroupBox*>(control)) return box->title();
    if (auto* check = qobject_cast<const QCheckBox*>(control)) return check->text();
    // Kinds without a caption give an empty string, and setCaption likewise leaves them untouched.
    return {};
}

void setCaption(QWidget* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
    else if (auto* radio = qobject_cast<DbRadioGroup*>(control)) radio->setTitle(text);
    else if (auto* box = qobject_cast<QGroupBox*>(control)) box->setTitle(text);
    else if (auto* check = qobject_cast<QCheckBox*>(control)) check->setText(text);
}

int tabIndex(const QWidget* control)
{
    const QVariant v = control ? control->property(TabProperty) : QVariant();
    // A stored 0 is a real index, distinct from having no index, which gives -1.
    return v.isValid() ? v.toInt() : -1;
}

void setTabIndex(QWidget* control, int index) { control->setProperty(TabProperty, index); }

void mark(QWidget* control)
{
    if (!control) return;
    // The original state is saved only on the first mark, so marking twice and then restoring
    // gives back the colours from before the marks, not red.
    if (!isMarked(control)) {
        control->setProperty(PaletteProperty, QVariant::fromValue(control->palette()));
        control->setProperty(AutoFillProperty, control->autoFillBackground());
        control->setProperty(OwnPaletteProperty, control->testAttribute(Qt::WA_SetPalette));
        control->setProperty(MarkedProperty, true);
    }
    // Window, Base and Button are all set so that frames and labels, text fields and buttons all
    // show red; auto-fill makes the Window colour actually painted.
    QPalette red = control->palette();
    red.setColor(QPalette::Window, Qt::red);
    red.setColor(QPalette::Base, Qt::red);
    red.setColor(QPalette::Button, Qt::red);
    control->setPalette(red);
    control->setAutoFillBackground(true);
}

void restore(QWidget* control)
{
    if (!control || !isMarked(control)) return;
    // A control that took its colours from the sheet goes back to inheriting them.
    if (control->property(OwnPaletteProperty).toBool())
        control->setPalette(control->property(PaletteProperty).value<QPalette>());
    else
        control->setPalette(QPalette());
    control->setAutoFillBackground(control->property(AutoFillProperty).toBool());
    // Clearing the properties makes isMarked false again and lets a later mark save fresh colours.
    control->setProperty(MarkedProperty, QVariant());
    control->setProperty(PaletteProperty, QVariant());
    control->setProperty(AutoFillProperty, QVariant());
    control->setProperty(OwnPaletteProperty, QVariant());
}

bool isMarked(const QWidget* control) { return control && control->property(MarkedProperty).toBool(); }

void moveInto(QWidget* control, QWidget* parent, int left, int top)
{
    // isHidden reads the explicit hidden flag before setParent hides the widget, and setHidden
    // puts that flag back after the move; a control already under parent is not reparented.
    const bool hidden = control->isHidden();
    if (control->parentWidget() != parent) control->setParent(parent);
    control->move(left, top);
    control->setHidden(hidden);
}

} // namespace SheetControls
