/*
 * Makes boxes accept only the items of a list. For dictionary columns, the readers built here are
 * handed to a FieldLink and run on each value read back from the box. Each run reads the
 * dictionary afresh through PickLists and lets PickListDelegate::listedValue decide what the text
 * means. For lookup lists bound to no column, a LookupRowsOnly object rides on the box: it notes
 * the text shown when the box takes the focus and, when editing finishes, puts the matched row's
 * key in its place or brings the noted text back. keyOf serves that lookup and can also be called
 * on its own.
 */
#include "sheets/ListedValues.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "platform/Messages.h"
#include "platform/TypedInput.h"
#include "sheets/EditorCaptions.h"
#include "sheets/SheetWidgets.h"
#include "shell/PickLists.h"

namespace ListedValues {

namespace {

QStringList itemsOf(const QSqlDatabase& db, const QString& dictionary)
{
    try {
        return PickLists::descriptions(db, dictionary);
    } catch (const DatasetError&) {
        return {};  // an unreadable list refuses nothing, as an empty one
    }
}

} // namespace

// The reader captures the connection and dictionary name by value and reads the items on every
// call, so a dictionary changed while the box is open is seen at the next read. A nullopt from
// listedValue means refused, with its reason left in problem. An empty answer becomes a null
// QVariant, so the field is cleared rather than set to an empty string.
FieldLink::Reader dictionaryItems(const QSqlDatabase& db, const QString& dictionary)
{
    return [db, dictionary](const QString& typed, const QVariant& current, QString* problem) -> std::optional<QVariant> {
        const std::optional<QString> value =
            PickListDelegate::listedValue(itemsOf(db, dictionary), typed, DatasetValue::text(current), dictionary, problem);
        if (!value) return std::nullopt;
        return value->isEmpty() ? QVariant() : QVariant(*value);
    };
}

void takeOnlyDictionaryItems(QWidget* box, const QSqlDatabase& db, const QString& dictionary)
{
    FieldLink* link = FieldLink::linkOf(box);
    // A box without a FieldLink, or an empty dictionary name, keeps whatever reader it had.
    if (!link || dictionary.isEmpty()) return;
    // A list of a field of figures: a text naming no item, when the list refuses nothing (not
    // filled in yet), is read by the field's figure rule rather than stored as typed.
    const QPointer<FieldLink> linked(link);
    // The link is held through a QPointer, so a reader still called after the link is destroyed
    // skips the figure rule instead of touching a dead object.
    link->setReader([db, dictionary, linked](const QString& typed, const QVariant& current,
                                             QString* problem) -> std::optional<QVariant> {
        const QStringList items = itemsOf(db, dictionary);
        const std::optional<QString> listed =
            PickListDelegate::listedValue(items, typed, DatasetValue::text(current), dictionary, problem);
        if (!listed) return std::nullopt;
        const QVariant value = listed->isEmpty() ? QVariant() : QVariant(*listed);
        Dataset* ds = linked ? linked->dataset() : nullptr;
        const bool filled = std::any_of(items.cbegin(), items.cend(), [](const QString& i) { return !i.trimmed().isEmpty(); });
        // The figure rule applies only when every item is blank, the dataset is open, something
        // was typed and it differs from the field's own text. For example, with an unread list, a
        // text typed into a figure column is parsed by the column's rule and stored as the
        // figure's toString(), while the unchanged current value passes as listedValue gave it.
        if (filled || !ds || !ds->active() || typed.trimmed().isEmpty() || typed == DatasetValue::text(current)) return value;
        const std::optional<TypedInput::Figure> rule = ds->figureRule(ds->fieldIndex(linked->fieldName()));
        if (!rule) return value;
        const std::optional<Decimal> figure = TypedInput::figure(typed, *rule, problem);
        // A text the rule cannot read is refused; problem was passed to the rule for its reason.
        if (!figure) return std::nullopt;
        return QVariant(figure->toString());
    });
    // Return must not add the typed text to the list as an item of its own.
    if (auto* combo = qobject_cast<QComboBox*>(box)) combo->setInsertPolicy(QComboBox::NoInsert);
}

QString keyOf(const Dataset* rows, const QString& keyField, const QStringList& fields, const QString& typed)
{
    const QString wanted = typed.trimmed();
    // No match is a null QString, which is how a caller tells it apart from a found key.
    if (!rows || !rows->active() || wanted.isEmpty()) return {};
    const int key = rows->fieldIndex(keyField);
    if (key < 0) return {};
    // The key column is searched through all rows first, then each listed field that exists, in
    // order. So a text equal to one row's key wins over an equal description in an earlier row.
    // Fields the dataset lacks are skipped silently.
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

// Event filter and editingFinished listener behind takeOnlyLookupRows. It is a child of the box,
// so it is destroyed with it; box_ is a QPointer as a second guard.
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
        // shown_ is noted on focus-in only while the popup is closed, so focus coming back from
        // the popup does not overwrite the text shown before. No event is ever consumed.
        if (event->type() == QEvent::FocusIn && box_ && !box_->view()->isVisible()) shown_ = box_->currentText();
        return false;
    }

private:
    void left()
    {
        // Leaving while the popup is open is a pick from the list, not an edit, and is left alone.
        if (!box_ || box_->view()->isVisible()) return;
        const QString typed = box_->currentText();
        // An unchanged text is left alone, and so is a blank one, which is not restored.
        if (typed == shown_ || typed.trimmed().isEmpty()) return;
        const QString key = keyOf(box_->lookupDataset(), box_->keyField(), fields_, typed);
        // A matched text is replaced by its row's key. An unmatched one brings back the text noted
        // at focus-in, and the row holding that key is made current again when findKey finds it.
        const QString shown = key.isNull() ? shown_ : key;
        if (box_->currentText() != shown) {
            const int row = box_->findKey(shown);
            if (row >= 0) box_->setCurrentIndex(row);
            box_->setEditText(shown);
        }
        shown_ = shown;
        if (key.isNull()) Messages::show(PickListDelegate::notInList(typed, EditorCaptions::captionOf(box_)));
    }

    QPointer<DbLookupCombo> box_;
    QStringList fields_;
    QString shown_;
};

} // namespace

void takeOnlyLookupRows(DbLookupCombo* box, const QStringList& fields)
{
    if (!box) return;
    // NoInsert keeps Return from adding the typed text as an item before left() checks it.
    box->setInsertPolicy(QComboBox::NoInsert);
    new LookupRowsOnly(box, fields);
}

} // namespace ListedValues
