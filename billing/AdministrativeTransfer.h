#pragma once
// The administrative transfer, without a screen: the loaded invoice or dispatch written into the
// seven provincial exchange files of the agency's folder, as one unit. Every file and field is
// found and every record built before anything is written; a failure leaves the previous seven
// files as they were and names the file, field and value.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include "billing/AdministrativeValidation.h"
#include "billing/TransferSelection.h"
#include "platform/DbfFileSet.h"
#include "platform/DbfReader.h"

class AdministrativeTransfer {
public:
    // Presc, Sur, PLANTPR, TRAITPR, Rapport, Plantex, Traitex.
    static const QStringList& fileNames();
    // The layout the program gives these files where it must create them (demonstration data).
    static QVector<DbfField> layout(const QString& fileName);

    // validation: the agency's provincial validation database (Reg_Eco), folder: its provincial
    // folder, as the validation found them.
    AdministrativeTransfer(const QSqlDatabase& main, const QSqlDatabase& validation, const QString& folder)
        : main_(main), validation_(validation), folder_(folder) {}

    // Opens the seven files and fills their records; false with a French message in error().
    bool build(DbfFileSet& files, const TransferSelection& selection, const TransferCriteria& criteria);

    // build, then commit. renamedIndexes: index files renamed to .old. False with error().
    bool run(const TransferSelection& selection, const TransferCriteria& criteria, QStringList* renamedIndexes = nullptr,
             DbfFileSet::FileOps* ops = nullptr);
    QString error() const { return error_; }
    // "Transfert terminé, vos fichiers sont dans " + folder, the renamed index files, and the texts
    // the last run cut to their field or wrote with "?" for characters outside Windows-1252.
    QString doneMessage(const QStringList& renamedIndexes) const;

    // The report date code: two-digit year and month of the execution date, then the report number
    // (2023-06-13, report "2" → "23062").
    static QString reportDateCode(const QVariant& dateExc, const QString& noRap);

private:
    QSqlDatabase main_, validation_;
    QString folder_, error_;
    QString alterations_;  // the last run's texts cut or replaced, told by doneMessage
};
