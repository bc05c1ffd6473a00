/*
 * Merges an owner's remarks rows in Mem_prop into the single row a lot keeps. gather reads the
 * lot's own row and the owner's lotless rows, keeps the first row's ID, fills each column from all
 * the rows read, writes that row and deletes the rest. joined decides how two texts combine.
 * kTexts and blank decide which columns are joined and which take one value. Every statement runs
 * on the connection the caller passes, inside whatever transaction it holds.
 */
#include "shell/rules/LotRemarks.h"

#include <QVariantList>
#include <QVector>

#include "platform/Dataset.h"

namespace LotRemarks {

namespace {

// Columns whose values from several rows are joined into one text; every other column takes a
// single value from one row.
const QStringList kTexts = {QStringLiteral("MEMO_GEN"), QStringLiteral("MEMO_OBJ"), QStringLiteral("MEMO_TRAV")};

// A value counts as blank when it is null or only whitespace, so a row holding spaces gives
// nothing to the merged row.
bool blank(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

} // namespace

// Matches a NULL NO_PROP as well as an empty or blank one: TRIM of NULL stays NULL, and COALESCE
// turns it into the empty string.
QString lotlessCondition() { return QStringLiteral("COALESCE(TRIM(NO_PROP), '') = ''"); }

QString joined(const QString& first, const QString& second)
{
    // Containment is tested both ways, so joining a text into one that already includes it adds
    // nothing: joined("abc", "b") gives "abc".
    if (second.trimmed().isEmpty() || first.contains(second)) return first;
    if (first.trimmed().isEmpty() || second.contains(first)) return second;
    QString text = first;
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text + QStringLiteral("\n\n") + second;
}

int gather(const QSqlDatabase& db, const QString& noAct, const QString& noProp)
{
    Dataset rows(db);
    // The lot's own row first when it has one: it is the one kept, under its keys.
    rows.setSql(QStringLiteral("SELECT * FROM Mem_prop WHERE NO_ACT = :act AND (NO_PROP = :prop OR %1) "
                               "ORDER BY CASE WHEN NO_PROP = :prop THEN 0 ELSE 1 END, ID")
                    .arg(lotlessCondition()));
    rows.setParam(QStringLiteral("act"), noAct);
    rows.setParam(QStringLiteral("prop"), noProp);
    rows.open();
    if (rows.isEmpty()) return 0;
    QStringList columns;
    for (const QString& name : rows.fieldNames())
        if (!QStringList{"ID", "NO_ACT", "NO_PROP"}.contains(name, Qt::CaseInsensitive)) columns << name;
    // The first row counts as the lot's own only when its number matches a non-blank noProp; with
    // a blank noProp, lotless rows would match too.
    const bool ownRow = rows.value(QStringLiteral("NO_PROP")).toString().trimmed() == noProp.trimmed() && !noProp.trimmed().isEmpty();
    QVector<qlonglong> ids;
    QVector<QVariantMap> values;
    for (rows.first(); !rows.eof(); rows.next()) {
        ids << rows.value(QStringLiteral("ID")).toLongLong();
        QVariantMap row;
        for (const QString& c : columns) row.insert(c, rows.value(c));
        values << row;
    }
    rows.close();
    // A single row needs no merge. A lotless row only takes the lot's number.
    if (ids.size() == 1) {
        if (!ownRow)
            execSql(db, QStringLiteral("UPDATE Mem_prop SET NO_PROP = :prop WHERE ID = :id"),
                    {{QStringLiteral("prop"), noProp}, {QStringLiteral("id"), ids.first()}});
        return 1;
    }
    // The texts in the order they were written: the lotless rows (older) before the lot's own.
    QVector<int> order;
    // With rows read as own ID 7, then lotless IDs 3 and 5, order is 1, 2, 0, so the texts come
    // from 3, then 5, then 7.
    for (int i = ownRow ? 1 : 0; i < ids.size(); ++i) order << i;
    if (ownRow) order << 0;
    // Other values: the lot's own where it has one.
    QVector<int> natural;
    for (int i = 0; i < ids.size(); ++i) natural << i;
    QVariantMap kept;
    for (const QString& c : columns) {
        const bool text = kTexts.contains(c, Qt::CaseInsensitive);
        QVariant value;
        for (int i : text ? order : natural) {
            const QVariant v = values.at(i).value(c);
            if (blank(v)) continue;
            // For other columns the first non-blank value wins, so the lot's own value beats a
            // lotless one. Text columns keep appending.
            if (blank(value)) value = v;
            else if (text) value = joined(value.toString(), v.toString());
        }
        kept.insert(c, value);
    }
    QString assignments = QStringLiteral("NO_PROP = :prop");
    // The kept row is ids.first(): the lot's own row, or else the lotless row with the lowest ID.
    QVariantMap params{{QStringLiteral("prop"), noProp}, {QStringLiteral("id"), ids.first()}};
    for (int i = 0; i < columns.size(); ++i) {
        assignments += QStringLiteral(", %1 = :v%2").arg(columns.at(i)).arg(i);
        params.insert(QStringLiteral("v%1").arg(i), kept.value(columns.at(i)));
    }
    // Column names come from the table, never from what is typed.
    execSql(db, QStringLiteral("UPDATE Mem_prop SET %1 WHERE ID = :id").arg(assignments), params);
    // The other rows are deleted only after their values have been written into the kept row.
    for (int i = 1; i < ids.size(); ++i)
        execSql(db, QStringLiteral("DELETE FROM Mem_prop WHERE ID = :id"), {{QStringLiteral("id"), ids.at(i)}});
    return ids.size();
}

} // namespace LotRemarks
