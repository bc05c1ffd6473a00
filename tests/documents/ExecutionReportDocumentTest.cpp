// The printed execution report of each agency at the largest figures a report reaches: every text
// in a place of its own, amounts of a million printed whole.
#include <QDate>
#include <QFile>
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

// Builds a SQLite database with the main schema and a temporary data root holding the default
// report templates, then inserts one paf_exec row and one paf_exec2 row under one RGUID key,
// filled with long texts and seven-digit amounts. Pages 33, 34 and 35 are each printed to a PDF
// through WindowReportCaller, and each run must report PdfWritten. Every PDF page must have no
// overlapping words, and some page must print "1 482 506.30 $" and "9 876 543.21 $" whole. No
// message may be shown during a run, and Global_v is reset at both ends so other tests start from
// clean paths.
TEST(ExecutionReportDocument, EveryAgencysReportPrintsItsLongestValuesApart)
{
    QTemporaryDir root;
    TestSupport::SqliteDb sqlite;
    QString error;
    ASSERT_TRUE(MainSchema::ensure(sqlite.db(), &error)) << error;
    ASSERT_GT(ReportTemplates::installDefaults(root.path()), 0);
    Global_v::reset();
    Global_v::Path_geomatique = Global_v::Path_images = root.path();
    const QString key = "clé-E";
    // The owner, the place and the plants at their longest.
    QStringList columns = {"RGUID", "NOM_OGC", "NO_ACT", "NOM_PROD", "ADR_PROD", "VIL_PROD", "CODE_PROD",
                           "TELB_PROD", "TELR_PROD", "REPRESENT", "TEL_REPRE", "UNITE_MRN", "TENURE", "CADS_NOM",
                           "MUN_NOM", "MRC_CODE", "RANG_NOM", "NO_PROP", "NO_PHOTO", "FEUILLET", "ECHELLE",
                           "SUPERF_P", "NO_PARC", "OBJ_REB", "NO_PRESC", "NO_RAP", "DATE_EXC", "DATE_PL", "DENS_PL",
                           "QUAL_PL", "NB_PLANT_T", "EXECUTANT", "RESP_EX", "CONFORME", "PCT_PRELEV", "EXEC_MEMO"};
    QVariantList values = {key, "Groupement forestier de l'Estrie", "20001", "Létourneau-Bergeron, Marie-Christine",
                           "12345 chemin de la Rivière-aux-Brochets", "Saint-Sébastien-de-Frontenac", "J0B 1X0",
                           "(819) 555-1234", "(819) 555-9876", "Jean-François Létourneau", "(819) 555-4321", "0451",
                           "Privée", "Canton de Bellerive", "Saint-Sébastien-de-Frontenac", "45", "04 RANG DU LAC",
                           "12", "Q23105-123", "21E05-200-0202", "1:20000", 9999.99, "12",
                           "Plantation", "0102203250001", "1", QDate(2024, 6, 15), QDate(2024, 5, 30),
                           "2 500", "Bonne", 1234567, "Entreprises forestières Létourneau", "Marie-Christine Bergeron",
                           "Oui", "35", "Travaux faits selon la prescription."};
    for (int n = 1; n <= 5; ++n) {
        const QString s = QString::number(n);
        columns << "LOT" + s << "ESS_FRANC" + s << "NB_PLANT" + s << "PROVENANC" + s << "PEPINIERE" + s
                << "TYPE_PL" + s << "DENSITE" + s;
        values << QString("%1-P").arg(1000 + n) << "Épinette de Norvège" << 999999 << "Lac-Saint-Jean"
               << "Pépinière du Roc" << "RC-350" << 99999;
    }
    RowInserter(sqlite.db(), "paf_exec", columns).add(values);
    // Four works lines of seven-digit amounts and their total.
    QStringList columns2 = {"RGUID", "NO_PRESC", "MONT_TOT"};
    QVariantList values2 = {key, "0102203250001", 9876543.21};
    for (int n = 1; n <= 4; ++n) {
        const QString s = QString::number(n);
        columns2 << "CODE_ACT" + s << "DESC_TRA" + s << "UNITE" + s << "T_EXEC" + s << "T_TECH" + s << "Total" + s;
        values2 << "EC03" << "Éclaircie précommerciale systématique" << 9999.99 << 1482506.30 << 1234567.89
                << 2717074.19;
    }
    RowInserter(sqlite.db(), "paf_exec2", columns2).add(values2);

    for (int page : {33, 34, 35}) {
        SCOPED_TRACE(page);
        Messages::Recorder messages;
        WindowReportCaller caller(nullptr, sqlite.db());
        ReportCaller::Call call;
        call.page = page;
        call.key = key;
        call.toPdf = true;
        call.pdfFile = root.filePath(QString("rapport_%1.pdf").arg(page));
        ASSERT_EQ(caller.callReport(call), ReportRun::Outcome::PdfWritten) << messages.shown.join('\n').toStdString();
        if (qEnvironmentVariableIsSet("KALDO_KEEP_PDF"))
            QFile::copy(call.pdfFile, qEnvironmentVariable("KALDO_KEEP_PDF") + QString("/rapport_%1.pdf").arg(page));
        const auto pages = TestSupport::pdfWords(call.pdfFile);
        ASSERT_FALSE(pages.isEmpty());
        bool amountsWhole = false, totalWhole = false;
        for (int p = 0; p < pages.size(); ++p) {
            const QStringList over = TestSupport::overlappingWords(pages[p]);
            EXPECT_TRUE(over.isEmpty()) << "page " << p + 1 << ": " << over.join('\n').toStdString();
            amountsWhole = amountsWhole || TestSupport::printsWhole(pages[p], "1 482 506.30 $");
            totalWhole = totalWhole || TestSupport::printsWhole(pages[p], "9 876 543.21 $");
        }
        EXPECT_TRUE(amountsWhole);
        EXPECT_TRUE(totalWhole);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    }
    Global_v::reset();
}
