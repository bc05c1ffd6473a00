#include "sheets/ListedValues.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "platform/Messages.h"
#include "sheets/SheetWidgets.h"
#include "shell/PickLists.h"

namespace ListedValues {

FieldLink::Reader dictionaryItems(const QSqlDatabase& db, const QString& dictionary)
{
    return [db, dictionary](const QString& typed, const QVariant& current, QString* problem) -> std::optional<QVariant> {
        QStringList items;
        try {
            items = PickLists::descriptions(db, dictionary);
        } catch (const DatasetError&) {
            // an unreadable list refuses nothing, as an empty one
        }
        const std::optional<QString> value =
            PickListDelegate::listedValue(items, typed, DatasetValue::text(current), dictionary, problem);
        if (!value) return std::nullopt;
        return value->isEmpty() ? QVariant() : QVariant(*value);
    };
}

void takeOnlyDictionaryItems(QWidget* box, const QSqlDatabase& db, const QString& dictionary)
{
    FieldLink* link = FieldLink::linkOf(box);
    if (!link || dictionary.isEmpty()) return;
    link->setReader(dictionaryItems(db, dictionary));
    // Return must not add the typed text to the list as an item of its own.
    if (auto* combo = qobject_cast<QComboBox*>(box)) combo->setInsertPolicy(QComboBox::NoInsert);
}

QString keyOf(const Dataset* rows, const QString& keyField, const QStringList& fields, const QString& typed)
{
    const QString wanted = typed.trimmed();
    if (!rows || !rows->active() || wanted.isEmpty()) return {};
    const int key = rows->fieldIndex(keyField);
    if (key < 0) return {};
    QVector<int> columns{key};
    for (const QString& f : fields)
        if (rows->fieldIndex(f) >= 0) columns << rows->fieldIndex(f);
    for (int column : columns)
        for (int row = 0; row < rows->recordCount(); ++row)
            if (DatasetValue::text(rows->valueAt(row, column)).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
                return DatasetValue::text(rows->valueAt(row, key));
    return {};
}

namespace {

class LookupRowsOnly : public QObject {
public:
    LookupRowsOnly(DbLookupCombo* box, const QStringList& fields) : QObject(box), box_(box), fields_(fields)
    {
        box->installEventFilter(this);
        if (box->lineEdit()) {
            box->lineEdit()->installEventFilter(this);
            connect(box->lineEdit(), &QLineEdit::editingFinished, this, &LookupRowsOnly::left);
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && box_ && !box_->view()->isVisible()) shown_ = box_->currentText();
        return false;
    }

private:
    void left()
    {
        if (!box_ || box_->view()->isVisible()) return;
        const QString typed = box_->currentText();
        if (typed == shown_ || typed.trimmed().isEmpty()) return;
        const QString key = keyOf(box_->lookupDataset(), box_->keyField(), fields_, typed);
        const QString shown = key.isNull() ? shown_ : key;
        if (box_->currentText() != shown) {
            const int row = box_->findKey(shown);
            if (row >= 0) box_->setCurrentIndex(row);
            box_->setEditText(shown);
        }
        shown_ = shown;
        if (key.isNull()) Messages::show(PickListDelegate::notInList(typed));
    }

    QPointer<DbLookupCombo> box_;
    QStringList fields_;
    QString shown_;
};

} // namespace

void takeOnlyLookupRows(DbLookupCombo* box, const QStringList& fields)
{
    if (!box) return;
    box->setInsertPolicy(QComboBox::NoInsert);
    new LookupRowsOnly(box, fields);
}

} // namespace ListedValues
