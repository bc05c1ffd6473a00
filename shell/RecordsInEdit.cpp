/*
 * Keeps the given non-null datasets as guarded pointers. On any state change it schedules one
 * check() for the next event-loop turn, and pending_ folds several changes into that single call.
 * The call tells told_ the present editing() answer.
 */
#include "shell/RecordsInEdit.h"

#include <QTimer>

#include "platform/Dataset.h"

RecordsInEdit::RecordsInEdit(const QList<Dataset*>& records, std::function<void(bool editing)> told, QObject* parent)
    : QObject(parent), told_(std::move(told))
{
    for (Dataset* record : records) {
        if (!record) continue;
        records_ << record;
        connect(record, &Dataset::stateChanged, this, [this] {
            if (pending_) return;
            pending_ = true;
            QTimer::singleShot(0, this, [this] { check(); });
        });
    }
}

bool RecordsInEdit::editing() const
{
    for (const QPointer<Dataset>& record : records_)
        if (record && record->isEditing()) return true;
    return false;
}

void RecordsInEdit::check()
{
    pending_ = false;
    if (told_) told_(editing());
}
