#include "platform/FieldLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "platform/DatasetValue.h"
#include "platform/Formats.h"
#include "platform/Messages.h"

namespace {

const QDate NoDate(1800, 1, 1);  // a date editor at its minimum shows "no date"

template <typename T>
struct Flag {
    T& ref;
    explicit Flag(T& r) : ref(r) { ref = true; }
    ~Flag() { ref = false; }
};

QHash<const Dataset*, std::function<bool()>>& editStarters()
{
    static QHash<const Dataset*, std::function<bool()>> starters;
    return starters;
}

} // namespace

void FieldLink::setEditStarter(Dataset* dataset, std::function<bool()> start)
{
    if (!dataset) return;
    if (!editStarters().contains(dataset))
        QObject::connect(dataset, &QObject::destroyed, [dataset] { editStarters().remove(dataset); });
    editStarters().insert(dataset, std::move(start));
}

FieldLink::FieldLink(QWidget* editor, Dataset* dataset, const QString& fieldName)
    : QObject(editor), dataset_(dataset), field_(fieldName), editor_(editor)
{
}

FieldLink* FieldLink::bind(QWidget* editor, Dataset* dataset, const QString& fieldName)
{
    delete linkOf(editor);
    auto* link = new FieldLink(editor, dataset, fieldName);
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        date->setMinimumDate(NoDate);
        date->setSpecialValueText(QStringLiteral(" "));
    }
    // Tab goes to the next box, as everywhere else: a tab character in a stored text would reach
    // the files made from it.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) memo->setTabChangesFocus(true);
    // Escape undoes what was typed in the editor since it took the focus; the date editor's
    // Delete empties it.
    editor->installEventFilter(link);
    link->connectEditor();
    connect(dataset, &Dataset::currentChanged, link, &FieldLink::refresh);
    connect(dataset, &Dataset::dataChanged, link, &FieldLink::refresh);
    connect(dataset, &Dataset::stateChanged, link, &FieldLink::refresh);
    connect(dataset, &Dataset::rowChanged, link, [link](int recNo) {
        if (link->dataset_ && recNo == link->dataset_->recNo()) link->refresh();
    });
    link->refresh();
    return link;
}

FieldLink* FieldLink::linkOf(const QWidget* editor)
{
    return editor ? editor->findChild<FieldLink*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString FieldLink::boundField(const QWidget* editor)
{
    const FieldLink* link = linkOf(editor);
    return link ? link->field_ : QString();
}

QList<QWidget*> FieldLink::editorsBoundTo(QWidget* root, const QString& fieldName)
{
    QList<QWidget*> found;
    if (!root) return found;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all)
        if (boundField(w).compare(fieldName, Qt::CaseInsensitive) == 0 && linkOf(w)) found << w;
    return found;
}

void FieldLink::setCheckValues(const QVariant& checked, const QVariant& unchecked)
{
    checked_ = checked;
    unchecked_ = unchecked;
    customCheckValues_ = true;
    refresh();
}

void FieldLink::connectEditor()
{
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) {
        connect(line, &QLineEdit::textEdited, this, [this](const QString& text) {
            startTyping();
            if (reader_)
                readTyped(text);
            else
                userChanged(text, true);
        });
        connect(line, &QLineEdit::editingFinished, this, &FieldLink::editingFinished);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor_)) {
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { userChanged(comboValue(i)); });
        connect(combo, &QComboBox::editTextChanged, this, [this, combo](const QString& text) {
            if (updating_ || !combo->isEditable()) return;
            if (reader_) {
                startTyping();
                readTyped(text);
                return;
            }
            const int index = combo->findText(text);
            if (index >= 0)
                userChanged(comboValue(index));
            else
                userChanged(text, true);
        });
    } else if (auto* box = qobject_cast<QCheckBox*>(editor_)) {
        connect(box, &QCheckBox::clicked, this, [this](bool on) { userChanged(on ? checked_ : unchecked_); });
    } else if (auto* date = qobject_cast<QDateEdit*>(editor_)) {
        connect(date, &QDateEdit::dateChanged, this, [this](const QDate& d) {
            if (!updating_) userChanged(d == NoDate ? QVariant() : QVariant(d));
        });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(editor_)) {
        connect(text, &QPlainTextEdit::textChanged, this, [this, text] {
            if (!updating_) userChanged(text->toPlainText());
        });
    } else {
        // Any other editor shows the field through its user property, its notify signal
        // telling a change by the user.
        const QMetaProperty user = editor_->metaObject()->userProperty();
        if (user.isValid() && user.hasNotifySignal())
            connect(editor_, user.notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfSlot("userPropertyChanged()")));
    }
}

bool FieldLink::finishTyping(QWidget* root)
{
    QWidget* focus = QApplication::focusWidget();
    auto* line = qobject_cast<QLineEdit*>(focus);
    // an editable list holds the keyboard itself, its line edit typing for it
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit()) line = combo->lineEdit();
    if (!root || !line || !root->isAncestorOf(line)) return true;
    FieldLink* link = linkOf(line);
    if (!link && line->parentWidget()) link = linkOf(line->parentWidget());
    const bool refused = link && !link->pendingError_.isEmpty();
    emit line->editingFinished();
    return !refused;
}

void FieldLink::setReader(Reader reader)
{
    const bool first = !reader_;
    reader_ = std::move(reader);
    // An editable list tells when the user leaves it through its line edit (made editable after
    // binding, as the sheets do).
    auto* combo = qobject_cast<QComboBox*>(editor_);
    if (first && combo && combo->lineEdit())
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, &FieldLink::editingFinished);
}

void FieldLink::readTyped(const QString& text)
{
    if (updating_ || !dataset_) return;
    QString problem;
    const QVariant current = dataset_->active() && dataset_->hasField(field_) ? dataset_->value(field_) : QVariant();
    const std::optional<QVariant> value = reader_(text, current, &problem);
    if (!value) {
        pendingError_ = named(problem);
        return;
    }
    userChanged(value->isNull() ? QVariant(QString()) : *value);
}

void FieldLink::userPropertyChanged()
{
    if (!updating_) userChanged(editor_->metaObject()->userProperty().read(editor_));
}

QVariant FieldLink::comboValue(int index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor_);
    if (!combo || index < 0) return QVariant();
    const QVariant data = combo->itemData(index);
    return data.isValid() ? data : QVariant(combo->itemText(index));
}

QString FieldLink::changedMeanwhile()
{
    return QStringLiteral("Un autre poste a modifié cette case entre-temps : elle montre maintenant ce qui est "
                          "enregistré, et la touche tapée n'a pas été prise. Tapez de nouveau.");
}

void FieldLink::userChanged(const QVariant& value, bool typed)
{
    if (updating_ || !dataset_) return;
    if (!dataset_->active()) {
        refresh();
        return;
    }
    Flag<bool> writing(writing_);
    try {
        const std::function<bool()> start = editStarters().value(dataset_.data());
        if (!dataset_->isEditing()) {
            const QVariant shown = dataset_->value(field_);
            if (!(start ? start() : dataset_->edit())) {
                writing_ = false;
                refresh();  // a rule refused the edit: the editor shows the field again
                return;
            }
            // The edit began from the record read again: a value another workstation stored since
            // the box showed its own is shown, never written over by the key typed on the old one.
            if (!DatasetValue::same(dataset_->value(field_), shown)) {
                writing_ = false;
                refresh();
                Messages::show(changedMeanwhile());
                return;
            }
        }
        const bool blank = value.type() == QVariant::String && value.toString().isEmpty();
        if (typed && !blank)
            dataset_->field(field_).setTypedText(value.toString());
        else
            dataset_->field(field_).setValue(blank ? QVariant() : value);
        pendingError_.clear();
        typed_ = true;
    } catch (const DatasetError& e) {
        // a half-typed number or date: said once the user leaves the editor
        pendingError_ = named(e.text);
    }
}

QString FieldLink::caption() const
{
    if (caption_) return caption_();
    QWidget* parent = editor_ ? editor_->parentWidget() : nullptr;
    if (!parent) return {};
    for (const QLabel* label : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label->buddy() == editor_) return QString(label->text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return {};
}

QString FieldLink::named(const QString& refusal) const
{
    QString name = caption().simplified();
    while (name.endsWith(':') || name.endsWith(' ')) name.chop(1);
    if (name.isEmpty()) return refusal;
    const QString prefix = QStringLiteral("Champ %1 : ").arg(field_);
    if (refusal.startsWith(prefix, Qt::CaseInsensitive))
        return QStringLiteral("« %1 » : %2").arg(name, refusal.mid(prefix.size()));
    // a reader's reason speaks of the text typed: the box it was typed in goes first
    if (refusal.startsWith(QStringLiteral("« ")) && !refusal.startsWith(QStringLiteral("« %1 » :").arg(name)))
        return QStringLiteral("« %1 » : %2").arg(name, refusal);
    return refusal;
}

bool FieldLink::fullAt(const QKeyEvent* key)
{
    auto* line = qobject_cast<QLineEdit*>(editor_);
    if (!line || line->isReadOnly() || line->maxLength() >= 32767) return false;
    QString added = key->text();
    if (key->matches(QKeySequence::Paste)) {
        added = QApplication::clipboard() ? QApplication::clipboard()->text() : QString();
    } else if (added.size() != 1 || !added.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        return false;
    }
    if (line->text().size() - line->selectedText().size() + added.size() <= line->maxLength()) return false;
    if (widthSaid_) return false;
    widthSaid_ = true;
    QString name = caption().simplified();
    while (name.endsWith(':') || name.endsWith(' ')) name.chop(1);
    Messages::show((name.isEmpty() ? QStringLiteral("Ce champ") : QStringLiteral("« %1 »").arg(name)) +
                   QStringLiteral(" garde au plus %1 caractères : ce qui est tapé au-delà n'est pas pris.")
                       .arg(line->maxLength()));
    return false;
}

void FieldLink::startTyping()
{
    if (typing_ || !dataset_ || !dataset_->active() || !dataset_->hasField(field_)) return;
    typing_ = true;
    beforeTyping_ = dataset_->value(field_);
}

void FieldLink::editingFinished()
{
    const bool typed = typing_;
    typing_ = false;
    if (pendingError_.isEmpty()) {
        refresh();  // the value as stored: "13/12/2026" shows 2026-12-13, "1 250,5" as a figure 1250.5
        return;
    }
    const QString message = pendingError_;
    pendingError_.clear();
    // The field was written on each key: a refused text must not leave the number its first
    // characters made ("1,25" of "1,250.5"), but the value it had before the typing.
    if (typed && dataset_ && dataset_->isEditing()) {
        Flag<bool> writing(writing_);
        try {
            dataset_->field(field_).setValue(beforeTyping_);
        } catch (const DatasetError&) {
        }
    }
    Messages::show(message);
    refresh();
}

bool FieldLink::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && event->type() == QEvent::FocusIn) {
        typed_ = false;
        widthSaid_ = false;
        const bool rows = dataset_ && dataset_->active() && !dataset_->isEmpty() && dataset_->hasField(field_);
        entryValue_ = rows ? dataset_->value(field_) : QVariant();
        entryRow_ = rows ? dataset_->recNo() : -1;
        editingOnEntry_ = dataset_ && dataset_->isEditing();
    } else if (watched == editor_ && event->type() == QEvent::FocusOut) {
        // A box left shows the start of a text longer than its room, as it shows a stored one; a
        // menu or another window taking the focus for a moment leaves the cursor where it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            if (auto* line = qobject_cast<QLineEdit*>(editor_)) line->setCursorPosition(0);
            else if (auto* combo = qobject_cast<QComboBox*>(editor_); combo && combo->lineEdit())
                combo->lineEdit()->setCursorPosition(0);
        }
    } else if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && undoTyping())
            return true;
        // A box full to its column's width says so once, rather than taking no more keys silently.
        fullAt(key);
    }
    auto* date = qobject_cast<QDateEdit*>(editor_);
    if (watched == date && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            date->setDate(NoDate);  // dateChanged writes the empty date
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool FieldLink::undoTyping()
{
    if (!typed_ || !dataset_ || !dataset_->active() || !dataset_->isEditing() || dataset_->recNo() != entryRow_) return false;
    typed_ = false;
    pendingError_.clear();
    try {
        if (!editingOnEntry_) {
            // The typing started the edit: nothing else of the row was changed since.
            dataset_->cancel();
        } else {
            Flag<bool> writing(writing_);
            dataset_->field(field_).setValue(entryValue_);
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    refresh();
    return true;
}

void FieldLink::holdWidth(QLineEdit* line, const QString& shown) const
{
    const int field = dataset_ && dataset_->active() ? dataset_->fieldIndex(field_) : -1;
    const int width = field >= 0 ? dataset_->fieldWidth(field) : 0;
    // a stored text longer than its column still shows whole
    line->setMaxLength(width > 0 ? std::max(width, int(shown.size())) : 32767);
}

void FieldLink::refresh()
{
    if (writing_) return;
    typing_ = false;
    Flag<bool> updating(updating_);
    QVariant value;
    bool calculated = false;
    if (dataset_ && dataset_->active() && dataset_->hasField(field_)) {
        value = dataset_->value(field_);
        calculated = dataset_->isCalculatedField(dataset_->fieldIndex(field_));
    }
    const QString text = DatasetValue::text(value);
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) {
        holdWidth(line, text);
        if (line->text() != text) line->setText(text);
        // A text longer than its box shows its beginning ("louise.6@…", not "…uise.6@exemple.ca").
        if (!line->hasFocus()) line->setCursorPosition(0);
        line->setReadOnly(calculated);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor_)) {
        int index = -1;
        for (int i = 0; i < combo->count() && index < 0 && !DatasetValue::isNull(value); ++i)
            if (combo->itemData(i).isValid() && DatasetValue::same(combo->itemData(i), value)) index = i;
        if (index < 0) index = DatasetValue::isNull(value) ? -1 : combo->findText(text);
        combo->setCurrentIndex(index);
        if (combo->lineEdit()) holdWidth(combo->lineEdit(), text);
        if (combo->isEditable() && index < 0) combo->setEditText(text);
        // An item longer than its box shows its code first ("B - 61 à…", not "0 %").
        if (combo->lineEdit() && !combo->hasFocus()) combo->lineEdit()->setCursorPosition(0);
    } else if (auto* box = qobject_cast<QCheckBox*>(editor_)) {
        box->setChecked(customCheckValues_ ? text.compare(DatasetValue::text(checked_), Qt::CaseInsensitive) == 0
                                           : DatasetValue::truth(value));
    } else if (auto* date = qobject_cast<QDateEdit*>(editor_)) {
        const QDate d = Formats::toDate(value);
        date->setDate(d.isValid() ? d : NoDate);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_)) {
        if (plain->toPlainText() != text) plain->setPlainText(text);
        plain->setReadOnly(calculated);
    } else if (const QMetaProperty user = editor_->metaObject()->userProperty(); user.isValid()) {
        user.write(editor_, value);
    }
}
