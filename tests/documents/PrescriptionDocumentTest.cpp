// The printed prescription as the owner receives it: its plants and modalities, its amounts in the
// program's money form, nothing of what is not for the page.
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PdfWords.h"
#include "TestSupport.h"
#include "documents/ReportCaller.h"
#include "platform/Messages.h"
#include "platform/RowInserter.h"
#include "reports/ReportTemplates.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"

namespace {

// Runs pdftotext with -layout, writing to standard output, so table cells stay on one line
// separated by runs of spaces. It waits at most 30 seconds, and if the tool cannot run the text is
// empty and the contains checks fail.
QString pdfText(const QString& file)
{
    QProcess text;
    text.start("pdftotext", {"-layout", file, "-"});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace

TEST(PrescriptionDocument, PlantsModalitiesAndAmountsAsTheOwnerReadsThem)
{
    QTemporaryDir root;
    TestSupport::SqliteDb sqlite;
    QString error;
    ASSERT_TRUE(MainSchema::ensure(sqlite.db(), &error)) << error;
    ASSERT_GT(ReportTemplates::installDefaults(root.path()), 0);
    // The Global_v paths point at the temporary root where installDefaults put the templates; the
    // reset at the end keeps them from reaching later tests.
    Global_v::reset();
    Global_v::Path_geomatique = Global_v::Path_images = root.path();
    const QString key = "clé-P";
    // Columns and values are given in the same order; amounts such as Total1 5467.5 are numbers,
    // while Unite1 and the rates are given as text.
    RowInserter(sqlite.db(), "paf_pres1",
                {"RGUID", "NO_PRESC", "NOM_PROD", "NAS_PROD", "ESS_DEM1", "ESS_FRANC1", "QUANT_PL1",
                 "TYPE_PL1", "METH_PL1", "ESPACE1", "DENSITE1", "ESS_DEM2", "QUANT_PL2", "QUANT_T_P", "MEMO_PRES",
                 "TYPE_MOD", "MOD_INTERV", "CODE_ACT1", "DESC_TRA1", "Unite1", "TAUX1", "TAUX_T1", "TAUX_S1",
                 "Total1", "CODE_ACT2", "Total2", "Montant_t", "BANDE8", "JUST_PPMV", "TEXTURE", "PROFOND", "PIERRER",
                 "DRAINAGE"})
        .add({key, "0102203250001", "Morin, Louise", "123456789", "EPN", "Épinette noire", 2000,
              "RC", "Manuelle", "2 m", 2500, "PIG", 500, 2500, "Reboiser la friche.", "Manuelle",
              "Débroussaillage manuel avant la mise en terre, plants espacés de 2 m.", "PL01", "Plantation", "2.025",
              "5", "1", "4", 5467.5, "EC01", 10.725, 5478.225, "Bande riveraine de 20 m", "Zone de ravage",
              "Loam sableux", "Moyen (50 à 100 cm)", "Modérée", "Imparfait"});
    RowInserter(sqlite.db(), "paf_pres2", {"RGUID", "NO_PRESC", "TOT_T1", "TOT_S1", "TOT_TECH", "TOT_EXEC"})
        .add({key, "0102203250001", 2.025, 8.1, 2.025, 8.1});

    Messages::Recorder messages;
    WindowReportCaller caller(nullptr, sqlite.db());
    ReportCaller::Call call;
    call.page = 30;
    call.key = key;
    call.toPdf = true;
    call.pdfFile = root.filePath("prescription.pdf");
    // If the run does not end with the PDF written, the messages shown are printed with the
    // failure.
    ASSERT_EQ(caller.callReport(call), ReportRun::Outcome::PdfWritten) << messages.shown.join('\n').toStdString();
    const QString text = pdfText(call.pdfFile);
    // The plants requested, with their quantity, type, method, spacing and density, and their total.
    EXPECT_TRUE(text.contains(QRegularExpression("EPN\\s+Épinette noire\\s+2 000\\s+RC\\s+Manuelle\\s+2\\s?m\\s+2 500")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("PIG\\s+500"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Total des plants\\s+2 500"))) << text.toStdString();
    // The description and the modalities of the intervention.
    EXPECT_TRUE(text.contains("Reboiser la friche.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Débroussaillage manuel avant la mise en terre")) << text.toStdString();
    // Amounts as money, areas with their two decimals, on the second page too.
    for (const char* expected : {"5 467.50 $", "10.72 $", "5 478.22 $", "2.02", "2.02 $", "8.10 $", "5.00 $",
                                 "Bande riveraine de 20 m", "Zone de ravage"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The stored form must not appear: 5467.5 prints only as 5 467.50 $.
    EXPECT_FALSE(text.contains("5467.5")) << text.toStdString();
    // The site's values each in its place: the longest runs under no caption.
    const auto pages = TestSupport::pdfWords(call.pdfFile);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(TestSupport::printsWhole(pages[1], "Moyen (50 à 100 cm)"));
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList over = TestSupport::overlappingWords(pages[p]);
        EXPECT_TRUE(over.isEmpty()) << "page " << p + 1 << ": " << over.join('\n').toStdString();
    }
    // NAS_PROD holds 123456789 in the stored row, yet the number must not appear in the text.
    EXPECT_FALSE(text.contains("123456789")) << "the social insurance number is not printed";
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    Global_v::reset();
}
