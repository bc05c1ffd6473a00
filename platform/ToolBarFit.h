#pragma once
// A vertical tool bar whose every tool stays on screen: its icons shrink, down to a smallest size,
// as its height gets short (a table opened under the map), and grow back when room returns; at the
// smallest size its height is the least its column may be given, so that no tool goes behind an
// overflow button.
class QToolBar;

namespace ToolBarFit {

void keepToolsShown(QToolBar* bar, int smallestIcon);

} // namespace ToolBarFit
