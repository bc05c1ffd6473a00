/*
 * Ties widgets and sheet commands to whether a record's datasets are being edited, and reads
 * records again around edits. follow and unavailableDuring share one Followed object per call,
 * reapplied on each state change of its datasets. readAgainWhenSaved watches navigator states and
 * clicks. readAgain compares the key fields before and after a refresh, and readAgainBeforeEdit
 * builds on it to refresh the companion rows too.
 */
#include "sheets/RecordParts.h"

#include <QAbstractItemView>
#include <QPointer>
#include <memory>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Messages.h"
#include "sheets/DbNavigator.h"

namespace RecordParts {

namespace {

// The state one follow or unavailableDuring call keeps alive. Its QPointers skip datasets and
// widgets deleted since then.
struct Followed {
    QList<QPointer<Dataset>> records;
    QList<QPointer<QWidget>> parts;
    bool commands = false;

    // A grid backed by a DatasetModel stays enabled for scrolling, and only its read-only flag
    // follows the edit. Other parts are enabled only while editing, and commands only while not.
    void apply() const
    {
        bool editing = false;
        for (const QPointer<Dataset>& record : records) editing = editing || (record && record->isEditing());
        for (const QPointer<QWidget>& part : parts) {
            if (!part) continue;
            if (commands) {
                part->setEnabled(!editing);
                continue;
            }
            auto* view = qobject_cast<QAbstractItemView*>(part.data());
            auto* model = view ? qobject_cast<DatasetModel*>(view->model()) : nullptr;
            if (!model) {
                part->setEnabled(editing);
                continue;
            }
            model->setReadOnly(!editing);
        }
    }
};

} // namespace

static void followWith(const QList<Dataset*>& records, const QList<QWidget*>& parts, bool commands)
{
    // The shared object lives as long as any connection that captured it. Each connection is
    // dropped when its dataset is destroyed.
    auto followed = std::make_shared<Followed>();
    followed->commands = commands;
    for (Dataset* record : records)
        if (record) followed->records << record;
    for (QWidget* part : parts)
        if (part) followed->parts << part;
    for (Dataset* record : records)
        if (record)
            QObject::connect(record, &Dataset::stateChanged, record, [followed] { followed->apply(); });
    // Applied once now, so the parts start in the right state before any state change arrives.
    followed->apply();
}

void follow(const QList<Dataset*>& records, const QList<QWidget*>& parts) { followWith(records, parts, false); }

void unavailableDuring(const QList<Dataset*>& records, const QList<QWidget*>& commands)
{
    followWith(records, commands, true);
}

void readAgainWhenSaved(const QList<DbNavigator*>& navigators)
{
    for (DbNavigator* navigator : navigators) {
        Dataset* record = navigator ? navigator->dataset() : nullptr;
        if (!record) continue;
        // Only a record that was stored before its edit: a new one holds nothing of anybody else,
        // and its dataset's statement may not list it.
        auto edited = std::make_shared<bool>(false);
        QObject::connect(record, &Dataset::stateChanged, navigator, [edited](Dataset::State state) {
            // Entering Edit marks a record that was already stored. Entering Insert clears the
            // mark, so a newly saved record is not refreshed.
            if (state == Dataset::State::Edit) *edited = true;
            else if (state == Dataset::State::Insert) *edited = false;
        });
        QObject::connect(navigator, &DbNavigator::clicked, navigator, [navigator, edited](DbNavigator::Button button) {
            Dataset* record = navigator->dataset();
            // A refused Save leaves the edit as it was.
            if (button != DbNavigator::Post || !*edited || !record || !record->active() || record->isEditing()) return;
            *edited = false;
            try {
                record->refresh();
            } catch (const DatasetError& e) {
                Messages::show(e.text);
            }
        });
    }
}

Stored readAgain(Dataset& record, const QStringList& keyColumns)
{
    const auto keys = [&] {
        QStringList values;
        for (const QString& c : keyColumns) values << record.value(c).toString().trimmed();
        return values;
    };
    // The trimmed key values are compared before and after the refresh. Example: key "A12" shown
    // and the dataset then empty, or positioned on another key, gives Gone.
    const QStringList shown = keys();
    try {
        record.refresh();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return Stored::Unread;
    }
    return !record.isEmpty() && keys() == shown ? Stored::Same : Stored::Gone;
}

bool readAgainBeforeEdit(Dataset& record, const QStringList& keyColumns, const QList<Dataset*>& rows, const QString& gone)
{
    // There is nothing to prepare for an inactive or empty dataset, or for one already being
    // edited, so the edit may go ahead.
    if (!record.active() || record.isEditing() || record.isEmpty()) return true;
    const Stored stored = readAgain(record, keyColumns);
    // Unread needs no message here, because readAgain has already shown the read error.
    if (stored == Stored::Gone) Messages::show(gone);
    if (stored != Stored::Same) return false;
    try {
        // Rows that are in the middle of an edit are not refreshed, so their pending typing is
        // kept.
        for (Dataset* ds : rows)
            if (ds && ds->active() && !ds->isEditing()) ds->refresh();
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
    return true;
}

} // namespace RecordParts
