#include "shell/rules/PendingRows.h"

#include <QPair>
#include <QVector>

#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "platform/RecordEdit.h"
#include "shell/rules/RuleSupport.h"

namespace PendingRows {

namespace {

struct Pending {
    Dataset* ds;
    bool inserted;
    QVector<QPair<int, QVariant>> values; // the edit buffer before the post
    bool posted = false;
};

Pending snapshot(Dataset* ds)
{
    Pending p{ds, ds->state() == Dataset::State::Insert, {}};
    for (int i = 0; i < ds->fieldCount(); ++i)
        if (!ds->isCalculatedField(i)) p.values.append({i, ds->field(i).value()});
    return p;
}

// The row was posted, then rolled back: re-read the dataset and make the row pending again with
// the values it had.
void restore(const Pending& p)
{
    Dataset& ds = *p.ds;
    if (ds.isEditing()) ds.cancel();
    ds.refresh();
    if (p.inserted ? !ds.append() : !ds.edit()) return;
    for (const auto& v : p.values) {
        if (DatasetValue::same(ds.field(v.first).value(), v.second)) continue;
        try {
            ds.field(v.first).setValue(v.second);
        } catch (const DatasetError&) {
            // a column the dataset no longer lets one write: left as the re-read gave it
        }
    }
}

// A savepoint gives an undo of its own even when a caller's transaction holds this one.
void savepoint(const QSqlDatabase& db, const char* verb)
{
    execSql(db, QLatin1String(verb) + QStringLiteral(" SAVEPOINT pending_rows"));
}

} // namespace

void cancelTogether(const QList<Dataset*>& children)
{
    for (Dataset* ds : children)
        if (ds && ds->isEditing()) ds->cancel();
}

void dropUntyped(const QList<Dataset*>& children)
{
    for (Dataset* ds : children)
        if (ds && ds->state() == Dataset::State::Insert && !ds->isModified()) ds->cancel();
}

QList<Dataset*> goingWith(const Dataset& record, const QList<Dataset*>& rows)
{
    QList<Dataset*> out;
    for (Dataset* ds : rows)
        if (ds && RecordEdit::recordOf(ds) == &record) out << ds;
    return out;
}

void postTogether(const QSqlDatabase& db, const QList<Dataset*>& children, const std::function<void()>& check)
{
    QVector<Pending> pending;
    for (Dataset* ds : children)
        if (ds && ds->isEditing()) pending.append(snapshot(ds));
    RuleSupport::DeferredMessages deferred;
    try {
        inTransaction(db, [&] {
            savepoint(db, "");
            try {
                for (Pending& p : pending) {
                    if (!p.ds->post()) throw SilentAbort{};
                    p.posted = true;
                }
                if (check) check();
            } catch (...) {
                savepoint(db, "ROLLBACK TO");
                savepoint(db, "RELEASE");
                throw;
            }
            savepoint(db, "RELEASE");
        });
    } catch (...) {
        for (const Pending& p : pending)
            if (p.posted) restore(p);
        throw;
    }
}

} // namespace PendingRows
