// The print of one prescription or one report: scale, map calls, page, the rows seen during the
// report call and gone after it, whatever fails on the way.
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "PrintFixture.h"
#include "RecordingReportCaller.h"
#include "documents/TechnicalPrintJob.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "shell/Global_v.h"

using namespace PrintFixture;

namespace {

// Fixture for each print test: a schema engine with reference rows and one stored prescription,
// print globals reset then pointed at a temporary image folder and the two map layer names the
// expected map calls contain, and a caller that records, for each report call, the rows of the
// four print tables.
class TechnicalPrintJobTest : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        // The base setup may skip when its engine is unavailable; returning here keeps the rest
        // from touching a database that is not there.
        if (IsSkipped()) return;
        addReferences(db());
        store(db(), prescription());
        Global_v::reset();
        Global_v::Path_images = images.path();
        Global_v::Layer_prescription = "Prescriptions";
        Global_v::Layer_travaux = "Travaux";
        caller = std::make_unique<RecordingReportCaller>(
            db(), QStringList{"Paf_pres1", "Paf_pres2", "Paf_exec", "Paf_exec2"});
    }
    void TearDown() override
    {
        // The caller was built on db(), so it is released before the base teardown.
        caller.reset();
        Global_v::reset();
        SchemaEngineTest::TearDown();
    }
    // Sum over all four print tables of the rows filed under one job key; 0 means the job removed
    // everything it wrote, whatever path it took.
    int rowsLeft(const QString& key)
    {
        int n = 0;
        for (const char* t : {"Paf_pres1", "Paf_pres2", "Paf_exec", "Paf_exec2"})
            n += RecordingReportCaller::countUnder(db(), t, key);
        return n;
    }
    // One row in each of the job's two tables during the single call.
    void expectRowsDuringCall(const QString& first, const QString& second)
    {
        // Exactly one report call; rowsOf(0, …) reads the rows captured during that first call.
        ASSERT_EQ(caller->calls.size(), 1);
        EXPECT_EQ(caller->rowsOf(0, first).size(), 1);
        EXPECT_EQ(caller->rowsOf(0, second).size(), 1);
    }
    // Serves as Path_images, so exported pictures and the folders made for them land here and
    // vanish with the test.
    QTemporaryDir images;
    Messages::Recorder messages;
    // Records each map command as a line of text; jobs built with nullptr instead of &map make no
    // map calls.
    RecordingMap map;
    std::unique_ptr<RecordingReportCaller> caller;
};

// One works line of the shared prescription number; the arc id decides whether a polygon is drawn,
// and the report number defaults to "1".
SourceRow worksLine(const char* arc, const char* rap = "1")
{
    return row({{"NO_PRESC", "0102203250001"}, {"NO_RAP", rap}, {"CODE_INT", "101"}, {"ENV_BUDGET", "AR"},
                {"TEX_TEG", "G"}, {"SUPERFICIE", 1}, {"ID_ARC", arc}});
}

} // namespace

TEST_P(TechnicalPrintJobTest, PrescriptionScaleAndMapCalls)
{
    struct Case {
        const char* lotScale;
        int typed;
        bool image;
        int scale;
    };
    // Traced: "1:20000" expects 20000, "1:50000" 5000, "1:100000" 10000; texts not in the "1:n"
    // form ("10000", "1/15 000") expect 99999; a typed 20000 wins over the lot's "1:10000";
    // without an image the scale is still 20000 but no map call is made.
    const Case cases[] = {
        {"1:20000", PrintScale::None, true, 20000}, {"1:50000", PrintScale::None, true, 5000},
        {"1:100000", PrintScale::None, true, 10000}, {"10000", PrintScale::None, true, 99999},
        {"1/15 000", PrintScale::None, true, 99999}, {"1:10000", 20000, true, 20000},
        {"1:20000", PrintScale::None, false, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lotScale);
        PrescriptionSources s = prescription();
        s.lot.set("ECHELLE", c.lotScale);
        // Both recorders persist across cases, so each case starts from empty lists.
        map.calls.clear();
        caller->calls.clear();
        TechnicalPrintJob job(db(), *caller, &map);
        const auto result = job.printPrescription(s, c.typed, c.image, nullptr);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(result.scale, c.scale);
        EXPECT_EQ(result.page, 30);
        // The job key is 36 characters long and is published in Global_v::Guid_impression for the
        // whole job.
        EXPECT_EQ(result.key.size(), 36);
        EXPECT_EQ(Global_v::Guid_impression, result.key);
        expectRowsDuringCall("Paf_pres1", "Paf_pres2");
        EXPECT_EQ(caller->calls[0].call.key, result.key);
        EXPECT_EQ(caller->calls[0].call.mode, "S");
        EXPECT_EQ(caller->rowsOf(0, "Paf_pres1")[0].value("ECHELLE").toString(), c.lotScale)
            << "the lot's text is printed whatever the map's scale";
        // After the call returns, no row under the key remains in any print table.
        EXPECT_EQ(rowsLeft(result.key), 0);
        // Expected map sequence: scale set on the prescription number and layer, export named from
        // the last six digits of "0102203250001", then AfterPrint; the image flag off expects
        // none.
        const QStringList expected =
            c.image ? QStringList{QStringLiteral("SetMapScale %1 0102203250001 Prescriptions [12A,12B,,,] 1").arg(c.scale),
                                  "ExportViewToBmp JPG_PRES/250001.jpg", "AfterPrint 1"}
                    : QStringList();
        EXPECT_EQ(map.calls, expected);
    }
    // JPG_PRES did not exist in the fresh temporary folder, so the export step must have created
    // it.
    EXPECT_TRUE(QDir(images.filePath("JPG_PRES")).exists()) << "the image folder is made when missing";
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
}

TEST_P(TechnicalPrintJobTest, PagesByAgency)
{
    struct Case {
        const char* municipality;
        int prescription, report, prescribed;
    };
    // Municipality decides the three pages: M1 30/33/36, M2 31/34/37, lower-case "m3" 32/35/38; M4
    // has no form, so every page is -1.
    for (const Case& c : {Case{"M1", 30, 33, 36}, Case{"M2", 31, 34, 37}, Case{"m3", 32, 35, 38},
                          Case{"M4", -1, -1, -1}}) {
        SCOPED_TRACE(c.municipality);
        messages.shown.clear();
        caller->calls.clear();
        TechnicalPrintJob job(db(), *caller, nullptr);
        PrescriptionSources p = prescription();
        p.lot.set("MUNICIP", c.municipality);
        ExecutionReportSources r = report();
        r.lot.set("MUNICIP", c.municipality);
        const auto pres = job.printPrescription(p, PrintScale::None, true, nullptr);
        const auto rep = job.printReport(r, PrintScale::None, false, false, nullptr);
        const auto prescribed = job.printReport(r, PrintScale::None, false, true, nullptr);
        EXPECT_EQ(pres.page, c.prescription);
        EXPECT_EQ(rep.page, c.report);
        EXPECT_EQ(prescribed.page, c.prescribed);
        // Two reports of the same sources still get different keys.
        EXPECT_NE(rep.key, prescribed.key) << "a fresh key every job";
        for (const auto* result : {&pres, &rep, &prescribed}) EXPECT_EQ(rowsLeft(result->key), 0);
        // With no form, none of the three jobs calls the report, and each shows one message, three
        // in all.
        if (c.prescription < 0) {
            EXPECT_TRUE(caller->calls.isEmpty());
            EXPECT_EQ(messages.shown.size(), 3);
            EXPECT_EQ(messages.shown.value(0), "L'agence « 04 » n'a pas de formulaire : rien n'a été imprimé.");
        } else {
            // Call 1 is the plain report; it must have seen one row in each of its two tables.
            ASSERT_EQ(caller->calls.size(), 3);
            EXPECT_EQ(caller->rowsOf(1, "Paf_exec").size(), 1);
            EXPECT_EQ(caller->rowsOf(1, "Paf_exec2").size(), 1);
            EXPECT_TRUE(messages.shown.isEmpty());
        }
    }
}

// Of five works lines, only ARC-2 and ARC-4 are drawn: the empty arc and the line under report "2"
// get none. The trailing flag is 1 for the first polygon and 0 for the next.
TEST_P(TechnicalPrintJobTest, ReportDrawsOnePolygonPerFilledSlot)
{
    ExecutionReportSources s = report();
    s.lot.set("ECHELLE", "1:15000");
    s.works = {worksLine(""), worksLine("ARC-2"), worksLine("ARC-9", "2"), worksLine("ARC-4"), worksLine("ARC-5")};
    TechnicalPrintJob job(db(), *caller, &map);
    auto result = job.printReport(s, PrintScale::None, true, false, nullptr);
    // The image name joins the six-digit suffix and the report number "1".
    EXPECT_EQ(map.calls, (QStringList{"SetMapScale 15000 ARC-2 Travaux [,,,,] 1", "SetMapScale 15000 ARC-4 Travaux [,,,,] 0",
                                      "ExportViewToBmp JPG_RAP/250001-1.jpg", "AfterPrint 1"}));
    EXPECT_EQ(result.page, 33);

    // A typed scale; no polygon at all still exports the map as it stands.
    map.calls.clear();
    s.works = {worksLine("")};
    // Typed 7500 replaces the lot's 1:15000; with only an empty arc no SetMapScale is sent, yet
    // the view is still exported.
    result = job.printReport(s, 7500, true, false, nullptr);
    EXPECT_EQ(result.scale, 7500);
    EXPECT_EQ(map.calls, (QStringList{"ExportViewToBmp JPG_RAP/250001-1.jpg", "AfterPrint 1"}));

    // A report number that would leave the folder stays in it.
    map.calls.clear();
    s.report.set("NO_RAP", "/../x");
    job.printReport(s, 7500, true, false, nullptr);
    // The path parts of "/../x" are replaced so the file stays directly under JPG_RAP.
    EXPECT_EQ(map.calls.value(0), "ExportViewToBmp JPG_RAP/250001-___x.jpg");
}

TEST_P(TechnicalPrintJobTest, NoRowsLeftWhateverFails)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool report;
        int calls;
        const char* told;  // part of the message
    };
    // Each case breaks one step: bad fill text, a dropped MONT_TOT column on write, a map that
    // throws, a report call that throws, an image not written. The last two fail after the call,
    // hence one call each. The dropped column persists, but only report cases use Paf_exec2 and
    // none follows "post".
    const Case cases[] = {
        {"fill", [] {}, true, 0, "« Tiges choisies: résineux % » du rapport (« abc »)"},
        {"post", [this] { execSql(db(), "ALTER TABLE Paf_exec2 DROP COLUMN MONT_TOT"); }, true, 0, "MONT_TOT"},
        {"map", [this] { map.throwOnScale = true; }, false, 0, "carte indisponible"},
        {"report call", [this] { caller->throwOnCall = 1; }, false, 1, "report window failed"},
        {"image not written", [this] { map.exportFails = true; }, false, 1, "JPG_PRES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        map.calls.clear();
        caller->calls.clear();
        c.arrange();
        TechnicalPrintJob job(db(), *caller, &map);
        ExecutionReportSources r = report();
        // The lambdas cannot reach this local source set, so the fill case puts its non-numeric
        // "abc" here.
        if (std::string(c.name) == "fill") r.report.set("NBT_R_F", "abc");
        const auto result = c.report ? job.printReport(r, PrintScale::None, false, false, nullptr)
                                     : job.printPrescription(prescription(), PrintScale::None, true, nullptr);
        EXPECT_EQ(caller->calls.size(), c.calls);
        // Only prescription cases reach the call; their rows must have been present during it.
        if (c.calls) EXPECT_EQ(caller->rowsOf(0, "Paf_pres1").size(), 1);
        EXPECT_EQ(rowsLeft(result.key), 0);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].contains(c.told)) << messages.shown[0].toStdString();
        // Whichever step failed, the map's last command restores it from print layout.
        if (!map.calls.isEmpty()) EXPECT_EQ(map.calls.last(), "AfterPrint 1") << "never left in the print layout";
        // Map and caller are shared across cases, so their failure switches are turned off; -1
        // stops the caller from throwing.
        map.throwOnScale = map.exportFails = false;
        caller->throwOnCall = -1;
    }
}

// Two workstations on one database: job B runs inside job A's report call.
TEST_P(TechnicalPrintJobTest, TwoWorkstationsKeepToTheirOwnRows)
{
    const QString name = "second_workstation";
    {
        // A second connection to the same database, standing for another workstation.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(db(), name);
        ASSERT_TRUE(other.open());
        // Text functions are registered per connection, so the clone needs them too.
        DbConnection::addTextFunctions(other); // as the program opens its files (nothing on the server)
        if (postgres())
            QSqlQuery(other).exec("SET search_path TO " + queryValue(db(), "SELECT current_schema()").toString());
        // A foreign row under another key; cleanup by either job must leave it.
        insert(db(), "Paf_pres1", {{"RGUID", "THIRD-JOB"}, {"NO_PRESC", "0102203250099"}});

        RecordingReportCaller callerB(other, {"Paf_pres1", "Paf_pres2"});
        TechnicalPrintJob jobB(other, callerB, nullptr);
        PrescriptionSources b = prescription();
        b.prescription.set("NO_PRESC", "0102203250002");
        b.owner.set("NOM_PROD", "Simone Desrosiers");
        TechnicalPrintJob::Result resultB;
        // Job B runs while A's report call is in progress, so both jobs' rows coexist in the same
        // tables.
        caller->during = [&](const ReportCaller::Call&) {
            resultB = jobB.printPrescription(b, PrintScale::None, false, nullptr);
        };
        TechnicalPrintJob jobA(db(), *caller, nullptr);
        const auto resultA = jobA.printPrescription(prescription(), PrintScale::None, false, nullptr);

        ASSERT_EQ(caller->calls.size(), 1);
        ASSERT_EQ(callerB.calls.size(), 1);
        const auto docA = caller->rowsOf(0, "Paf_pres1");
        const auto docB = callerB.rowsOf(0, "Paf_pres1");
        ASSERT_EQ(docA.size(), 1);
        ASSERT_EQ(docB.size(), 1);
        // Each call saw only its own job's owner, despite sharing the tables.
        EXPECT_EQ(docA[0].value("NOM_PROD").toString(), "Gérard L'Heureux");
        EXPECT_EQ(docB[0].value("NOM_PROD").toString(), "Simone Desrosiers");
        EXPECT_EQ(callerB.rowsOf(0, "Paf_pres2")[0].value("NO_PRESC").toString(), "0102203250002");
        EXPECT_EQ(rowsLeft(resultA.key), 0);
        EXPECT_EQ(rowsLeft(resultB.key), 0);
        EXPECT_EQ(RecordingReportCaller::countUnder(db(), "Paf_pres1", "THIRD-JOB"), 1);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    }
    // Called after the block, once every QSqlDatabase handle to the clone has gone out of scope,
    // as Qt requires.
    QSqlDatabase::removeDatabase(name);
}

TEST(PrintScale, TypedScale)
{
    struct Case {
        const char* answer;
        bool accepted;
        std::optional<int> scale;
        bool told;
    };
    // Not accepted gives no scale and no message, even for "20000"; accepted trims spaces ("" 7500
    // ""); accepted empty, zero, negative, decimal or non-numeric text gives no scale and exactly
    // one message.
    const Case cases[] = {{"20000", true, 20000, false}, {" 7500 ", true, 7500, false}, {"", false, {}, false},
                          {"20000", false, {}, false},   {"", true, {}, true},          {"0", true, {}, true},
                          {"-5", true, {}, true},        {"1.5", true, {}, true},       {"abc", true, {}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Messages::Recorder messages;
        EXPECT_EQ(PrintScale::typed(c.answer, c.accepted), c.scale);
        EXPECT_EQ(messages.shown.size(), c.told ? 1 : 0);
    }
}

ON_BOTH_ENGINES(TechnicalPrintJobTest);
