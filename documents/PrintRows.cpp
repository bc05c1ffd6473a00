/*
 * Reads records into case-insensitive SourceRow maps, either from a Dataset's buffers or from a
 * bound SQL statement, and writes WorkRow columns into work tables. TableWriter reads a table's
 * column record once and prepares one RowInserter per distinct ordered column list. It turns each
 * value into its column's type through toColumn before adding it. The lot helpers copy source
 * fields into work columns, deleteKey removes a job's rows by RGUID, and References looks up
 * catalogue rows by key, trying an exact match first and a case-insensitive one second.
 */
#include "documents/PrintRows.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <cmath>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/Rounding.h"
#include "platform/RowInserter.h"

QString SourceRow::text(const QString& name) const { return DatasetValue::text(value(name)); }

SourceRow SourceRow::current(const Dataset& ds)
{
    SourceRow row;
    // A closed dataset, or one with no current record (recNo below zero), gives an empty row whose
    // found() is false.
    if (!ds.active() || ds.recNo() < 0) return row;
    const QStringList names = ds.fieldNames();
    // Values are read by position through valueAt, so the dataset's cursor never moves.
    for (int c = 0; c < names.size(); ++c) row.set(names.at(c), ds.valueAt(ds.recNo(), c));
    return row;
}

QList<SourceRow> SourceRow::rows(const Dataset& ds)
{
    QList<SourceRow> rows;
    if (!ds.active()) return rows;
    const QStringList names = ds.fieldNames();
    for (int r = 0; r < ds.recordCount(); ++r) {
        SourceRow row;
        for (int c = 0; c < names.size(); ++c) row.set(names.at(c), ds.valueAt(r, c));
        rows.append(row);
    }
    return rows;
}

QList<SourceRow> SourceRow::all(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    DatasetSql::run(query, sql, values);
    QList<SourceRow> rows;
    QStringList names;
    while (query.next()) {
        // Column names come from the first fetched row's record only, so a statement with no rows
        // never reads them.
        if (names.isEmpty()) {
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i) names << record.fieldName(i);
        }
        SourceRow row;
        for (int i = 0; i < names.size(); ++i) row.set(names.at(i), query.value(i));
        rows.append(row);
    }
    return rows;
}

SourceRow SourceRow::first(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    const QList<SourceRow> rows = all(db, sql, values);
    return rows.isEmpty() ? SourceRow() : rows.first();
}

void WorkRow::set(const QString& column, const QVariant& value)
{
    const QString name = column.toUpper();
    // Only a new column is appended to the order, so a column set twice keeps its first position
    // and its last value.
    if (!values_.contains(name)) order_.append(name);
    values_.insert(name, value);
}

QString WorkRow::text(const QString& column) const { return DatasetValue::text(value(column)); }

namespace PrintRows {

QString newKey(const QString& previous)
{
    QString key;
    // A new key is drawn again only when it is empty or equals previous, so two consecutive jobs
    // always get different keys.
    do {
        key = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    } while (key.isEmpty() || key == previous);
    return key;
}

namespace {

// The columns of a table; PostgreSQL keeps unquoted names in lower case.
QSqlRecord tableRecord(const QSqlDatabase& db, const QString& table)
{
    // Tries the name as given, then in lower case; an unknown table leaves an empty record.
    QSqlRecord record = db.record(table);
    if (record.isEmpty()) record = db.record(table.toLower());
    return record;
}

} // namespace

bool hasColumn(const QSqlDatabase& db, const QString& table, const QString& column)
{
    // Builds a whole TableWriter, so each call reads the table's columns again; for many checks on
    // one table, keep one TableWriter.
    return TableWriter(db, table).hasColumn(column);
}

namespace {

QVariant toColumn(const QString& table, const QSqlField& field, const QVariant& value)
{
    if (DatasetValue::isNull(value)) return QVariant();
    // Empty text stays empty text in a text column; elsewhere it means no value.
    if (value.type() == QVariant::String && value.toString().isEmpty())
        return field.type() == QVariant::String ? value : QVariant();
    // The branch follows the column's type, not the value's: the text "12" written to an integer
    // column becomes the number 12.
    switch (field.type()) {
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Double: {
        bool ok = false;
        const double number = DatasetValue::number(value, &ok);
        if (!ok)
            throw DatasetError(QStringLiteral("Table %1 : la valeur « %2 » de la colonne %3 n'est pas un nombre.")
                                   .arg(table, DatasetValue::text(value), field.name()));
        if (field.type() == QVariant::Double) return number;
        // Whole-number columns are rounded half to even with no decimals: 2.5 becomes 2 and 3.5
        // becomes 4.
        return qlonglong(Rounding::halfEven(number, 0));
    }
    case QVariant::Date:
        if (value.type() == QVariant::Date || value.type() == QVariant::DateTime) return value.toDate();
        // Text dates use only their first ten characters, parsed as ISO yyyy-MM-dd, so any time
        // part is ignored; unparsable text gives an invalid QDate.
        return QDate::fromString(DatasetValue::text(value).left(10), Qt::ISODate);
    default:
        // Every other column type, text included, receives the program's text form of the value.
        return DatasetValue::text(value);
    }
}

} // namespace

void insert(const QSqlDatabase& db, const QString& table, const WorkRow& row) { TableWriter(db, table).insert(row); }

TableWriter::TableWriter(const QSqlDatabase& db, const QString& table)
    : db_(db), table_(table), record_(tableRecord(db, table))
{
}

TableWriter::~TableWriter() = default;

bool TableWriter::hasColumn(const QString& column) const
{
    for (int i = 0; i < record_.count(); ++i)
        if (record_.fieldName(i).compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void TableWriter::insert(const WorkRow& row)
{
    const QStringList& columns = row.columns();
    // Statements are keyed by the exact ordered column list, so rows that fill the same columns in
    // a different order prepare two statements.
    auto statement = statements_.find(columns);
    if (statement == statements_.end()) {
        Statement prepared;
        for (const QString& column : columns) {
            const int index = record_.indexOf(column);
            // Every column is checked before the inserter is made, so an unknown column throws
            // without caching a statement.
            if (index < 0)
                throw DatasetError(QStringLiteral("La table de travail %1 n'a pas de colonne %2.").arg(table_, column));
            prepared.fields << record_.field(index);
        }
        prepared.inserter = std::make_unique<RowInserter>(db_, table_, columns);
        statement = statements_.emplace(columns, std::move(prepared)).first;
    }
    QVariantList values;
    values.reserve(columns.size());
    for (int c = 0; c < columns.size(); ++c)
        values << toColumn(table_, statement->second.fields.at(c), row.value(columns.at(c)));
    statement->second.inserter->add(values);
}

void copy(WorkRow& row, const SourceRow& source, ColumnPairs pairs)
{
    for (const auto& [column, field] : pairs) row.set(QLatin1String(column), source.value(QLatin1String(field)));
}

void fillLot(WorkRow& main, const SourceRow& lot, const SourceRow& municipality, const SourceRow& cadastre)
{
    // An empty Unite_a on the lot falls back to the cadastre's value.
    main.set("UNITE_MRN", lot.text("Unite_a").isEmpty() ? cadastre.value("Unite_a") : lot.value("Unite_a"));
    copy(main, lot, {{"REG_ECOL", "Reg_ecol"}, {"UN_EVAL", "U_eval"}, {"TENURE", "Tenure"}, {"CADS_CODE", "Unite_c"}});
    main.set("CADS_NOM", cadastre.value("Nom_Cadas"));
    copy(main, municipality, {{"MUN_CODE", "Code_munic"}, {"MUN_NOM", "Nom_munic"}, {"MRC_CODE", "M_R_C"}});
    const QString rang = lot.text("RANG");
    main.set("RANG_CODE", rang.left(2));
    // RANG is split by position: the first two characters are the code, and characters from index
    // 3 (at most 20) are the name, so "05 RANG X" gives "05" and "RANG X".
    main.set("RANG_NOM", rang.mid(3, 20));
    copy(main, lot,
         {{"NO_PROP", "No_prop"}, {"NO_PHOTO", "No_photo1"}, {"NO_PHOTO2", "No_photo2"}, {"FEUILLET", "Feuillet"},
          {"ALTITUDE", "Altitude"}, {"ECHELLE", "Echelle"}, {"NO_PAF", "No_plan_g"}});
}

void deleteKey(const QSqlDatabase& db, const QStringList& tables, const QString& key)
{
    for (const QString& table : tables) {
        // Table names are spliced into the SQL text, so each one is checked first. A bad name
        // throws before its own delete, but after the earlier tables were already cleared.
        if (!DatasetSql::isPlainName(table)) throw DatasetError(QStringLiteral("Nom de table invalide : %1").arg(table));
        execSql(db, QStringLiteral("DELETE FROM %1 WHERE RGUID = :key").arg(table), {{QStringLiteral("key"), key}});
    }
}

SourceRow References::byKey(const QString& table, const QString& column, const QString& key) const
{
    if (key.isEmpty()) return SourceRow();
    // The exact key first, which the table's index finds at once; then without regard to case.
    const QVariantMap values{{QStringLiteral("key"), key}};
    const SourceRow exact = SourceRow::first(db_, QStringLiteral("SELECT * FROM %1 WHERE %2 = :key").arg(table, column), values);
    if (exact.found()) return exact;
    // The case-insensitive query runs only when the exact one found nothing, with the same bound
    // key.
    return SourceRow::first(db_, QStringLiteral("SELECT * FROM %1 WHERE UPPER(%2) = UPPER(:key)").arg(table, column),
                            values);
}

SourceRow References::municipality(const QString& code) const { return byKey("Municipa", "CODE_MUNIC", code); }
SourceRow References::cadastralUnit(const QString& code) const { return byKey("U_cadast", "CODE_CADAS", code); }
SourceRow References::standType(const QString& code) const { return byKey("Peuple", "CODE_PEUP", code); }
SourceRow References::species(const QString& code) const { return byKey("Essence", "CODE_ESS", code); }
SourceRow References::works(const QString& code) const { return byKey("TRAVAUX", "CODE_INT", code); }
SourceRow References::owner(const QString& noAct) const { return byKey("Inf_prod", "NO_ACT", noAct); }
SourceRow References::prescription(const QString& no) const { return byKey("Inf_pres", "NO_PRESC", no); }

SourceRow References::constants() const
{
    // The constants are the row with the lowest ID; an empty table gives an empty row.
    return SourceRow::first(db_, QStringLiteral("SELECT * FROM constant ORDER BY ID"), {});
}

SourceRow References::rate(const QString& envBudget, const QString& codeInt) const
{
    // Both criteria are compared in upper case, with no exact pass first as byKey does.
    return SourceRow::first(db_,
                            QStringLiteral("SELECT * FROM Taux WHERE UPPER(ENV_BUDGET) = UPPER(:env) "
                                           "AND UPPER(CODE_INT) = UPPER(:code)"),
                            {{QStringLiteral("env"), envBudget}, {QStringLiteral("code"), codeInt}});
}

} // namespace PrintRows
