// The main window's row of panes sharing its width: what each pane gets as the row narrows.
#include <gtest/gtest.h>

#include "shell/PaneRow.h"

namespace {

using PaneRow::Pane;

// Docking area, theme bar, map (the pane that grows), GPS panel; the theme bar gives way first.
const Pane Docking{260, 650};
const Pane ThemeBar{140, 230, true};
const Pane Map{320, 0};
const Pane Gps{180, 250};
const QVector<int> Yielding{1, 0, 3};

} // namespace

TEST(PaneRow, EachPaneGivesWayInItsTurnDownToItsLeast)
{
    const struct {
        const char* name;
        int total;
        QVector<Pane> panes;
        QVector<int> expected;
    } cases[] = {
        {"wide: the map has the rest", 1600, {Docking, ThemeBar, Map, Gps}, {650, 230, 470, 250}},
        {"room for the docking area and the theme bar", 1280, {Docking, ThemeBar, Map}, {650, 230, 400}},
        {"the theme bar gives way first", 1100, {Docking, ThemeBar, Map}, {640, 140, 320}},
        {"then the docking area", 1024, {Docking, ThemeBar, Map}, {564, 140, 320}},
        {"the GPS panel open", 1280, {Docking, ThemeBar, Map, Gps}, {570, 140, 320, 250}},
        {"then the GPS panel", 900, {Docking, ThemeBar, Map, Gps}, {260, 140, 320, 180}},
        {"too narrow for every least: each its least", 700, {Docking, ThemeBar, Map, Gps}, {260, 140, 320, 180}},
        // A window docked over the map asks for its width: the theme bar makes room for it, the
        // docking area only for the map's least.
        {"a window over the map", 1280, {Docking, ThemeBar, Pane{320, 1100}}, {650, 140, 490}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaneRow::share(c.total, c.panes, 2, Yielding), c.expected);
    }
}
