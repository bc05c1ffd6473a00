/*
 * Closes a billing year in one transaction. close() first refuses a bad year or an invalid report
 * date, showing a message and changing nothing. It then builds an INSERT ... SELECT whose target
 * and source lists come from archivedColumns(). Inside inTransaction it collects the IDs of the
 * year's invoiced Banque_f lines, copies each one to Banque_h under the two-digit state, runs
 * afterCopy, and deletes exactly those IDs. Last, it redates the Inf_rap reports that still have
 * lines not invoiced. Result.done is set only once inTransaction has returned.
 */
#include "billing/YearClosing.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"

namespace YearClosing {

namespace {

// Numbers that the history wants as numbers: a missing one becomes 0.
const QStringList zeroWhenMissing{"SUPERFICIE", "TAUX", "R_D", "R_S", "R_P"};


} // namespace

const QStringList& archivedColumns()
{
    // The order here is the order of the history columns after ETAT; close() walks it to build
    // matching target and source lists.
    static const QStringList columns{"NO_PRESC", "NO_LIGNE", "NO_RAP", "NO_FACT", "CODE_INT", "CODE_TRAV",
                                     "CODE_ACT", "SUPERFICIE", "TAUX", "R_D", "R_S", "R_P", "CLASSE_T",
                                     "ENV_BUDGET", "CHEQUE_C", "TAUX_TECH", "TAUX_EXEC", "TEX_TEG", "TEX_BEN_T",
                                     "TEX_BEN_E", "TEX_RED_E", "TEX_RED_T", "TAX_FAU_E", "TAX_FAU_T", "ID_ARC"};
    return columns;
}

// For a date in 2023 this gives "2022".
QString defaultYear(const QDate& today) { return QString::number(today.year() - 1); }

QString yearProblem(const QString& yearText)
{
    // Only the first four characters of the trimmed text are checked, so "2022 clôture" passes as
    // 2022, while "22" or "22-23" fails.
    if (QRegularExpression(QStringLiteral("^[0-9]{4}$")).match(yearText.trimmed().left(4)).hasMatch()) return {};
    return QStringLiteral("L'année « %1 » n'est pas valide : inscrivez une année de quatre chiffres (par exemple 2022). "
                          "Rien n'a été modifié.").arg(yearText.trimmed());
}

Result close(const QSqlDatabase& db, const QString& yearText, const QDate& newReportDate,
             const std::function<void()>& afterCopy)
{
    Result result;
    // The year is cut the same way yearProblem checks it, so the text tested is the text used.
    const QString year = yearText.trimmed().left(4);
    if (const QString problem = yearProblem(yearText); !problem.isEmpty()) {
        Messages::show(problem);
        return result;
    }
    if (!newReportDate.isValid()) {
        Messages::show(QStringLiteral("Choisissez la nouvelle date des rapports. Rien n'a été modifié."));
        return result;
    }
    // For "2022" the state is "22"; it is written as ETAT on every copied line.
    const QString etat = year.mid(2, 2);
    const bool postgres = DbConnection::isPostgres(db);

    // The two lists stay parallel: ETAT pairs with the bound "?", and each archived column pairs
    // with itself or, for zeroWhenMissing columns, with "COALESCE(SUPERFICIE, 0)" and the like.
    QStringList targets{"ETAT"}, sources{"?"};
    for (const QString& c : archivedColumns()) {
        targets << c;
        sources << (zeroWhenMissing.contains(c) ? QStringLiteral("COALESCE(%1, 0)").arg(c) : c);
    }
    inTransaction(db, [&] {
        // The lines of the year, locked so that nothing changes them between copy and deletion.
        QVector<qlonglong> ids;
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // Invoiced lines are those in state PF whose invoice number starts with the year. FOR
            // UPDATE is added only on PostgreSQL.
            DatasetSql::runPositional(q, QStringLiteral("SELECT ID FROM Banque_f WHERE ETAT = 'PF' AND SUBSTR(NO_FACT, 1, 4) = ? "
                                                        "ORDER BY ID") + (postgres ? QStringLiteral(" FOR UPDATE") : QString()),
                                      {year});
            while (q.next()) ids << q.value(0).toLongLong();
        }
        QSqlQuery copy(db);
        const QString copySql = QStringLiteral("INSERT INTO Banque_h (%1) SELECT %2 FROM Banque_f WHERE ID = ?")
                                    .arg(targets.join(", "), sources.join(", "));
        // The first bound value fills the "?" in the select list (the state), and the second fills
        // the ID in the WHERE.
        for (qlonglong id : ids) DatasetSql::runPositional(copy, copySql, {etat, id});
        // afterCopy runs after every copy and before any deletion.
        if (afterCopy) afterCopy();
        QSqlQuery remove(db);
        // Only the IDs collected above are deleted, so a line is removed only if it was copied.
        for (qlonglong id : ids) DatasetSql::runPositional(remove, QStringLiteral("DELETE FROM Banque_f WHERE ID = ?"), {id});
        result.archived = ids.size();
        // Only the reports still waiting for an invoice take the new date: a report whose lines are
        // all invoiced (of a later year, or brought back from the history) keeps the date it was
        // invoiced and transferred under.
        result.redated = execSql(db,
                                 QStringLiteral("UPDATE Inf_rap SET DATE_EXC = :d WHERE EXISTS (SELECT 1 FROM Banque_f B "
                                                "WHERE B.NO_PRESC = Inf_rap.NO_PRESC AND B.NO_RAP = Inf_rap.NO_RAP "
                                                "AND COALESCE(B.ETAT, '') <> 'PF')"),
                                 {{"d", newReportDate}});
    });
    // An early refusal returns done false with both counts at 0.
    result.done = true;
    return result;
}

} // namespace YearClosing
