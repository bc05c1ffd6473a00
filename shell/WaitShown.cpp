#include "shell/WaitShown.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>

#include "platform/Messages.h"
#include "platform/WaitNotice.h"

namespace WaitShown {

namespace {

// Events that would start other work within the wait: the user's input and the timers. Dropped:
// a click during the wait does nothing, as on a busy program; a timer comes again.
class HoldBack : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::InputMethod:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close:
        case QEvent::Timer:
            event->ignore();
            return true;
        default:
            return false;
        }
    }
};

void paintWindows()
{
    HoldBack holdBack;
    qApp->installEventFilter(&holdBack);
    QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    qApp->removeEventFilter(&holdBack);
}

// The notice takes the status bar's whole width, its other panels hidden meanwhile, and as many
// lines as that width needs; the bar as it was once it is over.
void shownWhole(QLabel* label, bool notice)
{
    static QList<QPointer<QWidget>> hidden;
    QWidget* bar = label->parentWidget();
    if (notice) {
        hidden.clear();
        if (bar)
            for (QWidget* other : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (other != label && other->isVisible() && !other->isWindow()) {
                    other->hide();
                    hidden << other;
                }
        label->setWordWrap(true);
        if (bar && bar->layout()) bar->layout()->activate();
        label->setMinimumHeight(label->heightForWidth(label->width()));
    } else {
        label->setWordWrap(false);
        label->setMinimumHeight(0);
        for (const QPointer<QWidget>& other : hidden)
            if (other) other->show();
        hidden.clear();
    }
    if (bar && bar->layout()) bar->layout()->activate();
}

} // namespace

void install(QLabel* (*panel)())
{
    WaitNotice::install([panel](const QString& text) {
        static bool shown = false;
        static QString before;
        QLabel* label = panel();
        if (text.isEmpty() != shown) return;  // an end without a beginning
        if (!text.isEmpty()) {
            Messages::log(text);
            shown = true;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            before = label ? label->text() : QString();
        } else {
            shown = false;
            QApplication::restoreOverrideCursor();
        }
        if (!label) return;
        label->setText(text.isEmpty() ? before : text);
        shownWhole(label, !text.isEmpty());
        paintWindows();
    });
    WaitNotice::installPump(paintWindows);
}

} // namespace WaitShown
