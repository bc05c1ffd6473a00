/*
 * Each callReport snapshots into a new Recorded entry the rows of every listed work table whose
 * RGUID equals the call's key. It then runs the optional during hook, throws if this is the chosen
 * call, and otherwise answers the set outcome. rowsOf reads those snapshots back, and countUnder
 * queries the live table after the job.
 */
#include "RecordingReportCaller.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

RecordingReportCaller::RecordingReportCaller(const QSqlDatabase& db, const QStringList& tables)
    : db_(db), tables_(tables)
{
}

ReportRun::Outcome RecordingReportCaller::callReport(const Call& call)
{
    Recorded recorded;
    recorded.call = call;
    for (const QString& table : tables_) {
        QSqlQuery query(db_);
        // The table name is spliced into the text because identifiers cannot be bound. Column
        // names are uppercased below so that lookups do not depend on how the engine spells them.
        query.prepare(QStringLiteral("SELECT * FROM %1 WHERE RGUID = :key ORDER BY ID").arg(table));
        query.bindValue(QStringLiteral(":key"), call.key);
        if (!query.exec()) throw std::runtime_error(query.lastError().text().toStdString());
        QList<QVariantMap> rows;
        while (query.next()) {
            QVariantMap row;
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i) row.insert(record.fieldName(i).toUpper(), query.value(i));
            rows.append(row);
        }
        recorded.rows.insert(table, rows);
    }
    // Appending before the hook and the throw check keeps a failing call in calls. Checking
    // against the new size makes throwOnCall 1-based, and -1 never matches.
    calls.append(recorded);
    if (during) during(call);
    if (calls.size() == throwOnCall) throw std::runtime_error("report window failed");
    return outcome;
}

QList<QVariantMap> RecordingReportCaller::rowsOf(int callIndex, const QString& table) const
{
    if (callIndex < 0 || callIndex >= calls.size()) return {};
    return calls.at(callIndex).rows.value(table);
}

int RecordingReportCaller::countUnder(const QSqlDatabase& db, const QString& table, const QString& key)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RGUID = :key").arg(table));
    query.bindValue(QStringLiteral(":key"), key);
    // -1 tells a failed query apart from a count of zero.
    if (!query.exec() || !query.next()) return -1;
    return query.value(0).toInt();
}
