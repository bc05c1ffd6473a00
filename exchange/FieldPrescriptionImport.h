#pragma once
// Fills the prescription being edited from a field-form workbook: its text, its stand
// description fields, its plant requests, its works lines with their quotes, its species and
// the GPS points of its plots and plot clusters.
//
// The import is all or nothing. Every sheet is read and checked first (missing sheet or key
// column, a value its column cannot hold); then the old rows go and the new ones are posted
// through the data module's datasets, so that their record rules run, in one transaction of the
// main database. The quotes, kept in the quote database, get their own transaction, committed
// just before the main one and undone if that commit fails. The prescription's own fields are
// set once the rows are stored (the prescription stays in edit mode for the user to save), and
// the points are written last. Any failure leaves both databases, the prescription's fields and
// the layers as they were, with one message.
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

#include "exchange/FieldPointLayers.h"
#include "exchange/FieldWorkbookSource.h"

class DatasetCatalogue;

class FieldPrescriptionImport {
public:
    // The five values the exchange dialog is opened with.
    struct Context {
        QString noPresc, noAct, nomProd, lot;
        QString kind = QStringLiteral("PRESC");
    };

    // points may be null only where the workbook has no point to write. They are written once the
    // prescription being edited is saved, and the writer is kept until then.
    FieldPrescriptionImport(DatasetCatalogue& data, std::shared_ptr<FieldPoints::Writer> points);

    // The whole command: the prescription must be edited and have an owner, and no works line
    // executed or invoiced nor execution report; then the workbook is obtained (download receives
    // the context) and imported. False when nothing was imported (the reason has been told).
    bool run(const FieldWorkbookSource::Hooks& hooks,
             const std::function<bool(const Context&)>& download = {});

    // Imports the workbook at path into the current prescription; false after one message.
    bool importWorkbook(const QString& path);

    // Told true when the import's own work starts (after the questions and dialogs), false when
    // it ends: the window shows a busy cursor meanwhile.
    std::function<void(bool)> busy;

    // The context of the current prescription (owner's and lot's rows of the data module).
    Context context() const;

    // The quote items the field forms produce and the quote column each fills.
    static const QVector<QPair<QString, QString>>& quoteItems();

private:
    struct Plan;
    bool importUnderCursor(const QString& path);
    void read(const QString& path, Plan& plan) const;
    void store(const Plan& plan, QVector<qlonglong>* quotedLines);
    void writeQuotes(const Plan& plan, const QVector<qlonglong>& lineIds);
    void setPrescriptionFields(const Plan& plan);
    bool refusedByExecution(const QString& noPresc) const;
    bool quoteDatabaseReady() const;

    DatasetCatalogue& data_;
    std::shared_ptr<FieldPoints::Writer> points_;
};
