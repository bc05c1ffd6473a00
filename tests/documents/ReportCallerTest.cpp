// The caller through which print jobs reach the report window, and the recorder the job tests use.
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "RecordingReportCaller.h"
#include "TestSupport.h"
#include "documents/ReportCaller.h"
#include "platform/Messages.h"
#include "reports/ReportTemplates.h"
#include "reports/TRprint_rap.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"

namespace {

// Writes one paf_pres1 row, with the owner's name, and one paf_pres2 row under the key, so each
// call key has rows in both tables. An ASSERT failure here returns from this helper only.
void addMainRow(const QSqlDatabase& db, const QString& key, const QString& number, const QString& owner)
{
    QSqlQuery query(db);
    query.prepare("INSERT INTO paf_pres1 (RGUID, NO_PRESC, NOM_PROD) VALUES (:k, :n, :o)");
    query.bindValue(":k", key);
    query.bindValue(":n", number);
    query.bindValue(":o", owner);
    ASSERT_TRUE(query.exec());
    query.prepare("INSERT INTO paf_pres2 (RGUID, NO_PRESC) VALUES (:k, :n)");
    query.bindValue(":k", key);
    query.bindValue(":n", number);
    ASSERT_TRUE(query.exec());
}

class ReportCallerTest : public ::testing::Test {
protected:
    // Globals are reset first, and the geomatics and image paths are pointed at the temporary
    // folder, where the first test installs the report templates. Two keys with different owners
    // let the tests check that a call prints only its own key's rows.
    void SetUp() override
    {
        Global_v::reset();
        Global_v::Path_geomatique = root.path();
        Global_v::Path_images = root.path();
        QString error;
        ASSERT_TRUE(MainSchema::ensure(sqlite.db(), &error)) << error;
        addMainRow(sqlite.db(), "clé-A", "0102203250001", "Gérard L'Heureux");
        addMainRow(sqlite.db(), "clé-B", "0102203250002", "Simone Desrosiers");
    }
    // Resetting the globals again keeps paths into the deleted temporary folder from reaching
    // later tests.
    void TearDown() override { Global_v::reset(); }
    QTemporaryDir root;
    TestSupport::SqliteDb sqlite;
    Messages::Recorder messages;
};

} // namespace

TEST_F(ReportCallerTest, WindowCallerPrintsTheKeysRowsOnAFreshWindow)
{
    // installDefaults must write at least one template into the folder that the image path names.
    ASSERT_GT(ReportTemplates::installDefaults(root.path()), 0);
    WindowReportCaller caller(nullptr, sqlite.db());
    ReportCaller::Call call;
    call.page = 30;
    call.key = "clé-A";
    call.toPdf = true;
    call.pdfFile = root.filePath("a.pdf");
    EXPECT_EQ(caller.callReport(call), ReportRun::Outcome::PdfWritten);
    EXPECT_EQ(Rprint_rap, nullptr) << "the global names a window only during its call";
    QProcess text;
    // pdftotext, an external tool, writes the PDF's text to standard output ("-"), and the wait
    // allows 30 seconds.
    text.start("pdftotext", {call.pdfFile, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Gérard L'Heureux")) << printed;
    EXPECT_FALSE(printed.contains("Simone Desrosiers")) << "another job's rows stay out";

    // A page without its template: the window tells, the caller answers so, nothing is written.
    call.page = 1601;
    call.pdfFile = root.filePath("b.pdf");
    EXPECT_EQ(caller.callReport(call), ReportRun::Outcome::MissingTemplate);
    EXPECT_FALSE(QFileInfo::exists(call.pdfFile));
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(ReportCallerTest, RecorderSeesTheRowsDuringEachCallAndFailsOnDemand)
{
    // These table names differ in case from the created paf_pres tables, and the snapshots are
    // keyed by the names as given here. With throwOnCall 2, the first call answers the default
    // Previewed and the second throws after being recorded.
    RecordingReportCaller recorder(sqlite.db(), {"Paf_pres1", "Paf_pres2"});
    recorder.throwOnCall = 2;
    ReportCaller::Call call;
    call.page = 31;
    call.key = "clé-B";
    EXPECT_EQ(recorder.callReport(call), ReportRun::Outcome::Previewed);
    call.key = "clé-A";
    EXPECT_THROW(recorder.callReport(call), std::runtime_error);
    ASSERT_EQ(recorder.calls.size(), 2);
    EXPECT_EQ(recorder.calls[0].call.page, 31);
    ASSERT_EQ(recorder.rowsOf(0, "Paf_pres1").size(), 1);
    EXPECT_EQ(recorder.rowsOf(0, "Paf_pres1")[0].value("NOM_PROD").toString(), "Simone Desrosiers");
    // The second call was made under clé-A, whose prescription number ends in 1.
    EXPECT_EQ(recorder.rowsOf(1, "Paf_pres2")[0].value("NO_PRESC").toString(), "0102203250001");
    // The recorder deletes nothing: clé-A's row is still in the table after its call.
    EXPECT_EQ(RecordingReportCaller::countUnder(sqlite.db(), "Paf_pres1", "clé-A"), 1);
}
