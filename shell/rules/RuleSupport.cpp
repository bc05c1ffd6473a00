/*
 * Implements Rules and the RuleSupport helpers. Rules looks up datasets in the catalogue and reads
 * the context; when the context leaves a value unset, it falls back to the global administrator
 * flag or to the parent dataset's state. The SQL helpers turn a map of column-to-value equalities
 * into a WHERE clause with named placeholders, then run it through DatasetSql::run, queryValue or
 * execSql. refuse pairs a message with SilentAbort. DeferredMessages routes shown messages into a
 * queue while it lives and replays them when it is destroyed.
 */
#include "shell/rules/RuleSupport.h"

#include <QSqlQuery>
#include <QStringList>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "platform/Rounding.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/SchemaDefinition.h"

Dataset* Rules::find(const QString& name) const { return catalogue_.dataset(name); }

Dataset& Rules::get(const QString& name) const
{
    Dataset* ds = find(name);
    // Unlike find, a missing dataset is an error here, so callers may use the reference without
    // checking for null.
    if (!ds) throw DatasetError(QStringLiteral("L'ensemble de données %1 est introuvable.").arg(name));
    return *ds;
}

bool Rules::administrateur() const
{
    return context_.administrateur ? context_.administrateur() : Global_v::Mode_administrateur;
}

// A set override wins even when it is false. Otherwise a dataset missing from the catalogue counts
// as not editing.
bool Rules::editing(const std::optional<bool>& override, const QString& dataset) const
{
    if (override) return *override;
    const Dataset* ds = find(dataset);
    return ds && ds->isEditing();
}

bool Rules::peuplementEnEdition() const { return editing(context_.peuplementEnEdition, QStringLiteral("Inf_peup")); }
bool Rules::prescriptionEnEdition() const { return editing(context_.prescriptionEnEdition, QStringLiteral("Inf_pres")); }
bool Rules::rapportEnEdition() const { return editing(context_.rapportEnEdition, QStringLiteral("Inf_rap")); }

// An empty dataset in insert is still read, because its new row holds the values. A closed
// dataset, an empty one not inserting, or a missing field all give "".
QString Rules::current(const QString& dataset, const QString& field) const
{
    Dataset* ds = find(dataset);
    if (!ds || !ds->active() || (ds->isEmpty() && ds->state() != Dataset::State::Insert) || !ds->hasField(field))
        return QString();
    return ds->field(field).asString();
}

namespace RuleSupport {

void refuse(const QString& message)
{
    Messages::show(message);
    // The throw is why refuse never returns, and why the callers need no return after it.
    throw SilentAbort{};
}

DeferredMessages::DeferredMessages()
{
    // The installed sink is built from the current one but queues shown texts in pending_. The
    // sink it replaces is kept so the destructor can put it back.
    previous_ = Messages::install(
        Messages::withMessagesTo(Messages::current(), [this](const QString& text) { pending_ << text; }));
}

DeferredMessages::~DeferredMessages()
{
    // The previous sink goes back before the replay, so the queued texts are shown through it
    // instead of being queued again.
    Messages::install(previous_);
    for (const QString& text : pending_) Messages::show(text);
}

// " WHERE A = :c0 AND B = :c1" with the values under c0, c1 …
static QString whereClause(const QVariantMap& conditions, QVariantMap& values)
{
    QStringList parts;
    int i = 0;
    // QVariantMap iterates in key order, so {CODE_INT: w, ENV_BUDGET: e} gives " WHERE CODE_INT =
    // :c0 AND ENV_BUDGET = :c1". An empty map gives "", which selects every row.
    for (auto it = conditions.cbegin(); it != conditions.cend(); ++it, ++i) {
        const QString name = QStringLiteral("c%1").arg(i);
        parts << QStringLiteral("%1 = :%2").arg(it.key(), name);
        values.insert(name, it.value());
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

std::optional<qlonglong> highestNumber(const QSqlDatabase& db, const QString& table, const QString& column,
                                       const QVariantMap& conditions)
{
    QVariantMap values;
    const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(column, table) + whereClause(conditions, values);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::run(q, sql, values);
    std::optional<qlonglong> highest;
    // Every value is read and compared as a whole number here rather than with MAX in SQL, so text
    // values compare numerically. For example, "9", "10" and "x" give 10.
    while (q.next()) {
        bool ok = false;
        const qlonglong n = q.value(0).toString().trimmed().toLongLong(&ok);
        if (ok && (!highest || n > *highest)) highest = n;
    }
    return highest;
}

qlonglong countRows(const QSqlDatabase& db, const QString& table, const QVariantMap& conditions)
{
    QVariantMap values;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(table) + whereClause(conditions, values);
    // A NULL or missing value converts to 0.
    return queryValue(db, sql, values).toLongLong();
}

bool deletedMeanwhile(const Dataset& ds, const QString& table, const QStringList& keys)
{
    // A new record was never read from the table, so it is never reported as deleted.
    if (ds.state() != Dataset::State::Edit) return false;
    QVariantMap read;
    // The keys are looked up with the values they were read with, so a key the user has changed
    // still finds the stored row.
    for (const QString& key : keys) read.insert(key, ds.oldValue(key));
    return countRows(ds.database(), table, read) == 0;
}

int deleteRows(const QSqlDatabase& db, const QString& table, const QVariantMap& conditions)
{
    QVariantMap values;
    const QString sql = QStringLiteral("DELETE FROM %1").arg(table) + whereClause(conditions, values);
    return execSql(db, sql, values);
}

void requireAmount(Dataset& ds, const char* table, const char* field, const QString& caption)
{
    const QString name = QLatin1String(field);
    // The decimals the column's figure takes, as every box and cell of the field reads them.
    const SchemaDefinition::Table* t = SchemaDefinition::table(QLatin1String(table));
    const SchemaDefinition::Column* column = t ? t->column(name) : nullptr;
    // -1 when the schema has no such table, column or figure; only the sign is then checked.
    const int decimals = column && column->figure ? column->figure->decimals : -1;
    // A missing field or a null value passes without any check.
    if (!ds.hasField(name) || ds.field(name).isNull()) return;
    const double value = ds.field(name).asFloat();
    if (value < 0)
        refuse(QStringLiteral("« %1 » ne peut pas être négatif (%2) : rien n'a été enregistré.")
                   .arg(caption, Formats::number(value)));
    // A value that changes when rounded half-even to the column's decimals has too many. For
    // example, with 0 decimals, 1.5 rounds to 2 and is refused.
    if (decimals >= 0 && Rounding::halfEven(value, decimals) != value)
        refuse(decimals == 0 ? QStringLiteral("« %1 » est un nombre entier (%2) : rien n'a été enregistré.")
                                   .arg(caption, Formats::number(value))
                             : QStringLiteral("« %1 » a au plus %2 décimales (%3) : rien n'a été enregistré.")
                                   .arg(caption)
                                   .arg(decimals)
                                   .arg(Formats::number(value)));
}

void reread(Dataset* ds)
{
    // A closed dataset, or one whose row is being edited, is left as it is, so no unsaved edit is
    // lost to the refresh.
    if (ds && ds->active() && !ds->isEditing()) ds->refresh();
}

} // namespace RuleSupport
