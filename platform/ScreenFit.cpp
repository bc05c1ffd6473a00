/*
 * Keeps windows within the available area of their screen, and wraps oversized content in a
 * frameless scroll area that resizes it.
 */
#include "platform/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

namespace ScreenFit {

QSize availableFor(const QWidget* window)
{
    // A child window is measured on its parent's top-level window. Failing any screen, the primary
    // screen is used, then a fixed 1280×800.
    const QWidget* anchor = window && window->parentWidget() ? window->parentWidget()->window() : window;
    const QScreen* screen = anchor ? anchor->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1280, 800);
}

void resizeWithin(QWidget* window, const QSize& preferred)
{
    // The frame and title bar take a little of the screen too.
    const QSize room = availableFor(window) - QSize(16, 48);
    window->resize(preferred.boundedTo(room).expandedTo(window->minimumSizeHint().boundedTo(room)));
}

QScrollArea* scrolled(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

} // namespace ScreenFit
