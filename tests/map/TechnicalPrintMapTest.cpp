// The print of a prescription and of a report with their map image: the main window draws the
// parcels or works polygons, writes the view as a picture and the report window puts it in the
// PDF; the window leaves its print layout.
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsvectorlayer.h>

#include "LinkedMap.h"
#include "documents/PrintMap.h"
#include "documents/ReportCaller.h"
#include "documents/TechnicalPrintJob.h"
#include "reports/ReportTemplates.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

namespace {

// The report window's call written to a PDF file instead of the preview.
class PdfCaller : public ReportCaller {
public:
    PdfCaller(const QSqlDatabase& db, const QString& file) : window_(nullptr, db), file_(file) {}
    // Copies the call so only this copy is switched to PDF output into file_; everything else the
    // job put in the call reaches the window caller unchanged, and its outcome is returned as is.
    ReportRun::Outcome callReport(const Call& call) override
    {
        Call pdf = call;
        pdf.toPdf = true;
        pdf.pdfFile = file_;
        return window_.callReport(pdf);
    }
private:
    WindowReportCaller window_;
    QString file_;
};

// Runs pdftotext with -layout, writing to standard output (the "-" target), and waits at most 30
// seconds; if the tool cannot start or runs out of time, the result is empty or partial, so every
// contains check below fails and prints that text.
QString pdfText(const QString& file)
{
    QProcess text;
    text.start("pdftotext", {"-layout", file, "-"});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

SourceRow first(const QSqlDatabase& db, const QString& sql)
{
    return SourceRow::first(db, sql, {});
}

} // namespace

TEST(TechnicalPrintMap, PrescriptionAndReportPrintedWithTheirMap)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    const QSqlDatabase db = sqlite.db();
    // Both layer globals name the fixture's own parcel and works layers before any print runs.
    Global_v::Layer_prescription = LinkedMap::Parcels;
    Global_v::Layer_travaux = LinkedMap::Works;
    const QString root = map.dir.filePath("racine");
    QDir().mkpath(root);
    // Geomatics and images both go under root, which is where JPG_PRES/250001.jpg and
    // JPG_RAP/250001-1.jpg are looked for below.
    Global_v::Path_geomatique = Global_v::Path_images = root;
    ASSERT_GT(ReportTemplates::installDefaults(root), 0);
    map.exec("INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC, AGENCE) VALUES ('M1', 'Saint-Paul', '01 Bois-Francs')");
    map.exec("INSERT INTO agence (CODE, PROGRAMME, NOM_AGENCE) VALUES ('01', 'AR', 'Agence des Bois-Francs')");
    map.exec("INSERT INTO constant (NOM_CIE) VALUES ('Groupement forestier du Sud')");
    map.exec("INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, TRAITEMENT) VALUES ('101', 'PL01', 'Plantation')");
    map.exec("INSERT INTO Taux (CODE_INT, ENV_BUDGET, TAUX_TECH, TAUX_SUBV, TAUX_AR) VALUES ('101', 'AR', 40, 100, 140)");
    map.exec("UPDATE Inf_prop SET MUNICIP = 'M1', ECHELLE = '1:5000'");
    map.exec("UPDATE Inf_pres SET PLOT1 = '11', RESP = 'Martin L''Espérance'");
    map.exec("INSERT INTO Banque_t (NO_PRESC, CODE_INT, ENV_BUDGET, TEX_TEG, SUPERF_P) VALUES ('P1', '101', 'AR', 'G', 2.5)");
    map.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, CODE_INT, ENV_BUDGET, TEX_TEG, SUPERFICIE, TAUX_EXEC, TAUX_TECH, "
             "TEX_RED_E, ID_ARC) VALUES ('P1', '1', '101', 'AR', 'G', 2.5, 100, 40, 30, 'H1')");
    // The prescription under its full number, on the map too (its serial names the picture).
    const QString number = "0102203250001";
    // The number changes in all four tables, so rows that refer to each other by NO_PRESC still
    // match after the renumbering.
    map.exec("UPDATE Inf_pres SET NO_PRESC = :n", {{"n", number}});
    map.exec("UPDATE Inf_rap SET NO_PRESC = :n", {{"n", number}});
    map.exec("UPDATE Banque_t SET NO_PRESC = :n", {{"n", number}});
    map.exec("UPDATE Banque_f SET NO_PRESC = :n", {{"n", number}});
    QgsVectorLayer* parcels = map.layer(LinkedMap::Parcels);
    // Renames the parcel polygon from P1 to the full number inside an edit session; without the
    // commit, the layer would keep P1 and the map would not carry the prescription's number.
    ASSERT_TRUE(parcels->startEditing());
    const int keyField = parcels->fields().indexOf("ID_PRESC");
    QgsFeature feature;
    QgsFeatureIterator it = parcels->getFeatures();
    while (it.nextFeature(feature))
        if (feature.attribute(keyField).toString() == "P1") parcels->changeAttributeValue(feature.id(), keyField, number);
    ASSERT_TRUE(parcels->commitChanges());
    // Shown first, so the later isHidden checks prove the print put the panel back after its
    // layout.
    map.window->Panel_left->show();

    PrescriptionSources pres;
    pres.prescription = first(db, "SELECT * FROM Inf_pres");
    pres.lot = first(db, "SELECT * FROM Inf_prop WHERE ID_PROP = 'LOT1'");
    pres.owner = first(db, "SELECT * FROM Inf_prod WHERE NO_ACT = '0041'");
    pres.works = SourceRow::all(db, "SELECT * FROM Banque_t ORDER BY ID", {});
    const QString presPdf = QDir(root).filePath("prescription.pdf");
    PdfCaller presCaller(db, presPdf);
    // One print map over the main window serves both jobs, so the report is printed from the state
    // the prescription print left.
    MainWindowPrintMap printMap(map.window.get());
    TechnicalPrintJob presJob(db, presCaller, &printMap);
    // With PrintScale::None the expected scale, 5000, is the one the lot carries as ECHELLE
    // '1:5000'.
    const auto printed = presJob.printPrescription(pres, PrintScale::None, true, nullptr);
    EXPECT_EQ(printed.outcome, ReportRun::Outcome::PdfWritten);
    EXPECT_EQ(printed.scale, 5000);
    EXPECT_FALSE(QImage(QDir(root).filePath("JPG_PRES/250001.jpg")).isNull()) << "the view written as the picture";
    EXPECT_FALSE(map.window->Panel_left->isHidden()) << "the window leaves its print layout";
    const QString presText = pdfText(presPdf);
    // Expected text that this test does not insert, such as L'Heureux, must already be in the
    // database that LinkedMap opens.
    for (const char* expected : {"L'Heureux", "PL01", "Plantation", "350", "Martin L'Espérance", "Agence des Bois-Francs"})
        EXPECT_TRUE(presText.contains(QString::fromUtf8(expected))) << expected << "\n" << presText.toStdString();

    ExecutionReportSources rep;
    rep.report = first(db, "SELECT * FROM Inf_rap");
    // The report reuses the lot and owner rows read for the prescription; only its report row and
    // its works come from other tables.
    rep.lot = pres.lot;
    rep.owner = pres.owner;
    rep.works = SourceRow::all(db, "SELECT * FROM Banque_f ORDER BY ID", {});
    const QString repPdf = QDir(root).filePath("rapport.pdf");
    PdfCaller repCaller(db, repPdf);
    TechnicalPrintJob repJob(db, repCaller, &printMap);
    const auto reported = repJob.printReport(rep, PrintScale::None, true, false, nullptr);
    EXPECT_EQ(reported.outcome, ReportRun::Outcome::PdfWritten);
    EXPECT_EQ(reported.page, 33);
    // The report picture is the prescription's picture name with -1 appended; the Banque_f row
    // above has NO_RAP '1'.
    EXPECT_FALSE(QImage(QDir(root).filePath("JPG_RAP/250001-1.jpg")).isNull());
    EXPECT_FALSE(map.window->Panel_left->isHidden());
    const QString repText = pdfText(repPdf);
    for (const char* expected : {"L'Heureux", "PL01", "220", "320"})
        EXPECT_TRUE(repText.contains(QString::fromUtf8(expected))) << expected << "\n" << repText.toStdString();
    // Any message the window would have shown the user is collected here, and it fails the test,
    // listed one per line.
    EXPECT_TRUE(map.messages.shown.isEmpty()) << map.messages.shown.join('\n').toStdString();
}
