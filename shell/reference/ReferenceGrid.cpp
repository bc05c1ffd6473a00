#include "shell/reference/ReferenceGrid.h"

#include <QHeaderView>
#include <QTableView>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"

namespace ReferenceGrid {

void setColumns(QTableView* view, DatasetModel* model, const QVector<ChoiceLists::GridColumn>& columns)
{
    QStringList fields;
    for (const auto& c : columns) fields << c.field;
    model->setColumns(fields);
    for (const auto& c : columns) model->setHeaderCaption(c.field, c.title);
    // A column is as wide as its characters, and never narrower than its title nor than the texts
    // it holds (capital letters are wider than the average character): "FONDS-REG" reads whole.
    const QFontMetrics metrics = view->fontMetrics();
    const int rows = qMin(model->rowCount(), 500);
    for (int i = 0; i < columns.size(); ++i) {
        int width = qMax((columns[i].width + 1) * metrics.averageCharWidth(), metrics.horizontalAdvance(columns[i].title));
        for (int row = 0; row < rows; ++row)
            width = qMax(width, qMin(metrics.horizontalAdvance(model->index(row, i).data().toString()), 60 * metrics.averageCharWidth()));
        view->setColumnWidth(i, width + 14);
    }
}

QTableView* create(QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->setVisible(false);
    view->setAlternatingRowColors(true);
    return view;
}

DbNavigator* navigator(QWidget* parent)
{
    auto* navigator = new DbNavigator(parent);
    navigator->setVisibleButtons({DbNavigator::Prior, DbNavigator::Next, DbNavigator::Insert, DbNavigator::Delete,
                                  DbNavigator::Edit, DbNavigator::Post, DbNavigator::Cancel});
    // Its buttons keep their size on a wide window.
    navigator->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return navigator;
}

} // namespace ReferenceGrid
