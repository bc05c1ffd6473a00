#pragma once
// The forest transfer, without a screen: the loaded dispatch's prescriptions (foretpre, and their
// species rows in volstpre) or the loaded invoice's execution reports (foretrap) written into the
// agency's three forest exchange files through the province's field dictionary (Dict_champ_v).
// The three files are one unit: every record is built before anything is written, and a failure
// that is not one dictionary row's leaves the previous three files as they were.
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include "billing/TransferSelection.h"
#include "platform/DbfFileSet.h"
#include "sheets/ProvincialValidationContext.h"

class DbfTable;

class ForestTransfer {
public:
    // foretpre, volstpre, foretrap.
    static const QStringList& fileNames();
    // The layout the program gives these files where it must create them (demonstration data):
    // the fields it fills by name, plus those the demonstration dictionary names.
    static QVector<DbfField> layout(const QString& fileName);

    // One row of the field dictionary, in its stored order.
    struct DictionaryRow {
        QString table;     // TABLE_RES: INF_PRES, PRESC_INV, INF_RAP, INF_PRES_R
        QString column;    // Champ_res: the program's column
        QString field;     // Champ_sig: the exchange file's field
        bool expCode = false;
    };
    // Throws DatasetError.
    static QVector<DictionaryRow> dictionary(const QSqlDatabase& validation);

    // validation: the agency's validation database and folder, as the forest validation left
    // them; columnKind: kinds of the main database's columns.
    ForestTransfer(const QSqlDatabase& main, const QSqlDatabase& validation, const QString& folder,
                   ColumnKindFn columnKind)
        : main_(main), validation_(validation), folder_(folder), columnKind_(std::move(columnKind)) {}

    // Opens the three files and builds their records; false with a French message in error().
    // A dictionary row that fails adds its two lines to memo() and the record is kept.
    bool build(DbfFileSet& files, const TransferSelection& selection);
    // build, then commit the three files. False with error().
    bool run(const TransferSelection& selection, QStringList* renamedIndexes = nullptr,
             DbfFileSet::FileOps* ops = nullptr);

    const QStringList& memo() const { return memo_; }
    QString error() const { return error_; }
    // "Transfert terminé, vos fichiers sont dans " + folder, and the renamed index files.
    QString doneMessage(const QStringList& renamedIndexes) const;

private:
    struct Plan;
    void dispatch(const TransferSelection& selection, DbfTable& foretpre, DbfTable& volstpre);
    void invoice(const TransferSelection& selection, DbfTable& foretrap);
    void failed(const QString& noPresc, const DictionaryRow& row);
    FieldKind kind(const QString& table, const QString& column);

    QSqlDatabase main_, validation_;
    QString folder_, error_;
    QString alterations_;  // the last run's texts cut or replaced, told by doneMessage
    ColumnKindFn columnKind_;
    QVector<DictionaryRow> dictionary_;
    QStringList memo_;
    QHash<QString, FieldKind> kinds_;
};
