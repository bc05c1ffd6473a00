// Records' edits (RecordEdit.h): which edit a statement belongs to, the edits under way and their
// Cancel. Their Save is EditSave.cpp; where their rows wait, EditOverlay.cpp.
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVector>
#include <memory>

#include "platform/Dataset.h"
#include "platform/DatasetPrivate.h"
#include "platform/DatasetValue.h"
#include "platform/EditOverlay.h"
#include "platform/EditRouting.h"
#include "platform/FieldLink.h"
#include "platform/HeldEditState.h"
#include "platform/Messages.h"
#include "platform/RecordEdit.h"

using namespace HeldEditState;

namespace HeldEditState {

Registry& registry()
{
    // One registry for the whole process, created on first use and shared by every function below.
    static Registry r;
    return r;
}

Edit* editById(int id)
{
    // Returns null for an id that has ended or that is 0.
    for (Edit& e : registry().edits)
        if (e.id == id) return &e;
    return nullptr;
}

Edit* editOf(const Dataset* record)
{
    if (!record) return nullptr;
    for (Edit& e : registry().edits)
        if (e.record == record) return &e;
    return nullptr;
}

int currentEdit()
{
    const QVector<int>& stack = registry().context;
    // The top of the context stack. An empty stack gives 0, and so does a pushed 0 (an explicit
    // "no edit").
    return stack.isEmpty() ? 0 : stack.last();
}

void reread(const QVector<QPointer<Dataset>>& datasets, const Dataset* skip, const std::function<QString(const QString&)>& told)
{
    QStringList shown;
    for (const QPointer<Dataset>& w : datasets) {
        // Datasets already destroyed, the one to skip and inactive ones are passed over. An edit
        // in progress on a dataset is cancelled before it reads again.
        if (!w || w == skip || !w->active()) continue;
        try {
            if (w->isEditing()) w->cancel();
            w->refresh();
        } catch (const DatasetError& e) {
            const QString text = told ? told(e.text) : e.text;
            // Each distinct message is shown once, however many datasets fail with it.
            if (!shown.contains(text)) Messages::show(text);  // the others cannot be read either: said once
            shown << text;
        }
    }
}

QVector<QPointer<Dataset>> rowsOf(const Edit& e)
{
    QVector<QPointer<Dataset>> out = e.writers;
    for (auto it = registry().owners.constBegin(); it != registry().owners.constEnd(); ++it)
        for (const QPointer<Dataset>& r : it.value())
            if (Dataset* rows = const_cast<Dataset*>(it.key()); r == e.record && rows && !out.contains(rows)) out << rows;
    return out;
}

void endEdit(int id)
{
    Registry& r = registry();
    for (int i = 0; i < r.edits.size(); ++i)
        if (r.edits.at(i).id == id) {
            r.edits.remove(i);
            break;
        }
    QVector<Entry>& journal = r.journal;
    // The walk runs from the end, so removing an entry does not shift the ones still to be
    // checked.
    for (int i = journal.size() - 1; i >= 0; --i)
        if (journal.at(i).edit == id) journal.remove(i);
    for (int i = r.refused.size() - 1; i >= 0; --i)
        if (r.refused.at(i).edit == id) r.refused.remove(i);
    closeIdleEditConnections();
}

void closeIdleEditConnections()
{
    Registry& r = registry();
    // While any edit remains, the connections and the journal stay as they are.
    if (!r.edits.isEmpty()) return;
    // No edit under way: the server's edit connections close, and with them their views over the
    // tables (a view would keep another workstation from changing a table's structure); one within
    // a unit of work still open closes when that unit ends. A SQLite file's stays open for the next
    // edit (its views bind no other program): opening it again reads the whole structure.
    for (const QString& name : QSqlDatabase::connectionNames()) {
        QString base;
        // Only PostgreSQL edit connections with no transaction open are closed.
        if (EditOverlay::isEditConnectionName(name, &base) && !DatasetImpl::transactionOpen(name) &&
            QSqlDatabase::database(name, false).driverName() == QLatin1String("QPSQL"))
            EditOverlay::closeFor(base);
    }
    r.journal.clear();
    r.refused.clear();
    r.journalMark.clear();
}

} // namespace HeldEditState

namespace {

// The edit a dataset's work goes with now: its record's, or none (-1) when it belongs to records
// none of which is edited; 0 when it follows whoever runs it.
int editFor(const Dataset* ds)
{
    // With no edit under way, every dataset follows whoever runs it.
    if (!ds || registry().edits.isEmpty()) return 0;
    if (const Edit* e = editOf(ds)) return e->id;
    const auto it = registry().owners.constFind(ds);
    if (it == registry().owners.constEnd()) return 0;
    for (const QPointer<Dataset>& record : it.value())
        if (const Edit* e = editOf(record)) return e->id;
    // Every record the dataset belongs to is known, but none of them is being edited: -1 tells the
    // caller to push "no edit".
    return -1;
}

void push(int id) { registry().context.append(id); }
void pop()
{
    // Popping an empty stack does nothing.
    if (!registry().context.isEmpty()) registry().context.removeLast();
}

} // namespace

// ---------------------------------------------------------------- RecordEdit

void RecordEdit::declareRecord(Dataset* record)
{
    // A null record or one already declared is ignored. The destroyed handler removes the pointer
    // before it can dangle.
    if (!record || registry().records.contains(record)) return;
    registry().records.insert(record);
    QObject::connect(record, &QObject::destroyed, [record] { registry().records.remove(record); });
}

void RecordEdit::belongsTo(Dataset* rows, const QList<Dataset*>& records)
{
    if (!rows) return;
    QVector<QPointer<Dataset>> list;
    for (Dataset* r : records)
        if (r) list << r;
    // Replaces any list given before for the same rows. Null records are left out.
    registry().owners.insert(rows, list);
    QObject::connect(rows, &QObject::destroyed, [rows] { registry().owners.remove(rows); });
}

const Dataset* RecordEdit::recordOf(const Dataset* ds)
{
    int id = editFor(ds);
    // A dataset with no records of its own takes the current edit. A -1 from editFor() gives no
    // record.
    if (id == 0) id = currentEdit();
    const Edit* e = id > 0 ? editById(id) : nullptr;
    return e ? e->record.data() : nullptr;
}

bool RecordEdit::wroteWithin(const Dataset* record)
{
    const Edit* e = editOf(record);
    return e && e->wrote;
}

void RecordEdit::setLockingColumns(const QString& table, const QStringList& columns)
{
    // Tables are keyed in lower case, so the lookup ignores case.
    registry().locking.insert(table.toLower(), columns);
}

QStringList RecordEdit::lockingColumns(const QString& table) { return registry().locking.value(table.toLower()); }

void RecordEdit::describeRows(const QString& table, const std::function<QString(const QVariantMap&)>& name, bool feminine,
                              const QHash<QString, QString>& captions)
{
    // The name function and gender replace what was set before. Captions are merged, keyed by
    // lower-cased column.
    Naming& n = registry().naming[table.toLower()];
    n.name = name;
    n.feminine = feminine;
    for (auto it = captions.constBegin(); it != captions.constEnd(); ++it) n.captions.insert(it.key().toLower(), it.value());
}

RecordEdit::RowName RecordEdit::rowName(const QString& table, const QVariantMap& row, const QString& keyColumn)
{
    const Naming n = registry().naming.value(table.toLower());
    if (n.name) {
        QVariantMap folded;
        // The name function sees upper-cased column names, whatever case the row uses.
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) folded.insert(it.key().toUpper(), it.value());
        const QString named = n.name(folded);
        if (!named.isEmpty()) return {named, n.feminine};
    }
    if (!keyColumn.isEmpty())
        for (auto it = row.constBegin(); it != row.constEnd(); ++it)
            if (it.key().compare(keyColumn, Qt::CaseInsensitive) == 0)
                return {QStringLiteral("l'enregistrement %1 %2 de la table %3").arg(keyColumn.toUpper(), it.value().toString(), table),
                        false};
    return {QStringLiteral("l'enregistrement de la table %1").arg(table), false};
}

QString RecordEdit::shown(const QVariant& value, bool boolean)
{
    const QString text = DatasetValue::text(value);
    // A null or empty value reads "(vide)". A boolean, declared or stored, reads « oui » or « non
    // ».
    if (value.isNull() || text.isEmpty()) return QStringLiteral("(vide)");
    if (boolean || value.type() == QVariant::Bool)
        return QStringLiteral("« %1 »").arg(DatasetValue::truth(value) ? QStringLiteral("oui") : QStringLiteral("non"));
    return QStringLiteral("« %1 »").arg(text);
}

QString RecordEdit::caption(const QString& table, const QString& column)
{
    const QString c = registry().naming.value(table.toLower()).captions.value(column.toLower());
    if (!c.isEmpty()) return c;
    // Otherwise the caption the user reads beside the box that shows the column on a sheet.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (const QWidget* window : QApplication::topLevelWidgets())
            for (const FieldLink* link : window->findChildren<FieldLink*>()) {
                if (!link->dataset() || link->fieldName().compare(column, Qt::CaseInsensitive) != 0 ||
                    link->dataset()->updateTable().compare(table, Qt::CaseInsensitive) != 0)
                    continue;
                const QString shown = link->caption().trimmed();
                if (!shown.isEmpty()) return shown;
            }
    // With no caption found, the column's name in capitals is used.
    return column.toUpper();
}

RecordEdit::Within::Within(const Dataset* record)
{
    const Edit* e = editOf(record);
    // A record that is not being edited pushes nothing, and the destructor then pops nothing.
    if (!e) return;
    push(e->id);
    pushed_ = true;
}

RecordEdit::Within::~Within()
{
    if (pushed_) pop();
}

RecordEdit::Outside::Outside(const QSqlDatabase& db) : connection_(db.connectionName())
{
    // A counter per connection, so Outside scopes can nest. The last one to end removes the entry.
    ++registry().outside[connection_];
}

RecordEdit::Outside::~Outside()
{
    if (--registry().outside[connection_] <= 0) registry().outside.remove(connection_);
}

void RecordEdit::takeAlong(const QSqlDatabase& companion, const QSqlDatabase& records)
{
    QStringList& list = registry().companions[records.connectionName()];
    // A companion is listed once per records connection.
    if (!list.contains(companion.connectionName())) list.append(companion.connectionName());
}

void RecordEdit::whenSaved(const QSqlDatabase& db, const std::function<void()>& work)
{
    Edit* e = editById(currentEdit());
    // With no current edit, or a connection that is neither the edit's base nor one of its
    // companions, the work runs at once.
    if (!e || (e->base != db.connectionName() && !registry().companions.value(e->base).contains(db.connectionName()))) {
        work();
        return;
    }
    e->onSave.append(work);
}

bool RecordEdit::isHeld(const QSqlDatabase& db)
{
    const Edit* e = editById(currentEdit());
    // An open Outside scope on the connection overrides the edit.
    if (!e || registry().outside.value(db.connectionName()) > 0) return false;
    return e->base == db.connectionName() || registry().companions.value(e->base).contains(db.connectionName());
}

bool RecordEdit::readyToSave(const QSqlDatabase& db, QString* why) { return EditRouting::readyToSave(db, why); }

// ---------------------------------------------------------------- the dataset layer's side

namespace DatasetImpl {

bool beginEdit(Dataset* record)
{
    Registry& r = registry();
    // Only a declared record can start an edit. A record already being edited keeps its edit and
    // returns true. An undeclared record returns false.
    if (!r.records.contains(record) || editOf(record)) return editOf(record) != nullptr;
    Edit e;
    // Ids start at 1, so 0 (none) and -1 (no edit) never name an edit.
    e.id = ++r.lastId;
    e.record = record;
    e.base = record->database().connectionName();
    r.edits.append(e);
    return true;
}

bool inEdit(const Dataset* record) { return editOf(record) != nullptr; }

void dropEdit(Dataset* record, bool rereadRows)
{
    Edit* e = editOf(record);
    if (!e) return;
    // A copy is taken because endEdit() removes the edit from the vector, which would leave e
    // pointing at nothing.
    const Edit gone = *e;
    endEdit(gone.id);
    // Nothing of it ever reached the database: its pending rows go, and its datasets read theirs again.
    QStringList bases{gone.base};
    // The pending rows are dropped on the edit connections of the base and of each companion.
    bases += registry().companions.value(gone.base);
    for (const QString& base : bases) {
        const QSqlDatabase edit = EditOverlay::connectionOf(base);
        if (!edit.isValid()) continue;
        try {
            EditOverlay::forget(edit, gone.id);
        } catch (const DatasetError&) {
            // a server connection lost took them already
        }
    }
    // The record itself is skipped when the datasets read again.
    if (rereadRows) reread(rowsOf(gone), gone.record);
}

EditScope::EditScope(const Dataset* ds)
{
    const int id = editFor(ds);
    // With 0, nothing is pushed and the dataset follows the edit already current. A -1 pushes 0,
    // so its work goes with no edit.
    if (id == 0) return;
    push(id < 0 ? 0 : id);
    pushed_ = true;
}

EditScope::~EditScope()
{
    if (pushed_) pop();
}

void wroteInEdit(Dataset* ds)
{
    Edit* e = editById(currentEdit());
    // The record itself is not counted among the edit's writers, and no dataset is added twice.
    if (e && ds != e->record && !e->writers.contains(ds)) e->writers << ds;
}

} // namespace DatasetImpl
