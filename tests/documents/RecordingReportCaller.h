#pragma once
// A report caller for tests: records each call and, during it, the rows of the work tables under
// the call's key (the job deletes them once the call returns). It answers a chosen outcome, or
// throws on a chosen call, to check that a job cleans up whatever the report window does.
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "documents/ReportCaller.h"

class RecordingReportCaller : public ReportCaller {
public:
    struct Recorded {
        Call call;
        // table name as given → its rows under the key, ordered by ID; column names in capitals.
        QMap<QString, QList<QVariantMap>> rows;
    };

    // tables: the work tables read during each call, on db.
    RecordingReportCaller(const QSqlDatabase& db, const QStringList& tables);

    ReportRun::Outcome callReport(const Call& call) override;
    bool hasDefaultPrinter() const override { return printer; }

    QList<Recorded> calls;
    ReportRun::Outcome outcome = ReportRun::Outcome::Previewed;  // answered to every call
    int throwOnCall = -1;                                         // 1-based call number that throws
    std::function<void(const Call&)> during;                      // run inside each call, after recording
    bool printer = true;                                          // a default printer is installed

    // Rows of one table in the n-th call (0-based); empty when there is no such call.
    QList<QVariantMap> rowsOf(int callIndex, const QString& table) const;

    // Rows of a table under a key, now (for "none left after the job").
    static int countUnder(const QSqlDatabase& db, const QString& table, const QString& key);

private:
    QSqlDatabase db_;
    QStringList tables_;
};
