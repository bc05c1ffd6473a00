/*
 * Checks PlanPrintRun at three levels. First come pure checks: how a Choice maps to report calls,
 * and how part file names and keys are made. Next, runs over the fixture data with a
 * RecordingReportCaller show that the work-table rows exist only while calls are made, are removed
 * after a throw, and are never written when nothing is chosen. Last, PdfWritingCaller writes real
 * one-page PDFs, and the external pdfinfo and pdftotext tools check how the parts are joined into
 * the target.
 */
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PlanFixture.h"
#include "RecordingReportCaller.h"
#include "documents/PlanPrintRun.h"
#include "documents/PlanRowWriter.h"
#include "platform/Messages.h"

namespace {

using Choice = PlanPrintRun::Choice;
using Call = PlanPrintRun::PageCall;

// The six tables a run fills under its key; countUnder sums rows over all of them.
const QStringList WorkTables = {"Paf_prod", "Paf_text", "Paf_prop", "Paf_peup", "Paf_trav", "PAF_ANN"};
const QString NoChoice = QStringLiteral("Vous devez sélectionner un choix de formulaire");

// Each index in checked becomes a true entry; model and page are stored as given.
Choice choice(int model, int page, std::initializer_list<int> checked = {}, bool registration = false)
{
    Choice c;
    c.model = model;
    c.page = page;
    for (int i : checked) c.checked[i] = true;
    c.registration = registration;
    return c;
}

// Per these cases, model index 2 with pages 0, 3 and 4 checked gives mode "I" and pages 1201, 1204
// and 1205. A registration choice replaces the checked pages with one call, S 1999. Page -1, or
// all pages with none checked, gives no call.
TEST(PlanPages, ChoicesGiveTheirReportCalls)
{
    struct Case {
        const char* name;
        Choice choice;
        QVector<Call> calls;
    } cases[] = {
        {"model 3, all checked pages", choice(2, PlanPrintRun::AllPages, {0, 3, 4}),
         {{"I", 1201}, {"I", 1204}, {"I", 1205}}},
        {"model 6, Annexe 5", choice(5, 10), {{"S", 1511}}},
        {"model 1, cover", choice(0, 0), {{"S", 1001}}},
        {"registration wins over all pages", choice(0, PlanPrintRun::AllPages, {0, 1}, true), {{"S", 1999}}},
        {"all pages, none checked", choice(1, PlanPrintRun::AllPages), {}},
        {"nothing chosen", choice(0, -1), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlanPrintRun::pageCalls(c.choice), c.calls) << c.name;
}

TEST(PlanPages, PartFileNamesAndKeys)
{
    // The "_n" suffix goes before the last extension only; the dots in "v1.2" and in "plan.final"
    // are left alone.
    EXPECT_EQ(PlanPrintRun::PdfPartFileName(2, "/plans/lot42.pdf"), "/plans/lot42_2.pdf");
    EXPECT_EQ(PlanPrintRun::PdfPartFileName(1, "/plans/v1.2/plan.final.pdf"), "/plans/v1.2/plan.final_1.pdf");
    EXPECT_EQ(PlanPrintRun::PdfPartFileName(1, ""), "");
    const QString key = PlanPrintRun::ReturnGuid();
    // 36 characters is a GUID in its hyphenated form; the next lines require no braces and a fresh
    // value on each call.
    EXPECT_EQ(key.size(), 36);
    EXPECT_FALSE(key.contains('{') || key.contains('}'));
    EXPECT_NE(key, PlanPrintRun::ReturnGuid());
}

class PlanRunTest : public PlanFixture {
protected:
    int countUnder(const QString& key)
    {
        int n = 0;
        for (const QString& table : WorkTables) n += RecordingReportCaller::countUnder(db(), table, key);
        return n;
    }
};

TEST_P(PlanRunTest, RowsExistDuringTheCallsOnly)
{
    // Another job's rows, which the run must leave alone.
    PlanRowWriter::write(db(), PlanRowBuilder(db(), "OTHER-JOB").build(QString::fromLatin1(Session)));
    // Counted before the run, so the final check can show those rows untouched.
    const int others = countUnder("OTHER-JOB");
    ASSERT_GT(others, 0);

    Messages::Recorder messages;
    RecordingReportCaller caller(db(), WorkTables);
    QTemporaryDir folder;
    Choice c = choice(2, PlanPrintRun::AllPages, {0, 3, 4});
    c.pdfTarget = folder.filePath("plan.pdf");
    PlanPrintRun(db(), QString::fromLatin1(Session), caller).run(c, "JOB-1");

    ASSERT_EQ(caller.calls.size(), 3);
    const int pages[] = {1201, 1204, 1205};
    for (int i = 0; i < 3; ++i) {
        const auto& call = caller.calls[i].call;
        EXPECT_EQ(call.page, pages[i]);
        EXPECT_EQ(call.mode, "I");
        EXPECT_EQ(call.key, "JOB-1");
        EXPECT_TRUE(call.toPdf);
        // Parts numbered 1 to 3, in a folder of the run's own, not beside the target.
        EXPECT_TRUE(call.pdfFile.endsWith(QString("plan_%1.pdf").arg(i + 1))) << call.pdfFile;
        EXPECT_NE(QFileInfo(call.pdfFile).absolutePath(), folder.path());
        // The recorder captures each table's rows at call time, so these counts show the rows were
        // present during every call.
        EXPECT_EQ(caller.rowsOf(i, "Paf_prod").size(), 2);
        EXPECT_EQ(caller.rowsOf(i, "Paf_peup").size(), 4);
        EXPECT_EQ(caller.rowsOf(i, "PAF_ANN").size(), 5);
    }
    // Nothing remains under the run's key after the last call.
    EXPECT_EQ(countUnder("JOB-1"), 0);
    EXPECT_EQ(countUnder("OTHER-JOB"), others);
    // The recorder wrote no file: nothing to join.
    EXPECT_EQ(messages.shown,
              QStringList{"Aucune page n'a été produite : le fichier PDF n'a pas été écrit."});
    // With no part to join, the target is not created.
    EXPECT_FALSE(QFile::exists(c.pdfTarget));
}

TEST_P(PlanRunTest, RowsDeletedWhenTheReportWindowThrows)
{
    Messages::Recorder messages;
    RecordingReportCaller caller(db(), WorkTables);
    // The first call throws, so the run never gets past it.
    caller.throwOnCall = 1;
    EXPECT_THROW(PlanPrintRun(db(), QString::fromLatin1(Session), caller).run(choice(0, 3), "JOB-T"),
                 std::runtime_error);
    ASSERT_EQ(caller.calls.size(), 1);
    EXPECT_EQ(caller.rowsOf(0, "Paf_trav").size(), 3);
    // The rows are gone even though the exception reached the test.
    EXPECT_EQ(countUnder("JOB-T"), 0);
}

TEST_P(PlanRunTest, NoChoiceWritesAndDeletesAndCallsNothing)
{
    Messages::Recorder messages;
    RecordingReportCaller caller(db(), WorkTables);
    // Page -1 means no page was chosen: the run only shows the message.
    PlanPrintRun(db(), QString::fromLatin1(Session), caller).run(choice(0, -1), "JOB-N");
    EXPECT_TRUE(caller.calls.isEmpty());
    EXPECT_EQ(messages.shown, QStringList{NoChoice});
    EXPECT_EQ(countUnder("JOB-N"), 0);
}

// Runs this suite on both database engines.
ON_BOTH_ENGINES(PlanRunTest);

// A report window that writes a one-page PDF for each call, or a damaged file on a chosen call.
class PdfWritingCaller : public ReportCaller {
public:
    // Counts calls from 1, because the check runs after the file is appended; -1 matches no call.
    int damagedCall = -1;
    QStringList files;
    ReportRun::Outcome callReport(const Call& call) override
    {
        files << call.pdfFile;
        if (files.size() == damagedCall) {
            QFile f(call.pdfFile);
            f.open(QIODevice::WriteOnly);
            f.write("not a pdf");
            // Reports success with a file that isn't a PDF, so the failure only shows up when the
            // parts are joined.
            return ReportRun::Outcome::PdfWritten;
        }
        // The page is completed when painter and writer go out of scope at the end of this call.
        QPdfWriter writer(call.pdfFile);
        QPainter painter(&writer);
        painter.setFont(QFont("DejaVu Sans", 24));
        // Each part's text carries its page number, so pdftotext can show the order of the joined
        // pages.
        painter.drawText(QPointF(500, 1000), QString("Page %1").arg(call.page));
        return ReportRun::Outcome::PdfWritten;
    }
};

// Waits up to 60 s and returns only standard output; a missing tool gives an empty string, and the
// checks that use it then fail.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PlanPdfTest : public PlanFixture {};

TEST_P(PlanPdfTest, PartsJoinedInOrderIntoTheTarget)
{
    QTemporaryDir folder;
    const QString target = folder.filePath("lot42.pdf");
    // The user's own file with a part's name, beside the target.
    const QString stray = folder.filePath("lot42_2.pdf");
    {
        QFile f(stray);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("le mien");
    }
    Messages::Recorder messages;
    PdfWritingCaller caller;
    // Model 0 with pages 0, 4 and 9 checked gives calls 1001, 1005 and 1010.
    Choice c = choice(0, PlanPrintRun::AllPages, {0, 4, 9});
    c.pdfTarget = target;
    PlanPrintRun(db(), QString::fromLatin1(Session), caller).run(c, "JOB-P");

    ASSERT_EQ(messages.shown, QStringList{"Opération terminée. Fichier sauvegardé sous " + target});
    EXPECT_TRUE(run("pdfinfo", {target}).contains(QRegularExpression("Pages:\\s+3\\n")));
    const QString text = run("pdftotext", {"-layout", target, "-"});
    EXPECT_LT(text.indexOf("Page 1001"), text.indexOf("Page 1005"));
    EXPECT_LT(text.indexOf("Page 1005"), text.indexOf("Page 1010"));
    // Without this check, a missing "Page 1001" would give index -1 and the first EXPECT_LT would
    // still pass. Each later page must then come after a found index.
    EXPECT_GE(text.indexOf("Page 1001"), 0);
    QFile f(stray);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "le mien");
    // The parts are gone with the run's folder.
    for (const QString& part : caller.files) EXPECT_FALSE(QFile::exists(part)) << part;
}

TEST_P(PlanPdfTest, FailedJoinKeepsTheFormerTarget)
{
    QTemporaryDir folder;
    const QString target = folder.filePath("plan.pdf");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ancien");
    }
    Messages::Recorder messages;
    PdfWritingCaller caller;
    // The second part is the damaged one, so the error message must name plan_2.pdf.
    caller.damagedCall = 2;
    Choice c = choice(0, PlanPrintRun::AllPages, {0, 1});
    c.pdfTarget = target;
    PlanPrintRun(db(), QString::fromLatin1(Session), caller).run(c, "JOB-F");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith("Le fichier PDF n'a pas été écrit : Le fichier ")) << messages.shown[0];
    EXPECT_TRUE(messages.shown[0].contains("plan_2.pdf"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "ancien");
    // Only the untouched target is left in the folder: no part and no partly written file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"plan.pdf"});
}

// The join reads files, not the database: one engine is enough.
INSTANTIATE_TEST_SUITE_P(Engines, PlanPdfTest, testing::Values(Engine::Sqlite), engineName);

} // namespace
