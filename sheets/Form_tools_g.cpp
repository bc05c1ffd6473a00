/*
 * Administrator tools that let a user rearrange a sheet's layout at run time and keep it in a
 * per-key layout file. attachSheet installs an event filter and context-menu actions. A click or a
 * focus change selects a control: its name goes into Global_v::Nom_controle and it is marked. The
 * hide, caption and move tools then act on that selection and on its companions, the E and L
 * controls sharing its name's suffix. Tools_save_pattern writes each control's position, parent,
 * visibility and caption or tab index, and Tools_apply_pattern reads them back and records on the
 * sheet the file stamp it read.
 */
#include "sheets/Form_tools_g.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QInputDialog>
#include <QMouseEvent>
#include <QWidget>

#include "platform/Messages.h"
#include "sheets/LayoutFile.h"
#include "sheets/SheetControls.h"
#include "sheets/SheetWidgets.h"
#include "shell/Global_v.h"

using SheetControls::Kind;

// Lets a SharedFile::Stamp be stored in a QVariant, which is how the sheet keeps the stamp of each
// layout file it applied.
Q_DECLARE_METATYPE(SharedFile::Stamp)

namespace Form_tools_g {

// A variable rather than a function, so callers can replace it. The default shows a QInputDialog
// starting from text and writes the answer back only when the user accepts.
std::function<bool(const QString&, const QString&, QString&)> askText = [](const QString& title,
                                                                           const QString& prompt, QString& text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(nullptr, title, prompt, QLineEdit::Normal, text, &ok);
    if (ok) text = answer;
    return ok;
};

namespace {

// Marks the controls that a layout or the hide tool hid, so Tools_show_hidden reveals only those
// and not controls hidden some other way.
const char* const LayoutHidden = "kaldoLayoutHidden";

// What the sheet read of a layout file when it applied it: its save goes over that file only
// while no other workstation saved it since.
QByteArray layoutReadProperty(const QString& fileName)
{
    // The name is case-folded so that keys typed in different case share one dynamic property, one
    // per file.
    return "kaldoLayoutRead:" + fileName.toCaseFolded().toUtf8();
}

// The sheet's controls by folded name, built once per tool call.
class Index {
public:
    explicit Index(QWidget* sheet)
    {
        // When two controls fold to the same name, the later one in SheetControls::controls
        // replaces the earlier one in the hash.
        for (QWidget* w : SheetControls::controls(sheet)) byName_.insert(w->objectName().toCaseFolded(), w);
    }
    QWidget* find(const QString& name) const { return byName_.value(name.toCaseFolded()); }
    // Returns the control only when its kind is one of those listed. A missing name or any other
    // kind gives nullptr.
    QWidget* find(const QString& name, std::initializer_list<Kind> kinds) const
    {
        QWidget* w = find(name);
        const Kind kind = SheetControls::kindOf(w);
        for (Kind k : kinds)
            if (w && k == kind) return w;
        return nullptr;
    }

private:
    QHash<QString, QWidget*> byName_;
};

struct Companions {
    QWidget* mainEditor = nullptr;
    QList<QWidget*> editors;  // E<suffix>a … n
    QList<QWidget*> labels;   // L<suffix>a … n
    QList<QWidget*> all() const
    {
        QList<QWidget*> list;
        if (mainEditor) list << mainEditor;
        return list + editors + labels;
    }
};

// Hiding and moving take a radio group as the main editor too; painting does not.
Companions companionsOf(const Index& index, const QString& name, bool radioAsMain)
{
    Companions c;
    // The first character is dropped whatever it is. Selecting label LDate gives main editor
    // EDate, editors EDatea to EDaten and labels LDatea to LDaten.
    const QString suffix = name.mid(1);
    c.mainEditor = radioAsMain
                       ? index.find("E" + suffix, {Kind::Edit, Kind::ComboBox, Kind::DateEdit, Kind::RadioGroup})
                       : index.find("E" + suffix, {Kind::Edit, Kind::ComboBox, Kind::DateEdit});
    for (char letter = 'a'; letter <= 'n'; ++letter) {
        if (QWidget* e = index.find("E" + suffix + letter, {Kind::Edit, Kind::ComboBox})) c.editors << e;
        if (QWidget* l = index.find("L" + suffix + letter, {Kind::Label})) c.labels << l;
    }
    return c;
}

// The previous selection is found again by its stored name and unmarked with its companions,
// looked up the same way select marks them.
void restorePrevious(const Index& index)
{
    const QString previous = Global_v::Nom_controle;
    if (previous.isEmpty()) return;
    SheetControls::restore(index.find(previous));
    for (QWidget* w : companionsOf(index, previous, false).all()) SheetControls::restore(w);
}

// Only labels are marked with their companions. The name is stored before marking, so the next
// selection can find it and undo the mark.
void select(QWidget* Sender, QWidget* sheet, bool withCompanions)
{
    if (!Global_v::Mode_administrateur || !Sender || !sheet) return;
    const Index index(sheet);
    restorePrevious(index);
    Global_v::Nom_controle = Sender->objectName();
    SheetControls::mark(Sender);
    if (withCompanions)
        for (QWidget* w : companionsOf(index, Sender->objectName(), false).all()) SheetControls::mark(w);
}

void hide(QWidget* w)
{
    w->setHidden(true);
    w->setProperty(LayoutHidden, true);
}

} // namespace

void Tools_select_label(QWidget* Sender, QWidget* sheet)
{
    if (Global_v::Mode_administrateur && sheet) sheet->setFocus();  // an editor being typed in is left
    select(Sender, sheet, true);
}

void Tools_select_checkbox(QWidget* Sender, QWidget* sheet) { select(Sender, sheet, false); }

void Tools_select_radiogroup(QWidget* Sender, QWidget* sheet) { select(Sender, sheet, false); }

// A selected check box is hidden alone. Any other selection hides with it its main editor (a radio
// group included) and its lettered editors and labels.
void Tools_hide_selected(QWidget*, QWidget* sheet)
{
    if (!Global_v::Mode_administrateur || !sheet) return;
    const Index index(sheet);
    QWidget* selected = index.find(Global_v::Nom_controle);
    if (!selected) return;
    hide(selected);
    if (SheetControls::kindOf(selected) == Kind::CheckBox) return;
    for (QWidget* w : companionsOf(index, selected->objectName(), true).all()) hide(w);
}

// Offers the selection's caption first, then each companion label's, one dialog each. A cancelled
// dialog skips only that control.
void Tools_edit_text(QWidget*, QWidget* sheet)
{
    if (!Global_v::Mode_administrateur || !sheet) return;
    const Index index(sheet);
    QWidget* selected = index.find(Global_v::Nom_controle);
    if (!selected) return;
    auto offer = [](QWidget* w) {
        QString text = SheetControls::caption(w);
        if (!askText(QStringLiteral("Entrer le nouveau text"), QStringLiteral("Kaldo forestier"), text)) return;
        // Text that LayoutFile::canCarry rejects is only shown in a message and not set, so the
        // caption never differs from what a save can store.
        if (!LayoutFile::canCarry(text)) {
            Messages::show(QStringLiteral("Le texte « %1 » ne peut pas être enregistré dans le modèle : "
                                          "le point-virgule et les caractères hors de l'alphabet occidental "
                                          "(Windows-1252) n'y sont pas permis.")
                               .arg(text));
            return;
        }
        SheetControls::setCaption(w, text);
    };
    offer(selected);
    if (SheetControls::kindOf(selected) == Kind::CheckBox) return;
    for (QWidget* label : companionsOf(index, selected->objectName(), true).labels) offer(label);
}

// Sender must be a group box. The selection goes to the group's top-left corner and each companion
// keeps its offset from the selection: a selection at (100,40) with an editor at (180,40) lands at
// (0,0) and the editor at (80,0).
void Tools_move_parent(QWidget* Sender, QWidget* sheet)
{
    if (!Global_v::Mode_administrateur || !sheet || SheetControls::kindOf(Sender) != Kind::GroupBox) return;
    const Index index(sheet);
    QWidget* selected = index.find(Global_v::Nom_controle);
    // A control never goes inside itself.
    auto fits = [Sender](QWidget* w) { return w != Sender && !w->isAncestorOf(Sender); };
    if (!selected || !fits(selected)) return;
    if (SheetControls::kindOf(selected) == Kind::CheckBox) {
        // A check box goes in alone, at a 5-pixel margin.
        SheetControls::moveInto(selected, Sender, 5, 5);
        return;
    }
    // The old position is read before the move, because the companions' offsets are measured from
    // it.
    const int left = selected->x(), top = selected->y();
    SheetControls::moveInto(selected, Sender, 0, 0);
    // A companion that is the group box, or that contains it, stays where it is.
    for (QWidget* w : companionsOf(index, selected->objectName(), true).all())
        if (fits(w)) SheetControls::moveInto(w, Sender, w->x() - left, w->y() - top);
}

bool Tools_save_pattern(QWidget*, QWidget* sheet, const QString& fileName)
{
    if (!sheet) return false;
    QVector<LayoutFile::Line> lines;
    for (QWidget* w : SheetControls::controls(sheet)) {
        const Kind kind = SheetControls::kindOf(w);
        // Panels and controls of no known kind are not written, and apply skips them too.
        if (kind == Kind::None || kind == Kind::Panel) continue;
        LayoutFile::Line line;
        line.name = w->objectName();
        line.top = w->y();
        line.left = w->x();
        line.parent = w->parentWidget() ? w->parentWidget()->objectName() : QString();
        line.visible = !w->isHidden();  // its own flag: controls of unshown pages count as visible
        line.captioned = SheetControls::hasCaption(kind);
        // Captioned kinds store their caption in last. The others store their tab index, never
        // below 0.
        line.last = line.captioned ? SheetControls::caption(w) : QString::number(qMax(0, SheetControls::tabIndex(w)));
        lines << line;
    }
    QString error;
    const QByteArray bytes = LayoutFile::encode(lines, &error);
    // A file the sheet never applied (another key typed) is replaced as it is now: the user chose it.
    const QVariant applied = sheet->property(layoutReadProperty(fileName));
    SharedFile::Stamp read = applied.isValid() ? applied.value<SharedFile::Stamp>()
                                               : LayoutFile::stamp(Global_v::Path_geomatique, fileName);
    // On success the stamp, as write leaves it, is stored back on the sheet for the next save. An
    // encoding error or a refused write is shown and false is returned.
    if (error.isEmpty() && LayoutFile::write(Global_v::Path_geomatique, fileName, bytes, &read, &error)) {
        sheet->setProperty(layoutReadProperty(fileName), QVariant::fromValue(read));
        return true;
    }
    Messages::show(error);
    return false;
}

void Tools_apply_pattern(QWidget* sheet, const QString& fileName)
{
    QByteArray bytes;
    if (!sheet) return;
    SharedFile::Stamp read;
    const bool found = LayoutFile::read(Global_v::Path_geomatique, fileName, &bytes, &read);
    // The stamp is stored before the found test, so even a missing file leaves the sheet with what
    // read reported for it.
    sheet->setProperty(layoutReadProperty(fileName), QVariant::fromValue(read));
    if (!found) return;
    const Index index(sheet);
    for (const LayoutFile::Line& line : LayoutFile::decode(bytes)) {
        QWidget* w = index.find(line.name);
        const Kind kind = SheetControls::kindOf(w);
        if (kind == Kind::None || kind == Kind::Panel) continue;
        // Edits and combo boxes are restored first, which undoes any selection mark left on them.
        if (kind == Kind::Edit || kind == Kind::ComboBox) SheetControls::restore(w);
        // Group boxes stay in their current parent and only move. Other controls go into the named
        // group box or panel, unless that is the control itself or one of its descendants.
        QWidget* parent = kind == Kind::GroupBox ? nullptr : index.find(line.parent, {Kind::GroupBox, Kind::Panel});
        if (parent && parent != w && !w->isAncestorOf(parent))
            SheetControls::moveInto(w, parent, line.left, line.top);
        else
            w->move(line.left, line.top);
        w->setHidden(!line.visible);
        // The hidden mark is set only for lines saved as invisible and cleared otherwise, so
        // Tools_show_hidden follows the latest layout applied.
        w->setProperty(LayoutHidden, line.visible ? QVariant() : QVariant(true));
        // A stored tab index is never applied back; only captions of captioned kinds are.
        if (SheetControls::hasCaption(kind) && line.captioned) SheetControls::setCaption(w, line.last);
    }
}

bool askPatternKey(QString* key)
{
    // Offers 01 as the default key. A cancelled dialog or a key that LayoutFile::keyError rejects
    // leaves key unchanged and returns false.
    QString answer = QStringLiteral("01");
    if (!askText(QStringLiteral("Entrer"), QStringLiteral("Entrez le no. de l'agence ou env.budg."), answer))
        return false;
    const QString error = LayoutFile::keyError(answer);
    if (!error.isEmpty()) {
        Messages::show(error);
        return false;
    }
    *key = answer;
    return true;
}

void Tools_show_hidden(QWidget* sheet)
{
    if (!Global_v::Mode_administrateur || !sheet) return;
    for (QWidget* w : SheetControls::controls(sheet))
        if (w->property(LayoutHidden).toBool()) {
            w->setHidden(false);
            w->setProperty(LayoutHidden, QVariant());
        }
}

namespace {

// Whether a popup entry of the sheet can act; when it cannot, the user is told what it needs:
// the administrator mode, and for the entries acting on the selection, a caption chosen first.
bool readyFor(QWidget* sheet, const QString& entry, bool needsSelection)
{
    if (!Global_v::Mode_administrateur) {
        Messages::show(QStringLiteral("« %1 » modifie la disposition de la fiche, en mode administrateur seulement : "
                                      "tapez le mot de passe administrateur dans la case « Mot de passe » de la barre "
                                      "d'outils.").arg(entry.trimmed()));
        return false;
    }
    // A fresh Index is built here, so a selected control that is no longer among the sheet's
    // controls counts as no selection.
    if (needsSelection && !Index(sheet).find(Global_v::Nom_controle)) {
        Messages::show(QStringLiteral("Choisissez d'abord un libellé ou une case à cocher de la fiche (un clic "
                                      "dessus le marque en rouge), puis « %1 ».").arg(entry.trimmed()));
        return false;
    }
    return true;
}

class SheetToolsFilter : public QObject {
public:
    // Parented to the sheet, so it is deleted with it.
    explicit SheetToolsFilter(QWidget* sheet) : QObject(sheet), sheet_(sheet) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            const Kind kind = SheetControls::kindOf(w);
            if (kind == Kind::Label) {
                Tools_select_label(w, sheet_);
                // In administrator mode the press is consumed, so the label only gets selected.
                // Otherwise it passes through unchanged.
                return Global_v::Mode_administrateur;
            }
            // Only a click on the group box itself, not one passed on by a control inside it.
            if (kind == Kind::GroupBox && !w->childAt(mouse->pos())) {
                Tools_move_parent(w, sheet_);
                // The press still reaches the group box.
                return false;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // Check boxes are selected when they gain focus, by keyboard as well as by mouse. The
            // event is never consumed.
            if (SheetControls::kindOf(w) == Kind::CheckBox) {
                Tools_select_checkbox(w, sheet_);
            }
        }
        return false;
    }

private:
    QWidget* sheet_;
};

} // namespace

void attachSheet(QWidget* sheet, const SheetMenu& menu)
{
    // Only controls present now get the filter or the connection; controls added later are not
    // covered.
    auto* filter = new SheetToolsFilter(sheet);
    for (QWidget* w : SheetControls::controls(sheet)) {
        switch (SheetControls::kindOf(w)) {
        case Kind::Label:
        case Kind::GroupBox:
        case Kind::CheckBox: w->installEventFilter(filter); break;
        case Kind::RadioGroup: {
            auto* group = static_cast<DbRadioGroup*>(w);
            // Radio groups are selected through their entered signal instead of the filter. With
            // the filter as context, the connection ends when the filter is deleted with the
            // sheet.
            QObject::connect(group, &DbRadioGroup::entered, filter, [group, sheet] { Tools_select_radiogroup(group, sheet); });
            break;
        }
        default: break;
        }
    }
    // Every action tests readyFor at the moment it is triggered, so the entries stay in the menu
    // and explain themselves outside administrator mode.
    auto* hideAction = new QAction(menu.hide, sheet);
    QObject::connect(hideAction, &QAction::triggered, sheet, [sheet, entry = menu.hide] {
        if (readyFor(sheet, entry, true)) Tools_hide_selected(nullptr, sheet);
    });
    auto* textAction = new QAction(menu.editText, sheet);
    QObject::connect(textAction, &QAction::triggered, sheet, [sheet, entry = menu.editText] {
        if (readyFor(sheet, entry, true)) Tools_edit_text(nullptr, sheet);
    });
    sheet->addAction(hideAction);
    sheet->addAction(textAction);
    if (menu.showHidden) {
        auto* showAction = new QAction(QStringLiteral("Afficher les items non visible"), sheet);
        QObject::connect(showAction, &QAction::triggered, sheet, [sheet, entry = showAction->text()] {
            if (readyFor(sheet, entry, false)) Tools_show_hidden(sheet);
        });
        sheet->addAction(showAction);
    }
    // The context menu shows the sheet's actions: hide and edit text always, and show hidden only
    // when the menu asks for it.
    sheet->setContextMenuPolicy(Qt::ActionsContextMenu);
}

} // namespace Form_tools_g
