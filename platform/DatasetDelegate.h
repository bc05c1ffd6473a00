#pragma once
// The editor of a dataset grid's cells: a line edit holding at most the column's width, whose text
// goes to the dataset as typed, so that numbers and dates are read by the program's reader
// (TypedInput) as in the sheets' boxes, and a number typed in a text column is written with a point.
// Works through proxy models over a DatasetModel; check-box cells have no editor.
#include <QStyledItemDelegate>

class DatasetModel;

class DatasetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DatasetDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The DatasetModel under index's model (through proxies) and the dataset field of the cell;
    // nullptr and -1 when the cell is not a dataset's.
    static const DatasetModel* sourceOf(const QModelIndex& index, int* field);
};
