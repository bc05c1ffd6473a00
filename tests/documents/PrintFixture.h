#pragma once
// A small forest database for the print-job tests: three agencies and a fourth without a
// template, municipalities whose AGENCE carries the name after the code, a works catalogue with
// rates, species and stand types, and one prescription with its lot, owner and report.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "documents/ExecutionReportRows.h"
#include "documents/PrescriptionRows.h"
#include "documents/PrintMap.h"

namespace PrintFixture {

// One row with bound values; fails the test on error.
void insert(const QSqlDatabase& db, const QString& table, const QVariantMap& values);
// The reference tables.
void addReferences(const QSqlDatabase& db);

// A source row from name/value pairs.
SourceRow row(const QVariantMap& values);

// Prescription 0102203250001 of owner 0042, lot in municipality "M1" (agency 01), scale text
// "1:20000", with no child rows; tests add what they need.
PrescriptionSources prescription();
// Report 1 of that prescription, no line nor request.
ExecutionReportSources report();

// The same prescription, report, lot and owner stored in the database (with their child rows
// as given), for the jobs that re-read by number.
void store(const QSqlDatabase& db, const PrescriptionSources& pres);
void store(const QSqlDatabase& db, const ExecutionReportSources& rep);

// A map that records its calls ("SetMapScale 20000 <key> <layer> <lots> 1", "ExportViewToBmp
// <file>", "AfterPrint 1") and fails on demand.
class RecordingMap : public PrintMap {
public:
    QStringList calls;
    bool throwOnScale = false;
    bool exportFails = false;
    void SetMapScale(int Echelle, const QString& Mcle, const QString& Pos_layer, const QStringList& les_lots,
                     bool New_lyr) override;
    bool ExportViewToBmp(const QString& ExportFileName) override;
    void AfterPrint(bool reshow) override;
};

} // namespace PrintFixture
