#pragma once
// In-cell editors of the execution-report sheet's grids: lists for the works, envelope, rate
// type, cheque code, invoice and beneficiary columns of the works grid, the stock, species,
// activity, spacing and method lists of the plantation grid, and the red rows of works lines
// without a polygon. A choice is written into the current row and handed to the sheet's handler.
// The other columns are typed into as any dataset grid's cells (DatasetDelegate): their figures
// read by their columns' rules.
#include <QHash>
#include <functional>

#include "platform/DatasetDelegate.h"
#include "sheets/SheetWidgets.h"

class Dataset;

// A lookup list that may refuse to drop down (the invoice list outside administrator mode).
class GuardedLookupCombo : public DbLookupCombo {
    Q_OBJECT
public:
    using DbLookupCombo::DbLookupCombo;
    std::function<bool()> mayOpen;
    void showPopup() override;
};

class ReportGridEditors : public DatasetDelegate {
    Q_OBJECT
public:
    // How the editor of one column is made and what a choice in it does.
    struct Column {
        std::function<QWidget*(QWidget* parent)> create;
        // Writes the editor's choice; false leaves the cell as it was.
        std::function<void(QWidget* editor)> chosen;
    };
    ReportGridEditors(Dataset* rows, QObject* parent);
    void setColumn(const QString& field, Column column);
    // Rows whose field is empty are painted in red (works lines without a polygon).
    void setRedWhenEmpty(const QString& field) { redWhenEmpty_ = field; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QString fieldOf(const QModelIndex& index) const;

    Dataset* rows_;
    QHash<QString, Column> columns_;  // folded field name
    QString redWhenEmpty_;
};
