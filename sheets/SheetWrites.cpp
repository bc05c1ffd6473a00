#include "sheets/SheetWrites.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"
#include "sheets/DbGrid.h"
#include "sheets/DbNavigator.h"

namespace SheetWrites {

namespace {

struct Guarded {
    QPointer<Dataset> record;
    QList<QPointer<Dataset>> rows;
    std::function<bool()> locked;
    QStringList keys;
    QString lockedMessage;
};

class Guard : public QObject {
public:
    Guard(QWidget* sheet, const QList<Record>& records) : QObject(sheet), sheet_(sheet)
    {
        setObjectName(QStringLiteral("SheetWrites"));
        for (const Record& r : records) {
            if (!r.record) continue;
            Guarded g{r.record, {}, r.locked, r.keys, r.lockedMessage};
            for (Dataset* row : r.rows)
                if (row) g.rows << row;
            records_ << g;
            // The lock is read on the record's current row: checked again when it moves or is read
            // again, and when an edit starts or ends.
            connect(r.record, &Dataset::stateChanged, this, &Guard::apply);
            connect(r.record, &Dataset::currentChanged, this, &Guard::apply);
        }
        sheet->installEventFilter(this);
        // A record's own boxes, lists and check boxes begin its edit as ▲ does.
        for (const Guarded& g : records_) {
            QPointer<Dataset> record = g.record;
            QPointer<Guard> guard(this);
            FieldLink::setEditStarter(record, [guard, record] { return guard && record && guard->beginEdit(record); });
        }
        apply();
    }

    // The record's edit begun through its navigator (its ▲, with the record read again, its lists
    // and its locks), or by the record itself on a sheet without one. True once it is being edited.
    bool beginEdit(Dataset* record)
    {
        if (DbNavigator* navigator = navigatorOf(record)) {
            navigator->click(DbNavigator::Edit);
        } else {
            try {
                record->edit();
            } catch (const DatasetError& e) {
                Messages::show(e.text);
            }
        }
        return record->isEditing();
    }

    // Whether the field of ds may be written from the sheet now; grid: through a grid, whose move
    // to another row saves the row it leaves.
    bool writable(Dataset* ds, const QString& field = QString(), bool grid = false) const
    {
        for (const Guarded& g : records_) {
            if (!g.record) continue;
            const bool locked = g.locked && g.locked();
            // A sheet without a record (the report deleted meanwhile) takes no typing: only "+" makes one.
            if (ds == g.record)
                return !locked && !g.keys.contains(field, Qt::CaseInsensitive) && (!grid || g.record->isEditing()) &&
                       (g.record->isEditing() || (g.record->active() && !g.record->isEmpty()));
        }
        // Rows of several records (a lot's visits, within its owner's edit too): any of them edited.
        for (const Guarded& g : records_)
            if (g.record && g.rows.contains(ds) && g.record->isEditing() && !(g.locked && g.locked())) return true;
        return false;
    }

    // Why a record's rows may not be written now, as a greyed command says it.
    QString whyNotWritable(Dataset* rows) const
    {
        for (const Guarded& g : records_)
            if (g.record && g.rows.contains(rows) && g.locked && g.locked() && !g.lockedMessage.isEmpty())
                return g.lockedMessage;
        for (const Guarded& g : records_)
            if (g.record && g.rows.contains(rows) && g.record->active() && !g.record->isEmpty())
                return QStringLiteral("Modifiez d'abord la fiche (▲) : ces lignes s'enregistrent avec elle");
        return QStringLiteral("Aucune fiche n'est affichée ici : ajoutez-en une avec « + »");
    }

    void apply()
    {
        if (!sheet_) return;
        for (QWidget* w : sheet_->findChildren<QWidget*>()) applyTo(w);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == sheet_ && event->type() == QEvent::Show) apply();
        // A field link gives a box its writing back each time it shows the field again.
        if (event->type() == QEvent::ReadOnlyChange && !applying_ && watched != sheet_)
            if (auto* w = qobject_cast<QWidget*>(watched)) applyTo(w);
        if (event->type() == QEvent::KeyPress && watched != sheet_ && typing(static_cast<QKeyEvent*>(event)))
            return !keyTyped(qobject_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    static bool typing(const QKeyEvent* key)
    {
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        // A space is typing too; Tab, Enter and Escape (not printable) move or close instead.
        const QString text = key->text();
        const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
        return printable || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
    }

    // A key typed where the sheet takes no typing now is never dropped without a word: a locked
    // record says so; a record's rows typed in outside its edit start that edit (the key then
    // goes in); a sheet without a record says that "+" makes one. False when the key goes no
    // further: a row that may not be changed said why, and the edit it started is over again.
    bool keyTyped(QWidget* w)
    {
        auto* grid = qobject_cast<DbGrid*>(w);
        const QString shown = boxText(w);
        const bool started = startEdit(w);
        // The edit began from the record read again: a box whose stored value another workstation
        // changed meanwhile shows that value before any key goes in, so that the key neither lands
        // on the old text nor writes over the other's value unseen.
        if (started && !grid) {
            if (FieldLink* link = FieldLink::linkOf(w)) link->refresh();
            if (boxText(w) != shown) {
                Messages::show(FieldLink::changedMeanwhile());
                return false;
            }
        }
        if (!grid || !grid->datasetModel() || grid->datasetModel()->readOnly()) return true;
        if (grid->mayEditCurrentRow()) return true;
        if (started)
            if (DbNavigator* navigator = navigatorOf(editStarted_)) navigator->click(DbNavigator::Cancel);
        return false;
    }

    // The sheet's navigator of record: its ▲ is the one way into the record's edit.
    DbNavigator* navigatorOf(Dataset* record) const
    {
        if (!record || !sheet_) return nullptr;
        for (DbNavigator* navigator : sheet_->findChildren<DbNavigator*>())
            if (navigator->dataset() == record) return navigator;
        return nullptr;
    }

    // Rows of several records (an owner's and its lot's remarks) go with the one whose ✔ and ✘ the
    // user sees, else with the one listed last.
    const Guarded* ownerOf(Dataset* ds) const
    {
        const Guarded* owner = nullptr;
        const Guarded* seen = nullptr;
        for (const Guarded& g : records_) {
            if (!g.record || (ds != g.record.data() && !g.rows.contains(ds))) continue;
            owner = &g;
            DbNavigator* navigator = navigatorOf(g.record);
            if (navigator && navigator->isVisible()) seen = &g;
        }
        return seen ? seen : owner;
    }

    // True when the key started the record's edit.
    bool startEdit(QWidget* w)
    {
        Dataset* ds = nullptr;
        QString field;
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            auto* model = qobject_cast<DatasetModel*>(view->model());
            if (!model || !model->readOnly()) return false;
            ds = model->dataset();
        } else if (FieldLink* link = w ? FieldLink::linkOf(w) : nullptr) {
            ds = link->dataset();
            field = link->fieldName();
            if (!isReadOnly(w)) return false;
        }
        if (!ds) return false;
        const Guarded* owner = ownerOf(ds);
        if (!owner) return false;
        Dataset* record = owner->record;
        if (owner->locked && owner->locked()) {
            if (!owner->lockedMessage.isEmpty()) Messages::show(owner->lockedMessage);
            return false;
        }
        // Rows of several records typed within the edit of either stay with it.
        for (const Guarded& g : records_)
            if (g.record && g.record->isEditing() && (ds == g.record.data() || g.rows.contains(ds))) return false;
        if (ds == record && owner->keys.contains(field, Qt::CaseInsensitive)) return false;
        if (field.size() && ds->active() && ds->fieldIndex(field) >= 0 && ds->isCalculatedField(ds->fieldIndex(field))) return false;
        if (!record->active() || record->isEmpty()) {
            Messages::show(QStringLiteral("Aucune fiche n'est affichée ici : ajoutez-en une avec « + » avant d'y inscrire "
                                          "quoi que ce soit."));
            return false;
        }
        // The edit begins as ▲ begins it (the record read again, its lists, its locks). A grid
        // read again keeps the cell the key was typed in.
        auto* view = qobject_cast<QAbstractItemView*>(w);
        const int row = view ? view->currentIndex().row() : -1, column = view ? view->currentIndex().column() : -1;
        if (!beginEdit(record)) return false;
        editStarted_ = record;
        if (view && row >= 0 && view->model() && row < view->model()->rowCount()) {
            const QModelIndex cell = view->model()->index(row, column);
            if (view->currentIndex() != cell) view->setCurrentIndex(cell);
        }
        return true;
    }

    static QString boxText(const QWidget* w)
    {
        if (auto* line = qobject_cast<const QLineEdit*>(w)) return line->text();
        if (auto* text = qobject_cast<const QPlainTextEdit*>(w)) return text->toPlainText();
        return QString();
    }

    static bool isReadOnly(QWidget* w)
    {
        if (auto* line = qobject_cast<QLineEdit*>(w)) return line->isReadOnly();
        if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return text->isReadOnly();
        return false;
    }

    bool isRecord(Dataset* ds) const
    {
        for (const Guarded& g : records_)
            if (g.record == ds) return true;
        return false;
    }

    void applyTo(QWidget* w)
    {
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            if (auto* model = qobject_cast<DatasetModel*>(view->model()))
                if (model->dataset()) {
                    model->setReadOnly(!writable(model->dataset(), QString(), true));
                    if (!filtered_.contains(view)) {
                        filtered_ << view;
                        view->installEventFilter(this);
                    }
                }
            return;
        }
        if (auto* navigator = qobject_cast<DbNavigator*>(w)) {
            // A record's own navigator: its rules refuse what may not be done.
            if (navigator->dataset() && !isRecord(navigator->dataset())) {
                const bool may = writable(navigator->dataset());
                navigator->setEnabled(may);
                navigator->setWhyUnavailable(may ? QString() : whyNotWritable(navigator->dataset()));
            }
            return;
        }
        FieldLink* link = FieldLink::linkOf(w);
        Dataset* ds = link ? link->dataset() : nullptr;
        if (!ds) return;
        const bool may = writable(ds, link->fieldName());
        auto* line = qobject_cast<QLineEdit*>(w);
        auto* text = qobject_cast<QPlainTextEdit*>(w);
        if (!line && !text) {
            if (w->isEnabled() != may) w->setEnabled(may);
            return;
        }
        if (!filtered_.contains(w)) {
            filtered_ << w;
            w->installEventFilter(this);
        }
        const int field = ds->active() ? ds->fieldIndex(link->fieldName()) : -1;
        const bool readOnly = !may || (field >= 0 && ds->isCalculatedField(field));
        applying_ = true;
        if (line && line->isReadOnly() != readOnly) line->setReadOnly(readOnly);
        if (text && text->isReadOnly() != readOnly) text->setReadOnly(readOnly);
        applying_ = false;
    }

    QPointer<QWidget> sheet_;
    QList<Guarded> records_;
    QList<QPointer<QWidget>> filtered_;
    QPointer<Dataset> editStarted_;
    bool applying_ = false;
};

Guard* guardOf(QWidget* sheet)
{
    return sheet ? sheet->findChild<Guard*>(QStringLiteral("SheetWrites"), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void guard(QWidget* sheet, const QList<Record>& records)
{
    if (!sheet) return;
    delete guardOf(sheet);
    new Guard(sheet, records);
}

} // namespace SheetWrites
