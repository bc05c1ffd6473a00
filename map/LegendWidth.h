#pragma once
// The layer tree's widths: the one that reads its layer names whole, asked for beside a docked
// sheet or window up to a bound that leaves the map its room, and the least it gives way to when
// the row lacks room (its names then scroll).
class QTreeView;

namespace LegendWidth {

// The widest a legend asks for; a longer name is cut rather than the map narrowed.
constexpr int MostAsked = 360;
// The narrowest it gives way to.
constexpr int Least = 140;

// The width that shows its widest shown row whole (at most MostAsked).
int namesWidth(const QTreeView* view);

// Keeps the view's minimum width at its least (its names' width when narrower), and tells its
// parent's layout whenever rows change or unfold, so that the width it asks for is read again.
void keepNamesWhole(QTreeView* view);

} // namespace LegendWidth
