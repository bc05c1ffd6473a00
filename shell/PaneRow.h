#pragma once
// The main window's row of panes (docking area, theme bar, map, GPS panel) sharing its width. A
// splitter alone lets the panes' least widths add up past the window, so that the last ones run
// out of sight on the right; here each pane asks for a width and says the least it is of use at,
// and what the row lacks is taken from the panes in a set order (the theme bar first), each down
// to its least, never from the map below its own.
#include <QObject>
#include <QVector>
#include <functional>

class QSplitter;
class QTimer;

namespace PaneRow {

struct Pane {
    int least = 0;   // the narrowest it is of use at (what it lacks then is scrolled to)
    int wanted = 0;  // the width it asks for
    // Whether it gives way for the growing pane's wanted width too (the theme bar, for a window
    // docked over the map), not only for its least.
    bool givesWayToWanted = false;
};

// The widths of a row's panes in total pixels. Each pane has what it wants and the one that grows
// (index grows: the map) what is left. Where that is less than the growing pane wants, the panes
// that give way to its wanted width do so first; where it is less than its least, every pane
// does, in the order yielding lists them, each down to its least; then the growing one goes down
// to its own least. A row narrower than every least gives each its least.
QVector<int> share(int total, const QVector<Pane>& panes, int grows, const QVector<int>& yielding);

// Keeps a splitter's panes shared as above whenever it is resized or one of its panes is shown,
// hidden or asks for another size. describe answers, for each of the splitter's widgets in order,
// its pane (hidden ones are left out of the share).
class Keeper : public QObject {
public:
    using Describe = std::function<QVector<Pane>()>;
    Keeper(QSplitter* row, int grows, QVector<int> yielding, Describe describe);
    // Shares the row now (a command that opens a pane reads its width at once).
    void fit();
    // Panes kept at least as wide as their share: a handle dragged against them stops there.
    void holdShares(QVector<int> panes) { held_ = std::move(panes); }
    static Keeper* of(QSplitter* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();
    QSplitter* row_;
    int grows_;
    QVector<int> yielding_;
    QVector<int> held_;
    Describe describe_;
    QTimer* pending_;
};

} // namespace PaneRow
