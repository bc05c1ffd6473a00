#include "platform/ComboTyping.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

namespace ComboTyping {

namespace {

// An editable box gets an inline completer from Qt each time it becomes editable: it is taken
// away before the box's first key, whatever made the box editable and whenever. A completer of
// another mode (a search popup a window sets on purpose) proposes without replacing: kept.
class TypedTextKept : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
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
