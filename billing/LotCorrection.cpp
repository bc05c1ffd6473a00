/*
 * Looks up candidate lots in the validation database and writes the picked lots back onto a
 * prescription in the main database. candidates() filters once in SQL and again in code. apply()
 * merges up to five boxes with the lots shown and writes all five columns in one transaction.
 */
#include "billing/LotCorrection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/Dataset.h"

namespace LotCorrection {

QStringList candidates(const QSqlDatabase& validation, const QString& noProd, const QString& uniteC, const QString& rang)
{
    QSqlQuery q(validation);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM lot WHERE Canton = ? AND RANG = ? AND STATUT = ?"));
    q.addBindValue(uniteC);
    // Only the first two characters of the rang are compared, both in the query and in the exact
    // filter below.
    q.addBindValue(rang.left(2));
    q.addBindValue(noProd);
    if (!q.exec()) throw DatasetError(QStringLiteral("Table lot : %1").arg(q.lastError().text()));
    QStringList out;
    while (q.next()) {
        const QSqlRecord r = q.record();
        // The database compares without regard to case; the list keeps the rows that are exactly the line's.
        if (r.value("STATUT").toString() != noProd || r.value("CANTON").toString() != uniteC ||
            r.value("RANG").toString() != rang.left(2))
            continue;
        const QString number = r.value("No_cadas_n").toString();
        out << (!number.isEmpty() ? number
                                  : r.value("Lot").toString().leftJustified(10, QLatin1Char(' ')) +
                                        r.value("Partlot").toString());
    }
    return out;
}

bool apply(const QSqlDatabase& main, const QString& noPresc, const QStringList& shownLots, const QStringList& boxes)
{
    QVariantMap values{{"p", noPresc}};
    bool any = false;
    // value(i) reads boxes and shown lots past the end of their lists as empty strings, so shorter
    // lists are accepted.
    for (int i = 0; i < 5; ++i) {
        const QString box = boxes.value(i);
        any = any || !box.isEmpty();
        const QString kept = box.isEmpty() ? shownLots.value(i) : box;
        // An empty result is bound as a null string, so the column is written NULL rather than as
        // empty text.
        values.insert(QStringLiteral("l%1").arg(i + 1), kept.isEmpty() ? QVariant(QVariant::String) : QVariant(kept));
    }
    if (!any) return false;
    inTransaction(main, [&] {
        execSql(main, QStringLiteral("UPDATE Inf_pres SET PLOT1 = :l1, PLOT2 = :l2, PLOT3 = :l3, PLOT4 = :l4, PLOT5 = :l5 "
                                     "WHERE NO_PRESC = :p"), values);
    });
    return true;
}

} // namespace LotCorrection
