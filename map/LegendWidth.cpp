#include "map/LegendWidth.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace LegendWidth {

namespace {

// The widest shown row under parent: its indentation, box, symbol and name, as the view's
// delegate draws them. Read from the model, so that a view not yet laid out (a theme bar just
// shown) answers as well.
int widestRow(const QTreeView* view, const QModelIndex& parent, int depth)
{
    const QAbstractItemModel* model = view->model();
    int widest = 0;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.font = view->font();
        const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
        const int indent = view->indentation() * (depth + (view->rootIsDecorated() ? 1 : 0));
        widest = std::max(widest, indent + view->itemDelegate(index)->sizeHint(option, index).width());
        if (view->isExpanded(index)) widest = std::max(widest, widestRow(view, index, depth + 1));
    }
    return widest;
}

} // namespace

int namesWidth(const QTreeView* view)
{
    // The column's hint counts each shown row (the tree's own, through the base class where it
    // is public); the model's rows count those not laid out yet.
    int rows = std::max(static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(0), 0);
    if (view->model()) rows = std::max(rows, widestRow(view, view->rootIndex(), 0));
    const int scrollBar = view->verticalScrollBar()->isVisible() ? view->verticalScrollBar()->width() : 0;
    return std::min(rows + 2 * view->frameWidth() + scrollBar, MostAsked);
}

void keepNamesWhole(QTreeView* view)
{
    auto* pending = new QTimer(view);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, view, [view] {
        view->setMinimumWidth(std::min(namesWidth(view), Least));
        view->updateGeometry();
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
