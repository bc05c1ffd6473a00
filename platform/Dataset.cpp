#include "platform/Dataset.h"

#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

#include "platform/DatasetFilter.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/Formats.h"

namespace {

enum class FieldKind { Data, Calculated, Lookup };

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Data;
    QVariant::Type type = QVariant::Invalid;
    bool boolean = false;
    QString tableColumn;  // the update table's column it is posted to; empty: never posted
    // lookup fields
    QPointer<Dataset> lookupDataset;
    QString lookupKeyField, keyField, resultField;
};

// SQLite keeps the declared type as text; its affinity rules decide the rest.
QVariant::Type sqliteType(const QString& declared, bool* boolean)
{
    const QString u = declared.toUpper();
    *boolean = u.contains(QLatin1String("BOOL")) || u == QLatin1String("BIT") || u.contains(QLatin1String("YESNO"));
    if (*boolean) return QVariant::Bool;
    if (u.contains(QLatin1String("DATETIME")) || u.contains(QLatin1String("TIMESTAMP"))) return QVariant::DateTime;
    if (u.contains(QLatin1String("DATE"))) return QVariant::Date;
    if (u.contains(QLatin1String("INT"))) return QVariant::LongLong;
    if (u.contains(QLatin1String("CHAR")) || u.contains(QLatin1String("CLOB")) || u.contains(QLatin1String("TEXT")) ||
        u.contains(QLatin1String("MEMO")))
        return QVariant::String;
    if (u.contains(QLatin1String("REAL")) || u.contains(QLatin1String("FLOA")) || u.contains(QLatin1String("DOUB")) ||
        u.contains(QLatin1String("NUMERIC")) || u.contains(QLatin1String("DECIMAL")) || u.contains(QLatin1String("MONEY")) ||
        u.contains(QLatin1String("CURRENCY")))
        return QVariant::Double;
    if (u.contains(QLatin1String("BLOB"))) return QVariant::ByteArray;
    return u.isEmpty() ? QVariant::Invalid : QVariant::String;
}

bool isIntegerType(QVariant::Type t)
{
    return t == QVariant::Int || t == QVariant::LongLong || t == QVariant::UInt || t == QVariant::ULongLong;
}

// Restores a pointer member when the scope ends, whatever the way out.
template <typename T>
struct Restore {
    T& ref;
    T saved;
    Restore(T& r, T value) : ref(r), saved(r) { ref = value; }
    ~Restore() { ref = saved; }
};

} // namespace

struct Dataset::Private {
    Dataset* q;
    QSqlDatabase db;
    QString sql, table, updateTable, indexFields;
    QVariantMap params;
    QVector<FieldDef> extra;     // calculated and lookup fields, kept across openings
    QStringList booleanNames;    // folded

    // the opened result
    QVector<FieldDef> fields;
    QHash<QString, int> byName;  // folded name → index
    QVector<QVector<QVariant>> rows;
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

    // filter
    QString filterText;
    std::unique_ptr<DatasetFilter> filter;
    bool filtered = false;
    int disabled = 0;

    // onCalcFields and onFilterRecord read (and calculated fields write) this row instead of the
    // current one
    QVector<QVariant>* probe = nullptr;
    bool inCalc = false;
    bool hasCalc = false;

    // the update table, read when first needed after each opening
    bool tableLoaded = false;
    QString tableResolved;
    bool tableFound = false;
    QVector<int> keyFields;      // field indexes of the primary key; empty: rows found by all values
    bool autoKey = false;

    mutable QHash<QString, QHash<QString, int>> indexes;  // locate/lookup: key text → visible position

    explicit Private(Dataset* owner) : q(owner) {}

    QString label() const { return q->objectName().isEmpty() ? (table.isEmpty() ? tableResolved : table) : q->objectName(); }
    bool postgres() const { return DatasetSql::isPostgres(db); }
    bool editing() const { return q->isEditing(); }
    int count() const { return visible.size(); }
    void touched() { indexes.clear(); }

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
    bool fire(const Event& event)
    {
        if (!event) return true;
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
                calc(buffer);
                signalRow();
            }
            return false;
        }
        return true;
    }

    void requireActive() const
    {
        if (!q->active()) throw DatasetError(QStringLiteral("L'ensemble de données %1 n'est pas ouvert.").arg(label()));
    }

    const QVector<QVariant>* currentRow() const
    {
        if (probe) return probe;
        if (editing()) return &buffer;
        if (cur < 0 || cur >= visible.size()) return nullptr;
        return &rows.at(visible.at(cur));
    }

    QVariant lookupValue(const FieldDef& f, const QVector<QVariant>& row) const
    {
        if (!f.lookupDataset || !f.lookupDataset->active()) return {};
        const int key = byName.value(f.keyField.toCaseFolded(), -1);
        if (key < 0 || DatasetValue::isNull(row.at(key))) return {};
        return f.lookupDataset->lookup(f.lookupKeyField, row.at(key), f.resultField);
    }

    QVariant valueIn(const QVector<QVariant>& row, int column) const
    {
        if (column < 0 || column >= fields.size()) return {};
        const FieldDef& f = fields.at(column);
        if (f.kind == FieldKind::Lookup) return lookupValue(f, row);
        return row.at(column);
    }

    QString sqlText() const
    {
        if (table.isEmpty()) return sql;
        QString text = QStringLiteral("SELECT * FROM ") + DatasetSql::quoteTable(db, table);
        const QStringList order = indexFields.split(';', Qt::SkipEmptyParts);
        if (!order.isEmpty()) {
            QStringList names;
            for (const QString& name : order) {
                if (!DatasetSql::isPlainName(name.trimmed()))
                    throw DatasetError(QStringLiteral("Le champ d'index « %1 » n'est pas valide.").arg(name));
                names << name.trimmed();
            }
            text += QStringLiteral(" ORDER BY ") + names.join(QStringLiteral(", "));
        }
        return text;
    }

    void calc(QVector<QVariant>& row)
    {
        if (!hasCalc || !q->onCalcFields || inCalc) return;
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).kind == FieldKind::Calculated) row[i] = QVariant();
        Restore<QVector<QVariant>*> p(probe, &row);
        Restore<bool> c(inCalc, true);
        try {
            q->onCalcFields(*q);
        } catch (const SilentAbort&) {
        }
    }

    void bindFilter()
    {
        if (!filter) return;
        filter->bind([this](const QString& name) {
            int i = byName.value(name.toCaseFolded(), -1);
            if (i < 0 && name.contains('.')) i = byName.value(name.section('.', -1).toCaseFolded(), -1);
            return i;
        }, [this](int i) { return fields.at(i).boolean; });
    }

    void rebuildVisible()
    {
        visible.clear();
        visible.reserve(rows.size());
        const bool useFilter = filtered && filter && !filter->isEmpty();
        const bool useCallback = filtered && q->onFilterRecord;
        for (int p = 0; p < rows.size(); ++p) {
            if (useFilter && !filter->matches(rows.at(p))) continue;
            if (useCallback) {
                Restore<QVector<QVariant>*> guard(probe, &rows[p]);
                if (!q->onFilterRecord(*q)) continue;
            }
            visible.append(p);
        }
        touched();
    }

    // Runs the statement and replaces the rows (nothing changes when it fails).
    void load()
    {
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
            newNames.insert(f.name.toCaseFolded(), newFields.size());
            newFields.append(f);
        }
        const int dataCount = newFields.size();
        bool calcFields = false;
        for (const FieldDef& f : extra) {
            if (newNames.contains(f.name.toCaseFolded()))
                throw DatasetError(QStringLiteral("Le champ %1 de l'ensemble de données %2 existe déjà.").arg(f.name, label()));
            newNames.insert(f.name.toCaseFolded(), newFields.size());
            newFields.append(f);
            calcFields = calcFields || f.kind == FieldKind::Calculated;
        }
        QVector<QVector<QVariant>> newRows;
        while (query.next()) {
            QVector<QVariant> row(newFields.size());
            for (int i = 0; i < dataCount; ++i) row[i] = query.value(i);
            newRows.append(std::move(row));
        }
        if (query.lastError().isValid())
            throw DatasetError(QStringLiteral("Erreur de la base de données : %1").arg(query.lastError().text()));
        query.finish();

        fields = std::move(newFields);
        byName = std::move(newNames);
        rows = std::move(newRows);
        ids.resize(rows.size());
        for (int i = 0; i < rows.size(); ++i) ids[i] = nextId++;
        hasCalc = calcFields;
        tableLoaded = false;
        buffer.clear();
        original.clear();
        if (hasCalc && q->onCalcFields)
            for (auto& row : rows) calc(row);
        bindFilter();
        rebuildVisible();
    }

    // Reads the update table's columns and key, and ties the result's columns to them.
    void loadTable()
    {
        if (tableLoaded) return;
        tableLoaded = true;
        tableResolved = updateTable.isEmpty() ? (table.isEmpty() ? DatasetSql::firstFromTable(sql) : table) : updateTable;
        keyFields.clear();
        autoKey = false;
        tableFound = false;
        for (FieldDef& f : fields) f.tableColumn.clear();
        if (tableResolved.isEmpty()) return;

        struct Column { QString name; QVariant::Type type; bool boolean; bool key; };
        QVector<Column> columns;
        if (postgres()) {
            // unquoted names are folded to lower case by PostgreSQL, not by the driver's catalogue look-ups
            const QString name = DatasetSql::isPlainName(tableResolved) ? tableResolved.toLower() : tableResolved;
            const QSqlRecord rec = db.record(name);
            const QSqlIndex pk = db.primaryIndex(name);
            for (int i = 0; i < rec.count(); ++i)
                columns.append({rec.fieldName(i), rec.field(i).type(), rec.field(i).type() == QVariant::Bool,
                                pk.contains(rec.fieldName(i))});
        } else {
            QSqlQuery info(db);
            if (info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(DatasetSql::quoteTable(db, tableResolved)))) {
                while (info.next()) {
                    bool boolean = false;
                    const QVariant::Type type = sqliteType(info.value(2).toString(), &boolean);
                    columns.append({info.value(1).toString(), type, boolean, info.value(5).toInt() > 0});
                }
            }
        }
        tableFound = !columns.isEmpty();
        bool keyComplete = true;
        for (const Column& c : columns) {
            const int i = byName.value(c.name.toCaseFolded(), -1);
            const bool usable = i >= 0 && fields.at(i).kind == FieldKind::Data && fields.at(i).tableColumn.isEmpty();
            if (usable) {
                FieldDef& f = fields[i];
                f.tableColumn = c.name;
                if (c.type != QVariant::Invalid) f.type = c.type;
                f.boolean = f.boolean || c.boolean;
            }
            if (c.key) {
                if (usable) keyFields.append(i);
                else keyComplete = false;
            }
        }
        if (!keyComplete) keyFields.clear();
        autoKey = keyFields.size() == 1 && isIntegerType(fields.at(keyFields.first()).type);
    }

    void requireTable()
    {
        loadTable();
        if (!tableFound)
            throw DatasetError(QStringLiteral("L'ensemble de données %1 ne peut pas être modifié : la table « %2 » "
                                              "est introuvable.").arg(label(), tableResolved));
    }

    // WHERE text that finds the row holding these values: by primary key, else the first row with
    // all the same values (rowid / ctid, so that one row only is touched).
    QString rowCondition(const QVector<QVariant>& values, QVariantList* bound) const
    {
        auto conditions = [&](const QVector<int>& columns) {
            QStringList parts;
            for (int i : columns) {
                const QString col = DatasetSql::quoteColumn(fields.at(i).tableColumn);
                if (DatasetValue::isNull(values.at(i))) {
                    parts << col + QStringLiteral(" IS NULL");
                } else {
                    parts << col + QStringLiteral(" = ?");
                    bound->append(values.at(i));
                }
            }
            return parts.join(QStringLiteral(" AND "));
        };
        if (!keyFields.isEmpty()) return conditions(keyFields);
        QVector<int> all;
        for (int i = 0; i < fields.size(); ++i)
            if (!fields.at(i).tableColumn.isEmpty() && fields.at(i).type != QVariant::ByteArray) all.append(i);
        const QString rowId = postgres() ? QStringLiteral("ctid") : QStringLiteral("rowid");
        return QStringLiteral("%1 = (SELECT %1 FROM %2 WHERE %3 LIMIT 1)")
            .arg(rowId, DatasetSql::quoteTable(db, tableResolved), conditions(all));
    }

    QString notFound() const
    {
        return QStringLiteral("L'enregistrement est introuvable dans la table %1 : il a peut-être été modifié ou "
                              "supprimé par un autre poste.").arg(tableResolved);
    }

    // Writes the edit buffer: the changed columns of the row (edit) or the assigned ones (insert).
    void write()
    {
        requireTable();
        const QString target = DatasetSql::quoteTable(db, tableResolved);
        QSqlQuery query(db);
        if (q->state_ == State::Edit) {
            QStringList sets;
            QVariantList bound;
            for (int i = 0; i < fields.size(); ++i) {
                if (fields.at(i).tableColumn.isEmpty() || !assigned.at(i)) continue;
                if (DatasetValue::same(buffer.at(i), original.at(i))) continue;
                sets << DatasetSql::quoteColumn(fields.at(i).tableColumn) + QStringLiteral(" = ?");
                bound << buffer.at(i);
            }
            if (sets.isEmpty()) return;
            const QString where = rowCondition(original, &bound);
            DatasetSql::runPositional(query, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(target, sets.join(", "), where), bound);
            if (query.numRowsAffected() == 0) throw DatasetError(notFound());
            return;
        }
        QStringList columns, marks;
        QVariantList bound;
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).tableColumn.isEmpty() || !assigned.at(i)) continue;
            columns << DatasetSql::quoteColumn(fields.at(i).tableColumn);
            marks << QStringLiteral("?");
            bound << buffer.at(i);
        }
        QString text = columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(target, columns.join(", "), marks.join(", "));
        const int key = autoKey && DatasetValue::isNull(buffer.at(keyFields.first())) ? keyFields.first() : -1;
        if (key >= 0 && postgres()) text += QStringLiteral(" RETURNING ") + DatasetSql::quoteColumn(fields.at(key).tableColumn);
        DatasetSql::runPositional(query, text, bound);
        if (key >= 0) {
            const QVariant id = postgres() ? (query.next() ? query.value(0) : QVariant()) : query.lastInsertId();
            buffer[key] = id;
        }
    }

    void deleteRow(const QVector<QVariant>& values)
    {
        requireTable();
        QVariantList bound;
        const QString where = rowCondition(values, &bound);
        QSqlQuery query(db);
        DatasetSql::runPositional(query, QStringLiteral("DELETE FROM %1 WHERE %2")
                                             .arg(DatasetSql::quoteTable(db, tableResolved), where), bound);
        if (query.numRowsAffected() == 0) throw DatasetError(notFound());
    }

    QVariant coerce(const FieldDef& f, const QVariant& v) const
    {
        if (DatasetValue::isNull(v)) return QVariant();
        const bool text = v.type() == QVariant::String;
        if (text && v.toString().trimmed().isEmpty() && f.type != QVariant::String && f.type != QVariant::Invalid)
            return QVariant();
        const bool pg = postgres();
        if (f.boolean) {
            const bool b = DatasetValue::truth(v);
            return f.type == QVariant::Bool && pg ? QVariant(b) : QVariant(b ? 1 : 0);
        }
        switch (f.type) {
        case QVariant::Int:
        case QVariant::UInt:
        case QVariant::LongLong:
        case QVariant::ULongLong:
        case QVariant::Double: {
            bool ok = false;
            const double n = DatasetValue::number(v, &ok);
            if (!ok)
                throw DatasetError(QStringLiteral("« %1 » n'est pas une valeur numérique valide pour le champ %2.")
                                       .arg(DatasetValue::text(v), f.name));
            if (f.type != QVariant::Double && n == std::trunc(n) && std::fabs(n) < 9e15) return qlonglong(n);
            return n;
        }
        case QVariant::Date:
        case QVariant::DateTime: {
            QDateTime dt = v.type() == QVariant::DateTime ? v.toDateTime() : QDateTime();
            if (!dt.isValid() && text) dt = QDateTime::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (!dt.isValid()) {
                const QDate d = Formats::toDate(v);
                if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
            }
            if (!dt.isValid())
                throw DatasetError(QStringLiteral("« %1 » n'est pas une date valide pour le champ %2.")
                                       .arg(DatasetValue::text(v), f.name));
            if (f.type == QVariant::Date) return pg ? QVariant(dt.date()) : QVariant(Formats::date(dt.date()));
            return pg ? QVariant(dt) : QVariant(DatasetValue::text(dt));
        }
        case QVariant::String:
            return text ? v : QVariant(DatasetValue::text(v));
        default:
            return DatasetSql::toDb(pg, v);
        }
    }

    void setValue(int column, const QVariant& value)
    {
        if (column < 0 || column >= fields.size())
            throw DatasetError(QStringLiteral("Champ inconnu dans l'ensemble de données %1.").arg(label()));
        const FieldDef& f = fields.at(column);
        if (inCalc && probe) {
            if (f.kind != FieldKind::Calculated)
                throw DatasetError(QStringLiteral("Le champ %1 ne peut pas être modifié pendant le calcul des champs.").arg(f.name));
            (*probe)[column] = value;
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
        touched();
        if (f.kind == FieldKind::Data) calc(buffer);
        signalRow();
    }

    // Posts or cancels a pending edit before the cursor moves, as data-aware controls expect.
    bool checkBrowseMode()
    {
        if (!editing()) return true;
        if (modified) return q->post();
        q->cancel();
        return !editing();
    }

    // Moves to a visible position with the scroll events; false when aborted.
    bool scrollTo(int position, bool atEof, bool atBof)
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

    // Visible position of the first row whose column holds value, -1 when none.
    int find(int column, const QVariant& value, bool caseInsensitive) const
    {
        if (visible.isEmpty()) return -1;
        QHash<QString, int>& index = indexes[QString::number(column) + (caseInsensitive ? 'i' : 's')];
        if (index.isEmpty()) {
            index.reserve(visible.size());
            for (int pos = 0; pos < visible.size(); ++pos) {
                const QVector<QVariant>& row = (editing() && pos == cur) ? buffer : rows.at(visible.at(pos));
                const QString k = DatasetValue::key(valueIn(row, column), caseInsensitive);
                if (!index.contains(k)) index.insert(k, pos);
            }
        }
        return index.value(DatasetValue::key(value, caseInsensitive), -1);
    }

    void insertPhysical(int physical, int position)
    {
        rows.insert(physical, QVector<QVariant>(fields.size()));
        ids.insert(physical, nextId++);
        for (int& p : visible)
            if (p >= physical) ++p;
        visible.insert(position, physical);
        touched();
    }

    void removePhysical(int physical)
    {
        rows.remove(physical);
        ids.remove(physical);
        const auto it = std::find(visible.begin(), visible.end(), physical);
        if (it != visible.end()) visible.erase(it);
        for (int& p : visible)
            if (p > physical) --p;
        touched();
    }

    bool startInsert(bool atEnd)
    {
        requireActive();
        if (!checkBrowseMode()) return false;
        if (!fire(q->beforeInsert)) return false;
        if (!fire(q->beforeScroll)) return false;
        const int returnTo = cur;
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
        try {
            Restore<bool> guard(inNewRecord, true);
            if (q->onNewRecord) q->onNewRecord(*q);
            calc(buffer);
        } catch (...) {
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

    void endEdit()
    {
        buffer.clear();
        original.clear();
        assigned.clear();
        modified = false;
        setState(State::Browse);
    }
};

// ---------------------------------------------------------------- Field

QString Field::name() const { return isValid() ? ds_->d->fields.at(index_).name : QString(); }

QVariant Field::value() const
{
    if (!isValid()) return {};
    const QVector<QVariant>* row = ds_->d->currentRow();
    return row ? ds_->d->valueIn(*row, index_) : QVariant();
}

QString Field::asString() const { return DatasetValue::text(value()); }
double Field::asFloat() const { return DatasetValue::number(value()); }
qlonglong Field::asInteger() const { return std::llround(DatasetValue::number(value())); }
QDate Field::asDate() const { return Formats::toDate(value()); }
bool Field::asBoolean() const { return DatasetValue::truth(value()); }
bool Field::isNull() const { return DatasetValue::isNull(value()); }

void Field::setValue(const QVariant& value) const
{
    if (!isValid()) throw DatasetError(QStringLiteral("Champ inconnu."));
    ds_->d->setValue(index_, value);
}

// ---------------------------------------------------------------- Dataset: definition

Dataset::Dataset(const QSqlDatabase& db, const QString& name, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{
    d->db = db;
    setObjectName(name);
}

Dataset::~Dataset() = default;

void Dataset::setDatabase(const QSqlDatabase& db)
{
    close();
    d->db = db;
}

QSqlDatabase Dataset::database() const { return d->db; }

void Dataset::setTableName(const QString& table)
{
    close();
    QString name = table.trimmed();
    if (name.startsWith('[') && name.endsWith(']')) name = name.mid(1, name.size() - 2);
    if (!name.isEmpty() && !DatasetSql::isPlainName(name))
        throw DatasetError(QStringLiteral("Le nom de table « %1 » n'est pas valide.").arg(table));
    d->table = name;
    d->sql.clear();
}

void Dataset::setSql(const QString& sql)
{
    close();
    d->sql = sql;
    d->table.clear();
}

QString Dataset::sql() const { return d->table.isEmpty() ? d->sql : d->sqlText(); }
QString Dataset::tableName() const { return d->table; }

void Dataset::setUpdateTable(const QString& table)
{
    d->updateTable = table;
    d->tableLoaded = false;
}

QString Dataset::updateTable() const
{
    if (!d->updateTable.isEmpty()) return d->updateTable;
    return d->table.isEmpty() ? DatasetSql::firstFromTable(d->sql) : d->table;
}

void Dataset::setIndexFieldNames(const QString& fields)
{
    for (const QString& name : fields.split(';', Qt::SkipEmptyParts))
        if (!DatasetSql::isPlainName(name.trimmed()))
            throw DatasetError(QStringLiteral("Le champ d'index « %1 » n'est pas valide.").arg(name));
    d->indexFields = fields;
    if (active() && !d->table.isEmpty()) refresh();
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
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
    return v;
}

void Dataset::clearParams() { d->params.clear(); }

void Dataset::addCalculatedField(const QString& name, QVariant::Type type)
{
    FieldDef f;
    f.name = name;
    f.kind = FieldKind::Calculated;
    f.type = type;
    f.boolean = type == QVariant::Bool;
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
    for (const QString& n : names) d->booleanNames << n.toCaseFolded();
    for (FieldDef& f : d->fields)
        if (d->booleanNames.contains(f.name.toCaseFolded())) f.boolean = true;
}

// ---------------------------------------------------------------- life cycle

void Dataset::open()
{
    if (active()) return;
    if (!d->fire(beforeOpen)) return;
    d->load();
    d->cur = d->visible.isEmpty() ? -1 : 0;
    d->bof = true;
    d->eof = d->visible.isEmpty();
    d->setState(State::Browse);
    d->signalData();
    d->signalCurrent();
    d->fire(afterOpen);
    d->fire(afterScroll);
}

void Dataset::close()
{
    if (!active()) return;
    if (!d->fire(beforeClose)) return;
    d->rows.clear();
    d->ids.clear();
    d->visible.clear();
    d->fields.clear();
    d->byName.clear();
    d->buffer.clear();
    d->original.clear();
    d->assigned.clear();
    d->modified = false;
    d->cur = -1;
    d->eof = d->bof = true;
    d->tableLoaded = false;
    d->touched();
    d->setState(State::Inactive);
    d->signalData();
    d->fire(afterClose);
}

void Dataset::refresh()
{
    if (!active()) return;
    if (!d->checkBrowseMode()) return;
    QVector<QVariant> key;
    QStringList keyNames;
    d->loadTable();
    const QVector<QVariant>* row = d->currentRow();
    if (row)
        for (int i : d->keyFields) {
            keyNames << d->fields.at(i).name;
            key << row->at(i);
        }
    const int oldPosition = d->cur;
    d->load();
    int position = -1;
    if (!keyNames.isEmpty()) {
        d->loadTable();
        for (int pos = 0; pos < d->visible.size() && position < 0; ++pos) {
            const QVector<QVariant>& r = d->rows.at(d->visible.at(pos));
            bool same = true;
            for (int k = 0; k < keyNames.size() && same; ++k) {
                const int i = d->byName.value(keyNames.at(k).toCaseFolded(), -1);
                same = i >= 0 && DatasetValue::same(r.at(i), key.at(k));
            }
            if (same) position = pos;
        }
    }
    if (position < 0) position = std::min(oldPosition, d->visible.size() - 1);
    if (position < 0 && !d->visible.isEmpty()) position = 0;
    d->cur = position;
    d->eof = d->bof = d->visible.isEmpty();
    d->signalData();
    d->signalCurrent();
    d->fire(afterScroll);
}

// ---------------------------------------------------------------- navigation

void Dataset::first()
{
    if (!active()) return;
    d->scrollTo(d->count() ? 0 : -1, d->count() == 0, true);
}

void Dataset::last()
{
    if (!active()) return;
    d->scrollTo(d->count() - 1, true, d->count() == 0);
}

void Dataset::next()
{
    if (!active()) return;
    if (d->cur >= d->count() - 1) d->scrollTo(d->cur, true, d->count() == 0);
    else d->scrollTo(d->cur + 1, false, false);
}

void Dataset::prior()
{
    if (!active()) return;
    if (d->cur <= 0) d->scrollTo(d->cur, d->count() == 0, true);
    else d->scrollTo(d->cur - 1, false, false);
}

void Dataset::moveBy(int distance)
{
    if (!active() || distance == 0) return;
    const int target = d->cur + distance;
    if (target >= d->count()) d->scrollTo(d->count() - 1, true, d->count() == 0);
    else if (target < 0) d->scrollTo(d->count() ? 0 : -1, d->count() == 0, true);
    else d->scrollTo(target, false, false);
}

bool Dataset::eof() const { return !active() || d->eof; }
bool Dataset::bof() const { return !active() || d->bof; }
int Dataset::recordCount() const { return active() ? d->count() : 0; }
int Dataset::recNo() const { return active() && d->count() ? d->cur : -1; }

void Dataset::setRecNo(int position)
{
    if (!active() || d->count() == 0) return;
    position = std::clamp(position, 0, d->count() - 1);
    if (position == d->cur && !isEditing()) {
        d->eof = d->bof = false;
        return;
    }
    d->scrollTo(position, false, false);
}

bool Dataset::locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive, bool partialKey)
{
    if (!active()) return false;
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
    if (columns.size() == 1 && !partialKey) {
        found = d->find(columns.first(), values.first(), caseInsensitive);
    } else {
        QStringList wanted;
        for (const QVariant& v : values) wanted << DatasetValue::key(v, caseInsensitive);
        for (int pos = 0; pos < d->count() && found < 0; ++pos) {
            const QVector<QVariant>& row = d->rows.at(d->visible.at(pos));
            bool match = true;
            for (int k = 0; k < columns.size() && match; ++k) {
                const QString have = DatasetValue::key(d->valueIn(row, columns.at(k)), caseInsensitive);
                match = partialKey && !DatasetValue::isNull(values.at(k)) ? have.startsWith(wanted.at(k)) : have == wanted.at(k);
            }
            if (match) found = pos;
        }
    }
    return found >= 0 && d->scrollTo(found, false, false);
}

QVariant Dataset::lookup(const QString& keyField, const QVariant& key, const QString& resultField) const
{
    if (!active() || DatasetValue::isNull(key)) return {};
    const int k = fieldIndex(keyField);
    const int r = fieldIndex(resultField);
    if (k < 0 || r < 0) return {};
    const int pos = d->find(k, key, false);
    return pos < 0 ? QVariant() : valueAt(pos, r);
}

Dataset::Bookmark Dataset::bookmark() const
{
    if (!active() || d->cur < 0 || d->cur >= d->count()) return -1;
    return d->ids.at(d->visible.at(d->cur));
}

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

bool Dataset::bookmarkValid(Bookmark bookmark) const
{
    return active() && positionOf(d->ids, d->visible, bookmark) >= 0;
}

void Dataset::gotoBookmark(Bookmark bookmark)
{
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

int Dataset::fieldIndex(const QString& name) const { return d->byName.value(name.toCaseFolded(), -1); }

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
    const QVector<QVariant>* row = d->currentRow();
    return row ? d->valueIn(*row, i) : QVariant();
}

QVariant Dataset::valueAt(int row, int column) const
{
    if (!active() || row < 0 || row >= d->count()) return {};
    const QVector<QVariant>& r = (isEditing() && row == d->cur) ? d->buffer : d->rows.at(d->visible.at(row));
    return d->valueIn(r, column);
}

bool Dataset::isModified(const QString& name) const
{
    const int i = fieldIndex(name);
    if (!isEditing() || i < 0 || !d->assigned.at(i)) return false;
    return state_ == State::Insert || !DatasetValue::same(d->buffer.at(i), d->original.at(i));
}

bool Dataset::isModified() const { return isEditing() && d->modified; }

QVariant Dataset::oldValue(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0) return {};
    if (state_ == State::Edit) return d->original.at(i);
    if (state_ == State::Insert) return {};
    return value(name);
}

QVariant::Type Dataset::fieldType(int index) const
{
    if (index < 0 || index >= d->fields.size()) return QVariant::Invalid;
    if (d->fields.at(index).kind == FieldKind::Data) d->loadTable();
    return d->fields.at(index).type;
}

bool Dataset::isBooleanField(int index) const
{
    if (index < 0 || index >= d->fields.size()) return false;
    if (d->fields.at(index).kind == FieldKind::Data) d->loadTable();
    return d->fields.at(index).boolean;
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
    if (d->count() == 0) return insert();
    if (!d->fire(beforeEdit)) return false;
    d->original = d->rows.at(d->visible.at(d->cur));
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
    if (!d->fire(beforePost)) return false;
    d->write();  // throws DatasetError: still editing, buffer intact
    const int physical = d->visible.at(d->cur);
    d->calc(d->buffer);
    d->rows[physical] = d->buffer;
    d->touched();
    d->endEdit();
    d->signalRow();
    d->fire(afterPost);
    return true;
}

void Dataset::cancel()
{
    if (!isEditing()) return;
    if (!d->fire(beforeCancel)) return;
    const bool wasInsert = state_ == State::Insert;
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
    d->fire(afterCancel);
}

bool Dataset::deleteRecord()
{
    d->requireActive();
    if (state_ == State::Insert) {
        cancel();
        return !isEditing();
    }
    if (d->count() == 0)
        throw DatasetError(QStringLiteral("Impossible de supprimer : l'ensemble de données %1 est vide.").arg(d->label()));
    if (!d->fire(beforeDelete)) return false;
    if (!d->fire(beforeScroll)) return false;
    const int physical = d->visible.at(d->cur);
    d->deleteRow(state_ == State::Edit ? d->original : d->rows.at(physical));
    if (isEditing()) d->endEdit();
    d->removePhysical(physical);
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
    if (active() && d->filtered) setFiltered(true);
}

QString Dataset::filter() const { return d->filterText; }

void Dataset::setFiltered(bool filtered)
{
    if (!active()) {
        d->filtered = filtered;
        return;
    }
    if (!d->checkBrowseMode()) return;
    d->filtered = filtered;
    d->rebuildVisible();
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
    if (d->disabled > 0 && --d->disabled == 0) {
        emit dataChanged();
        emit currentChanged(d->cur);
    }
}

bool Dataset::controlsDisabled() const { return d->disabled > 0; }

// ---------------------------------------------------------------- one-statement helpers

int execSql(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    QSqlQuery query(db);
    DatasetSql::run(query, sql, values);
    return query.numRowsAffected();
}

QVariant queryValue(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    DatasetSql::run(query, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

void inTransaction(const QSqlDatabase& db, const std::function<void()>& fn)
{
    static QHash<QString, int> depth;  // one thread: the user interface's
    const QString name = db.connectionName();
    if (depth.value(name) > 0) {
        fn();
        return;
    }
    QSqlDatabase conn = db;
    if (!conn.transaction())
        throw DatasetError(QStringLiteral("Impossible de commencer une transaction : %1").arg(conn.lastError().text()));
    depth[name] = 1;
    try {
        fn();
    } catch (...) {
        depth.remove(name);
        conn.rollback();
        throw;
    }
    depth.remove(name);
    if (!conn.commit()) {
        const QString message = conn.lastError().text();
        conn.rollback();
        throw DatasetError(QStringLiteral("Impossible d'enregistrer les modifications : %1").arg(message));
    }
}
