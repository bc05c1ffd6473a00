#pragma once
// The inner state of a dataset, shared by the files that implement it: Dataset.cpp (the public
// operations), DatasetRows.cpp (reading, the cursor and the edit buffer) and DatasetWrite.cpp (the
// update table and the statements that post).
#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "platform/Dataset.h"
#include "platform/DatasetFilter.h"
#include "platform/DatasetRowStore.h"
#include "platform/DatasetSql.h"
#include "platform/RecordEdit.h"

namespace DatasetImpl {

enum class FieldKind { Data, Calculated, Lookup };

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Data;
    QVariant::Type type = QVariant::Invalid;
    bool boolean = false;
    int width = 0;        // characters a text column holds; 0 when the table does not say
    QString tableColumn;  // the update table's column it is posted to; empty: never posted
    // lookup fields
    QPointer<Dataset> lookupDataset;
    QString lookupKeyField, keyField, resultField;
};

// Sets a member for the length of a scope, whatever the way out.
template <typename T>
struct Restore {
    T& ref;
    T saved;
    Restore(T& r, T value) : ref(r), saved(r) { ref = value; }
    ~Restore() { ref = saved; }
};

// Transactions (DatasetTransactions.cpp): units of work are kept by base connection (depthOf, 0:
// none); each begins its transaction on a connection at its first statement there (beforeStatement:
// the base, or its edit connection), with the write lock on SQLite's base; beginOn, commitOn and
// rollbackOn act on one connection; transactionOpen tells whether one is open on it.
int depthOf(const QString& connection);
bool transactionOpen(const QString& connection);
void beforeStatement(const QSqlDatabase& conn);
void beginOn(QSqlDatabase conn);
void endedOn(const QSqlDatabase& conn);
void rollbackOn(QSqlDatabase conn);
void commitOn(QSqlDatabase conn);
// A statement whose failure leaves nothing to do but go on (ending what already ended).
void quietly(const QSqlDatabase& db, const QString& sql);

// A record's edit (RecordEdit, HeldEdits.cpp). beginEdit starts the edit of a declared record and
// answers whether it did; saveEdit is its Save: check reads the record as stored (refusing when it
// is gone or locked), then its pending rows and write (its own row) go to the database in one
// transaction; dropEdit is its Cancel (the datasets that wrote within it read their rows again).
bool beginEdit(Dataset* record);
bool inEdit(const Dataset* record);
void saveEdit(Dataset* record, const std::function<void()>& check, const std::function<void()>& write);
void dropEdit(Dataset* record, bool reread = true);
// What a dataset reads and writes for the length of this scope goes with the edit it belongs to.
class EditScope {
public:
    explicit EditScope(const Dataset* ds);
    ~EditScope();
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;
private:
    bool pushed_ = false;
};
// A dataset wrote within the edit under way: it reads its rows again when that edit is cancelled.
void wroteInEdit(Dataset* ds);
// The row ds has open for a change on table (its edit state), as a command's check watches it: its
// key columns and values, the columns the user changed and its locking ones, and how messages name
// it. False when ds has no such row open.
struct OpenRow {
    QStringList keyColumns;
    QVariantList keys;
    QStringList columns;
    RecordEdit::RowName name;
};
bool openRow(Dataset* ds, const QString& table, OpenRow* row);

} // namespace DatasetImpl

// The edits' side of the dataset layer reaches a dataset's inner state through here.
struct DatasetAccess {
    static Dataset::Private& of(Dataset& ds) { return *ds.d; }
};

struct Dataset::Private {
    using FieldDef = DatasetImpl::FieldDef;

    Dataset* q;
    QSqlDatabase db;
    QString sql, table, updateTable, indexFields;
    bool indexAsNames = false;
    QVariantMap params;
    QVector<FieldDef> extra;     // calculated and lookup fields, kept across openings
    QStringList booleanNames;    // folded
    QStringList dateNames;       // folded
    QHash<QString, TypedInput::Figure> figures;  // folded name → rule

    // the opened result
    QVector<FieldDef> fields;
    QHash<QString, int> byName;  // folded name → index
    // name as a caller spelled it → index (or -1): callers spell a name the same way each time,
    // and folding it costs more than the look-up; emptied with byName
    mutable QHash<QString, int> asAsked;
    DatasetImpl::RowStore rows;  // fields.size() cells a row
    QVector<Bookmark> ids;
    Bookmark nextId = 1;
    QVector<int> visible;        // physical rows seen through the filter, ascending
    int cur = -1;
    bool eof = true, bof = true;

    // editing
    QVector<QVariant> buffer, original;
    QVector<bool> assigned;
    bool modified = false;
    bool inNewRecord = false;
    int insertReturn = -1;
    bool holding = false;  // this record's edit keeps the rows written meanwhile (RecordEdit)

    // filter
    QString filterText;
    std::unique_ptr<DatasetFilter> filter;
    bool filtered = false;
    int disabled = 0;

    // onCalcFields and onFilterRecord read (and calculated fields write) this row instead of the
    // current one
    QVariant* probe = nullptr;
    bool inCalc = false;
    bool hasCalc = false;

    // the update table, read when first needed after each opening
    bool tableLoaded = false;
    QString tableResolved;
    bool tableFound = false;
    QVector<int> keyFields;      // field indexes of the primary key; empty: rows found by all values
    bool autoKey = false;
    // The last insert statement, kept prepared while the columns written stay the same (an import
    // posts hundreds of like rows); dropped with the update table.
    std::unique_ptr<QSqlQuery> insertQuery;
    QString insertText;
    QVector<int> insertColumns;  // the fields it writes
    void forgetTable()
    {
        tableLoaded = false;
        insertQuery.reset();
    }

    // locate and lookup: (column * 2 + case-insensitive) → key text → first visible position; an
    // index goes when its column changes, all of them when rows come or go
    mutable QHash<int, QHash<QString, int>> indexes;

    explicit Private(Dataset* owner) : q(owner) {}

    QString label() const { return q->objectName().isEmpty() ? (table.isEmpty() ? tableResolved : table) : q->objectName(); }
    bool postgres() const { return DatasetSql::isPostgres(db); }
    bool editing() const { return q->isEditing(); }
    int count() const { return visible.size(); }
    void touched() { indexes.clear(); }
    void touchedColumn(int column)
    {
        indexes.remove(2 * column);
        indexes.remove(2 * column + 1);
    }
    void touchedCalculated()
    {
        if (!hasCalc) return;
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).kind == DatasetImpl::FieldKind::Calculated) touchedColumn(i);
    }

    void setState(State s)
    {
        if (q->state_ == s) return;
        q->state_ = s;
        emit q->stateChanged(s);
    }
    void signalData()
    {
        if (!disabled) emit q->dataChanged();
    }
    void signalRow()
    {
        if (!disabled) emit q->rowChanged(cur);
    }
    void signalCurrent()
    {
        if (!disabled) emit q->currentChanged(cur);
    }

    // Runs an event; false when it raised the silent abort, the edit buffer then being as it was
    // before the event (a rule may have set fields before refusing).
    bool fire(const Event& event);

    void requireActive() const
    {
        if (!q->active()) throw DatasetError(QStringLiteral("L'ensemble de données %1 n'est pas ouvert.").arg(label()));
    }

    // The cells fields read: the probe, the edit buffer or the current row; nullptr when there is
    // no row (inline: read for every cell). Each holds fields.size() cells.
    const QVariant* currentRow() const
    {
        if (probe) return probe;
        if (editing()) return buffer.constData();
        if (cur < 0 || cur >= visible.size()) return nullptr;
        return rows.row(visible.at(cur));
    }
    // A visible row's cells, the edit buffer for the row being edited.
    const QVariant* rowAt(int position) const
    {
        return (editing() && position == cur) ? buffer.constData() : rows.row(visible.at(position));
    }
    QVariant lookupValue(const FieldDef& f, const QVariant* row) const;
    QVariant valueIn(const QVariant* row, int column) const
    {
        if (column < 0 || column >= fields.size()) return {};
        if (fields.at(column).kind == DatasetImpl::FieldKind::Lookup) return lookupValue(fields.at(column), row);
        return row[column];
    }
    QString sqlText() const;

    void calc(QVariant* row);
    void bindFilter();

    void rebuildVisible();

    // Runs the statement and replaces the rows (nothing changes when it fails).
    void load();

    // Reads the update table's columns and key, and ties the result's columns to them.
    void loadTable();
    void requireTable();

    // WHERE text that finds the row holding these values: by primary key, else the first row with
    // all the same values (rowid / ctid, so that one row only is touched).
    QString rowCondition(const QVector<QVariant>& values, QVariantList* bound) const;
    QString notFound() const;
    // A row refused because a unique key of the table holds its values already: which values, in
    // French, instead of the engine's text; any other error unchanged.
    DatasetError duplicateKey(const DatasetError& error) const;

    // Writes the edit buffer: the changed columns of the row (edit) or the assigned ones (insert).
    void write();
    void writeRow();
    // Updates the row with sets (their values first in values) where the guarded columns still hold
    // their original values; throws DatasetError naming the record when another workstation changed
    // them since they were read, the values it saved then taking the place of those read.
    void update(const QStringList& sets, const QVariantList& values, const QVector<int>& guarded);
    // The row as stored now (found by the key of values), in the layout of a row; false when gone.
    // The row of values' key as stored now, in values' layout; only: the fields read (all the
    // table's when null), the others left as in values. False when no such row is stored.
    bool readStored(const QVector<QVariant>& values, QVector<QVariant>* stored, const QVector<int>* only = nullptr) const;
    // After an insert, the buffer takes the row as the database stored it (its defaults, its forms
    // of the values): the edit that follows compares with what is stored.
    void readBackInserted();
    // "NO_PRESC 0303507230027": the key columns and values of a row.
    QString recordName(const QVector<QVariant>& values) const;
    void deleteRow(const QVector<QVariant>& values);
    // The record as stored now, at its Save: refused when it is gone or its locking columns changed
    // (the fields left alone then show what is stored).
    void checkStored();
    // The row being edited shows what is stored, the values the user set staying; adopt: what is
    // stored becomes what was read.
    void showStored(const QVector<QVariant>& stored, bool adopt);
    // How messages name a row (RecordEdit::describeRows, or by its key).
    RecordEdit::RowName rowName(const QVector<QVariant>& values) const;
    QStringList guardedNames;  // columns another workstation's change to always refuses a save

    QVariant coerce(const FieldDef& f, const QVariant& v, bool typed = false) const;
    // A text written into a column of figures, read by its rule, in the column's type.
    QVariant figure(const FieldDef& f, const QString& typed, const TypedInput::Figure& rule) const;
    // typed: what the user typed, read by the column's figure rule when it has one.
    void setValue(int column, const QVariant& value, bool typed = false);

    // Posts or cancels a pending edit before the cursor moves, as data-aware controls expect.
    bool checkBrowseMode();

    // Moves to a visible position with the scroll events; false when aborted.
    bool scrollTo(int position, bool atEof, bool atBof);

    // Visible position of the first row whose column holds value, -1 when none.
    int find(int column, const QVariant& value, bool caseInsensitive) const;
    void insertPhysical(int physical, int position);

    void removePhysical(int physical);
    bool startInsert(bool atEnd);

    void endEdit();
};

