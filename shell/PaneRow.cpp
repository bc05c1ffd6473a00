/*
 * Shares a splitter's width among its panes. share computes the widths; Keeper applies them.
 * Keeper filters events of the splitter and its panes and merges them into one fit per event-loop
 * turn through a zero-interval single-shot timer. fit asks describe for the panes, drops hidden
 * ones, maps the growing and yielding indices onto the visible panes, and writes the result back.
 */
#include "shell/PaneRow.h"

#include <QEvent>
#include <QSplitter>
#include <QTimer>
#include <algorithm>

namespace PaneRow {

// Example: total 1000; panes A{100,300}, map{400,600}, B{150,250, gives way}; grows 1; yielding
// [2,0]. Starting widths 300,600,250 leave 450 for the map. B gives up 100 to reach its least 150,
// and A is skipped in the first pass. The map then gets 550: the result is 300,550,150.
QVector<int> share(int total, const QVector<Pane>& panes, int grows, const QVector<int>& yielding)
{
    QVector<int> widths;
    for (const Pane& pane : panes) widths << std::max(pane.wanted, pane.least);
    // An out-of-range grows returns the wanted widths without fitting the total.
    if (grows < 0 || grows >= panes.size()) return widths;
    const auto left = [&] {
        int others = 0;
        for (int i = 0; i < widths.size(); ++i)
            if (i != grows) others += widths[i];
        return total - others;
    };
    const auto giveWay = [&](int wanted, bool onlyThoseForWanted) {
        for (int index : yielding) {
            if (index == grows || index < 0 || index >= panes.size()) continue;
            if (onlyThoseForWanted && !panes[index].givesWayToWanted) continue;
            const int lacking = wanted - left();
            if (lacking <= 0) return;
            // Each pane gives only what is still lacking, recomputed after every pane.
            widths[index] = std::max(panes[index].least, widths[index] - lacking);
        }
    };
    giveWay(std::max(panes[grows].wanted, panes[grows].least), true);
    giveWay(panes[grows].least, false);
    // When the row is still short, the growing pane keeps its least, and the sum exceeds total.
    widths[grows] = std::max(left(), panes[grows].least);
    return widths;
}

// As the splitter's child, the keeper is destroyed with it; its object name lets of() find it.
Keeper::Keeper(QSplitter* row, int grows, QVector<int> yielding, Describe describe)
    : QObject(row), row_(row), grows_(grows), yielding_(std::move(yielding)), describe_(std::move(describe))
{
    setObjectName(QStringLiteral("PaneRowKeeper"));
    pending_ = new QTimer(this);
    pending_->setSingleShot(true);
    pending_->setInterval(0);
    connect(pending_, &QTimer::timeout, this, &Keeper::fit);
    row_->installEventFilter(this);
    watch();
}

Keeper* Keeper::of(QSplitter* row)
{
    return row ? row->findChild<Keeper*>(QStringLiteral("PaneRowKeeper"), Qt::FindDirectChildrenOnly) : nullptr;
}

void Keeper::watch()
{
    for (int i = 0; i < row_->count(); ++i) {
        row_->widget(i)->removeEventFilter(this);
        row_->widget(i)->installEventFilter(this);
    }
}

bool Keeper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == row_) pending_->start();
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::LayoutRequest:
        if (watched != row_) pending_->start();
        break;
    case QEvent::ChildAdded:
        if (watched == row_) QTimer::singleShot(0, this, [this] { watch(); });
        break;
    default: break;
    }
    // Returns false, so every event still reaches its target.
    return false;
}

void Keeper::fit()
{
    pending_->stop();
    const QVector<Pane> all = describe_();
    QVector<int> shown;
    QVector<Pane> panes;
    int grows = -1;
    for (int i = 0; i < row_->count() && i < all.size(); ++i) {
        if (row_->widget(i)->isHidden()) continue;
        // grows becomes an index among the shown panes; it stays -1 when the map is hidden.
        if (i == grows_) grows = panes.size();
        shown << i;
        panes << all[i];
    }
    if (panes.isEmpty()) return;
    QVector<int> yielding;
    for (int index : yielding_) {
        const int at = shown.indexOf(index);
        if (at >= 0) yielding << at;
    }
    // Handles between visible panes are subtracted: 3 panes, width 1200 and handle 5 give 1190.
    const int total = row_->width() - std::max(int(panes.size()) - 1, 0) * row_->handleWidth();
    const QVector<int> widths = share(total, panes, grows, yielding);
    QList<int> sizes = row_->sizes();
    for (int k = 0; k < shown.size(); ++k) {
        sizes[shown[k]] = widths[k];
        if (held_.contains(shown[k])) row_->widget(shown[k])->setMinimumWidth(widths[k]);
    }
    // setSizes is called only on a change, so a fit that changes nothing triggers no further
    // layout.
    if (sizes != row_->sizes()) row_->setSizes(sizes);
}

} // namespace PaneRow
