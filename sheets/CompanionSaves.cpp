/*
 * Tracks which records had a companion row saved or deleted during their current edit. The
 * constructor hooks each record's stateChanged to clear its mark once it leaves Edit or Insert. It
 * also chains each companion's afterPost and afterDelete, so the earlier handler runs first and
 * then companionWrote marks the owning record. The hooks hold only a weak pointer to the shared
 * State, so they do nothing once the CompanionSaves is gone; pause sets a flag that the token's
 * deleter clears.
 */
#include "sheets/CompanionSaves.h"

#include <QHash>
#include <QPointer>

#include "platform/Dataset.h"
#include "platform/RecordEdit.h"

struct CompanionSaves::State {
    QList<QPointer<Dataset>> records;
    QHash<const Dataset*, bool> saved;
    bool paused = false;

    // Only the record whose edit the companion's row went with: a call saved during the owner's
    // edit is the owner's, not the lot's edited within it.
    void companionWrote(const Dataset& companion)
    {
        if (paused) return;
        const Dataset* owner = RecordEdit::recordOf(&companion);
        for (const QPointer<Dataset>& record : records)
            if (record && record->isEditing() && record.data() == owner) saved[record.data()] = true;
    }
};

CompanionSaves::CompanionSaves(const QList<Dataset*>& records, const QList<Dataset*>& companions)
    : state_(std::make_shared<State>())
{
    std::weak_ptr<State> weak = state_;
    for (Dataset* record : records) {
        if (!record) continue;
        state_->records << record;
        // A new edit starts with nothing saved.
        QObject::connect(record, &Dataset::stateChanged, record, [weak, record](Dataset::State s) {
            if (auto state = weak.lock(); state && s != Dataset::State::Edit && s != Dataset::State::Insert)
                state->saved.remove(record);
        });
    }
    for (Dataset* companion : companions) {
        if (!companion) continue;
        for (Dataset::Event Dataset::*event : {&Dataset::afterPost, &Dataset::afterDelete}) {
            companion->*event = [weak, previous = companion->*event](Dataset& d) {
                if (previous) previous(d);
                if (auto state = weak.lock()) state->companionWrote(d);
            };
        }
    }
}

CompanionSaves::~CompanionSaves() = default;

bool CompanionSaves::savedDuring(const Dataset* record) const
{
    return record && record->isEditing() && state_->saved.value(record, false);
}

std::shared_ptr<void> CompanionSaves::pause()
{
    state_->paused = true;
    // The token holds no object; its deleter keeps State alive and clears paused when the last
    // copy of the token is released.
    return std::shared_ptr<void>(nullptr, [state = state_](void*) { state->paused = false; });
}
