#pragma once
// A grid's view of a dataset: one row per visible row, one column per field (or the fields chosen).
// Edits go through the dataset's edit / setValue so that its events (the record rules) run; the
// pending edit is posted when the grid moves to another row, as the dataset does on any scroll.
// Boolean fields are check-box cells.
#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include "platform/Dataset.h"

class QAbstractItemView;

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return dataset_; }
    // The fields shown, in order; empty: every field of the dataset.
    void setColumns(const QStringList& fieldNames);
    QStringList columns() const { return columns_; }
    void setHeaderCaption(const QString& fieldName, const QString& caption);
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // A lookup or calculated column that a delegate edits by writing the field behind it (a column
    // showing a code whose key the row stores): its cells open an editor like the stored ones.
    void setEditedThrough(const QString& fieldName);
    bool readOnly() const { return readOnly_; }
    int fieldIndexOf(int column) const;   // the dataset's field index, -1 when none
    int columnOf(const QString& fieldName) const;

    // Ties the view's current row to the dataset's (both ways); sets this model on the view.
    void attachView(QAbstractItemView* view);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void datasetChanged();
    void datasetRowChanged(int recNo);
    void datasetMoved(int recNo);
    void viewMoved(const QModelIndex& current);

    QPointer<Dataset> dataset_;
    QStringList columns_;
    QHash<QString, QString> captions_;  // folded field name → caption
    QStringList editedThrough_;         // folded field names
    bool readOnly_ = false;
    int rows_ = 0;
    int cols_ = 0;
    QPointer<QAbstractItemView> view_;
    bool syncing_ = false;
};
