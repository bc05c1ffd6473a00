/*
 * Prints one prescription or execution report. run() takes a fresh key and stores it in
 * Global_v::Guid_impression, then runs a body that builds and writes the report rows, optionally
 * exports the map image and calls the report. It deletes the rows under that key even when the
 * body threw. The scale is either the one passed in or, for PrintScale::None, read from the lot's
 * scale text. callReport calls the report window only when the agency code gave a page.
 * AfterPrintGuard makes AfterPrint follow SetMapScale on every exit, exceptions included.
 */
#include "documents/TechnicalPrintJob.h"

#include <QDir>

#include "documents/PrintMap.h"
#include "documents/ReportCaller.h"
#include "platform/Dataset.h"
#include "platform/ErrorText.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"

namespace PrintScale {

// The list is tried in order, so 10000 wins over 5000. For example, "1:10000" finds "10000" at
// index 2 and gives 10000, and "1:20000" skips 10000 and 15000 and gives 20000.
int fromLotText(const QString& echelle)
{
    for (const int scale : {10000, 15000, 20000, 5000})
        if (echelle.indexOf(QString::number(scale)) >= 1) return scale;
    return None;
}

// The answer is trimmed before conversion, so " 15000 " gives 15000. "0", "-5" or "abc" show the
// message with the answer as typed.
std::optional<int> typed(const QString& answer, bool accepted)
{
    if (!accepted) return std::nullopt;
    bool ok = false;
    const int scale = answer.trimmed().toInt(&ok);
    if (!ok || scale <= 0) {
        Messages::show(QStringLiteral("L'échelle « %1 » n'est pas valide : entrez un nombre entier plus grand que 0.")
                           .arg(answer));
        return std::nullopt;
    }
    return scale;
}

} // namespace PrintScale

namespace {

// Once SetMapScale ran, the main window always leaves its print layout.
class AfterPrintGuard {
public:
    explicit AfterPrintGuard(PrintMap* map) : map_(map) {}
    // A null map makes this a no-op. With a map, AfterPrint(true) runs whether the scope ends
    // normally or through an exception from SetMapScale or ExportViewToBmp.
    ~AfterPrintGuard()
    {
        if (map_) map_->AfterPrint(true);
    }
private:
    PrintMap* map_;
};

} // namespace

TechnicalPrintJob::TechnicalPrintJob(const QSqlDatabase& db, ReportCaller& caller, PrintMap* map)
    : db_(db), caller_(caller), map_(map)
{
}

// Only "01", "02" and "03" have pages. Any other code, the empty one included, gives -1, which
// callReport takes as no form.
int TechnicalPrintJob::prescriptionPage(const QString& code)
{
    if (code == "01") return 30;
    if (code == "02") return 31;
    if (code == "03") return 32;
    return -1;
}

// For example, "02" with prescribedImage gives 34 + 3 = 37. An unknown code stays -1 and is never
// shifted.
int TechnicalPrintJob::reportPage(const QString& code, bool prescribedImage)
{
    const int base = code == "01" ? 33 : code == "02" ? 34 : code == "03" ? 35 : -1;
    return base < 0 ? -1 : base + (prescribedImage ? 3 : 0);
}

// mkpath also succeeds when the folder is already there. A failure throws DatasetError, which
// run() shows as a failed print.
QString TechnicalPrintJob::imageFile(const QString& folder, const QString& name) const
{
    const QString path = Paths::resolve(Paths::join(Global_v::Path_images, folder));
    if (!QDir().mkpath(path))
        throw DatasetError(QStringLiteral("Le dossier des images %1 n'a pas pu être créé.").arg(path));
    return Paths::join(path, Paths::safeFileName(name) + QStringLiteral(".jpg"));
}

template <typename Body>
TechnicalPrintJob::Result TechnicalPrintJob::run(const QStringList& tables, Body body)
{
    Result result;
    // newKey receives the previous key, and the new one replaces it globally before any row is
    // written.
    result.key = PrintRows::newKey(Global_v::Guid_impression);
    Global_v::Guid_impression = result.key;
    // Any exception type from the body is caught and shown with currentErrorText(). Fields the
    // body set before the throw, such as scale or page, keep their values.
    try {
        body(result);
    } catch (...) {
        result.failed = true;
        Messages::show(QStringLiteral("L'impression n'a pas pu se faire : %1").arg(currentErrorText()));
    }
    // The rows never outlive the job: the work tables are shared by every workstation.
    try {
        // Only a DatasetError is caught here. Its message follows any earlier one, and result.key
        // still names the rows that could not be deleted.
        PrintRows::deleteKey(db_, tables, result.key);
    } catch (const DatasetError& e) {
        result.failed = true;
        Messages::show(QStringLiteral("Les lignes d'impression n'ont pas pu être effacées : %1").arg(e.text));
    }
    return result;
}

void TechnicalPrintJob::callReport(Result& result, QObject* sender, const QString& agencyCode, const QString& what)
{
    // With an empty agency code the message names what had no agency; otherwise it names the code.
    // No report is called and outcome stays Nothing.
    if (result.page < 0) {
        Messages::show(agencyCode.isEmpty()
                           ? QStringLiteral("Aucune agence ne correspond %1 : rien n'a été imprimé.").arg(what)
                           : QStringLiteral("L'agence « %1 » n'a pas de formulaire : rien n'a été imprimé.")
                                 .arg(agencyCode));
        return;
    }
    ReportCaller::Call call;
    call.sender = sender;
    call.mode = QStringLiteral("S");
    call.page = result.page;
    call.key = result.key;
    // The report receives mode "S", the job's page and the same key the rows were written under.
    result.outcome = caller_.callReport(call);
}

TechnicalPrintJob::Result TechnicalPrintJob::printPrescription(const PrescriptionSources& sources, int scale,
                                                               bool newImage, QObject* sender)
{
    return run(PrescriptionRows::Tables, [&](Result& result) {
        // Rows are built and written under the key before the image and the call, so the report is
        // only called once its rows exist.
        const PrescriptionRows::Rows rows = PrescriptionRows::build(db_, sources, result.key);
        PrescriptionRows::write(db_, rows);
        // The main row's ECHELLE text decides when no scale was chosen, and may itself yield None.
        result.scale = scale == PrintScale::None ? PrintScale::fromLotText(rows.main.text("ECHELLE")) : scale;
        if (newImage && map_) {
            const QString number = sources.prescription.text("No_presc");
            // Characters 8 to 13 of No_presc name the file. A shorter number gives a shorter or
            // empty name.
            const QString file = imageFile(QStringLiteral("JPG_PRES"), number.mid(7, 6));
            QStringList lots;
            for (int i = 1; i <= 5; ++i) lots << rows.main.text(QStringLiteral("LOT%1").arg(i));
            // Declared just before SetMapScale so that AfterPrint also follows a throw from it. A
            // failed export only warns, and the report is still called.
            AfterPrintGuard after(map_);
            map_->SetMapScale(result.scale, number, Global_v::Layer_prescription, lots, true);
            if (!map_->ExportViewToBmp(file))
                Messages::show(QStringLiteral("L'image de la carte n'a pas pu être enregistrée : %1").arg(file));
        }
        result.page = prescriptionPage(rows.agencyCode);
        callReport(result, sender, rows.agencyCode, QStringLiteral("à la municipalité et au programme du lot"));
    });
}

TechnicalPrintJob::Result TechnicalPrintJob::printReport(const ExecutionReportSources& sources, int scale,
                                                         bool newImage, bool prescribedImage, QObject* sender)
{
    return run(ExecutionReportRows::Tables, [&](Result& result) {
        const ExecutionReportRows::Rows rows = ExecutionReportRows::build(db_, sources, result.key);
        ExecutionReportRows::write(db_, rows);
        // Unlike the prescription, the fallback scale comes from the lot's Echelle field in the
        // sources, not from the built rows.
        result.scale = scale == PrintScale::None ? PrintScale::fromLotText(sources.lot.text("Echelle")) : scale;
        if (newImage && map_) {
            // Characters 8 to 13 of the prescription number, a hyphen, then the report number.
            const QString name = sources.report.text("No_presc").mid(7, 6) + QLatin1Char('-') +
                                 sources.report.text("No_rap");
            const QString file = imageFile(QStringLiteral("JPG_RAP"), name);
            AfterPrintGuard after(map_);
            bool first = true;
            // Every non-empty polygon key goes on the works layer at the scale with five empty lot
            // values. Only the first of these calls passes true.
            for (const QString& polygon : rows.polygonKeys) {
                if (polygon.isEmpty()) continue;
                map_->SetMapScale(result.scale, polygon, Global_v::Layer_travaux, QStringList{QString(), QString(), QString(), QString(), QString()}, first);
                first = false;
            }
            // Without any polygon the image shows the map as it stands.
            if (!map_->ExportViewToBmp(file))
                Messages::show(QStringLiteral("L'image de la carte n'a pas pu être enregistrée : %1").arg(file));
        }
        // prescribedImage moves the page from 33–35 to 36–38.
        result.page = reportPage(rows.agencyCode, prescribedImage);
        callReport(result, sender, rows.agencyCode, QStringLiteral("à la municipalité du lot"));
    });
}
