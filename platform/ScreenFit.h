#pragma once
// Sizes a window to the screen it opens on, so that its buttons are never off-screen.
#include <QSize>

class QScrollArea;
class QWidget;

namespace ScreenFit {

// The room a window may take: the available area of the screen under its parent (or of the
// primary screen).
QSize availableFor(const QWidget* window);
// Resizes the window to the preferred size, cut down to the available area.
void resizeWithin(QWidget* window, const QSize& preferred);
// A scroll area around content whose own minimum size may exceed the screen (a report page).
QScrollArea* scrolled(QWidget* content, QWidget* parent);

} // namespace ScreenFit
