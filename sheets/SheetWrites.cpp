#include "sheets/SheetWrites.h"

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
        apply();
    }

    // Whether the field of ds may be written from the sheet now; grid: through a grid, whose move
    // to another row saves the row it leaves.
    bool writable(Dataset* ds, const QString& field = QString(), bool grid = false) const
    {
        for (const Guarded& g : records_) {
            if (!g.record) continue;
            const bool locked = g.locked && g.locked();
            if (ds == g.record)
                return !locked && !g.keys.contains(field, Qt::CaseInsensitive) && (!grid || g.record->isEditing());
        }
        // Rows of several records (a lot's visits, within its owner's edit too): any of them edited.
        for (const Guarded& g : records_)
            if (g.record && g.rows.contains(ds) && g.record->isEditing() && !(g.locked && g.locked())) return true;
        return false;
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
        if (event->type() == QEvent::KeyPress && watched != sheet_) tellLocked(qobject_cast<QWidget*>(watched), event);
        return QObject::eventFilter(watched, event);
    }

private:
    // A key typed into a box of a locked record is refused aloud, not dropped without a word.
    void tellLocked(QWidget* w, QEvent* event)
    {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool typing = !key->text().trimmed().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        FieldLink* link = w ? FieldLink::linkOf(w) : nullptr;
        if (!typing || !link || !link->dataset() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return;
        for (const Guarded& g : records_) {
            if (!g.record || g.lockedMessage.isEmpty() || !(g.locked && g.locked())) continue;
            if (link->dataset() == g.record.data() || g.rows.contains(link->dataset())) {
                Messages::show(g.lockedMessage);
                return;
            }
        }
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
                if (model->dataset()) model->setReadOnly(!writable(model->dataset(), QString(), true));
            return;
        }
        if (auto* navigator = qobject_cast<DbNavigator*>(w)) {
            // A record's own navigator: its rules refuse what may not be done.
            if (navigator->dataset() && !isRecord(navigator->dataset())) navigator->setEnabled(writable(navigator->dataset()));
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
