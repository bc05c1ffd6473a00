/*
 * Lets the execution-report grids use per-column editors registered by case-folded field name. Any
 * column without an entry falls back to DatasetDelegate. fieldOf maps a view column through the
 * DatasetModel to the dataset's field name. createEditor, setEditorData and setModelData each look
 * that name up. initStyleOption paints rows red when the configured field is empty.
 */
#include "sheets/ReportGridEditors.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Messages.h"

void GuardedLookupCombo::showPopup()
{
    // When mayOpen is unset, the list always drops down.
    if (mayOpen && !mayOpen()) return;
    DbLookupCombo::showPopup();
}

ReportGridEditors::ReportGridEditors(Dataset* rows, QObject* parent) : DatasetDelegate(parent), rows_(rows) {}

void ReportGridEditors::setColumn(const QString& field, Column column) { columns_.insert(field.toCaseFolded(), std::move(column)); }

QString ReportGridEditors::fieldOf(const QModelIndex& index) const
{
    auto* model = qobject_cast<const DatasetModel*>(index.model());
    // Without a DatasetModel or a rows dataset, the field is empty, so no registered editor
    // matches.
    if (!model || !rows_) return {};
    const int i = model->fieldIndexOf(index.column());
    return i < 0 ? QString() : rows_->fieldNames().value(i);
}

QWidget* ReportGridEditors::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto it = columns_.find(fieldOf(index).toCaseFolded());
    // A registered entry without a create function keeps the default editor.
    if (it == columns_.end() || !it->create) return DatasetDelegate::createEditor(parent, option, index);
    QWidget* editor = it->create(parent);
    // A choice in a list is taken at once, as its list closes.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, combo] {
            // The delegate methods are const but the signals are not, hence the const_cast.
            // Committing on activated writes the choice without waiting for focus to leave.
            emit const_cast<ReportGridEditors*>(this)->commitData(combo);
            emit const_cast<ReportGridEditors*>(this)->closeEditor(combo);
        });
    return editor;
}

void ReportGridEditors::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const auto it = columns_.find(fieldOf(index).toCaseFolded());
    if (it == columns_.end()) return DatasetDelegate::setEditorData(editor, index);
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The combo's signals are blocked while it is filled from the cell. findText gives -1 for
        // a value not in the list, which leaves no item selected; an editable combo still shows
        // the text.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(combo->findText(text));
        if (combo->isEditable()) combo->setEditText(text);
        PickListDelegate::typingReplaces(combo);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    }
}

void ReportGridEditors::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const auto it = columns_.find(fieldOf(index).toCaseFolded());
    // An entry with an editor but no chosen handler is written the default way.
    if (it == columns_.end() || !it->chosen) return DatasetDelegate::setModelData(editor, model, index);
    try {
        it->chosen(editor);
    } catch (const DatasetError& e) {
        // A dataset error from the handler is shown. A SilentAbort ends the handler with nothing
        // more shown, and the grid carries on.
        Messages::show(e.text);
    } catch (const SilentAbort&) {
    }
}

void ReportGridEditors::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    DatasetDelegate::initStyleOption(option, index);
    // Without a configured field or an active dataset, rows keep the default colours.
    if (redWhenEmpty_.isEmpty() || !rows_ || !rows_->active()) return;
    const int column = rows_->fieldIndex(redWhenEmpty_);
    if (column < 0 || index.row() >= rows_->recordCount()) return;
    // A value of only spaces counts as empty. Highlighted empty rows get a lighter red so they
    // stay readable on the selection.
    const bool empty = rows_->valueAt(index.row(), column).toString().trimmed().isEmpty();
    const QColor colour = empty ? QColor(Qt::red) : QColor(Qt::black);
    option->palette.setColor(QPalette::Text, colour);
    option->palette.setColor(QPalette::HighlightedText, empty ? QColor(Qt::red).lighter(160) : QColor(Qt::white));
}
