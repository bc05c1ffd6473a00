#pragma once
// Cells of the attribute grid: an empty value shows as a blank cell, not as the map library's
// "NULL" word, which users would take for a stored value.
#include <QModelIndex>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

class BlankNullDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Public so that what a cell shows can be checked without painting it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The attribute model gives the stored value as the edit role, the "NULL" word as the display.
        if (index.data(Qt::EditRole).isNull()) option->text.clear();
    }
};
