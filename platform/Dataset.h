#pragma once
// The dataset layer: a buffered result set over QtSql with the navigation, editing and event
// protocol that the record rules and windows use.
//
//   Dataset ds(db);                       // db: a QSqlDatabase (SQLite or PostgreSQL)
//   ds.setSql("Select * from inf_pres WHERE No_presc = :Pno_presc");
//   ds.setParam("Pno_presc", number);
//   ds.open();
//   for (ds.first(); !ds.eof(); ds.next()) ds.field("NO_PRESC").asString();
//   ds.edit(); ds.field("NOM_P").setValue("x"); ds.post();
//
// Rows are read into memory when the dataset opens. A post writes only the changed columns of the
// current row (only the update table's columns: the first table of the FROM clause unless
// setUpdateTable names another), finding the row by that table's primary key, or by all its former
// values when it has none; an insert reads an autoincrement key back. Values are always bound.
// Before-events and onNewRecord may throw SilentAbort: the operation is cancelled, the dataset (edit
// buffer included) is left as it was before it, and the operation answers false. An abort in an
// after-event comes once the work is done and is ignored. Database errors throw DatasetError with
// the engine's message; a failed post leaves the dataset editing with its values.
// As data-aware controls expect, moving the cursor posts a modified edit first (and drops an
// inserted row nobody changed after onNewRecord), and edit() on an empty dataset inserts.
// Yes/no columns are SMALLINT 0/1 (any nonzero reads as true); dates are DATE on PostgreSQL and
// "yyyy-MM-dd" text on SQLite, read with asDate and written with setValue(QDate) on both.
#include <QDate>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/TypedInput.h"

// Thrown by an event handler to cancel the operation without any message (the rule has shown its
// own message, if any).
struct SilentAbort {};

class DatasetError : public std::runtime_error {
public:
    explicit DatasetError(const QString& message, const QString& engineCode = QString())
        : std::runtime_error(message.toStdString()), text(message), code(engineCode)
    {
    }
    QString text;
    QString code; // the engine's error code when the engine refused (SQLSTATE on the server)
};

class Dataset;

// Access to one column of the current row (or of the edit buffer while editing/inserting).
class Field {
public:
    Field(Dataset* ds, int index) : ds_(ds), index_(index) {}
    bool isValid() const { return ds_ && index_ >= 0; }
    QString name() const;
    QVariant value() const;
    QString asString() const;      // null → ""; numbers in the program's format; dates yyyy-MM-dd
    double asFloat() const;        // null or non-numeric → 0
    qlonglong asInteger() const;
    QDate asDate() const;          // null → invalid date
    bool asBoolean() const;        // nonzero / "true" / "-1" → true
    bool isNull() const;
    // Only while the dataset is in Edit or Insert state (or for calculated fields inside
    // onCalcFields); throws DatasetError otherwise.
    void setValue(const QVariant& value) const;
    // What the user typed into an editor of the field (a box, a grid cell): a column of figures
    // reads it by its rule (Dataset::setFigureFields), any other as setValue reads a text.
    void setTypedText(const QString& typed) const;
    void clear() const { setValue(QVariant()); }
    Field& operator=(const QVariant&) = delete;
private:
    Dataset* ds_;
    int index_;
};

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Event = std::function<void(Dataset&)>;
    using Bookmark = qlonglong; // stable for the life of the opened result

    explicit Dataset(const QSqlDatabase& db = QSqlDatabase(), const QString& name = QString(),
                     QObject* parent = nullptr);
    ~Dataset() override;

    // --- definition ---
    QString name() const { return objectName(); }
    void setDatabase(const QSqlDatabase& db);
    QSqlDatabase database() const;
    // A table name (optionally with an ORDER BY index field via setIndexFieldNames) or SQL text.
    void setTableName(const QString& table);
    void setSql(const QString& sql);
    QString sql() const;
    QString tableName() const;
    void setUpdateTable(const QString& table);
    QString updateTable() const;
    // Order of a table dataset ("CODE_ACT" or "NOM_PROD;NO_ACT"); reopens when active. With
    // asNames, text fields of names in the order French readers expect (NameOrder).
    void setIndexFieldNames(const QString& fields, bool asNames = false);
    void setParam(const QString& name, const QVariant& value); // name without ':'
    QVariant param(const QString& name) const;
    void clearParams();

    // Calculated and lookup fields, computed by onCalcFields / the lookup dataset, never posted.
    void addCalculatedField(const QString& name, QVariant::Type type = QVariant::String);
    // value of resultField in lookupDataset where lookupKeyField = this row's keyField
    void addLookupField(const QString& name, Dataset* lookupDataset, const QString& lookupKeyField,
                        const QString& keyField, const QString& resultField);
    // Yes/no columns stored as SMALLINT 0/1: written as 1/0, shown as check boxes, compared by truth
    // in filters. Columns the database declares Boolean are Boolean without being named here.
    void setBooleanFields(const QStringList& names);
    // Date columns the engine keeps as text (yyyy-MM-dd on SQLite): read and written as dates, a
    // typed text read as a date. Columns the database declares DATE are dates without being named.
    void setDateFields(const QStringList& names);
    // Columns of figures, whatever their type (a text column of counts or percents included), with
    // the rule each is read by: what is typed into one (Field::setTypedText, as every box and grid
    // cell writes) is read by TypedInput::figure and refused with its French reason otherwise; a
    // text column receives the figure with a point ("1 250,5" gives "1250.5"), no wider than the
    // column. Values the program copies or computes are kept as they are.
    void setFigureFields(const QHash<QString, TypedInput::Figure>& rules);
    std::optional<TypedInput::Figure> figureRule(int index) const;
    // Columns whose change by another workstation since the row was read refuses any save of the
    // row, even one that leaves them alone (a works line invoiced meanwhile).
    void setGuardedFields(const QStringList& names);

    // --- life cycle ---
    void open();             // throws DatasetError
    void close();
    // Closes, takes a new statement and only these parameters (names without ':'), and opens.
    void reopen(const QString& sql, const QVariantMap& params);
    bool active() const { return state_ != State::Inactive; }
    void refresh();          // re-runs the SQL, keeps the position by primary key when possible
    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }

    // --- navigation ---
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);
    bool eof() const;
    bool bof() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;   // of the rows visible through the filter
    int recNo() const;         // 0-based position among visible rows, -1 when empty
    void setRecNo(int position);
    bool locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive = false,
                bool partialKey = false);
    bool locate(const QString& field, const QVariant& value, bool caseInsensitive = false)
    {
        return locate(QStringList{field}, QVariantList{value}, caseInsensitive);
    }
    QVariant lookup(const QString& keyField, const QVariant& key, const QString& resultField) const;
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const;
    void gotoBookmark(Bookmark bookmark);

    // --- fields ---
    int fieldCount() const;
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const;              // case-insensitive, -1 when absent
    Field field(const QString& name);                       // throws DatasetError when absent
    Field field(int index);
    Field fieldByName(const QString& name) { return field(name); }
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    QVariant value(const QString& name) const;              // of the current row / edit buffer
    QVariant valueAt(int row, int column) const;            // visible row, any column
    bool isModified(const QString& name) const;             // changed in the current edit
    bool isModified() const;                                // any field set since edit/insert
    // Known type of a column: Bool, Int, LongLong, Double, Date, DateTime, String, ByteArray or
    // Invalid (untyped).
    QVariant::Type fieldType(int index) const;
    bool isBooleanField(int index) const;
    // Characters the update table's text column holds (its declared width); 0 when unknown or
    // not text. An editor of the field holds no more.
    int fieldWidth(int index) const;
    bool isCalculatedField(int index) const;                // calculated or lookup: never posted
    QVariant oldValue(const QString& name) const;           // value before the current edit

    // --- editing (false when an event aborted) ---
    bool edit();
    bool append();
    bool insert();
    bool post();
    void cancel();
    bool deleteRecord();
    bool remove() { return deleteRecord(); }

    // --- filters ---
    // A simple filter text: conditions "FIELD = value", "<>", "<", ">", "<=", ">=", "LIKE",
    // joined by AND / OR; values quoted with ' or numbers.
    void setFilter(const QString& filter);
    QString filter() const;
    void setFiltered(bool filtered);
    bool filtered() const;
    std::function<bool(Dataset&)> onFilterRecord;   // used when filtered; true keeps the row

    // --- controls ---
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // --- events ---
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, onNewRecord;
    Event beforeEdit, afterEdit;
    Event beforePost, afterPost;
    // Fired after beforePost, inside the transaction that writes the row (on SQLite one that
    // holds the write lock from its start): for a rule that must read and write at one moment,
    // such as a number another workstation may have taken since it was prepared. It may change
    // the edit buffer or throw SilentAbort; messages shown here would hold the transaction open.
    Event beforeWrite;
    // Asked when the save of a new record was refused: whether a key the rules gave it was taken
    // by another workstation meanwhile (at the very instant of the save). True runs the save once
    // more from beforePost, whose rules give it a free key and carry its rows over to it.
    std::function<bool(Dataset&)> keyTakenMeanwhile;
    Event beforeDelete, afterDelete;
    Event beforeCancel, afterCancel;
    Event beforeScroll, afterScroll;
    Event onCalcFields;

signals:
    // For models and field links (not emitted while controls are disabled, except stateChanged).
    void dataChanged();               // rows added, removed, reloaded or a row's values changed
    void rowChanged(int recNo);       // the values of one visible row changed (edit buffer, post)
    void currentChanged(int recNo);   // after scroll
    void stateChanged(Dataset::State state);

private:
    bool postOnce();
    friend class Field;
    friend struct DatasetAccess;
    struct Private;
    std::unique_ptr<Private> d;
    State state_ = State::Inactive;
};

// The current row's value as text in the program's formats (DatasetValue::text), or "" when there
// is no dataset, it is closed or empty, or it has no such column: what a command reads to know
// which record it works on.
QString currentText(const Dataset* ds, const QString& field);

// Executes one statement with named parameters bound (":Name" with values[Name]); throws
// DatasetError. Answers the number of rows affected.
int execSql(const QSqlDatabase& db, const QString& sql, const QVariantMap& values = {});
// First column of the first row, or an invalid QVariant.
QVariant queryValue(const QSqlDatabase& db, const QString& sql, const QVariantMap& values = {});

// All-or-nothing work: commits when fn returns, rolls back when it throws (and rethrows).
// Nested calls join the outer transaction.
void inTransaction(const QSqlDatabase& db, const std::function<void()>& fn);

// inTransaction for short work on shared counters, which several workstations run at once: when
// the engine refuses the transaction only because of them (a deadlock or a serialization failure
// on the server, a database still locked on SQLite), the whole of fn runs again in a new
// transaction, a few times, before a French message tells the user. fn must write nothing but
// through the transaction, so that running it again is harmless. Nested in an open transaction,
// it joins it and retries nothing (the outer transaction died with the refusal).
void inRetriedTransaction(const QSqlDatabase& db, const std::function<void()>& fn);
// How many transactions this process ran again so far (each new attempt counts once).
int contentionRetries();
// Whether the engine's refusal is one that running the transaction again may overcome.
bool isContention(const DatasetError& error);
