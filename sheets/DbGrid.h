#pragma once
// The record sheets' data-aware grid: a table view over a DatasetModel. With row entry on (the
// works, plant and species grids), rows are entered from the keyboard as in any data-aware grid:
// Down on the last row (or in an empty grid) and Insert append a row through the dataset, so that
// its record rules decide (a works line started while its record is not being edited is refused
// without a word); Ctrl+Delete deletes the current row once the user confirms; Escape cancels the
// row being entered or edited, asking first ("Annuler les modifications ?") when values were typed
// in it. Escape reaches the sheet when the grid has nothing to cancel.
// A row its rules keep from being changed (a works line invoiced) says why at the first key or
// double-click into one of its cells, and no cell of it opens.
#include <QTableView>

class Dataset;
class DatasetModel;

class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);

    DatasetModel* datasetModel() const;
    Dataset* dataset() const;
    void setRowEntry(bool on) { rowEntry_ = on; }
    bool rowEntry() const { return rowEntry_; }

    // The keyboard commands, also run by the keys.
    bool appendRow();
    bool deleteRow();
    bool cancelRow();
    // Whether the current row may be changed now, as its rules say before an edit (their refusal
    // shown). A row already being typed may.
    bool mayEditCurrentRow();
    using QTableView::edit;
    // A grid of records (an owner's lots): while the row's record is being edited or inserted, its
    // row is left only through its ✔ or ✘, as the navigator's arrows are: a click on another row
    // or a key that would move there is refused, refusal said (moving would save the row unasked).
    void setRecordRows(const QString& refusal) { recordRows_ = refusal; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    bool lastRow() const;
    void focusColumn(int row);

    // Whether moving to row would leave a record being edited (said when it does).
    bool rowHeld(int row) const;

    bool rowEntry_ = false;
    QString recordRows_;
};
