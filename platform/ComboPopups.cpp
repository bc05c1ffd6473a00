/*
 * Widens the drop-down of any combo box when it is shown, through one application-wide event
 * filter that reacts to the Show event of the popup container. The filter measures the widest item
 * of the shown model column and adds the list frame, a few pixels, the visible scroll bar and the
 * container's own margins. It grows the container only when that total exceeds its current width.
 * The result is then kept inside the screen's available area.
 */
#include "platform/ComboPopups.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QListView>
#include <QScreen>
#include <QScrollBar>

namespace ComboPopups {

namespace {

class WideDropDowns : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && watched->inherits("QComboBoxPrivateContainer"))
            widen(static_cast<QWidget*>(watched));
        // Never consumes the event, so the popup opens as usual and is only resized.
        return false;
    }

private:
    static void widen(QWidget* container)
    {
        auto* combo = qobject_cast<QComboBox*>(container->parentWidget());
        if (!combo) return;
        // Lists of several columns size themselves.
        auto* list = qobject_cast<QListView*>(combo->view());
        if (!list) return;
        int needed = list->sizeHintForColumn(combo->modelColumn()) + 2 * list->frameWidth() + 8;
        if (list->verticalScrollBar()->isVisible()) needed += list->verticalScrollBar()->width();
        // Adds the container's margins around the list, as its width minus the list's width.
        needed += container->width() - list->width();
        // Never narrows: a container already wide enough is left as it is.
        if (needed <= container->width()) return;
        QRect place = container->geometry();
        place.setWidth(needed);
        // Kept on the screen: shifted left rather than cut at the right edge.
        if (QScreen* screen = combo->screen()) {
            const QRect room = screen->availableGeometry();
            if (place.right() > room.right()) place.moveRight(room.right());
            if (place.left() < room.left()) place.moveLeft(room.left());
        }
        container->setGeometry(place);
    }
};

} // namespace

void installWideDropDowns()
{
    // The static pointer makes repeated calls install nothing more. Called before the application
    // object exists, it installs nothing, and a later call can still succeed.
    static WideDropDowns* filter = nullptr;
    if (filter || !QCoreApplication::instance()) return;
    filter = new WideDropDowns(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

} // namespace ComboPopups
