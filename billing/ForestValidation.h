#pragma once
// The forest validation of a loaded invoice or dispatch, without a screen: each prescription of
// the dispatch, or the report of each invoice line, is read by its number into datasets of its
// own and handed to the provincial validator of the record sheets; the error texts of the records
// that fail become the lines of the window's message report.
#include <QString>
#include <QStringList>

#include "billing/TransferSelection.h"
#include "sheets/ProvincialValidationContext.h"

class Dataset;

struct ForestValidationResult {
    bool stopped = true;   // "Agence introuvable" before any record, or a validator stopped (told)
    QStringList memo;      // "No. de prescription : <no>", the error lines, two empty lines, per failure
    QString folder;        // the provincial folder of the first record: every record's must be it
    int validated = 0;     // validator calls made
    // The forest transfer may follow: nothing stopped and nothing failed.
    bool transferAllowed() const { return !stopped && memo.isEmpty(); }
};

class ForestValidation {
public:
    explicit ForestValidation(const ProvincialValidationContext& context) : context_(context) {}

    // Shows "Agence introuvable", a validator's own stop message, or a French message when nothing
    // suitable is loaded; the result is then stopped. Throws DatasetError when a record cannot be
    // read.
    ForestValidationResult run(const TransferSelection& selection) const;

    // The dispatch's prescriptions, once each, in number order, whatever destination it was loaded
    // for.
    static QStringList dispatchPrescriptions(const QSqlDatabase& main, const QString& noEnvoi);

private:
    QString folderOfLot(const QString& tenure, const QString& codeMunic) const;
    // Settles the transfer's folder on the first record; a record whose agency's folder is another
    // gets its lines in the memo.
    void keepFolder(ForestValidationResult& result, const QString& noPresc, const Dataset& lot) const;
    const ProvincialValidationContext& context_;
};
