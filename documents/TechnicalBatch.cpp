/*
 * Prints selected prescriptions or execution reports through a ReportCaller. It writes their print
 * rows under a fresh key, calls the report page for the agency choice, and marks IMPRIMEE once the
 * call gave a document. The sources functions read a document's rows and throw DatasetError when
 * its main row no longer exists. Prescriptions share one key and one call; reports get one key and
 * one call each, and the loop stops at the first failure. Each key's print rows are deleted
 * afterwards whatever happened, and the keys and outcomes are collected in the Result.
 */
#include "documents/TechnicalBatch.h"

#include "documents/ReportCaller.h"
#include "platform/Dataset.h"
#include "platform/ErrorText.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"

namespace {

// The rows of a key go whatever happened: the work tables are shared by every workstation.
bool deleteRows(const QSqlDatabase& db, const QStringList& tables, const QString& key)
{
    // On failure, deleteRows() tells the user and answers false; the caller then marks the result
    // failed but does not throw.
    try {
        PrintRows::deleteKey(db, tables, key);
        return true;
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("Les lignes d'impression n'ont pas pu être effacées : %1").arg(e.text));
        return false;
    }
}

QList<SourceRow> childRows(const QSqlDatabase& db, const QString& table, const QString& where, const QVariantMap& values)
{
    return SourceRow::all(db, QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY ID").arg(table, where), values);
}

void readLotAndOwner(const QSqlDatabase& db, const QString& idProp, SourceRow& lot, SourceRow& owner)
{
    // Without an ID_PROP no lot is read, and lot stays a default row.
    lot = idProp.isEmpty() ? SourceRow()
                           : SourceRow::first(db, QStringLiteral("SELECT * FROM Inf_prop WHERE ID_PROP = :id"),
                                              {{QStringLiteral("id"), idProp}});
    owner = PrintRows::References(db).owner(lot.text(QStringLiteral("NO_ACT")));
}

} // namespace

TechnicalBatch::TechnicalBatch(const QSqlDatabase& db, ReportCaller& caller) : db_(db), caller_(caller) {}

int TechnicalBatch::prescriptionPage(int agencyChoice)
{
    // Agency choice 1 picks page 31, 2 picks 32, and any other value picks 30.
    return agencyChoice == 1 ? 31 : agencyChoice == 2 ? 32 : 30;
}

int TechnicalBatch::reportPage(int agencyChoice)
{
    // Same pattern for reports: 1 picks 34, 2 picks 35, and any other value picks 33.
    return agencyChoice == 1 ? 34 : agencyChoice == 2 ? 35 : 33;
}

QString TechnicalBatch::returnGuid()
{
    // The global key is replaced by a new one derived from it and stored back, so code reading
    // Global_v::Guid_impression afterwards sees this print's key.
    Global_v::Guid_impression = PrintRows::newKey(Global_v::Guid_impression);
    return Global_v::Guid_impression;
}

bool TechnicalBatch::gaveDocument(ReportRun::Outcome outcome)
{
    // Only a preview, a print or a written PDF counts as a document; any other outcome leaves the
    // rows unmarked.
    return outcome == ReportRun::Outcome::Previewed || outcome == ReportRun::Outcome::Printed ||
           outcome == ReportRun::Outcome::PdfWritten;
}

PrescriptionSources TechnicalBatch::prescriptionSources(const QSqlDatabase& db, const QString& noPresc)
{
    PrescriptionSources s;
    const QVariantMap number{{QStringLiteral("n"), noPresc}};
    s.prescription = SourceRow::first(db, QStringLiteral("SELECT * FROM Inf_pres WHERE NO_PRESC = :n"), number);
    // The prescription is the only row required; the lot, owner, texts and child rows may come
    // back empty.
    if (!s.prescription.found())
        throw DatasetError(QStringLiteral("La prescription « %1 » n'existe plus.").arg(noPresc));
    readLotAndOwner(db, s.prescription.text(QStringLiteral("ID_PROP")), s.lot, s.owner);
    s.texts = SourceRow::first(db, QStringLiteral("SELECT * FROM Pres_mem WHERE NO_PRESC = :n"), number);
    // The prescription's own requests: those of its reports carry a report number.
    s.requests = childRows(db, QStringLiteral("Demande"), QStringLiteral("NO_PRESC = :n AND (NO_RAP IS NULL OR NO_RAP = '')"),
                           number);
    s.inventory = childRows(db, QStringLiteral("Presc_inv"), QStringLiteral("NO_PRESC = :n"), number);
    s.works = childRows(db, QStringLiteral("Banque_t"), QStringLiteral("NO_PRESC = :n"), number);
    return s;
}

ExecutionReportSources TechnicalBatch::reportSources(const QSqlDatabase& db, const QString& noPresc,
                                                     const QString& noRap)
{
    ExecutionReportSources s;
    const QVariantMap numbers{{QStringLiteral("p"), noPresc}, {QStringLiteral("r"), noRap}};
    const QString where = QStringLiteral("NO_PRESC = :p AND NO_RAP = :r");
    s.report = SourceRow::first(db, QStringLiteral("SELECT * FROM Inf_rap WHERE ") + where, numbers);
    if (!s.report.found())
        throw DatasetError(QStringLiteral("Le rapport d'exécution %1 de la prescription « %2 » n'existe plus.")
                               .arg(noRap, noPresc));
    // Lines moved to the history by the year closing print from there.
    s.works = childRows(db, QStringLiteral("Banque_f"), where, numbers);
    // Banque_h is read only when Banque_f holds no line for the report.
    if (s.works.isEmpty()) s.works = childRows(db, QStringLiteral("Banque_h"), where, numbers);
    // The lot is found through the prescription's ID_PROP, not through the report row.
    const SourceRow prescription = PrintRows::References(db).prescription(noPresc);
    readLotAndOwner(db, prescription.text(QStringLiteral("ID_PROP")), s.lot, s.owner);
    s.requests = childRows(db, QStringLiteral("Demande"), where, numbers);
    s.texts = SourceRow::first(db, QStringLiteral("SELECT * FROM Rap_mem WHERE ") + where, numbers);
    return s;
}

TechnicalBatch::Result TechnicalBatch::printPrescriptions(const QStringList& numbers, int agencyChoice,
                                                          QObject* sender)
{
    Result result;
    // An empty selection gets a message and an empty Result: no key, no outcome, and not failed.
    if (numbers.isEmpty()) {
        Messages::show(QStringLiteral("Aucune prescription n'est sélectionnée : choisissez les prescriptions à imprimer."));
        return result;
    }
    // One key for the whole selection: one document, each prescription paired with its second
    // row by its number.
    const QString key = returnGuid();
    result.keys << key;
    ReportRun::Outcome outcome = ReportRun::Outcome::Nothing;
    try {
        // Every prescription's rows are written before the single call, so a missing prescription
        // throws before any call is made.
        for (const QString& number : numbers) {
            const PrescriptionRows::Rows rows = PrescriptionRows::build(db_, prescriptionSources(db_, number), key,
                                                                        PrescriptionRows::Variant::Batch);
            PrescriptionRows::write(db_, rows);
        }
        ReportCaller::Call call;
        call.sender = sender;
        call.page = prescriptionPage(agencyChoice);
        call.key = key;
        outcome = caller_.callReport(call);
        result.outcomes << outcome;
        if (gaveDocument(outcome)) {
            // All prescriptions are marked in one transaction, and marked counts the whole
            // selection.
            inTransaction(db_, [&] {
                for (const QString& number : numbers)
                    execSql(db_, QStringLiteral("UPDATE Inf_pres SET IMPRIMEE = 1 WHERE NO_PRESC = :n"),
                            {{QStringLiteral("n"), number}});
            });
            result.marked = numbers.size();
        }
    } catch (...) {
        result.failed = true;
        Messages::show(QStringLiteral("L'impression des prescriptions n'a pas pu se faire : %1").arg(currentErrorText()));
    }
    if (!deleteRows(db_, PrescriptionRows::Tables, key)) result.failed = true;
    return result;
}

TechnicalBatch::Result TechnicalBatch::printReports(const QList<ReportNumber>& reports, int agencyChoice,
                                                    QObject* sender)
{
    Result result;
    if (reports.isEmpty()) {
        Messages::show(QStringLiteral("Aucun rapport d'exécution n'est sélectionné : choisissez les rapports à imprimer."));
        return result;
    }
    for (int i = 0; i < reports.size(); ++i) {
        const ReportNumber& report = reports.at(i);
        // Each report gets its own key, rows and call.
        const QString key = returnGuid();
        result.keys << key;
        try {
            const ExecutionReportRows::Rows rows =
                ExecutionReportRows::build(db_, reportSources(db_, report.noPresc, report.noRap), key);
            ExecutionReportRows::write(db_, rows);
            ReportCaller::Call call;
            call.sender = sender;
            call.page = reportPage(agencyChoice);
            call.key = key;
            const ReportRun::Outcome outcome = caller_.callReport(call);
            result.outcomes << outcome;
            // Marked at once, so that the reports printed before a failure stay marked.
            if (gaveDocument(outcome)) {
                execSql(db_, QStringLiteral("UPDATE Inf_rap SET IMPRIMEE = 1 WHERE NO_PRESC = :p AND NO_RAP = :r"),
                        {{QStringLiteral("p"), report.noPresc}, {QStringLiteral("r"), report.noRap}});
                ++result.marked;
            }
        } catch (...) {
            result.failed = true;
            QString text = QStringLiteral("L'impression du rapport d'exécution %1 de la prescription « %2 » n'a pas pu "
                                          "se faire : %3")
                               .arg(report.noRap, report.noPresc, currentErrorText());
            if (i + 1 < reports.size()) text += QStringLiteral("\nLes rapports suivants n'ont pas été imprimés.");
            Messages::show(text);
        }
        if (!deleteRows(db_, ExecutionReportRows::Tables, key)) result.failed = true;
        // The first failure, including a failed delete, ends the loop, so the reports after it get
        // no key in result.keys.
        if (result.failed) break;
    }
    return result;
}
