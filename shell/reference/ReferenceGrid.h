#pragma once
// The grid set-up the reference windows share, and their navigator's buttons.
#include <QVector>

#include "sheets/SheetWidgets.h"
#include "shell/reference/ChoiceLists.h"

class DatasetModel;
class QTableView;

namespace ReferenceGrid {

// Shows model's dataset in view with these columns (widths in characters, titles).
void setColumns(QTableView* view, DatasetModel* model, const QVector<ChoiceLists::GridColumn>& columns);
// A table view as the reference windows use it: one row selected at a time, edits on a key or a
// double click.
QTableView* create(QWidget* parent);
// A navigator with prior, next, insert, delete, edit, post and cancel.
DbNavigator* navigator(QWidget* parent);

} // namespace ReferenceGrid
