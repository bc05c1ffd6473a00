/*
 * A table view over a DatasetModel that adds row-entry keys and stops the user leaving an edited
 * row. With rowEntry_ set, Down on the last row and Insert append a row, Ctrl+Delete deletes after
 * a question, and Escape cancels the edit, asking first when values were typed. Before an editor
 * opens on the current row, edit runs the dataset's beforeEdit through mayEditCurrentRow. While
 * the dataset edits, clicks, double-clicks and cursor moves to another row are stopped with the
 * recordRows_ message. Dataset errors are shown as messages and reported as false.
 */
#include "sheets/DbGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Questions.h"

DbGrid::DbGrid(QWidget* parent) : QTableView(parent) {}

DatasetModel* DbGrid::datasetModel() const { return qobject_cast<DatasetModel*>(model()); }

Dataset* DbGrid::dataset() const
{
    DatasetModel* m = datasetModel();
    return m ? m->dataset() : nullptr;
}

bool DbGrid::lastRow() const
{
    const int rows = model() ? model()->rowCount() : 0;
    // An empty model, or no current cell, counts as the last row, so Down there appends.
    return rows == 0 || !currentIndex().isValid() || currentIndex().row() >= rows - 1;
}

void DbGrid::focusColumn(int row)
{
    if (row < 0 || !model()) return;
    // The first column the user can type in, else the current one.
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // The scan runs only when there is no current cell; otherwise the current column is kept on
    // the new row.
    if (!currentIndex().isValid())
        for (int c = 0; c < model()->columnCount(); ++c)
            if (!isColumnHidden(c) && (model()->flags(model()->index(row, c)) & Qt::ItemIsEditable)) {
                column = c;
                break;
            }
    setCurrentIndex(model()->index(row, column));
}

bool DbGrid::appendRow()
{
    Dataset* ds = dataset();
    DatasetModel* m = datasetModel();
    if (!ds || !ds->active() || (m && m->readOnly())) return false;
    // A new row nobody has typed in yet stays the one being entered.
    if (ds->state() == Dataset::State::Insert && !ds->isModified()) return false;
    try {
        if (!ds->append()) return false;  // refused by a rule, silently
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
    // recNo is used as the view row, so the focus lands on the appended line.
    focusColumn(ds->recNo());
    return true;
}

bool DbGrid::deleteRow()
{
    Dataset* ds = dataset();
    DatasetModel* m = datasetModel();
    if (!ds || !ds->active() || ds->isEmpty() || (m && m->readOnly())) return false;
    if (!Questions::yes(Questions::Id::DeleteRecord)) return false;
    try {
        return ds->deleteRecord();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
}

bool DbGrid::cancelRow()
{
    Dataset* ds = dataset();
    if (!ds || !ds->isEditing()) return false;
    // A line the user typed in is not dropped by a stray Escape (the first one left its cell).
    if (ds->isModified() && !Questions::yes(Questions::Id::DropTypedValues)) return false;
    ds->cancel();
    // The result is whether the edit actually ended after cancel.
    return !ds->isEditing();
}

bool DbGrid::mayEditCurrentRow()
{
    Dataset* ds = dataset();
    // With no rule, no row, or an edit already under way, editing is allowed without calling
    // beforeEdit.
    if (!ds || !ds->active() || ds->isEmpty() || ds->isEditing() || !ds->beforeEdit) return true;
    try {
        ds->beforeEdit(*ds);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    } catch (const SilentAbort&) {
        return false;  // refused, the rule having said why
    }
    return true;
}

bool DbGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Only where a cell's editor would open now, on the dataset's current row.
    const bool opens = index.isValid() && state() != EditingState && (trigger == AllEditTriggers || (editTriggers() & trigger)) &&
                       (model()->flags(index) & Qt::ItemIsEditable) && dataset() && dataset()->recNo() == index.row();
    // Other triggers and rows go straight to QTableView, so beforeEdit runs only when an editor
    // would actually open.
    if (opens && !mayEditCurrentRow()) return false;
    return QTableView::edit(index, trigger, event);
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    if (rowEntry_) {
        // The keypad modifier is ignored so the keypad's arrows, Insert and Delete act like the
        // main keys.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if (event->key() == Qt::Key_Down && mods == Qt::NoModifier && lastRow()) {
            appendRow();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            appendRow();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
            deleteRow();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && dataset() && dataset()->isEditing()) {
            cancelRow();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool DbGrid::rowHeld(int row) const
{
    Dataset* ds = dataset();
    // A row is held only when a message is set, the dataset is editing and the row differs from
    // the edited one; an invalid row is never held.
    if (recordRows_.isEmpty() || !ds || !ds->isEditing() || row < 0 || row == ds->recNo()) return false;
    Messages::show(recordRows_);
    return true;
}

void DbGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->pos());
    if (at.isValid() && rowHeld(at.row())) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->pos());
    if (at.isValid() && rowHeld(at.row())) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

QModelIndex DbGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex to = QTableView::moveCursor(action, modifiers);
    // Returning the current index keeps the cursor on the edited row; moves within that row still
    // pass.
    if (to.isValid() && currentIndex().isValid() && to.row() != currentIndex().row() && rowHeld(to.row())) return currentIndex();
    return to;
}
