#pragma once
// The batches of the technical reports print window. Prescriptions: every selected prescription
// under one key, one document, then the whole selection marked printed. Execution reports: one
// key, one document and one mark per report, in selection order. Each batch re-reads its
// documents by number through statements of its own (never the datasets the record sheets stand
// on), deletes its rows by key whatever happened, and marks a document printed only once the
// report window gave one (preview, print or PDF).
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "documents/ExecutionReportRows.h"
#include "documents/PrescriptionRows.h"
#include "reports/ReportRun.h"

class QObject;
class ReportCaller;

class TechnicalBatch {
public:
    struct ReportNumber {
        QString noPresc;
        QString noRap;
    };
    struct Result {
        QStringList keys;                      // one per report call, in call order
        QList<ReportRun::Outcome> outcomes;   // the report window's answer to each call
        int marked = 0;                        // documents now flagged printed
        bool failed = false;                   // an error was told to the user
    };

    TechnicalBatch(const QSqlDatabase& db, ReportCaller& caller);

    // agencyChoice: the index of "Choix de l'agence", -1 when none is chosen.
    static int prescriptionPage(int agencyChoice);  // 30, 31, 32
    static int reportPage(int agencyChoice);        // 33, 34, 35
    // A fresh print-job key, never the previous one, kept in Guid_impression.
    static QString returnGuid();
    // Whether the report window produced the document.
    static bool gaveDocument(ReportRun::Outcome outcome);

    Result printPrescriptions(const QStringList& numbers, int agencyChoice, QObject* sender);
    Result printReports(const QList<ReportNumber>& reports, int agencyChoice, QObject* sender);

    // A prescription as stored: its lot and owner, texts, own plant requests (no report number),
    // inventory and works lines in their entry order. Throws DatasetError when it is gone.
    static PrescriptionSources prescriptionSources(const QSqlDatabase& db, const QString& noPresc);
    // A report as stored: its works lines from Banque_f, else from the history Banque_h, its plant
    // requests and texts, its prescription's lot and owner. Throws DatasetError when it is gone.
    static ExecutionReportSources reportSources(const QSqlDatabase& db, const QString& noPresc, const QString& noRap);

private:
    QSqlDatabase db_;
    ReportCaller& caller_;
};
