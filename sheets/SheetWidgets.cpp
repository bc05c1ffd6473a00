/*
 * Helpers and widgets that tie sheet editors and grid cells to datasets. The width functions size
 * grid columns to their headers and to list values. DbRadioGroup maps the checked button to a
 * value. DbPickList signals when its list opens and closes, and DbLookupCombo uses this to filter
 * its lookup dataset while open and to search by typed prefix, keyed by a key column.
 * DbLookupDelegate puts such a combo into grid cells. DbDictionaryCombo loads one dictionary's
 * items into a shared list dataset on opening and resets it on closing. KeyFilter refuses typed
 * characters, and PickListDelegate edits cells from an item list, storing dictionary codes when it
 * has a dictionary.
 */
#include "sheets/SheetWidgets.h"
#include "sheets/ListedValues.h"

#include <QApplication>
#include <algorithm>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetValue.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"
#include "sheets/EditorCaptions.h"
#include "platform/NameOrder.h"
#include "shell/PickLists.h"

// The width is the larger of two: the given number of average characters plus 12, or the title's
// advance plus twice the header margin plus 2. For example, 5 characters at 7 pixels give 47, but
// a title 50 wide with margins of 10 gives 60, which wins.
int gridColumnWidth(const QTableView* view, int characters, const QString& title)
{
    const QHeaderView* header = view->horizontalHeader();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    return qMax(characters * view->fontMetrics().averageCharWidth() + 12,
                header->fontMetrics().horizontalAdvance(title) + margins);
}

void fitListColumn(QTableView* view, int column, const QStringList& values)
{
    QString longest;
    const QFontMetrics metrics = view->fontMetrics();
    // The longest value is judged by pixel advance, not by character count; among equal widths the
    // first one is kept.
    for (const QString& v : values)
        if (metrics.horizontalAdvance(v) > metrics.horizontalAdvance(longest)) longest = v;
    // Measured on a list box as the cell's editor is made: a child of the grid, in its font.
    QComboBox probe(view->viewport());
    probe.addItem(longest);
    // This only widens: a column already wider than the probe plus 2 pixels keeps its width, and
    // an empty list measures an empty item.
    const int needed = probe.sizeHint().width() + 2;
    if (needed > view->columnWidth(column)) view->setColumnWidth(column, needed);
}

void fitListColumn(QTableView* view, int column, const Dataset* rows, const QString& field)
{
    QStringList values;
    // An inactive or null dataset, or an unknown field, gives an empty list, so the column is
    // fitted to an empty item.
    const int index = rows && rows->active() ? rows->fieldIndex(field) : -1;
    for (int row = 0; index >= 0 && row < rows->recordCount(); ++row) values << DatasetValue::text(rows->valueAt(row, index));
    fitListColumn(view, column, values);
}

void keepColumnWhole(QTableView* view, const QString& field)
{
    auto* model = qobject_cast<DatasetModel*>(view->model());
    Dataset* rows = model ? model->dataset() : nullptr;
    const int column = model ? model->columnOf(field) : -1;
    // Nothing happens unless the view's model is a DatasetModel that shows field.
    if (!rows || column < 0) return;
    // The width set up now becomes a floor: each dataChanged resizes the column to its contents
    // but never narrows it below this width. Because the connection's context is the view, it ends
    // when the view is deleted.
    const int setUp = view->columnWidth(column);
    QObject::connect(rows, &Dataset::dataChanged, view, [view, column, setUp] {
        view->resizeColumnToContents(column);
        if (view->columnWidth(column) < setUp) view->setColumnWidth(column, setUp);
    });
}

// ---- DbRadioGroup ----

DbRadioGroup::DbRadioGroup(QWidget* parent) : QWidget(parent)
{
    // The frame is an unnamed child: the radio group itself is never taken for a group box.
    frame_ = new QGroupBox(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
    buttonsLayout_ = new QVBoxLayout(frame_);
    buttonsLayout_->setContentsMargins(6, 2, 6, 2);
    buttonsLayout_->setSpacing(0);
    // Ids given in setItems equal caption positions, which value and setValue rely on.
    buttons_ = new QButtonGroup(this);
    // Only clicks emit valueChanged; setValue checks buttons without clicking, so it emits
    // nothing.
    connect(buttons_, &QButtonGroup::idClicked, this, [this](int) { emit valueChanged(); });
}

QString DbRadioGroup::title() const { return frame_->title(); }

void DbRadioGroup::setTitle(const QString& title) { frame_->setTitle(title); }

void DbRadioGroup::setItems(const QStringList& captions, const QVariantList& values)
{
    // Old buttons are removed and deleted before the new ones are made, so the ids are always 0 to
    // n-1 in caption order; values may be shorter than captions.
    for (QAbstractButton* b : buttons_->buttons()) {
        buttons_->removeButton(b);
        delete b;
    }
    captions_ = captions;
    values_ = values;
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions.at(i), frame_);
        buttons_->addButton(button, i);
        // The filter turns each button's FocusIn into entered, since focus goes to the buttons
        // rather than to the group.
        button->installEventFilter(this);
        buttonsLayout_->addWidget(button);
    }
}

bool DbRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) emit entered();
    return QWidget::eventFilter(watched, event);
}

QVariant DbRadioGroup::value() const
{
    const int i = buttons_->checkedId();
    if (i < 0) return {};
    // A checked id beyond values falls back to its caption: captions {Oui, Non} with values {1}
    // give 1 for the first button and "Non" for the second.
    return i < values_.size() ? values_.at(i) : QVariant(captions_.value(i));
}

int DbRadioGroup::currentIndex() const { return buttons_->checkedId(); }

void DbRadioGroup::setValue(const QVariant& value)
{
    int index = -1;
    // A null value leaves index at -1, so every button ends up unchecked; otherwise the first
    // button whose value or caption DatasetValue::same matches is chosen.
    for (int i = 0; i < captions_.size() && index < 0 && !DatasetValue::isNull(value); ++i) {
        const QVariant v = i < values_.size() ? values_.at(i) : QVariant(captions_.at(i));
        if (DatasetValue::same(v, value)) index = i;
    }
    // Nothing is touched when the match is already checked, or when nothing matched and nothing is
    // checked.
    if (index == buttons_->checkedId()) return;
    // No button chosen: exclusive groups keep one checked unless told otherwise.
    buttons_->setExclusive(false);
    // The buttons are checked without a click, so no valueChanged follows.
    for (QAbstractButton* b : buttons_->buttons()) b->setChecked(buttons_->id(b) == index);
    buttons_->setExclusive(true);
}

// ---- DbPickList ----

void DbPickList::showPopup()
{
    // droppedDown comes before the list is shown, so listeners can change its rows first; closedUp
    // comes after it is hidden.
    emit droppedDown();
    QComboBox::showPopup();
}

void DbPickList::hidePopup()
{
    QComboBox::hidePopup();
    emit closedUp();
}

// ---- DbLookupCombo ----

DbLookupCombo::DbLookupCombo(QWidget* parent) : DbPickList(parent) {}

void DbLookupCombo::setFilterWhileOpen(bool on)
{
    // Earlier filtering connections are dropped first, so a repeated call never doubles them, and
    // false simply turns filtering off.
    disconnect(this, &DbPickList::droppedDown, this, nullptr);
    disconnect(this, &DbPickList::closedUp, this, nullptr);
    filterWhileOpen_ = on;
    if (!on) return;
    connect(this, &DbPickList::droppedDown, this, [this] { filterRows(true); });
    // The list closes before the row clicked in it is chosen: the rows stay as the list showed
    // them until that choice is made.
    connect(this, &DbPickList::closedUp, this, [this] {
        // The deferred call runs after the click's choice is handled; if the list is open again by
        // then, the rows stay filtered.
        QTimer::singleShot(0, this, [this] {
            if (!view()->isVisible()) filterRows(false);
        });
    });
}

void DbLookupCombo::showPopup()
{
    // The key shown before opening is kept for focusOutEvent to go back to, unless typing has
    // already recorded one.
    if (typed_.isEmpty() && unmatched_.isEmpty()) {
        keyBeforeTyping_ = currentKey();
        keyTakenAtOpening_ = true;
    }
    // In a grid the list stays over the grid, clear of the panels beside it: its last column
    // gives up what the grid lacks, down to a readable width.
    auto* view = qobject_cast<QTableView*>(this->view());
    QAbstractItemView* grid = nullptr;
    // The search walks up to the nearest item view above the combo, and finds one only when the
    // combo sits in a view, such as a cell editor.
    for (QWidget* w = parentWidget(); w && !grid; w = w->parentWidget()) grid = qobject_cast<QAbstractItemView*>(w);
    int last = -1;
    // last is the rightmost shown column, or -1 when every column is hidden or there is no table
    // view.
    for (int c = 0; view && model_ && c < model_->columnCount(); ++c)
        if (!view->isColumnHidden(c)) last = c;
    // Every column as wide as its longest value ("VMAR" read "VM…"), never narrower than set up.
    if (view && model_ && columnWidths_.size() == model_->columnCount()) {
        const QFontMetrics metrics = view->fontMetrics();
        const int padding = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 8;
        int total = 0;
        // This runs only when setLookup recorded a width for every model column. Each column gets
        // the larger of its set-up width and each row's text plus the focus margins and 8.
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (view->isColumnHidden(c)) continue;
            int width = columnWidths_.at(c);
            for (int row = 0; row < model_->rowCount(); ++row)
                width = qMax(width, metrics.horizontalAdvance(model_->index(row, c).data().toString()) + padding);
            view->setColumnWidth(c, width);
            if (c == last) lastColumnWidth_ = width;
            total += width;
        }
        // The popup is at least 300 wide, otherwise as wide as the columns plus a scroll bar and 4
        // pixels.
        fullWidth_ = qMax(300, total + view->verticalScrollBar()->sizeHint().width() + 4);
        view->setMinimumWidth(fullWidth_);
    }
    if (grid && view && last >= 0 && fullWidth_ > 0) {
        // room is the distance in screen coordinates from the combo's left edge to the grid's
        // right edge.
        const int room = grid->mapToGlobal(QPoint(grid->width(), 0)).x() - mapToGlobal(QPoint(0, 0)).x();
        // lastColumnWidth_ holds the unshrunk width, so each opening shrinks from it rather than
        // from the width left by the last shrink.
        const int lastFull = lastColumnWidth_ > 0 ? lastColumnWidth_ : view->columnWidth(last);
        lastColumnWidth_ = lastFull;
        // spare is how far the list overruns the grid, capped so the last column keeps 12 average
        // characters. For example, full 500, room 420 and a last column of 150 with 7-pixel
        // characters give spare = min(80, 150 − 84) = 66, so the last column becomes 84.
        const int spare = qBound(0, fullWidth_ - room, lastFull - 12 * fontMetrics().averageCharWidth());
        view->setColumnWidth(last, lastFull - spare);
        view->setMinimumWidth(qMax(300, fullWidth_ - spare));
    }
    DbPickList::showPopup();
}

void DbLookupCombo::hidePopup()
{
    DbPickList::hidePopup();
    // A key that closed the list reaches the box right after; a row chosen in the list is the
    // row the next keys go back from.
    QTimer::singleShot(0, this, [this] { keyTakenAtOpening_ = false; });
}

void DbLookupCombo::filterRows(bool filtered)
{
    // The rows change under the list: the chosen row stays the chosen one, found again by its key.
    if (!lookup_ || !lookup_->active()) return;
    // A retired value the list did not offer is still the value once it closes unchosen.
    QString key = currentKey();
    // Opening records the key. Closing with an empty key, when the row was absent from the
    // filtered rows, goes back to the recorded key.
    if (filtered) keyBeforeFilter_ = key;
    else if (key.isEmpty()) key = keyBeforeFilter_;
    // Signals are blocked while the rows switch and the index is set again, so the bound field
    // sees no change.
    const QSignalBlocker quiet(this);
    lookup_->setFiltered(filtered);
    setCurrentIndex(findKey(key));
}

void DbLookupCombo::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Only one printable character without Control, Alt or Meta counts as typing; any other key,
    // and every key on an editable combo or one without a model, goes to the base class.
    const bool typing = text.size() == 1 && text.at(0).isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!typing || !model_ || isEditable()) {
        DbPickList::keyPressEvent(event);
        return;
    }
    event->accept();
    // Keys further apart than the platform's keyboard input interval start a new search, while
    // closer ones extend it: "V" then "M" searches "VM".
    if (!typedClock_.isValid() || typedClock_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
    // Keys typed into the list just opened go back to the row shown before it opened: the rows
    // it offers may lack it (a sheet narrows the list as it opens).
    if (typed_.isEmpty() && unmatched_.isEmpty() && !keyTakenAtOpening_) keyBeforeTyping_ = currentKey();
    // Only the first key after opening may skip recording the key shown before typing.
    keyTakenAtOpening_ = false;
    typedClock_.start();
    typed_ += text;
    // With the list closed and filtering on, the search runs over the filtered rows, then the full
    // rows come back before the row is chosen by its key.
    const bool narrowed = filterWhileOpen_ && !view()->isVisible();
    if (narrowed) filterRows(true);
    QString found;
    const int column = modelColumn();
    // The first row whose shown column starts with the typed text, ignoring case, gives the key.
    for (int row = 0; row < model_->rowCount() && found.isEmpty(); ++row)
        if (model_->index(row, column).data().toString().startsWith(typed_, Qt::CaseInsensitive))
            found = model_->index(row, keyColumn_).data().toString();
    if (narrowed) filterRows(false);
    // unmatched_ holds the typed text while it finds nothing; on leaving the box, focusOutEvent
    // goes back to the earlier row and reports that text.
    unmatched_ = found.isEmpty() ? typed_ : QString();
    if (found.isEmpty()) return;
    const int row = findKey(found);
    if (row == currentIndex()) return;
    setCurrentIndex(row);
    // activated is emitted as for a choice made in the list, so listeners treat a typed choice
    // like a pick.
    emit activated(row);
}

void DbLookupCombo::focusOutEvent(QFocusEvent* event)
{
    // Its own list opening, or another window taken to the front, is no leaving of the box.
    const bool left = event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
    // A box left ends what was typed in it: the next visit searches anew.
    if (left) {
        typed_.clear();
        keyTakenAtOpening_ = false;
    }
    if (left && !unmatched_.isEmpty()) {
        const QString typed = unmatched_;
        unmatched_.clear();
        // The row shown before typing is chosen again; if it is no longer there, the index becomes
        // -1 and activated is not emitted.
        const int row = findKey(keyBeforeTyping_);
        if (row != currentIndex()) {
            setCurrentIndex(row);
            if (row >= 0) emit activated(row);
        }
        // The message names the caption beside the box rather than the field.
        Messages::show(PickListDelegate::notInList(typed, EditorCaptions::captionOf(this)));
    }
    DbPickList::focusOutEvent(event);
}

void DbLookupCombo::setShownField(const QString& field)
{
    // An unknown field is ignored. Otherwise the shown column changes while the chosen key stays,
    // with signals blocked.
    if (!model_ || model_->columnOf(field) < 0) return;
    const QString key = currentKey();
    const QSignalBlocker quiet(this);
    setModelColumn(model_->columnOf(field));
    setCurrentIndex(findKey(key));
}

int DbLookupCombo::findKey(const QString& key) const
{
    // Keys compare as exact, case-sensitive strings, and an empty key never matches.
    if (!model_ || keyColumn_ < 0 || key.isEmpty()) return -1;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->index(row, keyColumn_).data().toString() == key) return row;
    return -1;
}

void DbLookupCombo::setLookup(Dataset* lookup, const QString& keyField, const QVector<Column>& columns)
{
    lookup_ = lookup;
    keyField_ = keyField;
    QStringList fields;
    for (const Column& c : columns) fields << c.field;
    bool keyShown = false;
    for (const QString& f : fields) keyShown = keyShown || f.compare(keyField, Qt::CaseInsensitive) == 0;
    // When no column shows the key field, it is added as a hidden last column so that findKey can
    // read keys.
    if (!keyShown) fields << keyField;

    // Rows read again or filtered are no choice of the user: what the list does to its text while
    // its model follows them must not reach the bound field, which the link shows again after
    // (lookupChanged). Connected before the model, so that the list is quiet while it follows.
    connect(lookup, &Dataset::dataChanged, this, [this] { blockSignals(true); });
    auto* model = new DatasetModel(lookup, this);
    model->setReadOnly(true);
    model->setColumns(fields);
    for (const Column& c : columns) model->setHeaderCaption(c.field, c.caption);
    auto* view = new QTableView(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    setModel(model);
    setView(view);
    delete model_;
    model_ = model;
    keyColumn_ = model->columnOf(keyField);
    setModelColumn(keyColumn_);
    // Set-up widths are the characters times the average width plus 8, or the caption plus 16 when
    // that is wider: width 4 at 7 pixels gives 36, but a caption 40 wide gives 56.
    const int charWidth = fontMetrics().averageCharWidth();
    int total = 0;
    // columnWidths_ has one slot per model column. The hidden key column keeps 0, and showPopup
    // uses these widths as minimums.
    columnWidths_ = QVector<int>(fields.size(), 0);
    for (int i = 0; i < columns.size(); ++i) {
        const int width = qMax(columns.at(i).width * charWidth + 8,
                               fontMetrics().horizontalAdvance(columns.at(i).caption) + 16);
        view->setColumnWidth(i, width);
        columnWidths_[i] = width;
        total += width;
    }
    if (!keyShown) view->setColumnHidden(fields.size() - 1, true);
    view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    fullWidth_ = qMax(300, total + view->verticalScrollBar()->sizeHint().width() + 4);
    view->setMinimumWidth(fullWidth_);
    // Both reloads and state changes bring the bound key back through lookupChanged, which also
    // unblocks the signals blocked at dataChanged.
    connect(lookup, &Dataset::dataChanged, this, &DbLookupCombo::lookupChanged);
    connect(lookup, &Dataset::stateChanged, this, &DbLookupCombo::lookupChanged);
    lookupChanged();
}

void DbLookupCombo::lookupChanged()
{
    // This undoes the blocking done by the first dataChanged handler; setLookup also calls it once
    // to show the starting key.
    blockSignals(false);
    // The choices were reloaded: show the bound field's key again.
    if (FieldLink* link = FieldLink::linkOf(this)) link->refresh();
}

QString DbLookupCombo::currentKey() const
{
    // With no chosen row or no key column, the key is empty.
    if (currentIndex() < 0 || !model_ || keyColumn_ < 0) return {};
    return model_->index(currentIndex(), keyColumn_).data().toString();
}

QVariant DbLookupCombo::currentValue(const QString& field) const
{
    if (!model_ || !lookup_ || currentIndex() < 0) return {};
    // The combo's row index is used directly as the lookup dataset's row.
    const int index = lookup_->fieldIndex(field);
    return index < 0 ? QVariant() : lookup_->valueAt(currentIndex(), index);
}

// ---- DbLookupDelegate ----

DbLookupDelegate::DbLookupDelegate(Dataset* lookup, const QString& keyField,
                                   const QVector<DbLookupCombo::Column>& columns, QObject* parent)
    : QStyledItemDelegate(parent), lookup_(lookup), keyField_(keyField), columns_(columns)
{
}

QWidget* DbLookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Each cell edit gets a fresh combo with filtering while open turned on; without a lookup it
    // has no rows.
    auto* combo = new DbLookupCombo(parent);
    if (lookup_) combo->setLookup(lookup_, keyField_, columns_);
    if (!shownField_.isEmpty()) combo->setShownField(shownField_);
    combo->setFilterWhileOpen(true);
    return combo;
}

void DbLookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = static_cast<DbLookupCombo*>(editor);
    auto* model = qobject_cast<const DatasetModel*>(index.model());
    // The grid sets the editor again whenever its row changes: an open list keeps what it shows.
    if (combo->view()->isVisible()) return;
    // With a target field, the key comes from that field of the cell's row rather than from the
    // cell's own data.
    QString key = index.data(Qt::EditRole).toString();
    if (!targetField_.isEmpty() && model && model->dataset() && model->dataset()->active()) {
        Dataset* ds = model->dataset();
        const int field = ds->fieldIndex(targetField_);
        key = field < 0 ? QString() : DatasetValue::text(ds->valueAt(index.row(), field));
        // On the dataset's current record, the field's current value is read instead of the row
        // value.
        if (ds->recNo() == index.row()) key = DatasetValue::text(ds->value(targetField_));
    }
    const QSignalBlocker quiet(combo);
    // Signals are blocked so that setting the row does not count as a user choice; an unknown key
    // leaves nothing chosen.
    combo->setCurrentIndex(combo->findKey(key));
}

void DbLookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = static_cast<DbLookupCombo*>(editor);
    // With no chosen row, the cell is left unchanged.
    if (combo->currentIndex() < 0) return;
    auto* datasetModel = qobject_cast<DatasetModel*>(model);
    if (targetField_.isEmpty() || !datasetModel || !datasetModel->dataset()) {
        // Without a target field or a dataset model, the key goes into the cell itself.
        model->setData(index, combo->currentKey());
        return;
    }
    Dataset* ds = datasetModel->dataset();
    try {
        // The dataset moves to the cell's row and enters edit mode before the field is set. A
        // refused edit returns quietly, and a DatasetError is shown as a message.
        if (ds->recNo() != index.row()) ds->setRecNo(index.row());
        if (!ds->isEditing() && !ds->edit()) return;
        ds->field(targetField_).setValue(combo->currentKey());
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

// ---- DbDictionaryCombo ----

DbDictionaryCombo::DbDictionaryCombo(QWidget* parent) : QComboBox(parent)
{
    // The box is editable with NoInsert, so text can be typed but Enter never adds it as an item.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void DbDictionaryCombo::setDictionary(Dataset* list, const QString& dictionary)
{
    list_ = list;
    dictionary_ = dictionary;
    // A box bound to a column takes only the dictionary's items, typed or chosen.
    if (list) ListedValues::takeOnlyDictionaryItems(this, list->database(), dictionary);
}

void DbDictionaryCombo::loadChoices()
{
    if (!list_) return;
    // The shown text is kept for choosing again after the reload: it is matched by description
    // first, then by code, and otherwise left as typed.
    const QString shown = currentText();
    try {
        // The shared list is closed, narrowed to this dictionary, then reopened; hidePopup puts it
        // back.
        list_->close();
        list_->setSql(QStringLiteral(
            "SELECT * FROM Liste_choix_dict WHERE DICTIONNAIRE = :Pdict ORDER BY DESCRIPTION " NAME_ORDER_COLLATE));
        list_->setParam(QStringLiteral("Pdict"), dictionary_);
        list_->open();
        const int column = list_->fieldIndex(QStringLiteral("DESCRIPTION"));
        const QSignalBlocker quiet(this);
        clear();
        // Each item shows its description and gives the bound field its code.
        QStringList descriptions;
        for (int row = 0; column >= 0 && row < list_->recordCount(); ++row) descriptions << list_->valueAt(row, column).toString();
        // The descriptions are sorted again with NameOrder after the SQL order, and each item's
        // data is its dictionary code.
        NameOrder::sortItems(descriptions);
        for (const QString& description : descriptions) addItem(description, PickLists::code(dictionary_, description));
        int current = findText(shown);
        for (int i = 0; i < count() && current < 0 && !shown.isEmpty(); ++i)
            if (itemData(i).toString() == shown) current = i;
        setCurrentIndex(current);
        // An unmatched text is put back as typed so that clear() does not wipe what the user sees.
        setEditText(current >= 0 ? itemText(current) : shown);
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
}

void DbDictionaryCombo::showPopup()
{
    loadChoices();
    QComboBox::showPopup();
}

void DbDictionaryCombo::hidePopup()
{
    QComboBox::hidePopup();
    // The shared list is left on every dictionary again, as the other lists expect it.
    if (list_) {
        try {
            list_->close();
            list_->setSql(QStringLiteral("SELECT * FROM Liste_choix_dict ORDER BY ID"));
            list_->open();
        } catch (const DatasetError& e) {
            Messages::show(e.text);
        }
    }
    // closedUp is emitted after the list is reset, even when the reset failed.
    emit closedUp();
}

// ---- KeyFilter ----

KeyFilter::KeyFilter(QObject* parent, std::function<bool(const QString&)> accept) : QObject(parent), accept_(std::move(accept)) {}

KeyFilter* KeyFilter::install(QWidget* editor, std::function<bool(const QString& key)> accept)
{
    // The filter is parented to the editor, so it is deleted with it.
    auto* filter = new KeyFilter(editor, std::move(accept));
    editor->installEventFilter(filter);
    // Line edits that exist now inside the editor, such as a combo's, get the filter too; ones
    // made later do not.
    for (QLineEdit* inner : editor->findChildren<QLineEdit*>()) inner->installEventFilter(filter);
    return filter;
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Navigation, deletion and shortcuts type nothing printable: they pass.
        const bool typing = text.size() == 1 && text.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier);
        // Returning true swallows the key, and a filter without an accept function lets every key
        // through.
        if (typing && accept_ && !accept_(text)) return true;
    }
    return QObject::eventFilter(watched, event);
}

PickListDelegate::PickListDelegate(const QStringList& items, QObject* parent, bool onlyItems)
    : QStyledItemDelegate(parent), items_(items), onlyItems_(onlyItems)
{
}

PickListDelegate* PickListDelegate::codesOf(const QString& dictionary, const QStringList& items, QObject* parent)
{
    // codesOf always restricts input to the items and stores codes rather than item text.
    auto* delegate = new PickListDelegate(items, parent, true);
    delegate->dictionary_ = dictionary;
    return delegate;
}

QString PickListDelegate::itemOf(const QStringList& items, const QString& typed, const QString& dictionary)
{
    // The trimmed text is matched first to an item, ignoring case, then, when there is a
    // dictionary, to an item's code; a null string means no match.
    const QString wanted = typed.trimmed();
    for (const QString& item : items)
        if (item.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return item;
    if (dictionary.isEmpty() || wanted.isEmpty()) return {};
    for (const QString& item : items)
        if (PickLists::code(dictionary, item).compare(wanted, Qt::CaseInsensitive) == 0) return item;
    return {};
}

std::optional<QString> PickListDelegate::listedValue(const QStringList& items, const QString& typed,
                                                     const QString& current, const QString& dictionary, QString* problem)
{
    // Blank input clears the value: it gives an empty string, not nullopt.
    if (typed.trimmed().isEmpty()) return QString();
    if (typed == current) return typed;
    // A stored code shows as its item: left as shown, it stays the code.
    if (!dictionary.isEmpty() && !current.isEmpty() && typed == itemOf(items, current, dictionary)) return current;
    const bool listed = std::any_of(items.cbegin(), items.cend(), [](const QString& i) { return !i.trimmed().isEmpty(); });
    // A list whose items are all blank accepts anything typed.
    if (!listed) return typed;
    const QString item = itemOf(items, typed, dictionary);
    if (item.isNull()) {
        // With a problem pointer the message is handed back for the caller to show; without one it
        // is shown at once.
        if (problem)
            *problem = notInList(typed);
        else
            refuseNotInList(typed);
        return std::nullopt;
    }
    // With a dictionary the item's code is stored, otherwise the item text itself.
    return dictionary.isEmpty() ? item : PickLists::code(dictionary, item);
}

QString PickListDelegate::notInList(const QString& typed, const QString& caption)
{
    QString name = caption.simplified();
    while (name.endsWith(':') || name.endsWith(' ')) name.chop(1);
    const QString reason =
        QStringLiteral("« %1 » n'est pas une valeur de la liste : choisissez une valeur de la liste.").arg(typed.trimmed());
    return name.isEmpty() ? reason : QStringLiteral("« %1 » : %2").arg(name, reason);
}

bool PickListDelegate::refuseNotInList(const QString& typed, const QString& caption)
{
    Messages::show(notInList(typed, caption));
    return false;
}

void PickListDelegate::typingReplaces(QComboBox* combo)
{
    // Selecting all the text lets the first key replace the shown item.
    if (combo && combo->lineEdit()) combo->lineEdit()->selectAll();
}

QWidget* PickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* combo = new QComboBox(parent);
    combo->addItems(items_);
    combo->setEditable(true);
    return combo;
}

void PickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = static_cast<QComboBox*>(editor);
    const QString current = index.data(Qt::EditRole).toString();
    int at = combo->findText(current);
    // A stored code shows as the item it stands for.
    for (int i = 0; at < 0 && !dictionary_.isEmpty() && !current.isEmpty() && i < items_.size(); ++i)
        if (PickLists::code(dictionary_, items_[i]) == current) at = i;
    // An unmatched value is still shown as text, so it is not lost from the editor.
    if (at >= 0)
        combo->setCurrentIndex(at);
    else
        combo->setEditText(current);
    typingReplaces(combo);
}

void PickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString typed = static_cast<QComboBox*>(editor)->currentText();
    if (!onlyItems_) {
        // A delegate not restricted to its items stores whatever was typed.
        model->setData(index, typed);
        return;
    }
    const QString current = index.data(Qt::EditRole).toString();
    QString problem;
    // Passing problem keeps listedValue from showing anything itself; the message is built again
    // here with the column title.
    const std::optional<QString> value = listedValue(items_, typed, current, dictionary_, &problem);
    if (!value) {
        // the refusal names the column's title, as a box's names its caption
        refuseNotInList(typed, model->headerData(index.column(), Qt::Horizontal).toString());
        return;
    }
    // Only a changed value is written, so a cell left as it was does not touch the record.
    if (*value != current) model->setData(index, *value);
}
