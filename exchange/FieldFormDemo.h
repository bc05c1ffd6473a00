#pragma once
// Sample field-form workbooks of a demonstration data root, so that a new user can try the "K"
// imports without the field-forms service: in <data root>/Formulaires/, one workbook per import,
// each made for records of the demonstration (a prescription with no executed line, the stands of
// its lot, an execution report with no invoiced line), its GPS points inside their shapes on the
// demonstration map. The file names carry the numbers of the records they fill:
//   Prescription_<NO_PRESC>.xlsx, Peuplements_<NO_ACT>-<NO_PROP>_lot<LOT>.xlsx,
//   Rapport_<NO_PRESC>-<NO_RAP>.xlsx
// Needs the records (DemoData) and the map's shapefiles (DemoMap) written first.
#include <QSqlDatabase>
#include <QString>

namespace FieldFormDemo {

struct Workbooks {
    QString prescription, stands, report;  // paths of the files written
    QString noPresc;                       // the prescription the first is made for
    QString idProp;                        // the lot of the second
    QString reportPresc, noRap;            // the report of the third
};

QString folder(const QString& dataRoot);

// Writes the three workbooks; false with a French message when a record, a shape or a file is
// missing or cannot be written.
bool write(const QString& dataRoot, const QSqlDatabase& db, Workbooks* written, QString* error);

} // namespace FieldFormDemo
