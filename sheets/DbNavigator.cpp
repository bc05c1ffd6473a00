#include "sheets/DbNavigator.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>

#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"
#include "platform/RecordEdit.h"
#include "platform/Questions.h"
#include "shell/EditLockHints.h"

namespace {
const char* const hints[DbNavigator::ButtonCount] = {
    "Premier enregistrement", "Enregistrement précédent", "Enregistrement suivant", "Dernier enregistrement",
    "Insérer un enregistrement", "Supprimer l'enregistrement", "Modifier l'enregistrement",
    "Enregistrer les modifications", "Annuler les modifications", "Rafraîchir les données"};
} // namespace

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent)
{
    static const char* const symbols[ButtonCount] = {"|◀", "◀", "▶", "▶|", "+", "−", "▲", "✔", "✘", "↻"};
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(symbols[i]));
        b->setToolTip(QString::fromUtf8(hints[i]));
        layout->addWidget(b);
        buttons_[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { click(Button(i)); });
    }
    updateButtons();
}

void DbNavigator::setWhyUnavailable(const QString& reason)
{
    for (int i = 0; i < ButtonCount; ++i) {
        const QString hint = QString::fromUtf8(hints[i]);
        buttons_[i]->setToolTip(reason.isEmpty() ? hint : hint + QLatin1Char('\n') + reason);
    }
}

void DbNavigator::setDataset(Dataset* dataset)
{
    if (dataset_) disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    if (dataset) {
        connect(dataset, &Dataset::stateChanged, this, &DbNavigator::updateButtons);
        connect(dataset, &Dataset::currentChanged, this, &DbNavigator::updateButtons);
        connect(dataset, &Dataset::dataChanged, this, &DbNavigator::updateButtons);
    }
    watchGrids();
    updateButtons();
}

void DbNavigator::showEvent(QShowEvent* event)
{
    watchGrids(); // grids attached after the dataset was given
    QWidget::showEvent(event);
}

void DbNavigator::setVisibleButtons(const QVector<Button>& buttons)
{
    for (int i = 0; i < ButtonCount; ++i) buttons_[i]->setVisible(buttons.contains(Button(i)));
}

namespace {

// The grids of the navigator's window that show its dataset (any dataset when ds is null).
QList<QAbstractItemView*> viewsOf(const QWidget* navigator, const Dataset* ds)
{
    QList<QAbstractItemView*> views;
    for (QAbstractItemView* view : navigator->window()->findChildren<QAbstractItemView*>()) {
        auto* model = qobject_cast<DatasetModel*>(view->model());
        if (model && (!ds || model->dataset() == ds)) views << view;
    }
    return views;
}

// The cell being typed in goes to the dataset, and its editor closes, as when the user leaves it.
void commitOpenCells(const QList<QAbstractItemView*>& views)
{
    for (QAbstractItemView* view : views) {
        QAbstractItemDelegate* delegate = view->itemDelegate(view->currentIndex());
        // A cell's editor is a child of the viewport, shown while the cell is being typed in.
        for (QWidget* editor : view->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!editor->isVisible()) continue;
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

// The keyboard goes to the new row's first cell the user can type in.
void focusCurrentRow(const QList<QAbstractItemView*>& views, const Dataset* ds)
{
    for (QAbstractItemView* view : views) {
        if (!view->isVisible()) continue;
        QAbstractItemModel* model = view->model();
        const int row = ds->recNo();
        for (int column = 0; row >= 0 && column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(row, column);
            auto* table = qobject_cast<QTableView*>(view);
            if ((table && table->isColumnHidden(column)) || !(model->flags(cell) & Qt::ItemIsEditable)) continue;
            view->setCurrentIndex(cell);
            break;
        }
        view->setFocus(Qt::OtherFocusReason);
        return;
    }
}

} // namespace

void DbNavigator::watchGrids()
{
    if (!dataset_) return;
    for (QAbstractItemView* view : viewsOf(this, dataset_)) {
        QWidget* viewport = view->viewport();
        if (viewport->property("kaldoNavigatorWatch").value<QObject*>() == this) continue;
        viewport->setProperty("kaldoNavigatorWatch", QVariant::fromValue<QObject*>(this));
        viewport->installEventFilter(this);
    }
}

bool DbNavigator::eventFilter(QObject* watched, QEvent* event)
{
    // A cell editor is a child of the grid's viewport, polished when it opens: its first typed
    // key makes the record one being edited, as the buttons show.
    if (event->type() == QEvent::ChildPolished) {
        auto* editor = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (editor && !editor->property("kaldoNavigatorTyping").toBool()) {
            editor->setProperty("kaldoNavigatorTyping", true);
            QList<QLineEdit*> lines = editor->findChildren<QLineEdit*>();
            if (auto* line = qobject_cast<QLineEdit*>(editor)) lines << line;
            QPointer<QWidget> cell(editor);
            const auto typed = [this, cell] {
                if (!cell) return;
                typedCell_ = cell;
                updateButtons();
            };
            for (QLineEdit* line : lines) connect(line, &QLineEdit::textEdited, this, typed);
            if (auto* combo = qobject_cast<QComboBox*>(editor))
                connect(combo, QOverload<int>::of(&QComboBox::activated), this, typed);
            // The cell's first key reaches it before it is polished: it is typed already.
            for (QLineEdit* line : lines)
                if (line->isModified()) typed();
            connect(editor, &QObject::destroyed, this, [this] { updateButtons(); });
        }
    } else if (event->type() == QEvent::ChildRemoved || event->type() == QEvent::Hide) {
        updateButtons();
    }
    return QWidget::eventFilter(watched, event);
}

void DbNavigator::setRecordNavigator(const QList<Dataset*>& inner)
{
    recordNavigator_ = true;
    for (Dataset* ds : inner) {
        if (!ds) continue;
        inner_ << ds;
        connect(ds, &Dataset::stateChanged, this, &DbNavigator::updateButtons);
    }
    updateButtons();
}

bool DbNavigator::editLocked() const
{
    if (!recordNavigator_ || !dataset_ || !dataset_->active()) return false;
    if (dataset_->isEditing() || (typedCell_ && typedCell_->isVisible())) return true;
    for (const QPointer<Dataset>& ds : inner_)
        if (ds && ds->isEditing()) return true;
    return false;
}

namespace {

bool endsTheEdit(DbNavigator::Button which)
{
    return which == DbNavigator::Post || which == DbNavigator::Cancel || which == DbNavigator::Edit;
}

} // namespace

void DbNavigator::click(Button which)
{
    if (!dataset_ || !dataset_->active()) return;
    if (!endsTheEdit(which) && editLocked()) {
        Messages::show(EditLockHints::reason() + QLatin1Char('.'));
        return;
    }
    // ✘ drops what the cells it ends hold (its record's, and those of the records edited within
    // it): none stays open to take keys outside any edit.
    if (which == Cancel) {
        typedCell_.clear();
        QList<QAbstractItemView*> views = viewsOf(this, dataset_);
        for (const QPointer<Dataset>& ds : inner_)
            if (ds && ds->isEditing()) views += viewsOf(this, ds);
        for (QAbstractItemView* view : views)
            // Open on a page turned away from too: shown again, it would take keys outside any edit.
            for (QWidget* cell : view->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (cell->isVisibleTo(view->viewport()))
                    emit view->itemDelegate(view->currentIndex())->closeEditor(cell, QAbstractItemDelegate::RevertModelCache);
    }
    // What a cell of the window holds is saved too: the record's grids' rows go with its Save. The
    // box being typed in is read first: a text it refuses stops the Save, said in French.
    if (which == Post && !FieldLink::finishTyping(window())) return;
    // A server that dropped the connection meanwhile is found before anything is written.
    if (which == Post && dataset_) {
        QString away;
        bool ready = false;
        try {
            ready = RecordEdit::readyToSave(dataset_->database(), &away);
        } catch (const DatasetError& e) {
            away = e.text;
        }
        if (!ready) {
            Messages::show(away);
            updateButtons();
            return;
        }
    }
    if (which == Post) commitOpenCells(viewsOf(this, nullptr));
    // A cell left open on the current row is left first, as a click elsewhere leaves it: it would
    // otherwise close after the new row came, and write into the row under it.
    else if (which != Cancel) commitOpenCells(viewsOf(this, dataset_));
    if (beforeAction && !beforeAction(which)) {
        updateButtons();
        return;
    }
    if (which == Cancel && !cancelAnswered_ && dropsSavedRows && dropsSavedRows() &&
        !Questions::yes(Questions::Id::DropTypedValues)) {
        updateButtons();
        return;
    }
    try {
        switch (which) {
        case First: dataset_->first(); break;
        case Prior: dataset_->prior(); break;
        case Next: dataset_->next(); break;
        case Last: dataset_->last(); break;
        case Insert: dataset_->insert(); break;
        case Delete:
            if (!Questions::yes(Questions::Id::DeleteRecord)) return;
            dataset_->deleteRecord();
            break;
        case Edit: dataset_->edit(); break;
        case Post: dataset_->post(); break;
        case Cancel: dataset_->cancel(); break;
        case Refresh: dataset_->refresh(); break;
        case ButtonCount: return;
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
    }
    updateButtons();
    if (which == Insert && dataset_ && dataset_->state() == Dataset::State::Insert) focusCurrentRow(viewsOf(this, dataset_), dataset_);
    emit clicked(which);
}

void DbNavigator::cancelAnswered()
{
    cancelAnswered_ = true;
    click(Cancel);
    cancelAnswered_ = false;
}

namespace {

class EscapeCancels : public QObject {
public:
    explicit EscapeCancels(QWidget* sheet) : QObject(sheet), sheet_(sheet) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != sheet_ || event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        for (DbNavigator* nav : sheet_->findChildren<DbNavigator*>()) {
            Dataset* ds = nav->dataset();
            if (!ds || !ds->isEditing()) continue;
            // A box's own typing was undone by its first Escape; what is left typed in the record
            // is dropped only when the user says so.
            if (!DbNavigator::holdsTypedValues(sheet_, ds)) {
                nav->click(DbNavigator::Cancel);
                return true;
            }
            if (Questions::yes(Questions::Id::DropTypedValues)) nav->cancelAnswered();
            return true;
        }
        return false;
    }

private:
    QWidget* sheet_;
};

} // namespace

void DbNavigator::cancelOnEscape(QWidget* sheet)
{
    sheet->installEventFilter(new EscapeCancels(sheet));
}

bool DbNavigator::holdsTypedValues(const QWidget* sheet, const Dataset* record)
{
    if (!record || !record->isEditing()) return false;
    if (record->isModified()) return true;
    const auto typed = [](const Dataset* ds) { return ds && ds->isEditing() && ds->isModified(); };
    for (const QAbstractItemView* view : sheet->findChildren<QAbstractItemView*>())
        if (auto* model = qobject_cast<const DatasetModel*>(view->model()); model && typed(model->dataset())) return true;
    for (const QWidget* editor : sheet->findChildren<QWidget*>())
        if (const FieldLink* link = FieldLink::linkOf(editor); link && typed(link->dataset())) return true;
    return false;
}

void DbNavigator::updateButtons()
{
    const bool active = dataset_ && dataset_->active();
    const bool editing = active && dataset_->isEditing();
    const bool browsing = active && !editing;
    const bool empty = !active || dataset_->isEmpty();
    const bool atStart = empty || dataset_->bof() || dataset_->recNo() <= 0;
    const bool atEnd = empty || dataset_->eof() || dataset_->recNo() >= dataset_->recordCount() - 1;
    // A cell typed in and still open is an edit the dataset has not received yet.
    const bool typing = active && typedCell_ && typedCell_->isVisible();
    if (!typing) typedCell_.clear();
    const bool locked = editLocked();
    for (const Button b : {First, Prior, Next, Last, Insert, Delete, Refresh}) {
        if (locked) EditLockHints::lock(buttons_[b]);
        else EditLockHints::unlock(buttons_[b]);
    }
    if (locked) {
        buttons_[Edit]->setEnabled(browsing && !empty && !typing);
        buttons_[Post]->setEnabled(editing || typing);
        buttons_[Cancel]->setEnabled(editing || typing);
        return;
    }
    buttons_[First]->setEnabled(browsing && !atStart);
    buttons_[Prior]->setEnabled(browsing && !atStart);
    buttons_[Next]->setEnabled(browsing && !atEnd);
    buttons_[Last]->setEnabled(browsing && !atEnd);
    buttons_[Insert]->setEnabled(active);
    buttons_[Delete]->setEnabled(browsing && !empty);
    buttons_[Edit]->setEnabled(browsing && !empty);
    buttons_[Post]->setEnabled(editing || typing);
    buttons_[Cancel]->setEnabled(editing || typing);
    buttons_[Refresh]->setEnabled(browsing);
}

