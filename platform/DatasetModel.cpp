/*
 * Shows a Dataset to Qt item views as a flat table and keeps the view's current row and the
 * dataset's cursor in step. Columns map to dataset fields either one to one or through a chosen
 * list of names. The dataset's signals drive the model: a data change resets or repaints, a row
 * change repaints one row, and a cursor move moves the view and the row marker. An attached view
 * drives the cursor back through viewMoved, with syncing_ keeping the two directions from feeding
 * each other.
 */
#include "platform/DatasetModel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include "platform/DatasetDelegate.h"
#include "platform/DatasetValue.h"
#include "platform/Formats.h"
#include "platform/Messages.h"

// rows_ and cols_ hold the counts the view last saw; datasetChanged compares fresh counts with
// them to choose between a reset and a repaint.
DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent), dataset_(dataset)
{
    rows_ = rowCount();
    cols_ = columnCount();
    connect(dataset, &Dataset::dataChanged, this, &DatasetModel::datasetChanged);
    connect(dataset, &Dataset::stateChanged, this, [this](Dataset::State state) {
        // A closed dataset drops to zero rows through datasetChanged; the row markers are
        // repainted on every state change because "*" marks editing and "▶" browsing.
        if (state == Dataset::State::Inactive) datasetChanged();
        if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    });
    connect(dataset, &Dataset::rowChanged, this, &DatasetModel::datasetRowChanged);
    connect(dataset, &Dataset::currentChanged, this, &DatasetModel::datasetMoved);
}

void DatasetModel::setColumns(const QStringList& fieldNames)
{
    // A reset, because each column index may now stand for another field.
    beginResetModel();
    columns_ = fieldNames;
    cols_ = columnCount();
    endResetModel();
}

void DatasetModel::setHeaderCaption(const QString& fieldName, const QString& caption)
{
    // Captions are keyed by the folded name, so they are found whatever the case; one set before
    // its column exists raises no header signal.
    captions_.insert(fieldName.toCaseFolded(), caption);
    const int column = columnOf(fieldName);
    if (column >= 0) emit headerDataChanged(Qt::Horizontal, column, column);
}

void DatasetModel::setEditedThrough(const QString& fieldName)
{
    editedThrough_ << fieldName.toCaseFolded();
}

int DatasetModel::fieldIndexOf(int column) const
{
    if (!dataset_ || column < 0) return -1;
    // Without a column list the column is the field index itself; with one, each call looks the
    // name up in the dataset.
    if (columns_.isEmpty()) return column < dataset_->fieldCount() ? column : -1;
    return column < columns_.size() ? dataset_->fieldIndex(columns_.at(column)) : -1;
}

int DatasetModel::columnOf(const QString& fieldName) const
{
    if (!dataset_) return -1;
    if (columns_.isEmpty()) return dataset_->fieldIndex(fieldName);
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !dataset_ ? 0 : dataset_->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !dataset_) return 0;
    return columns_.isEmpty() ? dataset_->fieldCount() : columns_.size();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    const int field = fieldIndexOf(index.column());
    if (!index.isValid() || field < 0) return {};
    // A Boolean cell shows no text, only its check box.
    const QVariant value = dataset_->valueAt(index.row(), field);
    const bool boolean = dataset_->isBooleanField(field);
    switch (role) {
    case Qt::DisplayRole:
        return boolean ? QVariant() : QVariant(DatasetValue::text(value));
    case Qt::EditRole:
        // Numbers and dates are edited as text, read back by the program's reader: Qt's own number
        // and date editors would read "12,5" as 125 and take a date's year from the old value.
        if (DatasetValue::isNull(value)) return QVariant();
        if (boolean) return DatasetValue::truth(value);
        return DatasetValue::text(value);
    case Qt::CheckStateRole:
        if (!boolean) return {};
        return DatasetValue::truth(value) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        // Numbers align right, except Boolean cells.
        if (DatasetValue::isNumeric(value) && !boolean) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int field = fieldIndexOf(index.column());
    if (!index.isValid() || field < 0 || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
    try {
        // The dataset edits only its current row, so the cursor moves first. That move posts the
        // former row's pending edit and may be refused, and then nothing is written.
        if (dataset_->recNo() != index.row()) {
            dataset_->setRecNo(index.row());  // posts a pending edit of the former row
            if (dataset_->recNo() != index.row()) return false;
        }
        if (!dataset_->isEditing() && !dataset_->edit()) return false;
        // Non-empty text from an editor goes through setTypedText, the field's own reading of
        // typed input; empty text, check states and other values go through setValue, a check
        // state becoming true or false.
        if (role == Qt::EditRole && value.type() == QVariant::String && !value.toString().isEmpty())
            dataset_->field(field).setTypedText(value.toString());  // what a cell's editor holds
        else
            dataset_->field(field).setValue(role == Qt::CheckStateRole ? QVariant(value.toInt() == Qt::Checked) : value);
    } catch (const DatasetError& e) {
        // The column named by the title the user reads above it, not by the table's name.
        const QString prefix = QStringLiteral("Champ %1 : ").arg(dataset_->fieldNames().at(field));
        // An error that starts with "Champ QTE : " is shown with the header instead, e.g. "«
        // Quantité » : …" when QTE is captioned Quantité.
        Messages::show(e.text.startsWith(prefix) ? QStringLiteral("« %1 » : %2")
                                                       .arg(headerData(index.column(), Qt::Horizontal).toString(),
                                                            e.text.mid(prefix.size()))
                                                 : e.text);
        return false;
    }
    return true;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    const int field = fieldIndexOf(index.column());
    if (!index.isValid() || field < 0) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (readOnly_) return f;
    // A calculated field is editable only when setEditedThrough named it. A Boolean field is
    // checkable instead of editable, so its changes come through CheckStateRole.
    if (dataset_->isCalculatedField(field))
        return editedThrough_.contains(dataset_->fieldNames().at(field).toCaseFolded()) ? f | Qt::ItemIsEditable : f;
    return f | (dataset_->isBooleanField(field) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !dataset_) return {};
    if (orientation == Qt::Vertical) {
        // Only the dataset's current row carries a marker; every other row header is empty.
        if (section != dataset_->recNo()) return QString();
        return dataset_->isEditing() ? QStringLiteral("*") : QStringLiteral("▶");
    }
    const int field = fieldIndexOf(section);
    if (field < 0) {
        // A dataset not open yet still shows the titles of the columns it was given.
        if (section < 0 || section >= columns_.size()) return {};
        return captions_.value(columns_.at(section).toCaseFolded(), columns_.at(section));
    }
    const QString name = dataset_->fieldNames().at(field);
    return captions_.value(name.toCaseFolded(), name);
}

void DatasetModel::attachView(QAbstractItemView* view)
{
    // setModel comes first because the view's selection model, connected below, is replaced with
    // the model.
    if (view->model() != this) view->setModel(this);
    // Only a plain QStyledItemDelegate is replaced; a view already given its own delegate, even a
    // subclass, keeps it.
    if (view->itemDelegate() && view->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject)
        view->setItemDelegate(new DatasetDelegate(view));
    view_ = view;
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { viewMoved(current); });
    // Places the view on the dataset's current record at once.
    datasetMoved(dataset_ ? dataset_->recNo() : -1);
}

void DatasetModel::datasetChanged()
{
    const int rows = rowCount();
    const int cols = columnCount();
    // A new row or column count needs a reset, after which the view is moved back to the cursor;
    // otherwise every cell and row header is repainted.
    if (rows != rows_ || cols != cols_) {
        beginResetModel();
        rows_ = rows;
        cols_ = cols;
        endResetModel();
        datasetMoved(dataset_ ? dataset_->recNo() : -1);
    } else if (rows > 0 && cols > 0) {
        emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
        emit headerDataChanged(Qt::Vertical, 0, rows - 1);
    }
}

void DatasetModel::datasetRowChanged(int recNo)
{
    // Rows past the count the view last saw are ignored until datasetChanged resets.
    if (recNo < 0 || recNo >= rows_ || cols_ == 0) return;
    emit dataChanged(index(recNo, 0), index(recNo, cols_ - 1));
}

void DatasetModel::datasetMoved(int recNo)
{
    if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    // setCurrentIndex makes the view emit currentRowChanged; syncing_ stops viewMoved from moving
    // the cursor again in return.
    if (!view_ || syncing_ || recNo < 0 || recNo >= rows_) return;
    syncing_ = true;
    const QModelIndex current = view_->currentIndex();
    // The view keeps its current column while its row follows the cursor.
    if (current.row() != recNo) view_->setCurrentIndex(index(recNo, current.isValid() ? current.column() : 0));
    syncing_ = false;
}

void DatasetModel::viewMoved(const QModelIndex& current)
{
    if (syncing_ || !dataset_ || !current.isValid() || current.row() == dataset_->recNo()) return;
    syncing_ = true;
    // The move can throw (shown as a message) or be refused, for example when the pending edit
    // cannot be posted.
    try {
        dataset_->setRecNo(current.row());
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    syncing_ = false;
    // syncing_ is cleared first, so datasetMoved can put the view back on the row the dataset
    // kept.
    if (dataset_->recNo() != current.row()) datasetMoved(dataset_->recNo());  // the move was refused
}
