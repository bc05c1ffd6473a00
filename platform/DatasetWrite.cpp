// The update table of a dataset and the statements that post its rows: only the changed columns,
// the row found by its primary key (or by all its former values when the table has none).
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

#include "platform/DatasetPrivate.h"
#include "platform/DatasetValue.h"
#include "platform/EditOverlay.h"
#include "platform/EditTexts.h"
#include "platform/RecordEdit.h"
#include "platform/StoredRow.h"
#include "platform/Formats.h"
#include "platform/TypedInput.h"

using namespace DatasetImpl;

namespace {

// SQLite keeps the declared type as text; its affinity rules decide the rest.
QVariant::Type sqliteType(const QString& declared, bool* boolean)
{
    const QString u = declared.toUpper();
    *boolean = DatasetSql::isYesNoType(declared);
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

// The n of a declared "VARCHAR(n)"; 0 for a text of no declared width.
int declaredWidth(const QString& declared)
{
    const int open = declared.indexOf('(');
    const int close = declared.indexOf(')', open + 1);
    if (open < 0 || close < 0) return 0;
    bool ok = false;
    const int n = declared.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

bool isIntegerType(QVariant::Type t)
{
    return t == QVariant::Int || t == QVariant::LongLong || t == QVariant::UInt || t == QVariant::ULongLong;
}

} // namespace

void Dataset::Private::loadTable()
{
    if (tableLoaded) return;
    tableLoaded = true;
    tableResolved = updateTable.isEmpty() ? (table.isEmpty() ? DatasetSql::firstFromTable(sql) : table) : updateTable;
    keyFields.clear();
    autoKey = false;
    tableFound = false;
    for (FieldDef& f : fields) f.tableColumn.clear();
    if (tableResolved.isEmpty()) return;

    struct Column { QString name; QVariant::Type type; bool boolean; bool key; int width; };
    QVector<Column> columns;
    if (postgres()) {
        // unquoted names are folded to lower case by PostgreSQL, not by the driver's catalogue look-ups
        const QString name = DatasetSql::isPlainName(tableResolved) ? tableResolved.toLower() : tableResolved;
        // Read as any read: a connection the server dropped is opened again and read once more.
        const QSqlRecord rec = DatasetSql::columns(db, tableResolved);
        const QSqlIndex pk = db.primaryIndex(name);
        for (int i = 0; i < rec.count(); ++i)
            columns.append({rec.fieldName(i), rec.field(i).type(), rec.field(i).type() == QVariant::Bool,
                            pk.contains(rec.fieldName(i)),
                            rec.field(i).type() == QVariant::String ? std::max(0, rec.field(i).length()) : 0});
    } else {
        QSqlQuery info(db);
        if (info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(DatasetSql::quoteTable(db, tableResolved)))) {
            while (info.next()) {
                bool boolean = false;
                const QVariant::Type type = sqliteType(info.value(2).toString(), &boolean);
                columns.append({info.value(1).toString(), type, boolean, info.value(5).toInt() > 0,
                                type == QVariant::String ? declaredWidth(info.value(2).toString()) : 0});
            }
        }
    }
    tableFound = !columns.isEmpty();
    // Not found (a connection lost and not opened again yet): looked for again at the next use.
    tableLoaded = tableFound;
    bool keyComplete = true;
    for (const Column& c : columns) {
        const int i = byName.value(c.name.toCaseFolded(), -1);
        const bool usable = i >= 0 && fields.at(i).kind == FieldKind::Data && fields.at(i).tableColumn.isEmpty();
        if (usable) {
            FieldDef& f = fields[i];
            f.tableColumn = c.name;
            if (c.type != QVariant::Invalid) f.type = c.type;
            f.boolean = f.boolean || c.boolean;
            if (!f.boolean && dateNames.contains(f.name.toCaseFolded())) f.type = QVariant::Date;
            f.width = c.width;
        }
        if (c.key) {
            if (usable) keyFields.append(i);
            else keyComplete = false;
        }
    }
    if (!keyComplete) keyFields.clear();
    autoKey = keyFields.size() == 1 && isIntegerType(fields.at(keyFields.first()).type);
}

void Dataset::Private::requireTable()
{
    loadTable();
    if (!tableFound)
        throw DatasetError(QStringLiteral("L'ensemble de données %1 ne peut pas être modifié : la table « %2 » "
                                          "est introuvable.").arg(label(), tableResolved));
}

QString Dataset::Private::rowCondition(const QVector<QVariant>& values, QVariantList* bound) const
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

QString Dataset::Private::notFound() const
{
    // Named as the user knows it: the row shown, as read.
    return RecordEdit::Texts::notFound(rowName(cur >= 0 && cur < visible.size() ? rows.copy(visible.at(cur)) : original));
}

DatasetError Dataset::Private::duplicateKey(const DatasetError& error) const
{
    // SQLite: "UNIQUE constraint failed: Taux.CODE_INT, Taux.ENV_BUDGET" (primary keys alike);
    // PostgreSQL: code 23505, its detail "Key (code_int, env_budget)=(…)" in the server's language.
    static const QRegularExpression sqlite(QStringLiteral("UNIQUE constraint failed: ([^\\n]+)"));
    static const QRegularExpression server(QStringLiteral("\\(([^()]+)\\)=\\("));
    QStringList columns;
    if (error.code == QLatin1String("23505")) {
        const QRegularExpressionMatch m = server.match(error.text);
        if (m.hasMatch()) columns = m.captured(1).split(QLatin1Char(','));
    } else {
        const QRegularExpressionMatch m = sqlite.match(error.text);
        if (!m.hasMatch()) return error;
        for (const QString& c : m.captured(1).split(QLatin1Char(','))) columns << c.section(QLatin1Char('.'), -1);
    }
    if (error.code != QLatin1String("23505") && columns.isEmpty()) return error;
    QStringList values, names;
    for (QString column : columns) {
        column = column.trimmed();
        column.remove(QLatin1Char('"'));
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).tableColumn.compare(column, Qt::CaseInsensitive) == 0) {
                values << DatasetValue::text(buffer.at(i)).trimmed();
                names << fields.at(i).tableColumn.toUpper();
                break;
            }
    }
    if (values.isEmpty() || values.size() != columns.size())
        return DatasetError(QStringLiteral("Cet enregistrement existe déjà dans la table %1 : rien n'a été enregistré.")
                                .arg(tableResolved),
                            error.code);
    return DatasetError(QStringLiteral("« %1 » existe déjà dans la table %2 (%3) : rien n'a été enregistré.")
                            .arg(values.join(QStringLiteral(" / ")), tableResolved, names.join(QStringLiteral(", "))),
                        error.code);
}

QString Dataset::Private::recordName(const QVector<QVariant>& values) const
{
    QStringList parts;
    // Named alike on both engines (the server gives its column names in lower case).
    for (int i : keyFields) parts << fields.at(i).name.toUpper() + ' ' + DatasetValue::text(values.at(i));
    return parts.join(QStringLiteral(", "));
}

bool Dataset::Private::readStored(const QVector<QVariant>& values, QVector<QVariant>* stored, const QVector<int>* only) const
{
    // Found by its key: a table without one is never read again (its rows are found by their values).
    if (keyFields.isEmpty()) return false;
    QStringList columns, keyColumns;
    QVector<int> read;
    QVariantList keys, row;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).tableColumn.isEmpty() || (only && !only->contains(i))) continue;
        columns << fields.at(i).tableColumn;
        read << i;
    }
    for (int k : keyFields) {
        keyColumns << fields.at(k).tableColumn;
        keys << values.at(k);
    }
    if (!StoredRow::read(db, tableResolved, keyColumns, keys, columns, &row)) return false;
    *stored = values;
    for (int c = 0; c < read.size(); ++c) (*stored)[read.at(c)] = row.at(c);
    return true;
}

void Dataset::Private::update(const QStringList& sets, const QVariantList& values, const QVector<int>& guarded)
{
    QVariantList bound = values;
    QString where = rowCondition(original, &bound);
    // Only where the columns this save changes still hold what was read: another workstation's
    // change to them since is not overwritten without a word. Other columns merge.
    for (int i : guarded) {
        if (keyFields.contains(i)) continue;
        const QString col = DatasetSql::quoteColumn(fields.at(i).tableColumn);
        if (DatasetValue::isNull(original.at(i))) {
            where += QStringLiteral(" AND ") + col + QStringLiteral(" IS NULL");
        } else {
            where += QStringLiteral(" AND ") + col + QStringLiteral(" = ?");
            bound << original.at(i);
        }
    }
    QSqlQuery query(db);
    DatasetSql::runPositional(query, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                         .arg(DatasetSql::quoteTable(db, tableResolved), sets.join(", "), where),
                              bound);
    if (DatasetSql::rowsAffected(query) > 0) return;
    if (guarded.isEmpty() || keyFields.isEmpty()) throw DatasetError(notFound());
    // Not written: the row is gone, or what it holds differs from what was read.
    inTransaction(db, [&] {
        QVector<QVariant> stored;
        if (!readStored(original, &stored)) throw DatasetError(notFound());
        QStringList others;
        bool locked = false;
        for (int i : guarded) {
            const QVariant* mine = assigned.at(i) ? &buffer.at(i) : nullptr;
            const StoredRow::Change change = StoredRow::change(original.at(i), stored.at(i), mine,
                                                               guardedNames.contains(fields.at(i).name, Qt::CaseInsensitive));
            if (change == StoredRow::Change::None) continue;
            locked = locked || change == StoredRow::Change::Locking;
            others << StoredRow::told(change, RecordEdit::caption(tableResolved, fields.at(i).name), original.at(i),
                                      stored.at(i), mine, fields.at(i).boolean);
        }
        if (others.isEmpty()) {  // stored under another form of the same values
            update(sets, values, {});
            return;
        }
        // What the other workstation saved is shown in the fields left alone, the user's own changes
        // staying on screen. Saving again knowingly keeps them, unless a locking column changed: the
        // row is then no longer the user's to change, whatever the number of saves.
        const RecordEdit::RowName name = rowName(original);
        showStored(stored, !locked);
        throw DatasetError(locked ? RecordEdit::Texts::locked(name, others) : RecordEdit::Texts::changed(name, others));
    });
}

void Dataset::Private::showStored(const QVector<QVariant>& stored, bool adopt)
{
    const int physical = visible.at(cur);
    QVector<QVariant> row = rows.copy(physical);
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).tableColumn.isEmpty()) continue;
        if (adopt) original[i] = stored.at(i);
        row[i] = stored.at(i);
        if (!assigned.at(i)) buffer[i] = stored.at(i);
    }
    calc(row.data());
    rows.assign(physical, row);
    touched();
    signalRow();
}

RecordEdit::RowName Dataset::Private::rowName(const QVector<QVariant>& values) const
{
    QVariantMap named;
    for (int i = 0; i < fields.size() && i < values.size(); ++i)
        if (!fields.at(i).tableColumn.isEmpty()) named.insert(fields.at(i).tableColumn, values.at(i));
    if (keyFields.isEmpty()) return RecordEdit::rowName(tableResolved, named);
    // Unnamed tables: by their key columns, as the engine's own name them.
    RecordEdit::RowName name = RecordEdit::rowName(tableResolved, named, fields.at(keyFields.first()).tableColumn);
    if (name.text.startsWith(QLatin1String("l'enregistrement ")))
        name.text = QStringLiteral("l'enregistrement %1 de la table %2").arg(recordName(values), tableResolved);
    return name;
}

void Dataset::Private::checkStored()
{
    // A new record is not stored yet; a table without a key cannot be found again.
    if (q->state() != State::Edit) return;
    loadTable();  // a record edited without its sheet may not have read its table yet
    if (keyFields.isEmpty() || !tableFound) return;
    // The locking columns alone first: a wide table's whole row costs more to read than the Save's
    // own statements. The whole row is read when one of them changed, to be shown.
    QVector<int> locking;
    for (const QString& column : guardedNames) {
        const int i = q->fieldIndex(column);
        if (i >= 0 && !fields.at(i).tableColumn.isEmpty()) locking << i;
    }
    QVector<QVariant> stored;
    const RecordEdit::RowName name = rowName(original);
    if (!readStored(original, &stored, &locking))
        throw DatasetError(RecordEdit::Texts::gone(name), QString::fromLatin1(RecordEdit::RecordGone));
    QStringList changed;
    for (int i : locking) {
        const StoredRow::Change change = StoredRow::change(original.at(i), stored.at(i), nullptr, true);
        if (change == StoredRow::Change::None) continue;
        changed << StoredRow::told(change, RecordEdit::caption(tableResolved, fields.at(i).name), original.at(i),
                                   stored.at(i), nullptr, fields.at(i).boolean);
    }
    if (changed.isEmpty()) return;
    // The sheet shows what another workstation did (a number of dispatch): the user's own changes
    // stay, and what was read stays too, so that every Save refuses.
    if (!readStored(original, &stored))
        throw DatasetError(RecordEdit::Texts::gone(name), QString::fromLatin1(RecordEdit::RecordGone));
    showStored(stored, false);
    throw DatasetError(RecordEdit::Texts::locked(name, changed));
}

void Dataset::Private::write()
{
    try {
        writeRow();
    } catch (const DatasetError& e) {
        throw duplicateKey(e);
    }
}

void Dataset::Private::writeRow()
{
    requireTable();
    if (q->state_ == State::Edit) {
        QStringList sets;
        QVariantList bound;
        QVector<int> changed;
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).tableColumn.isEmpty() || !assigned.at(i)) continue;
            if (DatasetValue::same(buffer.at(i), original.at(i))) continue;
            sets << DatasetSql::quoteColumn(fields.at(i).tableColumn) + QStringLiteral(" = ?");
            bound << buffer.at(i);
            changed << i;
        }
        if (sets.isEmpty()) return;
        QVector<int> guarded = changed;
        for (const QString& name : guardedNames) {
            const int i = q->fieldIndex(name);
            if (i >= 0 && !fields.at(i).tableColumn.isEmpty() && !guarded.contains(i)) guarded << i;
        }
        update(sets, bound, guarded);
        return;
    }
    QVector<int> written;
    QVariantList bound;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).tableColumn.isEmpty() || !assigned.at(i)) continue;
        written << i;
        bound << buffer.at(i);
    }
    int key = autoKey && DatasetValue::isNull(buffer.at(keyFields.first())) ? keyFields.first() : -1;
    if (key >= 0 && RecordEdit::isHeld(db)) {
        // A row that waits for its record's Save takes its key now, for good, and names it: SQLite
        // gives none through the view the row waits in, and the write may have to run again.
        const QVariant taken = EditOverlay::nextKey(db, tableResolved);
        if (!DatasetValue::isNull(taken)) {
            buffer[key] = taken;
            assigned[key] = true;
            written << key;
            bound << taken;
            key = -1;
        }
    }
    const bool returning = key >= 0 && postgres();
    auto text = [&] {
        const QString target = DatasetSql::quoteTable(db, tableResolved);
        QStringList columns, marks;
        for (int i : written) {
            columns << DatasetSql::quoteColumn(fields.at(i).tableColumn);
            marks << QStringLiteral("?");
        }
        QString sql = columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(target, columns.join(", "), marks.join(", "));
        if (returning) sql += QStringLiteral(" RETURNING ") + DatasetSql::quoteColumn(fields.at(key).tableColumn);
        return sql;
    };
    if (postgres()) {
        // A statement the server prepared goes with its connection; one kept past a connection lost
        // and opened again would be released on the new one, inside the next save's transaction,
        // which the server then refuses whole. Each row is prepared and released here.
        insertQuery.reset();
        QSqlQuery insert(db);
        DatasetSql::runPositional(insert, text(), bound);
        if (key >= 0) buffer[key] = insert.next() ? insert.value(0) : QVariant();
        readBackInserted();
        return;
    }
    if (RecordEdit::isHeld(db)) {
        // Through the edit connection, which closes with the last edit: no query is kept on it.
        QSqlQuery insert(db);
        DatasetSql::runPositional(insert, text(), bound);
        readBackInserted();
        return;
    }
    // The statement is written and prepared again only when other columns are written.
    if (!insertQuery || written != insertColumns) {
        insertText = text();
        insertQuery = std::make_unique<QSqlQuery>(db);
        insertColumns = written;
    }
    QSqlQuery& insert = *insertQuery;
    DatasetSql::runPositional(insert, insertText, bound);
    if (key >= 0) buffer[key] = insert.lastInsertId();
    readBackInserted();
}

void Dataset::Private::readBackInserted()
{
    if (keyFields.isEmpty()) return;
    for (int i : keyFields)
        if (DatasetValue::isNull(buffer.at(i))) return;
    QVector<QVariant> stored;
    if (readStored(buffer, &stored)) buffer = stored;
}

void Dataset::Private::deleteRow(const QVector<QVariant>& values)
{
    requireTable();
    QVariantList bound;
    const QString where = rowCondition(values, &bound);
    QSqlQuery query(db);
    DatasetSql::runPositional(query, QStringLiteral("DELETE FROM %1 WHERE %2")
                                         .arg(DatasetSql::quoteTable(db, tableResolved), where), bound);
    if (DatasetSql::rowsAffected(query) == 0) throw DatasetError(notFound());
}

QVariant Dataset::Private::figure(const FieldDef& f, const QString& typed, const TypedInput::Figure& rule) const
{
    if (typed.trimmed().isEmpty()) return QVariant();
    QString problem;
    const std::optional<Decimal> n = TypedInput::figure(typed, rule, &problem);
    if (!n) throw DatasetError(QStringLiteral("Champ %1 : %2").arg(f.name, problem));
    switch (f.type) {
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong: {
        const double whole = n->toDouble();
        if (whole != std::trunc(whole))
            throw DatasetError(QStringLiteral("Champ %1 : « %2 » n'est pas un nombre entier : ce champ n'accepte que des "
                                              "nombres entiers.").arg(f.name, typed.trimmed()));
        return qlonglong(whole);
    }
    case QVariant::Double:
        return n->toDouble();
    default: {
        // a text column of figures holds them as its other rows do: with a point, no blanks
        const QString stored = n->toString();
        if (f.width > 0 && stored.size() > f.width)
            throw DatasetError(QStringLiteral("Champ %1 : « %2 » a trop de chiffres : ce champ en garde au plus %3.")
                                   .arg(f.name, typed.trimmed())
                                   .arg(f.width));
        return stored;
    }
    }
}

QVariant Dataset::Private::coerce(const FieldDef& f, const QVariant& v, bool typed) const
{
    if (DatasetValue::isNull(v)) return QVariant();
    const bool text = v.type() == QVariant::String;
    if (text && v.toString().trimmed().isEmpty() && f.type != QVariant::String && f.type != QVariant::Invalid)
        return QVariant();
    const bool pg = postgres();
    if (typed && text && !f.boolean) {
        // a column of figures reads them by its rule; a text column of words keeps the text as typed
        if (const auto rule = figures.constFind(f.name.toCaseFolded()); rule != figures.constEnd()) return figure(f, v.toString(), *rule);
    }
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
        const bool whole = f.type != QVariant::Double;
        double n = 0;
        if (text) {
            // typed text: the program's reader (a decimal comma is a decimal mark, never a thousands
            // one; a whole-number column refuses a fraction); a computed value is kept as the rules
            // made it
            QString problem;
            const std::optional<Decimal> typed = TypedInput::number(v.toString(), &problem, whole ? 0 : -1);
            if (!typed) throw DatasetError(QStringLiteral("Champ %1 : %2").arg(f.name, problem));
            n = typed->toDouble();
        } else {
            bool ok = false;
            n = DatasetValue::number(v, &ok);
            if (!ok)
                throw DatasetError(QStringLiteral("« %1 » n'est pas une valeur numérique valide pour le champ %2.")
                                       .arg(DatasetValue::text(v), f.name));
        }
        if (whole && n == std::trunc(n) && std::fabs(n) < 9e15) return qlonglong(n);
        return n;
    }
    case QVariant::Date:
    case QVariant::DateTime: {
        QDateTime dt = v.type() == QVariant::DateTime ? v.toDateTime() : QDateTime();
        QString problem;
        if (text) {
            // a whole date typed by hand, in either form; then the stored forms of a date and time
            if (const std::optional<QDate> typed = TypedInput::date(v.toString(), &problem)) dt = QDateTime(*typed, QTime(0, 0));
            else if (TypedInput::hasDateForm(v.toString())) throw DatasetError(QStringLiteral("Champ %1 : %2").arg(f.name, problem));
            if (!dt.isValid()) dt = QDateTime::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (!dt.isValid()) dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
            if (!dt.isValid()) dt = QDateTime(QDate::fromString(v.toString().trimmed(), QStringLiteral("yyyy/MM/dd")), QTime(0, 0));
            if (!dt.isValid()) throw DatasetError(QStringLiteral("Champ %1 : %2").arg(f.name, problem));
        }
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

bool DatasetImpl::openRow(Dataset* ds, const QString& table, OpenRow* row)
{
    auto& d = DatasetAccess::of(*ds);
    if (ds->state() != Dataset::State::Edit) return false;
    d.loadTable();
    if (!d.tableFound || d.keyFields.isEmpty() || d.tableResolved.compare(table, Qt::CaseInsensitive) != 0) return false;
    row->keyColumns.clear();
    row->keys.clear();
    for (int key : d.keyFields) {
        row->keyColumns << d.fields.at(key).tableColumn;
        row->keys << d.original.at(key);
    }
    row->name = d.rowName(d.original);
    row->columns.clear();
    for (int i = 0; i < d.fields.size(); ++i) {
        if (d.fields.at(i).tableColumn.isEmpty()) continue;
        const bool mine = d.assigned.at(i) && !DatasetValue::same(d.buffer.at(i), d.original.at(i));
        if (mine || d.guardedNames.contains(d.fields.at(i).name, Qt::CaseInsensitive)) row->columns << d.fields.at(i).tableColumn;
    }
    return true;
}
