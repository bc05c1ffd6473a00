/*
 * Implements Dataset, a cursor over rows loaded from a table or an SQL text, with Field handles on
 * the current row and an edit buffer that is saved back to the database. Most definition setters
 * close the dataset first, because they change what a load reads. Visible positions index
 * d->visible, which maps to physical rows in d->rows. Bookmarks are the ids of physical rows, so
 * they can be found again after rows shift. A save runs either inside the record edit the dataset
 * holds (saveEdit) or in a transaction of its own.
 */
#include "platform/Dataset.h"

#include <QRegularExpression>

#include <QRandomGenerator>
#include <QSqlError>
#include <QThread>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/DatasetPrivate.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/EditTexts.h"
#include "platform/Formats.h"
#include "platform/RecordEdit.h"
#include "platform/ServerConnection.h"

using namespace DatasetImpl;

// ---------------------------------------------------------------- Field

QString Field::name() const { return isValid() ? ds_->d->fields.at(index_).name : QString(); }

// With no current row the value is an invalid QVariant, not an error.
QVariant Field::value() const
{
    if (!isValid()) return {};
    const QVariant* row = ds_->d->currentRow();
    return row ? ds_->d->valueIn(row, index_) : QVariant();
}

QString Field::asString() const { return DatasetValue::text(value()); }
double Field::asFloat() const { return DatasetValue::number(value()); }
// Rounds to the nearest integer, half away from zero: 2.5 gives 3 and -2.5 gives -3.
qlonglong Field::asInteger() const { return std::llround(DatasetValue::number(value())); }
QDate Field::asDate() const { return Formats::toDate(value()); }
bool Field::asBoolean() const { return DatasetValue::truth(value()); }
bool Field::isNull() const { return DatasetValue::isNull(value()); }

void Field::setValue(const QVariant& value) const
{
    // Unlike the readers, which return empty values, a write through an invalid field throws.
    if (!isValid()) throw DatasetError(QStringLiteral("Champ inconnu."));
    ds_->d->setValue(index_, value);
}

void Field::setTypedText(const QString& typed) const
{
    if (!isValid()) throw DatasetError(QStringLiteral("Champ inconnu."));
    // Same path as setValue, with the typed flag set.
    ds_->d->setValue(index_, typed, true);
}

// ---------------------------------------------------------------- Dataset: definition

Dataset::Dataset(const QSqlDatabase& db, const QString& name, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{
    d->db = db;
    setObjectName(name);
}

Dataset::~Dataset()
{
    // Only a dataset still holding a record edit does anything. The flag is cleared first, and
    // every exception is swallowed, since the destructor must not throw.
    if (!d->holding) return;
    d->holding = false;
    try {
        dropEdit(this, false);  // the other datasets may be going too
    } catch (...) {
        // the connection is going with the program
    }
}

void Dataset::setDatabase(const QSqlDatabase& db)
{
    // Closing first: rows loaded through the old connection are not kept.
    close();
    d->db = db;
}

QSqlDatabase Dataset::database() const { return d->db; }

void Dataset::setGuardedFields(const QStringList& names) { d->guardedNames = names; }

void Dataset::setTableName(const QString& table)
{
    close();
    QString name = table.trimmed();
    // Surrounding brackets are removed, so "[PLAN]" becomes "PLAN". An empty name is accepted; a
    // name that is not plain throws with the previous table still set.
    if (name.startsWith('[') && name.endsWith(']')) name = name.mid(1, name.size() - 2);
    if (!name.isEmpty() && !DatasetSql::isPlainName(name))
        throw DatasetError(QStringLiteral("Le nom de table « %1 » n'est pas valide.").arg(table));
    d->table = name;
    // The table and the SQL text exclude each other: setting one clears the other.
    d->sql.clear();
}

void Dataset::setSql(const QString& sql)
{
    close();
    d->sql = sql;
    d->table.clear();
}

// With a table set, the SQL is generated from it.
QString Dataset::sql() const { return d->table.isEmpty() ? d->sql : d->sqlText(); }
QString Dataset::tableName() const { return d->table; }

void Dataset::setUpdateTable(const QString& table)
{
    d->updateTable = table;
    d->forgetTable();
}

QString Dataset::updateTable() const
{
    if (!d->updateTable.isEmpty()) return d->updateTable;
    // Without an explicit update table: the table itself, or the one DatasetSql::firstFromTable
    // finds in the SQL text.
    return d->table.isEmpty() ? DatasetSql::firstFromTable(d->sql) : d->table;
}

void Dataset::setIndexFieldNames(const QString& fields, bool asNames)
{
    // Every name separated by ';' is checked before any is stored, so a bad list changes nothing.
    // Only an open, table-based dataset reloads at once.
    for (const QString& name : fields.split(';', Qt::SkipEmptyParts))
        if (!DatasetSql::isPlainName(name.trimmed()))
            throw DatasetError(QStringLiteral("Le champ d'index « %1 » n'est pas valide.").arg(name));
    d->indexFields = fields;
    d->indexAsNames = asNames;
    if (active() && !d->table.isEmpty()) refresh();
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // Names are stored without a leading colon and matched case-insensitively, so ":Annee" and
    // "annee" set the same parameter.
    QString key = name.startsWith(':') ? name.mid(1) : name;
    for (auto it = d->params.begin(); it != d->params.end(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    }
    d->params.insert(key, value);
}

QVariant Dataset::param(const QString& name) const
{
    QVariant v;
    DatasetSql::findParam(d->params, name, &v);
    // An unknown name gives an invalid QVariant.
    return v;
}

void Dataset::clearParams() { d->params.clear(); }

void Dataset::addCalculatedField(const QString& name, QVariant::Type type)
{
    FieldDef f;
    f.name = name;
    f.kind = FieldKind::Calculated;
    f.type = type;
    // A Bool type also marks the field as boolean.
    f.boolean = type == QVariant::Bool;
    // Only appended to d->extra; rows already loaded are not changed.
    d->extra.append(f);
}

void Dataset::addLookupField(const QString& name, Dataset* lookupDataset, const QString& lookupKeyField,
                             const QString& keyField, const QString& resultField)
{
    FieldDef f;
    f.name = name;
    f.kind = FieldKind::Lookup;
    f.lookupDataset = lookupDataset;
    f.lookupKeyField = lookupKeyField;
    f.keyField = keyField;
    f.resultField = resultField;
    d->extra.append(f);
}

void Dataset::setBooleanFields(const QStringList& names)
{
    d->booleanNames.clear();
    // Names are kept case-folded for later loads, and fields already loaded are marked now as
    // well.
    for (const QString& n : names) d->booleanNames << n.toCaseFolded();
    for (FieldDef& f : d->fields)
        if (d->booleanNames.contains(f.name.toCaseFolded())) f.boolean = true;
}

void Dataset::setDateFields(const QStringList& names)
{
    d->dateNames.clear();
    for (const QString& n : names) d->dateNames << n.toCaseFolded();
    for (FieldDef& f : d->fields)
        if (f.kind == FieldKind::Data && !f.boolean && d->dateNames.contains(f.name.toCaseFolded())) f.type = QVariant::Date;
}

void Dataset::setFigureFields(const QHash<QString, TypedInput::Figure>& rules)
{
    d->figures.clear();
    // Keys are case-folded, so a rule applies whatever the case of the field name.
    for (auto it = rules.constBegin(); it != rules.constEnd(); ++it) d->figures.insert(it.key().toCaseFolded(), it.value());
}

std::optional<TypedInput::Figure> Dataset::figureRule(int index) const
{
    // Only data fields have rules; calculated and lookup fields and indices out of range give
    // none.
    if (index < 0 || index >= d->fields.size() || d->fields.at(index).kind != DatasetImpl::FieldKind::Data) return std::nullopt;
    const auto it = d->figures.constFind(d->fields.at(index).name.toCaseFolded());
    if (it == d->figures.constEnd()) return std::nullopt;
    return *it;
}

// ---------------------------------------------------------------- life cycle

void Dataset::open()
{
    // Already open: nothing happens and beforeOpen does not fire. A beforeOpen handler answering
    // false cancels the open.
    if (active()) return;
    if (!d->fire(beforeOpen)) return;
    d->load();
    // The cursor starts on the first visible row, or at -1 with eof set when no row is visible;
    // bof is set either way.
    d->cur = d->visible.isEmpty() ? -1 : 0;
    d->bof = true;
    d->eof = d->visible.isEmpty();
    d->setState(State::Browse);
    d->signalData();
    d->signalCurrent();
    d->fire(afterOpen);
    d->fire(afterScroll);
}

void Dataset::reopen(const QString& sql, const QVariantMap& params)
{
    close();
    setSql(sql);
    // The parameters are replaced as a whole, so none of the previous SQL's carry over.
    clearParams();
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) setParam(it.key(), it.value());
    open();
}

void Dataset::close()
{
    if (!active()) return;
    // beforeClose can refuse, and then the dataset stays open as it was.
    if (!d->fire(beforeClose)) return;
    if (d->holding) {
        d->holding = false;
        dropEdit(this);
    }
    // Everything loaded is cleared, the name caches included, so field indices must be looked up
    // again after the next open.
    d->rows.reset(0);
    d->ids.clear();
    d->visible.clear();
    d->fields.clear();
    d->byName.clear();
    d->asAsked.clear();
    d->buffer.clear();
    d->original.clear();
    d->assigned.clear();
    d->modified = false;
    d->cur = -1;
    d->eof = d->bof = true;
    d->forgetTable();
    d->touched();
    d->setState(State::Inactive);
    d->signalData();
    d->fire(afterClose);
}

void Dataset::refresh()
{
    // Reloads and keeps the position: the current row's key values are read, the rows are
    // reloaded, and the first visible row with the same key becomes current.
    if (!active()) return;
    if (!d->checkBrowseMode()) return;
    QVector<QVariant> key;
    QStringList keyNames;
    // Called before the key is read, so that keyFields is known.
    d->loadTable();
    const QVariant* row = d->currentRow();
    if (row)
        for (int i : d->keyFields) {
            keyNames << d->fields.at(i).name;
            key << row[i];
        }
    const int oldPosition = d->cur;
    d->load();
    int position = -1;
    if (!keyNames.isEmpty()) {
        d->loadTable();
        for (int pos = 0; pos < d->visible.size() && position < 0; ++pos) {
            const QVariant* r = d->rows.row(d->visible.at(pos));
            bool same = true;
            for (int k = 0; k < keyNames.size() && same; ++k) {
                // Key columns are found by name again, since the reload may place them at other
                // indices.
                const int i = d->byName.value(keyNames.at(k).toCaseFolded(), -1);
                same = i >= 0 && DatasetValue::same(r[i], key.at(k));
            }
            if (same) position = pos;
        }
    }
    // No key or no match: the old position, clamped to the new count. Old position 7 with 5 rows
    // visible gives 4; with none visible, -1.
    if (position < 0) position = std::min(oldPosition, d->visible.size() - 1);
    if (position < 0 && !d->visible.isEmpty()) position = 0;
    d->cur = position;
    d->eof = d->bof = d->visible.isEmpty();
    d->signalData();
    d->signalCurrent();
    d->fire(afterScroll);
}

// ---------------------------------------------------------------- navigation

// Each move first posts or drops a pending edit (which may add or remove a row), then counts.
void Dataset::first()
{
    if (!active() || !d->checkBrowseMode()) return;
    // On an empty set the cursor goes to -1 with eof and bof set; otherwise to 0 with only bof
    // set.
    d->scrollTo(d->count() ? 0 : -1, d->count() == 0, true);
}

void Dataset::last()
{
    if (!active() || !d->checkBrowseMode()) return;
    d->scrollTo(d->count() - 1, true, d->count() == 0);
}

void Dataset::next()
{
    if (!active() || !d->checkBrowseMode()) return;
    // On the last row already, the cursor stays and only eof is set.
    if (d->cur >= d->count() - 1) d->scrollTo(d->cur, true, d->count() == 0);
    else d->scrollTo(d->cur + 1, false, false);
}

void Dataset::prior()
{
    if (!active() || !d->checkBrowseMode()) return;
    // On the first row already, the cursor stays and bof is set.
    if (d->cur <= 0) d->scrollTo(d->cur, d->count() == 0, true);
    else d->scrollTo(d->cur - 1, false, false);
}

void Dataset::moveBy(int distance)
{
    if (!active() || distance == 0 || !d->checkBrowseMode()) return;
    const int target = d->cur + distance;
    // A move past either end stops on the last or the first row and sets eof or bof, as last() and
    // first() do.
    if (target >= d->count()) d->scrollTo(d->count() - 1, true, d->count() == 0);
    else if (target < 0) d->scrollTo(d->count() ? 0 : -1, d->count() == 0, true);
    else d->scrollTo(target, false, false);
}

bool Dataset::eof() const { return !active() || d->eof; }
bool Dataset::bof() const { return !active() || d->bof; }
int Dataset::recordCount() const { return active() ? d->count() : 0; }
int Dataset::recNo() const { return active() && d->count() ? d->cur : -1; }

// Turns a bookmark into a visible position. A binary search in ids is tried first, then a linear
// one, and a binary search for the physical index in visible follows. Gives -1 for a negative
// bookmark, an unknown id or a row that is not visible.
static int positionOf(const QVector<Dataset::Bookmark>& ids, const QVector<int>& visible, Dataset::Bookmark bookmark)
{
    int physical = -1;
    if (bookmark >= 0) {
        const auto it = std::lower_bound(ids.begin(), ids.end(), bookmark);  // ids grow with the rows
        if (it != ids.end() && *it == bookmark) physical = int(it - ids.begin());
        else physical = int(std::find(ids.begin(), ids.end(), bookmark) - ids.begin());
    }
    if (physical < 0 || physical >= ids.size()) return -1;
    const auto v = std::lower_bound(visible.begin(), visible.end(), physical);
    return v != visible.end() && *v == physical ? int(v - visible.begin()) : -1;
}

void Dataset::setRecNo(int position)
{
    if (!active() || d->count() == 0) return;
    // Positions out of range are clamped: -3 becomes 0, and 99 on 10 rows becomes 9.
    position = std::clamp(position, 0, d->count() - 1);
    if (isEditing()) {
        // posting or dropping the pending row may shift the rows: the target is found again
        const Bookmark target = d->ids.at(d->visible.at(position));
        if (!d->checkBrowseMode()) return;
        position = positionOf(d->ids, d->visible, target);
        if (position < 0) return;  // the target was the dropped row itself
    }
    // Already there: only the end flags clear, and no scroll events fire.
    if (position == d->cur) {
        d->eof = d->bof = false;
        return;
    }
    d->scrollTo(position, false, false);
}

bool Dataset::locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive, bool partialKey)
{
    if (!active()) return false;
    // Fields and values must pair one to one. An unknown field throws before any pending edit is
    // posted.
    if (fields.size() != values.size() || fields.isEmpty())
        throw DatasetError(QStringLiteral("Recherche invalide dans l'ensemble de données %1.").arg(d->label()));
    QVector<int> columns;
    for (const QString& name : fields) {
        const int i = fieldIndex(name);
        if (i < 0) throw DatasetError(QStringLiteral("Le champ %1 est introuvable dans l'ensemble de données %2.").arg(name, d->label()));
        columns << i;
    }
    if (!d->checkBrowseMode()) return false;
    int found = -1;
    // One exact key uses d->find. Several fields or a partial key scan the visible rows in order
    // and compare DatasetValue::key texts.
    if (columns.size() == 1 && !partialKey) {
        found = d->find(columns.first(), values.first(), caseInsensitive);
    } else {
        QStringList wanted;
        for (const QVariant& v : values) wanted << DatasetValue::key(v, caseInsensitive);
        for (int pos = 0; pos < d->count() && found < 0; ++pos) {
            const QVariant* row = d->rows.row(d->visible.at(pos));
            bool match = true;
            for (int k = 0; k < columns.size() && match; ++k) {
                const QString have = DatasetValue::key(d->valueIn(row, columns.at(k)), caseInsensitive);
                // With partialKey, a non-null value matches as a prefix ("AB" matches "ABC"); a
                // null value still needs equality.
                match = partialKey && !DatasetValue::isNull(values.at(k)) ? have.startsWith(wanted.at(k)) : have == wanted.at(k);
            }
            if (match) found = pos;
        }
    }
    // True only when a row is found and scrollTo also succeeds.
    return found >= 0 && d->scrollTo(found, false, false);
}

QVariant Dataset::lookup(const QString& keyField, const QVariant& key, const QString& resultField) const
{
    // Does not move the cursor. A null key or an unknown field gives an invalid QVariant.
    if (!active() || DatasetValue::isNull(key)) return {};
    const int k = fieldIndex(keyField);
    const int r = fieldIndex(resultField);
    if (k < 0 || r < 0) return {};
    // Always an exact, case-sensitive match on the first visible row found.
    const int pos = d->find(k, key, false);
    return pos < 0 ? QVariant() : valueAt(pos, r);
}

Dataset::Bookmark Dataset::bookmark() const
{
    if (!active() || d->cur < 0 || d->cur >= d->count()) return -1;
    // The id of the physical row under the cursor, so it stays valid when rows shift.
    return d->ids.at(d->visible.at(d->cur));
}

bool Dataset::bookmarkValid(Bookmark bookmark) const
{
    return active() && positionOf(d->ids, d->visible, bookmark) >= 0;
}

void Dataset::gotoBookmark(Bookmark bookmark)
{
    // A pending edit is settled first; on a closed dataset or a row no longer visible, it throws.
    if (active() && !d->checkBrowseMode()) return;
    const int position = active() ? positionOf(d->ids, d->visible, bookmark) : -1;
    if (position < 0) throw DatasetError(QStringLiteral("Le signet n'est plus valide : l'enregistrement est introuvable."));
    d->scrollTo(position, false, false);
}

// ---------------------------------------------------------------- fields

int Dataset::fieldCount() const { return d->fields.size(); }

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const FieldDef& f : d->fields) names << f.name;
    return names;
}

int Dataset::fieldIndex(const QString& name) const
{
    // Answers are cached under the exact name asked, misses (-1) included, so repeated lookups
    // skip case folding; close clears the cache.
    const auto known = d->asAsked.constFind(name);
    if (known != d->asAsked.constEnd()) return *known;
    const int i = d->byName.value(name.toCaseFolded(), -1);
    d->asAsked.insert(name, i);
    return i;
}

Field Dataset::field(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatasetError(QStringLiteral("Le champ %1 est introuvable dans l'ensemble de données %2.").arg(name, d->label()));
    return Field(this, i);
}

Field Dataset::field(int index)
{
    if (index < 0 || index >= d->fields.size())
        throw DatasetError(QStringLiteral("Le champ n° %1 est introuvable dans l'ensemble de données %2.").arg(index).arg(d->label()));
    return Field(this, index);
}

QVariant Dataset::value(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatasetError(QStringLiteral("Le champ %1 est introuvable dans l'ensemble de données %2.").arg(name, d->label()));
    const QVariant* row = d->currentRow();
    return row ? d->valueIn(row, i) : QVariant();
}

QVariant Dataset::valueAt(int row, int column) const
{
    // row is a visible position, not a physical index; out of range it gives an invalid QVariant.
    if (!active() || row < 0 || row >= d->count()) return {};
    return d->valueIn(d->rowAt(row), column);
}

bool Dataset::isModified(const QString& name) const
{
    const int i = fieldIndex(name);
    if (!isEditing() || i < 0 || !d->assigned.at(i)) return false;
    // Only fields assigned during the edit count: in Insert any assignment, in Edit only a value
    // that differs from the original.
    return state_ == State::Insert || !DatasetValue::same(d->buffer.at(i), d->original.at(i));
}

bool Dataset::isModified() const
{
    // Also true when the held record edit has written within this dataset, even with the buffer
    // unchanged.
    return isEditing() && (d->modified || (d->holding && RecordEdit::wroteWithin(this)));
}

QVariant Dataset::oldValue(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0) return {};
    // In Edit, the value from before the edit; in Insert there is none; while browsing, the
    // current value.
    if (state_ == State::Edit) return d->original.at(i);
    if (state_ == State::Insert) return {};
    return value(name);
}

QVariant::Type Dataset::fieldType(int index) const
{
    if (index < 0 || index >= d->fields.size()) return QVariant::Invalid;
    // loadTable runs first so that a data field's type reflects it.
    if (d->fields.at(index).kind == FieldKind::Data) d->loadTable();
    return d->fields.at(index).type;
}

bool Dataset::isBooleanField(int index) const
{
    if (index < 0 || index >= d->fields.size()) return false;
    if (d->fields.at(index).kind == FieldKind::Data) d->loadTable();
    return d->fields.at(index).boolean;
}

int Dataset::fieldWidth(int index) const
{
    if (index < 0 || index >= d->fields.size() || d->fields.at(index).kind != FieldKind::Data) return 0;
    d->loadTable();
    return d->fields.at(index).width;
}

bool Dataset::isCalculatedField(int index) const
{
    return index >= 0 && index < d->fields.size() && d->fields.at(index).kind != FieldKind::Data;
}

// ---------------------------------------------------------------- editing

bool Dataset::edit()
{
    d->requireActive();
    if (isEditing()) return true;
    // On an empty dataset, edit starts an insert instead.
    if (d->count() == 0) return insert();
    if (!d->fire(beforeEdit)) return false;
    // Whether this dataset holds the record edit decides how post and deleteRecord save.
    d->holding = beginEdit(this);
    // original keeps the row as it was, for oldValue, isModified and the delete; the buffer starts
    // as a copy of it.
    d->original = d->rows.copy(d->visible.at(d->cur));
    d->buffer = d->original;
    d->assigned = QVector<bool>(d->fields.size(), false);
    d->modified = false;
    d->setState(State::Edit);
    d->fire(afterEdit);
    return true;
}

bool Dataset::insert() { return d->startInsert(false); }
bool Dataset::append() { return d->startInsert(true); }

bool Dataset::post()
{
    if (!isEditing()) return true;
    EditScope scope(this);
    // A new record whose key another workstation took at the very instant of this save, after the
    // rules chose it: the save runs again from the rules, which choose the next one (as often as
    // the instant repeats, a few times at most).
    for (int again = 3;; --again) {
        try {
            return postOnce();
        } catch (const DatasetError&) {
            // Only an insert is retried, only while keyTakenMeanwhile confirms the key was taken,
            // and at most three times after the first attempt. Any other error propagates with the
            // edit intact.
            if (again == 0 || state_ != State::Insert || !keyTakenMeanwhile || !keyTakenMeanwhile(*this)) throw;
        }
    }
}

bool Dataset::postOnce()
{
    if (!d->fire(beforePost)) return false;
    bool saved = false;  // the record's Save went through: what fails after it never tells it lost
    if (d->holding) {
        // The record's Save: the rows its edit kept and its own row in one transaction. A refusal
        // (a check, another workstation's change, a lost connection) writes nothing and keeps the
        // edit whole; a record another workstation deleted meanwhile leaves the sheet.
        try {
            saveEdit(this, [&] { d->checkStored(); }, [&] {
                // A beforeWrite refusal throws SilentAbort to leave saveEdit, and post then
                // returns false without an error.
                if (beforeWrite && !d->fire(beforeWrite)) throw SilentAbort();
                d->write();
            });
        } catch (const SilentAbort&) {
            return false;
        } catch (const DatasetError& e) {
            // 55P03 is PostgreSQL's lock_not_available. The message is rewritten to name the
            // record, and the code is kept.
            if (e.code == QLatin1String("55P03")) {
                // Named by the record saved rather than by the table whose row waited.
                const RecordEdit::RowName name = d->rowName(d->original);
                static const QRegularExpression data(QStringLiteral("^Ces données( \\(table [^)]*\\))? sont"));
                QString text = e.text;
                text.replace(data, QStringLiteral("%1 n'a pas pu être %2 : des données qu'%3 modifie sont")
                                       .arg(name.capitalized(), name.agree(QStringLiteral("enregistré")), name.pronoun()));
                throw DatasetError(text, e.code);
            }
            // Record gone: the edit is cancelled and the rows reloaded. A failing reload is
            // ignored and the original error rethrown.
            if (e.code == QLatin1String(RecordEdit::RecordGone)) {
                cancel();
                try {
                    refresh();
                } catch (const DatasetError&) {
                    // the message said enough
                }
            }
            throw;
        }
        // The save ended the record edit, so this dataset no longer holds it.
        d->holding = false;
        saved = true;
    } else {
        // In a transaction of its own, as a record's Save: a connection the server dropped since
        // its last use is opened again as the transaction begins, rather than refuse this save.
        // A refusal throws DatasetError: still editing, buffer intact.
        bool aborted = false;
        inTransaction(d->db, [&] {
            aborted = beforeWrite && !d->fire(beforeWrite);
            if (!aborted) d->write();
        });
        if (aborted) return false;
    }
    wroteInEdit(this);
    // After the write, the buffer's calculated values are computed, and the buffer replaces the
    // physical row under the cursor.
    const int physical = d->visible.at(d->cur);
    d->calc(d->buffer.data());
    d->rows.assign(physical, d->buffer);
    d->endEdit();
    d->signalRow();
    try {
        d->fire(afterPost);
    } catch (const DatasetError& e) {
        // After a record Save, an afterPost error is rewrapped by savedThen so the message says
        // the record was saved; otherwise it propagates as is.
        if (!saved) throw;
        throw DatasetError(RecordEdit::Texts::savedThen(e.text), e.code);
    }
    return true;
}

void Dataset::cancel()
{
    if (!isEditing()) return;
    if (!d->fire(beforeCancel)) return;
    const bool wasInsert = state_ == State::Insert;
    // A cancelled insert removes its new row and returns to insertReturn, clamped to the remaining
    // count.
    if (wasInsert) {
        d->removePhysical(d->visible.at(d->cur));
        d->cur = std::min(d->insertReturn, d->count() - 1);
        if (d->cur < 0 && d->count()) d->cur = 0;
        d->eof = d->bof = d->count() == 0;
    }
    d->endEdit();
    if (wasInsert) {
        d->signalData();
        d->signalCurrent();
    } else {
        d->signalRow();
    }
    // The record edit is dropped only after the rows and signals are restored.
    if (d->holding) {
        d->holding = false;
        dropEdit(this);
    }
    d->fire(afterCancel);
}

bool Dataset::deleteRecord()
{
    d->requireActive();
    // Deleting an unsaved insert only cancels it; the result tells whether the edit ended.
    if (state_ == State::Insert) {
        cancel();
        return !isEditing();
    }
    if (d->count() == 0)
        throw DatasetError(QStringLiteral("Impossible de supprimer : l'ensemble de données %1 est vide.").arg(d->label()));
    EditScope scope(this);
    if (!d->fire(beforeDelete)) return false;
    if (!d->fire(beforeScroll)) return false;
    const int physical = d->visible.at(d->cur);
    // In Edit, the row is deleted by its original values, not by the edited buffer.
    const QVector<QVariant> values = state_ == State::Edit ? d->original : d->rows.copy(physical);
    if (d->holding) {
        saveEdit(this, {}, [&] { d->deleteRow(values); });
        d->holding = false;
    } else {
        inTransaction(d->db, [&] { d->deleteRow(values); });  // as post()
    }
    wroteInEdit(this);
    if (isEditing()) d->endEdit();
    d->removePhysical(physical);
    // The cursor keeps its position, which now holds the next row, or moves back when the last row
    // was deleted.
    if (d->cur >= d->count()) d->cur = d->count() - 1;
    d->eof = d->count() == 0;
    d->bof = d->count() == 0;
    d->signalData();
    d->fire(afterDelete);
    d->fire(afterScroll);
    d->signalCurrent();
    return true;
}

// ---------------------------------------------------------------- filters

void Dataset::setFilter(const QString& filter)
{
    // The text is parsed into a new filter first. When the dataset is open and binding fails, the
    // previous filter is restored and the error rethrown.
    auto parsed = std::make_unique<DatasetFilter>(filter);
    if (active()) {
        std::swap(d->filter, parsed);
        try {
            d->bindFilter();
        } catch (...) {
            std::swap(d->filter, parsed);
            throw;
        }
    } else {
        d->filter = std::move(parsed);
    }
    d->filterText = filter;
    // An open, filtered dataset applies the new filter at once.
    if (active() && d->filtered) setFiltered(true);
}

QString Dataset::filter() const { return d->filterText; }

void Dataset::setFiltered(bool filtered)
{
    if (!active()) {
        // Closed: only the flag is stored.
        d->filtered = filtered;
        return;
    }
    if (!d->checkBrowseMode()) return;
    d->filtered = filtered;
    d->rebuildVisible();
    // Any change of filtering moves the cursor to the first visible row.
    d->cur = d->count() ? 0 : -1;
    d->bof = true;
    d->eof = d->count() == 0;
    d->signalData();
    d->signalCurrent();
    d->fire(afterScroll);
}

bool Dataset::filtered() const { return d->filtered; }

// ---------------------------------------------------------------- controls

void Dataset::disableControls() { ++d->disabled; }

void Dataset::enableControls()
{
    // Calls nest: only the call that brings the count back to zero emits, and surplus calls are
    // ignored.
    if (d->disabled > 0 && --d->disabled == 0) {
        emit dataChanged();
        emit currentChanged(d->cur);
    }
}

bool Dataset::controlsDisabled() const { return d->disabled > 0; }

// ---------------------------------------------------------------- one-statement helpers

QString currentText(const Dataset* ds, const QString& field)
{
    // Gives empty text for a null, closed or empty dataset or an unknown field, rather than the
    // error value() would throw.
    if (!ds || !ds->active() || ds->isEmpty() || !ds->hasField(field)) return {};
    return DatasetValue::text(ds->value(field));
}

int execSql(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    QSqlQuery query(db);
    DatasetSql::run(query, sql, values);
    return DatasetSql::rowsAffected(query);
}

QVariant queryValue(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    QSqlQuery query(db);
    // Forward-only, since only the first column of the first row is read; with no row the result
    // is an invalid QVariant.
    query.setForwardOnly(true);
    DatasetSql::run(query, sql, values);
    return query.next() ? query.value(0) : QVariant();
}
