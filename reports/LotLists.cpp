/*
 * Builds, for each property (act and property number), the ordered list of its lots and the sums
 * of its five lot areas, and rewrites List_lot from them. compute reads Inf_prop once in key order
 * and gathers consecutive rows of one property. join orders the lot texts with lotBefore. rebuild
 * runs compute, the delete and the inserts inside one transaction.
 */
#include "reports/LotLists.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"

namespace LotLists {

namespace {

// Lot numbers as a reader counts them: by their leading number ("9" before "13", "9A" after "9"),
// then as text; those without a number last.
bool lotBefore(const QString& a, const QString& b)
{
    auto leading = [](const QString& lot, qlonglong* number) {
        // At most 18 leading digits are counted, so the number always fits a qlonglong: "0042B"
        // gives 42.
        int digits = 0;
        const QString t = lot.trimmed();
        while (digits < t.size() && digits < 18 && t.at(digits).isDigit()) ++digits;
        *number = digits ? t.left(digits).toLongLong() : 0;
        return digits > 0;
    };
    qlonglong na = 0, nb = 0;
    const bool hasA = leading(a, &na), hasB = leading(b, &nb);
    // A lot with a number comes before one without, so "9" sorts before "B".
    if (hasA != hasB) return hasA;
    if (na != nb) return na < nb;
    // Equal numbers fall back to the trimmed text without regard to case: "9" before "9A", since a
    // prefix compares smaller.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) < 0;
}

} // namespace

QString join(QStringList lots)
{
    // A stable sort keeps the read order of lots that compare equal, such as "9a" and "9A".
    std::stable_sort(lots.begin(), lots.end(), lotBefore);
    return lots.join(QStringLiteral(", "));
}

QVector<Property> compute(const QSqlDatabase& db, const QVector<Key>* keys)
{
    // One reading of the lots in order; the sums and lists are gathered per property.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::runPositional(q,
                              QStringLiteral("SELECT No_act, No_prop, Lot, Sup_a, Sup_b, Sup_r, Sup_t, Sup_p FROM "
                                             "Inf_prop ORDER BY No_act, No_prop, Lot"),
                              {});
    // Keys are joined with the unit separator so that act "1" with property "23" and act "12" with
    // property "3" stay distinct.
    QHash<QString, int> chosen;
    if (keys)
        for (const Key& k : *keys) chosen.insert(k.act + '\x1f' + k.prop, 1);
    QVector<Property> out;
    QVector<QStringList> lots;
    QString last;
    while (q.next()) {
        const QString act = q.value(0).toString();
        const QString prop = q.value(1).toString();
        const QString key = act + '\x1f' + prop;
        if (keys && !chosen.contains(key)) continue;
        // Rows arrive ordered by No_act, No_prop, so one property's rows are consecutive and a
        // change of key starts a new entry. lots grows in step with out, index for index.
        if (out.isEmpty() || key != last) {
            out.append(Property{act, prop, {}, 0, 0, 0, 0, 0});
            lots.append(QStringList());
            last = key;
        }
        Property& p = out.last();
        lots.last() << q.value(2).toString();
        p.a += q.value(3).toDouble();
        p.b += q.value(4).toDouble();
        p.r += q.value(5).toDouble();
        p.t += q.value(6).toDouble();
        p.p += q.value(7).toDouble();
    }
    // Lots are sorted and joined only after every row of each property has been gathered.
    for (int i = 0; i < out.size(); ++i) out[i].lots = join(lots[i]);
    return out;
}

int rebuild(const QSqlDatabase& db)
{
    int listed = 0;
    inTransaction(db, [&] {
        const QVector<Property> properties = compute(db);
        listed = properties.size();
        execSql(db, QStringLiteral("DELETE FROM List_lot"));
        QSqlQuery insert(db);
        for (const Property& p : properties)
            DatasetSql::runPositional(insert, QStringLiteral("INSERT INTO List_lot (No_act, No_prop, Liste_lot, Sup_t_a, Sup_t_b, "
                                                             "Sup_t_r, Sup_t_t, Sup_t_p) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                      {p.act, p.prop, p.lots, p.a, p.b, p.r, p.t, p.p});
    });
    return listed;
}

} // namespace LotLists
