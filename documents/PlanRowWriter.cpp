#include "documents/PlanRowWriter.h"

#include <QDate>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/Decimal.h"

namespace {

const char* const Tables[] = {"Paf_prod", "Paf_prop", "Paf_peup", "Paf_trav", "PAF_ANN", "Paf_text"};

enum class Kind { Text, Number, Whole, Date };

struct Column {
    QString name;  // as the engine spells it
    Kind kind = Kind::Text;
};

// The table's columns by upper-case name, read from the engine's catalogue.
class TableColumns {
public:
    TableColumns(const QSqlDatabase& db, const QString& table) : table_(table)
    {
        if (DatasetSql::isPostgres(db)) {
            // Unquoted names are folded to lower case; the catalogue follows the search path.
            engineName_ = table.toLower();
            const QSqlRecord record = db.record(engineName_);
            for (int i = 0; i < record.count(); ++i) add(record.fieldName(i), record.field(i).type(), QString());
        } else {
            engineName_ = table;
            QSqlQuery info(db);
            if (!info.exec(QStringLiteral("PRAGMA table_info(%1)")
                               .arg(db.driver()->escapeIdentifier(engineName_, QSqlDriver::TableName))))
                throw DatasetError(info.lastError().text());
            while (info.next()) add(info.value(1).toString(), QVariant::Invalid, info.value(2).toString().toUpper());
        }
        if (columns_.isEmpty())
            throw DatasetError(QStringLiteral("La table %1 est introuvable dans la base de données.").arg(table));
    }
    const Column* find(const QString& name) const
    {
        const auto it = columns_.constFind(name.toUpper());
        return it == columns_.cend() ? nullptr : &*it;
    }
    QString quotedTable(const QSqlDatabase& db) const
    {
        return db.driver()->escapeIdentifier(engineName_, QSqlDriver::TableName);
    }
    const QString& table() const { return table_; }

private:
    void add(const QString& name, QVariant::Type type, const QString& declared)
    {
        Column c{name, Kind::Text};
        if (type == QVariant::Double || declared.contains(QLatin1String("REAL")) ||
            declared.contains(QLatin1String("DOUB")))
            c.kind = Kind::Number;
        else if (type == QVariant::Int || type == QVariant::LongLong || declared.contains(QLatin1String("INT")))
            c.kind = Kind::Whole;
        else if (type == QVariant::Date)
            c.kind = Kind::Date; // SQLite keeps dates as "yyyy-MM-dd" text
        columns_.insert(name.toUpper(), c);
    }
    QString table_, engineName_;
    QHash<QString, Column> columns_;
};

QVariant converted(const TableColumns& table, const Column& column, const QVariant& value)
{
    if (value.type() == QVariant::Date) return column.kind == Kind::Text ? QVariant(DatasetValue::text(value)) : value;
    const QString text = DatasetValue::text(value);
    if (column.kind == Kind::Text) return text;
    if (text.trimmed().isEmpty()) return {};
    auto refuse = [&] {
        return DatasetError(QStringLiteral("Table %1, colonne %2 : la valeur « %3 » n'est pas valide.")
                                .arg(table.table(), column.name, text));
    };
    if (column.kind == Kind::Date) {
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) throw refuse();
        return date;
    }
    const auto number = Decimal::parse(text);
    if (!number) throw refuse();
    if (column.kind == Kind::Whole) return qlonglong(number->roundedHalfEven(0).toDouble());
    return number->toDouble();
}

void writeTable(const QSqlDatabase& db, const TableColumns& table, const QVector<PlanRow>& rows)
{
    const bool postgres = DatasetSql::isPostgres(db);
    QHash<QString, QSqlQuery> statements; // by column list: rows differ in the columns they set
    for (const PlanRow& row : rows) {
        QStringList names;
        QVariantList values;
        for (const PlanRow::Cell& cell : row.cells()) {
            const Column* column = table.find(cell.column);
            if (!column) {
                if (cell.optional) continue;
                throw DatasetError(QStringLiteral("La table %1 n'a pas de colonne %2.").arg(table.table(), cell.column));
            }
            names << db.driver()->escapeIdentifier(column->name, QSqlDriver::FieldName);
            values << DatasetSql::toDb(postgres, converted(table, *column, cell.value));
        }
        const QString key = names.join(QLatin1Char(','));
        auto it = statements.find(key);
        if (it == statements.end()) {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
            QSqlQuery query(db);
            if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table.quotedTable(db), names.join(QStringLiteral(", ")),
                                        marks.join(QStringLiteral(", ")))))
                throw DatasetError(QStringLiteral("Table %1 : %2").arg(table.table(), query.lastError().text()));
            it = statements.insert(key, query);
        }
        for (int i = 0; i < values.size(); ++i) it->bindValue(i, values.at(i));
        if (!it->exec()) throw DatasetError(QStringLiteral("Table %1 : %2").arg(table.table(), it->lastError().text()));
    }
}

} // namespace

namespace PlanRowWriter {

void write(const QSqlDatabase& db, const PlanRowSet& rows)
{
    inTransaction(db, [&] {
        writeTable(db, TableColumns(db, QStringLiteral("Paf_prod")), rows.prod);
        writeTable(db, TableColumns(db, QStringLiteral("Paf_text")), rows.text);
        writeTable(db, TableColumns(db, QStringLiteral("Paf_prop")), rows.prop);
        writeTable(db, TableColumns(db, QStringLiteral("Paf_peup")), rows.peup);
        writeTable(db, TableColumns(db, QStringLiteral("Paf_trav")), rows.trav);
        writeTable(db, TableColumns(db, QStringLiteral("PAF_ANN")), rows.ann);
    });
}

void deleteJob(const QSqlDatabase& db, const QString& jobKey)
{
    inTransaction(db, [&] {
        for (const char* table : Tables)
            execSql(db, QStringLiteral("DELETE FROM %1 WHERE RGUID = :key").arg(QLatin1String(table)),
                    {{QStringLiteral("key"), jobKey}});
    });
}

} // namespace PlanRowWriter
