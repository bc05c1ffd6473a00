// Reading a result into memory, the cursor, the filter, calculated fields and the edit buffer.
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

#include "platform/DatasetPrivate.h"
#include "platform/DatasetReader.h"
#include "platform/DatasetValue.h"
#include "platform/NameOrder.h"

using namespace DatasetImpl;

// Runs one event handler; true when there is none or it returns. A SilentAbort gives false and,
// when the handler changed the edit buffer, puts back the buffer, the assigned flags and the
// modified flag as they were before the call, then recomputes calculated fields and signals the
// row. Any other exception goes on to the caller.
bool Dataset::Private::fire(const Event& event)
{
    if (!event) return true;
    EditScope scope(q);
    const QVector<QVariant> savedBuffer = buffer;  // shared, copied only if the event writes
    const QVector<bool> savedAssigned = assigned;
    const bool savedModified = modified;
    try {
        event(*q);
    } catch (const SilentAbort&) {
        if (editing() && buffer != savedBuffer) {
            buffer = savedBuffer;
            assigned = savedAssigned;
            modified = savedModified;
            calc(buffer.data());
            touched();
            signalRow();
        }
        return false;
    }
    return true;
}

// Empty when there is no active lookup dataset, when the key field is unknown or when the row's
// key is null. Otherwise it asks the lookup dataset for resultField in the row whose
// lookupKeyField equals this row's key.
QVariant Dataset::Private::lookupValue(const FieldDef& f, const QVariant* row) const
{
    if (!f.lookupDataset || !f.lookupDataset->active()) return {};
    const int key = byName.value(f.keyField.toCaseFolded(), -1);
    if (key < 0 || DatasetValue::isNull(row[key])) return {};
    return f.lookupDataset->lookup(f.lookupKeyField, row[key], f.resultField);
}

// Each index name must be a plain name, or the whole text is refused. For example, indexFields
// "Name; Code" gives "... ORDER BY Name, Code", with each name passed through NameOrder::by when
// indexAsNames is set.
QString Dataset::Private::sqlText() const
{
    if (table.isEmpty()) return sql;
    QString text = QStringLiteral("SELECT * FROM ") + DatasetSql::quoteTable(db, table);
    const QStringList order = indexFields.split(';', Qt::SkipEmptyParts);
    if (!order.isEmpty()) {
        QStringList names;
        for (const QString& name : order) {
            if (!DatasetSql::isPlainName(name.trimmed()))
                throw DatasetError(QStringLiteral("Le champ d'index « %1 » n'est pas valide.").arg(name));
            names << (indexAsNames ? NameOrder::by(name.trimmed()) : name.trimmed());
        }
        text += QStringLiteral(" ORDER BY ") + names.join(QStringLiteral(", "));
    }
    return text;
}

// Clears the calculated cells, then runs onCalcFields with probe set to row and inCalc set, so
// setValue writes into that row. Restore puts both back afterwards. inCalc stops a calc started
// from inside the handler. A SilentAbort keeps what was written before it.
void Dataset::Private::calc(QVariant* row)
{
    if (!hasCalc || !q->onCalcFields || inCalc) return;
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).kind == FieldKind::Calculated) row[i] = QVariant();
    Restore<QVariant*> p(probe, row);
    Restore<bool> c(inCalc, true);
    try {
        q->onCalcFields(*q);
    } catch (const SilentAbort&) {
    }
}

// Names are matched case-folded. A qualified name such as "t.code" falls back to "code" when the
// whole name is no field; -1 means unknown.
void Dataset::Private::bindFilter()
{
    if (!filter) return;
    filter->bind([this](const QString& name) {
        int i = byName.value(name.toCaseFolded(), -1);
        if (i < 0 && name.contains('.')) i = byName.value(name.section('.', -1).toCaseFolded(), -1);
        return i;
    }, [this](int i) { return fields.at(i).boolean; });
}

// visible holds physical row indexes in order. When filtering is on, a row stays only if both the
// filter expression and onFilterRecord accept it. The callback reads the row through probe.
void Dataset::Private::rebuildVisible()
{
    visible.clear();
    visible.reserve(rows.size());
    const bool useFilter = filtered && filter && !filter->isEmpty();
    const bool useCallback = filtered && q->onFilterRecord;
    for (int p = 0; p < rows.size(); ++p) {
        if (useFilter && !filter->matches(rows.row(p), rows.width())) continue;
        if (useCallback) {
            Restore<QVariant*> guard(probe, rows.row(p));
            if (!q->onFilterRecord(*q)) continue;
        }
        visible.append(p);
    }
    touched();
}

// The fields, names and rows are built in locals and assigned only after every check and readRows
// have succeeded. A throw therefore leaves the previous result in place. Repeated column names get
// suffixes: two "code" columns become "code" and "code_1".
void Dataset::Private::load()
{
    EditScope scope(q);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    DatasetSql::run(query, sqlText(), params);
    const QSqlRecord record = query.record();
    QVector<FieldDef> newFields;
    QHash<QString, int> newNames;
    const bool pg = postgres();
    for (int i = 0; i < record.count(); ++i) {
        FieldDef f;
        f.name = record.fieldName(i);
        for (int n = 1; newNames.contains(f.name.toCaseFolded()); ++n)
            f.name = record.fieldName(i) + '_' + QString::number(n);
        f.type = record.field(i).type();
        // SQLite's driver calls every declared type it does not know "String"
        if (!pg && f.type == QVariant::String) f.type = QVariant::Invalid;
        f.boolean = f.type == QVariant::Bool || booleanNames.contains(f.name.toCaseFolded());
        if (!f.boolean && dateNames.contains(f.name.toCaseFolded())) f.type = QVariant::Date;
        newNames.insert(f.name.toCaseFolded(), newFields.size());
        newFields.append(f);
    }
    // Only the result's own columns are read. Extra fields' cells stay empty until calc fills the
    // calculated ones.
    const int dataCount = newFields.size();
    bool calcFields = false;
    for (const FieldDef& f : extra) {
        if (newNames.contains(f.name.toCaseFolded()))
            throw DatasetError(QStringLiteral("Le champ %1 de l'ensemble de données %2 existe déjà.").arg(f.name, label()));
        newNames.insert(f.name.toCaseFolded(), newFields.size());
        newFields.append(f);
        calcFields = calcFields || f.kind == FieldKind::Calculated;
    }
    RowStore newRows;
    newRows.reset(newFields.size());
    readRows(query, dataCount, newRows);
    query.finish();

    fields = std::move(newFields);
    byName = std::move(newNames);
    asAsked.clear();
    rows = std::move(newRows);
    ids.resize(rows.size());
    // Row ids come from nextId, which goes on rising across reloads, so a reloaded row never gets
    // an id given out before.
    for (int i = 0; i < rows.size(); ++i) ids[i] = nextId++;
    hasCalc = calcFields;
    forgetTable();
    buffer.clear();
    original.clear();
    if (hasCalc && q->onCalcFields)
        for (int i = 0; i < rows.size(); ++i) calc(rows.row(i));
    bindFilter();
    rebuildVisible();
}

// While fields are being calculated, only calculated fields may be set, and they go straight into
// the probed row. Otherwise the dataset must be editing. A lookup field is set backwards: the
// lookup dataset finds the key whose result is value, and that key field is set instead. Inside
// onNewRecord, modified stays false.
void Dataset::Private::setValue(int column, const QVariant& value)
{
    if (column < 0 || column >= fields.size())
        throw DatasetError(QStringLiteral("Champ inconnu dans l'ensemble de données %1.").arg(label()));
    const FieldDef& f = fields.at(column);
    if (inCalc && probe) {
        if (f.kind != FieldKind::Calculated)
            throw DatasetError(QStringLiteral("Le champ %1 ne peut pas être modifié pendant le calcul des champs.").arg(f.name));
        probe[column] = value;
        return;
    }
    if (!editing())
        throw DatasetError(QStringLiteral("L'ensemble de données %1 n'est pas en mode modification ou insertion : "
                                          "le champ %2 ne peut pas être modifié.").arg(label(), f.name));
    if (f.kind == FieldKind::Lookup) {
        // a lookup field is set through its key: the key whose result is the value
        const int key = byName.value(f.keyField.toCaseFolded(), -1);
        const QVariant k = f.lookupDataset ? f.lookupDataset->lookup(f.resultField, value, f.lookupKeyField) : QVariant();
        if (key >= 0) setValue(key, k);
        return;
    }
    if (f.kind == FieldKind::Data) loadTable();
    buffer[column] = f.kind == FieldKind::Data ? coerce(fields.at(column), value) : value;
    assigned[column] = true;
    if (!inNewRecord) modified = true;
    touchedColumn(column);
    if (f.kind == FieldKind::Data) {
        calc(buffer.data());
        touchedCalculated();
    }
    signalRow();
}

// A modified edit is posted, any other is cancelled. True only when the dataset has left edit
// mode.
bool Dataset::Private::checkBrowseMode()
{
    if (!editing()) return true;
    if (q->isModified()) return q->post();
    q->cancel();
    return !editing();
}

// A refused beforeScroll leaves the cursor where it was. afterScroll's answer is ignored.
bool Dataset::Private::scrollTo(int position, bool atEof, bool atBof)
{
    if (!checkBrowseMode()) return false;
    if (!fire(q->beforeScroll)) return false;
    cur = position;
    eof = atEof;
    bof = atBof;
    fire(q->afterScroll);
    signalCurrent();
    return true;
}

// Gives the visible position of the first row whose key matches. Indexes are cached per column and
// case mode, in slot 2*column, plus one when case-insensitive. Only the first position of each key
// is kept, so duplicates give the earliest row.
int Dataset::Private::find(int column, const QVariant& value, bool caseInsensitive) const
{
    if (visible.isEmpty()) return -1;
    const QString wanted = DatasetValue::key(value, caseInsensitive);
    if (fields.at(column).kind == FieldKind::Lookup) {  // follows another dataset: not kept
        for (int pos = 0; pos < visible.size(); ++pos)
            if (DatasetValue::key(valueIn(rowAt(pos), column), caseInsensitive) == wanted) return pos;
        return -1;
    }
    QHash<QString, int>& index = indexes[2 * column + (caseInsensitive ? 1 : 0)];
    if (index.isEmpty()) {
        index.reserve(visible.size());
        for (int pos = 0; pos < visible.size(); ++pos) {
            const QString k = DatasetValue::key(rowAt(pos)[column], caseInsensitive);
            if (!index.contains(k)) index.insert(k, pos);
        }
    }
    return index.value(wanted, -1);
}

// Physical indexes at or after the new row shift up one. For example, visible [0,2,3] with
// physical 2 inserted at position 1 becomes [0,3,4], then [0,2,3,4].
void Dataset::Private::insertPhysical(int physical, int position)
{
    rows.insert(physical);
    ids.insert(physical, nextId++);
    for (int& p : visible)
        if (p >= physical) ++p;
    visible.insert(position, physical);
    touched();
}

// Mirrors insertPhysical: visible [0,2,3,4] without physical 2 becomes [0,3,4], then [0,2,3]. A
// row hidden by the filter is only shifted out.
void Dataset::Private::removePhysical(int physical)
{
    rows.remove(physical);
    ids.remove(physical);
    const auto it = std::find(visible.begin(), visible.end(), physical);
    if (it != visible.end()) visible.erase(it);
    for (int& p : visible)
        if (p > physical) --p;
    touched();
}

bool Dataset::Private::startInsert(bool atEnd)
{
    requireActive();
    if (!checkBrowseMode()) return false;
    if (!fire(q->beforeInsert)) return false;
    if (!fire(q->beforeScroll)) return false;
    // What the new row's rules write (its texts row...) belongs to its edit already.
    holding = beginEdit(q);
    EditScope scope(q);
    const int returnTo = cur;
    // An empty dataset, or atEnd, appends after the last visible row. Otherwise the new row goes
    // before the current one, at the physical place of that visible row, or at the end of the
    // store when there is none.
    const int position = atEnd || count() == 0 ? count() : cur;
    const int physical = position < count() ? visible.at(position) : rows.size();
    insertPhysical(physical, position);
    buffer = QVector<QVariant>(fields.size());
    original.clear();
    assigned = QVector<bool>(fields.size(), false);
    modified = false;
    insertReturn = returnTo;
    cur = position;
    eof = bof = false;
    setState(State::Insert);
    // Any exception from onNewRecord or calc undoes the insert. A SilentAbort then returns false,
    // and any other exception is thrown again to the caller.
    try {
        Restore<bool> guard(inNewRecord, true);
        if (q->onNewRecord) q->onNewRecord(*q);
        calc(buffer.data());
    } catch (...) {
        if (holding) {
            holding = false;
            dropEdit(q);
        }
        // a rule refused the new row: it goes away as if never inserted
        removePhysical(physical);
        cur = returnTo;
        endEdit();
        eof = count() == 0;
        bof = count() == 0;
        signalData();
        try {
            throw;
        } catch (const SilentAbort&) {
            return false;
        }
    }
    signalData();
    fire(q->afterInsert);
    fire(q->afterScroll);
    signalCurrent();
    return true;
}

// Every column assigned during the edit, and the calculated ones, is signalled before the buffer
// is cleared, so views see the final values; then the state returns to Browse.
void Dataset::Private::endEdit()
{
    for (int i = 0; i < assigned.size(); ++i)
        if (assigned.at(i)) touchedColumn(i);
    touchedCalculated();
    buffer.clear();
    original.clear();
    assigned.clear();
    modified = false;
    setState(State::Browse);
}
