#include "map/LegendWidth.h"

#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace LegendWidth {

void keepNamesWhole(QTreeView* view)
{
    auto* pending = new QTimer(view);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, view, [view] {
        // The column's hint counts each row's indentation, box, symbol and name (the tree's own,
        // through the base class where it is public).
        const int rows = std::max(static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(0), 0);
        const int scrollBar = view->verticalScrollBar()->isVisible() ? view->verticalScrollBar()->width() : 0;
        view->setMinimumWidth(std::min(rows + 2 * view->frameWidth() + scrollBar, MostAsked));
    });
    // Coalesced: a project's opening inserts its layers one by one.
    const auto later = [pending] { pending->start(); };
    QObject::connect(view, &QTreeView::expanded, pending, later);
    QObject::connect(view, &QTreeView::collapsed, pending, later);
    QAbstractItemModel* model = view->model();
    if (!model) return;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, pending, later);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, pending, later);
    QObject::connect(model, &QAbstractItemModel::dataChanged, pending, later);
    QObject::connect(model, &QAbstractItemModel::modelReset, pending, later);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, pending, later);
    later();
}

} // namespace LegendWidth
