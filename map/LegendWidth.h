#pragma once
// The layer tree's least width: its layer names read whole beside a docked sheet or a dragged
// splitter, up to a bound that leaves the map its room.
class QTreeView;

namespace LegendWidth {

// The widest a legend asks for; a longer name is cut rather than the map narrowed.
constexpr int MostAsked = 360;

// Keeps the view's minimum width at its widest shown row, again whenever rows change or unfold.
void keepNamesWhole(QTreeView* view);

} // namespace LegendWidth
