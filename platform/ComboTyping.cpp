#include "platform/ComboTyping.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QLineEdit>

namespace ComboTyping {

namespace {

// The list box whose open list holds watched (the list, its viewport, its frame); null otherwise.
QComboBox* openListOwner(QObject* watched)
{
    for (QObject* o = watched; o; o = o->parent())
        if (o->inherits("QComboBoxPrivateContainer")) {
            auto* box = qobject_cast<QComboBox*>(o->parent());
            return box && box->view() && box->view()->isVisible() ? box : nullptr;
        }
    return nullptr;
}

// A key that types a character, not one that moves in the list or commands it.
bool typesText(const QKeyEvent& key)
{
    const QString text = key.text();
    return text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace() &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// An editable box gets an inline completer from Qt each time it becomes editable: it is taken
// away before the box's first key, whatever made the box editable and whenever. A completer of
// another mode (a search popup a window sets on purpose) proposes without replacing: kept.
//
// A character typed while the box's list is open (opened by a click) goes to the box as if the
// list were closed: the list closes and the box reads the code typed as it does when reached by
// Tab, taking it or refusing it by its own rule. Left to the list, the keys only moved its
// highlight, and the next Tab took the highlighted row (often the first) instead of the code.
class TypedTextKept : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (typesText(*key))
                if (QComboBox* box = openListOwner(watched)) {
                    box->hidePopup();
                    QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                                    ushort(key->count()));
                    if (QLineEdit* line = box->lineEdit()) {
                        // The list was opened to choose anew: what is typed replaces the text.
                        line->selectAll();
                        QCoreApplication::sendEvent(line, &again);
                    } else {
                        QCoreApplication::sendEvent(box, &again);
                    }
                    return true;
                }
        }
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::FocusIn:
        case QEvent::KeyPress:
        case QEvent::InputMethod:
            break;
        default:
            return false;
        }
        if (!watched->isWidgetType()) return false;
        QComboBox* box = qobject_cast<QComboBox*>(watched);
        if (!box && qobject_cast<QLineEdit*>(watched)) box = qobject_cast<QComboBox*>(watched->parent());
        if (box && box->isEditable() && box->completer() &&
            box->completer()->completionMode() == QCompleter::InlineCompletion)
            box->setCompleter(nullptr);
        return false;
    }
};

} // namespace

void installTypedTextKept()
{
    static TypedTextKept* filter = nullptr;
    if (filter || !QCoreApplication::instance()) return;
    filter = new TypedTextKept(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

} // namespace ComboTyping
