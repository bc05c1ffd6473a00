/*
 * Supports the catalogue report's work rows: it reads positional argument strings, runs bound
 * SELECTs into a ReportTable, and builds rows in a Batch whose columns grow by name. insert()
 * writes a batch tagged with a run key, and takeOwn() later reads those rows back and deletes
 * them. Rates and Catalogue each read a lookup table once into a hash keyed by normalized codes.
 */
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Decimal.h"
#include "reports/CatalogueFills.h"
#include "reports/ReportDataSource.h"
#include "shell/SchemaDefinition.h"

namespace CatalogueArgs {

// The number of 6-character slots is the length over 6, rounded half up, and each slot gives its
// characters 1 to 3. A 15-character string makes 3 slots, and the third yields only the two
// characters at 13 and 14.
QStringList worksCodes(const QString& Mtravaux)
{
    const int count = int(std::lround(Mtravaux.size() / 6.0));
    QStringList codes;
    for (int i = 0; i < count; ++i) codes << Mtravaux.mid(6 * i + 1, 3);
    return codes;
}

// Titles are 13-character slots, and column starts at 1. With pass 1, perPass 4 and column 2, item
// 5 is read from character 65; past the end the result is an empty Title.
Title title(const QString& Mtitre, int pass, int column, int perPass)
{
    const int item = pass * perPass + column - 1;
    const QString text = Mtitre.mid(13 * item, 13);
    if (text.isEmpty()) return {};
    return {text.mid(1, 4), text.mid(5, 6)};
}

// Pads to three characters with spaces and cuts longer codes to three.
QString codeKey(const QString& codeInt) { return codeInt.leftJustified(3, ' ', true); }

} // namespace CatalogueArgs

namespace WorkRows {

std::shared_ptr<ReportTable> select(const QSqlDatabase& db, const ConditionText::Bound& statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    DatasetSql::runPositional(query, statement.text, statement.values);
    return ReportTable::readAll(query);
}

// Names match case-insensitively, so "Code" and "CODE" give the same index.
int Batch::column(const QString& name)
{
    const QString key = name.toUpper();
    const auto found = index_.constFind(key);
    if (found != index_.cend()) return found.value();
    // Rows written before keep their width: readers and the insert treat missing cells as empty.
    columns << name;
    index_.insert(key, columns.size() - 1);
    return columns.size() - 1;
}

// The new row is sized to the current columns and holds null values; the returned reference points
// into rows.
QVector<QVariant>& Batch::add()
{
    rows.append(QVector<QVariant>(columns.size()));
    return rows.last();
}

// With no rows nothing is prepared. Rows shorter than the columns are bound with nulls, and the
// first failing prepare or exec throws DatasetError.
void insert(const QSqlDatabase& db, const QString& table, const QString& runKey, const Batch& batch)
{
    if (batch.rows.isEmpty()) return;
    QStringList names{SchemaDefinition::SessionKey};
    QStringList marks{QStringLiteral("?")};
    for (const QString& c : batch.columns) {
        names << c;
        marks << QStringLiteral("?");
    }
    QSqlQuery query(db);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(DatasetSql::quoteTable(db, table), names.join(", "), marks.join(", "));
    if (!query.prepare(sql)) throw DatasetError(query.lastError().text());
    for (const auto& row : batch.rows) {
        query.addBindValue(runKey);
        for (int i = 0; i < batch.columns.size(); ++i) query.addBindValue(i < row.size() ? row[i] : QVariant());
        if (!query.exec()) throw DatasetError(query.lastError().text());
    }
}

// RowKey breaks ties after orderBy, so rows come back in a stable order; they are read before they
// are deleted.
std::shared_ptr<ReportTable> takeOwn(const QSqlDatabase& db, const QString& table, const QString& runKey,
                                     const QString& orderBy)
{
    const QString name = DatasetSql::quoteTable(db, table);
    ConditionText::Bound read{QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(name, SchemaDefinition::SessionKey),
                              {runKey}};
    read.text += QStringLiteral(" ORDER BY ") + (orderBy.isEmpty() ? SchemaDefinition::RowKey : orderBy + ", " + SchemaDefinition::RowKey);
    auto rows = select(db, read);
    execSql(db, QStringLiteral("DELETE FROM %1 WHERE %2 = :key").arg(name, SchemaDefinition::SessionKey),
            {{"key", runKey}});
    return rows;
}

namespace {
// Trailing spaces are dropped and the text is uppercased, so ("AB ", "env") and ("ab", "ENV") give
// the same key.
QString rateKey(const QString& codeInt, const QString& envelope)
{
    auto right = [](QString s) {
        while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
        return s.toUpper();
    };
    return right(codeInt) + '\x1f' + right(envelope);
}
} // namespace

// Rows come in ID order and the first row of a key is kept.
Rates Rates::read(const QSqlDatabase& db)
{
    Rates rates;
    auto rows = select(db, {QStringLiteral("SELECT CODE_INT, ENV_BUDGET, TAUX_AR, BUDGET_AR FROM Taux ORDER BY ID"), {}});
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QString key = rateKey(rows->value(r, 0).toString(), rows->value(r, 1).toString());
        if (rates.byKey.contains(key)) continue; // the first row of a key, as a lookup finds it
        rates.byKey.insert(key, {rows->value(r, 2).toDouble(), rows->value(r, 3).toDouble()});
    }
    return rates;
}

// Returns a pointer into the hash, or null when no rate matches.
const Rates::Rate* Rates::find(const QString& codeInt, const QString& envelope) const
{
    const auto it = byKey.constFind(rateKey(codeInt, envelope));
    return it == byKey.cend() ? nullptr : &it.value();
}

// Codes are trimmed and uppercased, and a later duplicate code replaces the earlier one.
Catalogue Catalogue::read(const QSqlDatabase& db)
{
    Catalogue c;
    auto rows = select(db, {QStringLiteral("SELECT CODE_INT, CODE_ACT, TRAITEMENT, GROUPE, CODE_TRAV FROM TRAVAUX"), {}});
    for (int r = 0; r < rows->rowCount(); ++r)
        c.byCode.insert(rows->value(r, 0).toString().trimmed().toUpper(),
                        {rows->value(r, 1).toString(), rows->value(r, 2).toString(), rows->value(r, 3).toString(),
                         rows->value(r, 4).toString()});
    return c;
}

// An unknown code gives a default-constructed Works.
Catalogue::Works Catalogue::find(const QString& codeInt) const
{
    return byCode.value(codeInt.trimmed().toUpper());
}

} // namespace WorkRows
