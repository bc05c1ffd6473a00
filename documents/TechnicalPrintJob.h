#pragma once
// The print of one prescription or one execution report from its sheet: a fresh key, the two
// report rows written in one transaction, the map image when asked, one report call on the
// agency's page, and the rows deleted by key whatever happened on the way. Nothing here reads a
// widget or moves a dataset: the sheet hands over its sources and its check boxes.
#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "documents/ExecutionReportRows.h"
#include "documents/PrescriptionRows.h"
#include "reports/ReportRun.h"

class PrintMap;
class QObject;
class ReportCaller;

namespace PrintScale {
// No scale chosen: the lot's scale text decides.
constexpr int None = 99999;
// The first of 10000, 15000, 20000 and 5000 whose first occurrence starts at the text's second
// character or later (a plain substring search: "1:50000" gives 5000); None when none does.
int fromLotText(const QString& echelle);
// A typed scale: nothing for Cancel (no message); a whole number above 0, or nothing after a
// French message.
std::optional<int> typed(const QString& answer, bool accepted);
} // namespace PrintScale

class TechnicalPrintJob {
public:
    struct Result {
        QString key;
        int scale = PrintScale::None;
        int page = -1;  // -1: no report call
        ReportRun::Outcome outcome = ReportRun::Outcome::Nothing;
        bool failed = false;  // an error was told to the user
    };

    // map may be null (no image is then made).
    TechnicalPrintJob(const QSqlDatabase& db, ReportCaller& caller, PrintMap* map);

    // Page 30, 31 or 32 by the lot's agency; with newImage the prescription's parcels at the scale
    // into JPG_PRES/<serial>.jpg first.
    Result printPrescription(const PrescriptionSources& sources, int scale, bool newImage, QObject* sender);
    // Page 33, 34 or 35 (36 to 38 with prescribedImage) by the municipality's agency; with
    // newImage the report's works polygons into JPG_RAP/<serial>-<report>.jpg first.
    Result printReport(const ExecutionReportSources& sources, int scale, bool newImage, bool prescribedImage,
                       QObject* sender);

    // The page of an agency code for a prescription (30–32) or a report (33–35, 36–38), -1 for none.
    static int prescriptionPage(const QString& agencyCode);
    static int reportPage(const QString& agencyCode, bool prescribedImage);

private:
    template <typename Body>
    Result run(const QStringList& tables, Body body);
    QString imageFile(const QString& folder, const QString& name) const;
    void callReport(Result& result, QObject* sender, const QString& agencyCode, const QString& what);

    QSqlDatabase db_;
    ReportCaller& caller_;
    PrintMap* map_;
};
