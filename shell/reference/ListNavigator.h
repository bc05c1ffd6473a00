#pragma once
// The reference windows' small navigator over one dataset (prior, next, insert, delete, edit,
// post, cancel) and the grid set-up they share. Database errors become French messages; a
// deletion is asked first.
#include <QPointer>
#include <functional>
#include <QVector>
#include <QWidget>

#include "shell/reference/ChoiceLists.h"

class Dataset;
class DatasetModel;
class QAbstractButton;
class QTableView;

class ListNavigator : public QWidget {
    Q_OBJECT
public:
    explicit ListNavigator(QWidget* parent = nullptr);
    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return dataset_; }

    QAbstractButton* button(const QString& objectName) const; // "Prior", "Next", "Insert", ...

private:
    void run(const std::function<void(Dataset&)>& action);
    void updateButtons();

    QPointer<Dataset> dataset_;
    QMetaObject::Connection stateConnection_;
    QVector<QAbstractButton*> buttons_;
};

namespace ReferenceGrid {

// Shows model's dataset in view with these columns (widths in characters, titles).
void setColumns(QTableView* view, DatasetModel* model, const QVector<ChoiceLists::GridColumn>& columns);
// A table view as the reference windows use it: one row selected at a time, edits on a key or a
// double click.
QTableView* create(QWidget* parent);

} // namespace ReferenceGrid
