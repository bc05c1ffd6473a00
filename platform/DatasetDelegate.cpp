/*
 * Gives dataset grid cells a frameless line edit and sends its text back only when something was
 * typed. sourceOf unwraps proxy models to reach the DatasetModel and the dataset field under a
 * cell; each override falls back to the base delegate when there is none, and Boolean cells get no
 * editor.
 */
#include "platform/DatasetDelegate.h"

#include <QAbstractProxyModel>
#include <QLineEdit>

#include "platform/DatasetModel.h"

const DatasetModel* DatasetDelegate::sourceOf(const QModelIndex& index, int* field)
{
    *field = -1;
    QModelIndex at = index;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(at.model())) at = proxy->mapToSource(at);
    const auto* model = qobject_cast<const DatasetModel*>(at.model());
    if (model && model->dataset()) *field = model->fieldIndexOf(at.column());
    // A DatasetModel column that maps to no field also answers nullptr.
    return *field >= 0 ? model : nullptr;
}

QWidget* DatasetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    int field = -1;
    const DatasetModel* model = sourceOf(index, &field);
    if (!model) return QStyledItemDelegate::createEditor(parent, option, index);
    if (model->dataset()->isBooleanField(field)) return nullptr;
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    return line;
}

void DatasetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    int field = -1;
    const DatasetModel* model = sourceOf(index, &field);
    if (!line || !model) return QStyledItemDelegate::setEditorData(editor, index);
    const QString text = index.data(Qt::EditRole).toString();
    const int width = model->dataset()->fieldWidth(field);
    // a stored text longer than its column still shows whole
    line->setMaxLength(width > 0 ? std::max(width, int(text.size())) : 32767);
    line->setText(text);
}

void DatasetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    int field = -1;
    const DatasetModel* source = sourceOf(index, &field);
    if (!line || !source) return QStyledItemDelegate::setModelData(editor, model, index);
    // Entering and leaving a cell without typing writes nothing to the dataset.
    if (!line->isModified() && line->text() == index.data(Qt::EditRole).toString()) return;  // nothing typed
    model->setData(index, line->text(), Qt::EditRole);  // read as typed text by the field (Field::setTypedText)
}
