// The technical reports print window without its screen: the two searches and the two batches,
// their pages, keys, rows during each report call, the printed flags after, and what is left when
// the report window or the data fails.
#include <QObject>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QSet>
#include <QTableView>
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "PrintFixture.h"
#include "RecordingReportCaller.h"
#include "documents/TPrint_pres.h"
#include "documents/TechnicalBatch.h"
#include "documents/TechnicalSearch.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"

using namespace PrintFixture;
using Outcome = ReportRun::Outcome;

namespace {

const QString P1 = "0102203250001", P2 = "0102203250002", P3 = "0102203250003", P4 = "0102203250004";
const QString LongName = "Marie-Josée Lavoie-Gagnon";  // 25 characters; reports keep 20

// Four prescriptions of one lot: P1 unprinted, P2 with a flag never set, P3 printed, P4 printed
// the old way (-1). Reports: P1/1 unprinted, P1/2 printed, P2/1 with no flag (its lines moved to
// the history), P4/1 printed by the long name cut to 20 characters.
class TechnicalBatchTest : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        // When the engine fixture marks this run as skipped, the method returns before any table
        // is filled.
        if (IsSkipped()) return;
        addReferences(db());
        store(db(), prescription());  // P1, Martin L'Espérance, lot P000000001 of owner 0042
        // The stored fixture prescription is forced back to 0, so P1 is the unprinted prescription
        // of the lot whatever flag the fixture stored.
        execSql(db(), "UPDATE Inf_pres SET IMPRIMEE = 0");
        // Stored in lower case with blanks around it and a null flag; the search cases expect P2
        // beside P1 for "MARTIN l'Espérance" in the unprinted state, so the search trims, ignores
        // case and counts a null flag as unprinted.
        addPrescription(P2, "  martin l'espérance ", QVariant());
        addPrescription(P3, "Julie Després", 1);
        // The printed-state search expects P4 to be listed, so -1 counts as printed just like 1,
        // as in the IMPRIMEE <> 0 queries below.
        addPrescription(P4, LongName, -1);
        addReport(P1, "1", "Martin L'Espérance", 0);
        addReport(P1, "2", "Julie Després", 1);
        addReport(P2, "1", "Martin L'Espérance", QVariant());
        // Only the first 20 characters are stored on the report, so a search by the whole
        // 25-character name finds P4/1 only if reports compare on 20 characters.
        addReport(P4, "1", LongName.left(20), 1);
        // Works: P1 a catalogue code without a rate (103) and a planted line; the reports their own.
        insert(db(), "Banque_t", {{"NO_PRESC", P1}, {"CODE_INT", "103"}, {"ENV_BUDGET", "AR"}, {"TEX_TEG", "G"}, {"SUPERF_P", 1.0}});
        // The expectations below read code 103 as EC03 printed without a rate, 101 as PL01 and 102
        // as DG02.
        insert(db(), "Banque_t", {{"NO_PRESC", P1}, {"CODE_INT", "101"}, {"ENV_BUDGET", "AR"}, {"TEX_TEG", "G"}, {"SUPERF_P", 2.0}});
        insert(db(), "Banque_t", {{"NO_PRESC", P2}, {"CODE_INT", "102"}, {"ENV_BUDGET", "AR"}, {"TEX_TEG", "G"}, {"SUPERF_P", 1.0}});
        // Report lines live in Banque_f: P1/1 prints PL01 from 101 and P1/2 prints DG02 from 102.
        addLine("Banque_f", P1, "1", "101");
        addLine("Banque_f", P1, "2", "102");
        // P2/1 has no Banque_f line, so its PL01 can only come from this history line.
        addLine("Banque_h", P2, "1", "101");
        // Plant requests: P1 one of its report and two of its own (one with an empty report number).
        insert(db(), "Demande", {{"NO_PRESC", P1}, {"NO_RAP", "1"}, {"ESSENCE", "PIB"}, {"QUANTITE_P", 900}, {"QUANTITE_E", 800}});
        // This request has no report number and the next has an empty one; both count as P1's own,
        // giving ESS_DEM1 EPN, ESS_DEM2 PIB and QUANT_T_P 1000 + 500 = 1500, with the 900 and 300
        // of reported requests left out.
        insert(db(), "Demande", {{"NO_PRESC", P1}, {"ESSENCE", "EPN"}, {"QUANTITE_P", 1000}});
        insert(db(), "Demande", {{"NO_PRESC", P1}, {"NO_RAP", ""}, {"ESSENCE", "PIB"}, {"QUANTITE_P", 500}});
        insert(db(), "Demande", {{"NO_PRESC", P1}, {"NO_RAP", "2"}, {"ESSENCE", "EPN"}, {"QUANTITE_P", 300}, {"QUANTITE_E", 250}});
        // The memo of report 2 is what P1/2 prints as EXEC_MEMO.
        insert(db(), "Rap_mem", {{"NO_PRESC", P1}, {"NO_RAP", "2"}, {"DESCRIP", "Deuxième passage."}});
        // Shared globals are cleared so that Guid_impression checks see only what this test's
        // batches set.
        Global_v::reset();
        // The caller records each report call and the rows found under its key in these four
        // tables during the call; rowsOf() reads them back per call index.
        caller = std::make_unique<RecordingReportCaller>(db(), QStringList{"Paf_pres1", "Paf_pres2", "Paf_exec", "Paf_exec2"});
    }
    void TearDown() override
    {
        // The caller was built on db(), so it is released before the fixture tears the database
        // down.
        caller.reset();
        Global_v::reset();
        SchemaEngineTest::TearDown();
    }
    void addPrescription(const QString& no, const QString& resp, const QVariant& printed)
    {
        insert(db(), "Inf_pres", {{"NO_PRESC", no}, {"ID_PROP", "P000000001"}, {"RESP", resp}, {"NOM_P", "ERS"}});
        // The flag is set by an UPDATE with a bound value, so a null QVariant leaves IMPRIMEE
        // NULL, as P2's never-set case needs.
        execSql(db(), "UPDATE Inf_pres SET IMPRIMEE = :f WHERE NO_PRESC = :n", {{"f", printed}, {"n", no}});
    }
    void addReport(const QString& no, const QString& rap, const QString& resp, const QVariant& printed)
    {
        insert(db(), "Inf_rap", {{"NO_PRESC", no}, {"NO_RAP", rap}, {"RESP_EX", resp}});
        // Same as for prescriptions: the report flag, possibly null, is written after the row
        // exists.
        execSql(db(), "UPDATE Inf_rap SET IMPRIMEE = :f WHERE NO_PRESC = :n AND NO_RAP = :r",
                {{"f", printed}, {"n", no}, {"r", rap}});
    }
    void addLine(const char* table, const QString& no, const char* rap, const char* code)
    {
        insert(db(), table, {{"NO_PRESC", no}, {"NO_RAP", rap}, {"CODE_INT", code}, {"ENV_BUDGET", "AR"}, {"TEX_TEG", "G"},
                             {"SUPERFICIE", 1.0}});
    }
    // "P1 P2" / "P1/1 P1/2" of the flags now set.
    QString printedPrescriptions()
    {
        // NULL <> 0 is not true in SQL, so never-set flags are left out while 1 and -1 are both
        // listed.
        return texts(SourceRow::all(db(), "SELECT NO_PRESC FROM Inf_pres WHERE IMPRIMEE <> 0 ORDER BY NO_PRESC", {}), false);
    }
    QString printedReports()
    {
        return texts(SourceRow::all(db(), "SELECT NO_PRESC, NO_RAP FROM Inf_rap WHERE IMPRIMEE <> 0 ORDER BY NO_PRESC, NO_RAP", {}),
                     true);
    }
    // Numbers shortened to "P<last digit>", with "/<report>" for reports.
    static QString texts(const QList<SourceRow>& rows, bool reports)
    {
        QStringList out;
        for (const SourceRow& r : rows)
            out << "P" + r.text("NO_PRESC").right(1) + (reports ? "/" + r.text("NO_RAP") : QString());
        return out.join(' ');
    }
    static QString listed(const Dataset& ds, bool reports)
    {
        // A closed dataset reads "(fermée)" so it cannot be taken for an open one with no rows,
        // which gives "".
        return ds.active() ? texts(SourceRow::rows(ds), reports) : QStringLiteral("(fermée)");
    }
    int rowsLeft()
    {
        int n = 0;
        // Sums, over every key any batch of the test returned, the rows still stored in the four
        // report tables; each test expects 0, so the batch removes what it wrote even when the
        // call fails.
        for (const QString& key : keysSeen)
            for (const char* t : {"Paf_pres1", "Paf_pres2", "Paf_exec", "Paf_exec2"}) n += RecordingReportCaller::countUnder(db(), t, key);
        return n;
    }
    TechnicalBatch::Result printPrescriptions(const QStringList& numbers, int choice)
    {
        TechnicalBatch batch(db(), *caller);
        // No sender is passed here; the window test checks that the window gives itself as the
        // call's sender.
        TechnicalBatch::Result r = batch.printPrescriptions(numbers, choice, nullptr);
        // Keys from every batch are kept so rowsLeft() covers all the calls made in the test.
        keysSeen << r.keys;
        return r;
    }
    TechnicalBatch::Result printReports(const QList<TechnicalBatch::ReportNumber>& reports, int choice)
    {
        TechnicalBatch batch(db(), *caller);
        TechnicalBatch::Result r = batch.printReports(reports, choice, nullptr);
        keysSeen << r.keys;
        return r;
    }
    QStringList keysSeen;
    Messages::Recorder messages;
    std::unique_ptr<RecordingReportCaller> caller;
};

} // namespace

TEST_P(TechnicalBatchTest, SearchesByStatePersonAndNumber)
{
    struct Case {
        const char* what;
        int state;           // -2: by number
        QString entry;       // person or number
        const char* prescriptions;
        const char* reports;
    };
    // State 1 is the unprinted default, -1 behaves as 1, 0 is printed, and -2 is only this table's
    // mark for a search by number.
    const Case cases[] = {
        {"default state, no person", 1, "", "P1 P2", "P1/1 P2/1"},
        {"no state chosen counts as unprinted", -1, "", "P1 P2", "P1/1 P2/1"},
        {"printed state", 0, "", "P3 P4", "P1/2 P4/1"},
        {"person with an apostrophe, any case, stored with blanks", 1, "MARTIN l'Espérance", "P1 P2", "P1/1 P2/1"},
        {"printed by that person", 0, "Martin L'Espérance", "", ""},
        {"25 characters: prescriptions by the whole name, reports by 20", 0, LongName, "P4", "P4/1"},
        {"15-character number searches its first 13", -2, P1 + "99", "P1", "P1/1 P1/2"},
        {"number of a printed prescription", -2, P4, "P4", "P4/1"},
        {"unknown number", -2, "0102203259999", "", ""},
    };
    // The same two datasets serve every case, so each search must replace what the previous one
    // left.
    Dataset pres(db()), rap(db());
    for (const Case& c : cases) {
        if (c.state == -2) TechnicalSearch::byNumber(pres, rap, c.entry);
        else TechnicalSearch::byStateAndPerson(pres, rap, c.state, c.entry);
        EXPECT_EQ(listed(pres, false), c.prescriptions) << c.what;
        EXPECT_EQ(listed(rap, true), c.reports) << c.what;
    }
    // No case, not even the unknown number, may show a message.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();

    // An empty number closes the prescription list and leaves the report list as it was.
    TechnicalSearch::byStateAndPerson(pres, rap, 0, "");
    TechnicalSearch::byNumber(pres, rap, "");
    EXPECT_FALSE(pres.active());
    EXPECT_EQ(listed(rap, true), "P1/2 P4/1");
}

TEST_P(TechnicalBatchTest, NumberAsTypedElseWithoutRegardToCase)
{
    addPrescription("0102203250AB1", "Sophie Fortin", 1);
    addReport("0102203250AB1", "1", "Sophie Fortin", 0);
    Dataset pres(db()), rap(db());
    // The first typing matches as stored and the second only without regard to case; both must
    // find the one uppercase number.
    for (const char* typed : {"0102203250AB1", "0102203250ab1"}) {
        TechnicalSearch::byNumber(pres, rap, typed);
        EXPECT_EQ(SourceRow::rows(pres).value(0).text("NO_PRESC"), "0102203250AB1") << typed;
        EXPECT_EQ(rap.recordCount(), 1) << typed;
    }
}

TEST(TechnicalBatchPages, AgencyChoiceGivesThePage)
{
    // Each row is choice, prescription page, report page; no choice (-1) gives the same pages as
    // 0, and the report page is always the prescription page plus 3.
    const int pages[][3] = {{-1, 30, 33}, {0, 30, 33}, {1, 31, 34}, {2, 32, 35}};
    for (const auto& p : pages) {
        EXPECT_EQ(TechnicalBatch::prescriptionPage(p[0]), p[1]) << p[0];
        EXPECT_EQ(TechnicalBatch::reportPage(p[0]), p[2]) << p[0];
    }
}

TEST_P(TechnicalBatchTest, PrescriptionsPrintAsOneDocumentThenAreMarked)
{
    // A previous value is set so the check below shows that the batch replaces it with its own
    // key.
    Global_v::Guid_impression = "previous";
    // P3 is already printed yet selected first; agency choice 2 gives page 32.
    const TechnicalBatch::Result r = printPrescriptions({P3, P1, P2}, 2);

    ASSERT_EQ(caller->calls.size(), 1);
    EXPECT_EQ(caller->calls[0].call.page, 32);
    EXPECT_EQ(caller->calls[0].call.mode, "S");
    const QString key = caller->calls[0].call.key;
    // 36 characters is the text form of a UUID with hyphens.
    EXPECT_EQ(key.size(), 36);
    EXPECT_EQ(Global_v::Guid_impression, key);
    // Six rows under the one key, in selection order.
    const QList<QVariantMap> main = caller->rowsOf(0, "Paf_pres1"), second = caller->rowsOf(0, "Paf_pres2");
    // All three prescriptions are written to both tables before the single call, one row per
    // prescription in each.
    ASSERT_EQ(main.size(), 3);
    ASSERT_EQ(second.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString expected = QStringList{P3, P1, P2}[i];
        EXPECT_EQ(main[i]["NO_PRESC"].toString(), expected);
        EXPECT_EQ(second[i]["NO_PRESC"].toString(), expected);
        EXPECT_EQ(main[i]["RGUID"].toString(), key);
    }
    // P1: the catalogue code without a rate is printed without rate; only its own requests.
    const QVariantMap& p1 = main[1];
    EXPECT_EQ(p1["CODE_ACT1"].toString(), "EC03");
    EXPECT_TRUE(p1["TAUX1"].toString().isEmpty());
    EXPECT_EQ(p1["CODE_ACT2"].toString(), "PL01");
    EXPECT_EQ(p1["ESS_DEM1"].toString(), "EPN");
    EXPECT_EQ(p1["ESS_DEM2"].toString(), "PIB");
    EXPECT_EQ(p1["QUANT_T_P"].toInt(), 1500);
    EXPECT_EQ(p1["NOM_PROD"].toString(), "Gérard L'Heureux");

    // Three are marked, P3 included, even though it was already printed.
    EXPECT_EQ(r.marked, 3);
    EXPECT_EQ(printedPrescriptions(), "P1 P2 P3 P4");
    EXPECT_EQ(rowsLeft(), 0);
    EXPECT_TRUE(messages.shown.isEmpty());

    // A new default search no longer lists them.
    Dataset pres(db()), rap(db());
    // With P1 and P2 now flagged, the default unprinted search finds no prescription of the lot.
    TechnicalSearch::byStateAndPerson(pres, rap, 1, "");
    EXPECT_EQ(listed(pres, false), "");
}

TEST_P(TechnicalBatchTest, ReportsPrintOneByOneWithTheirOwnRows)
{
    // Agency choice 1 gives report page 34 for every call.
    const TechnicalBatch::Result r = printReports({{P1, "2"}, {P2, "1"}, {P1, "1"}}, 1);

    // One call per report, in selection order rather than by number.
    ASSERT_EQ(caller->calls.size(), 3);
    struct Expected {
        QString presc, rap, code, plant, memo;
    };
    const Expected expected[] = {{P1, "2", "DG02", "EPN", "Deuxième passage."},
                                 {P2, "1", "PL01", "", ""},  // lines from the history
                                 {P1, "1", "PL01", "PIB", ""}};
    QStringList keys;
    for (int i = 0; i < 3; ++i) {
        const auto& call = caller->calls[i].call;
        EXPECT_EQ(call.page, 34) << i;
        keys << call.key;
        const QList<QVariantMap> main = caller->rowsOf(i, "Paf_exec"), second = caller->rowsOf(i, "Paf_exec2");
        ASSERT_EQ(main.size(), 1) << i;
        ASSERT_EQ(second.size(), 1) << i;
        EXPECT_EQ(main[0]["NO_PRESC"].toString(), expected[i].presc) << i;
        EXPECT_EQ(main[0]["NO_RAP"].toString(), expected[i].rap) << i;
        // ESS_PLAN1 comes from the request bearing that report's number; P2/1 has none, so it
        // stays empty.
        EXPECT_EQ(main[0]["ESS_PLAN1"].toString(), expected[i].plant) << i;
        EXPECT_TRUE(main[0]["ESS_PLAN2"].toString().isEmpty()) << i;
        EXPECT_EQ(main[0]["EXEC_MEMO"].toString(), expected[i].memo) << i;
        EXPECT_EQ(second[0]["CODE_ACT1"].toString(), expected[i].code) << i;
        EXPECT_TRUE(second[0]["CODE_ACT2"].toString().isEmpty()) << i;
    }
    // Each report call gets its own key, and the global is left at the last one.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 3);
    EXPECT_EQ(r.keys, keys);
    EXPECT_EQ(Global_v::Guid_impression, keys.last());
    // P1/2 and P4/1 were already flagged; P1/1 and P2/1 are newly marked.
    EXPECT_EQ(printedReports(), "P1/1 P1/2 P2/1 P4/1");
    EXPECT_EQ(rowsLeft(), 0);
}

TEST_P(TechnicalBatchTest, OnlyDocumentsTheReportWindowGaveAreMarked)
{
    struct Case {
        const char* what;
        QStringList selection;    // "1" for P1, "1/2" for report 2 of P1
        QList<Outcome> outcomes;  // the answer of each call; the last one repeats
        int throwOnCall;
        const char* printed;      // flags set afterwards among P1, P2 and all reports
        int calls;
        int told;
    };
    const Case cases[] = {
        {"preview closed without printing", {"1", "2"}, {Outcome::Previewed}, -1, "P1 P2", 1, 0},
        {"PDF written", {"1", "2"}, {Outcome::PdfWritten}, -1, "P1 P2", 1, 0},
        {"missing template", {"1", "2"}, {Outcome::MissingTemplate}, -1, "", 1, 0},
        {"designer", {"1", "2"}, {Outcome::Designed}, -1, "", 1, 0},
        {"rendering failure", {"1", "2"}, {Outcome::Failed}, -1, "", 1, 0},
        {"report window throws", {"1", "2"}, {Outcome::Previewed}, 1, "", 1, 1},
        {"a prescription gone since the search", {"1", "9"}, {Outcome::Previewed}, -1, "", 0, 1},
        {"reports: second template missing", {"1/1", "1/2", "2/1"},
         {Outcome::Printed, Outcome::MissingTemplate, Outcome::Printed}, -1, "P1/1 P2/1", 3, 0},
        {"reports: designer", {"1/1", "1/2", "2/1"}, {Outcome::Designed}, -1, "", 3, 0},
        {"reports: second call throws, the third is not printed", {"1/1", "1/2", "2/1"}, {Outcome::Previewed}, 2,
         "P1/1", 2, 1},
        {"reports: second report gone", {"1/1", "1/9", "2/1"}, {Outcome::Previewed}, -1, "P1/1", 1, 1},
    };
    for (const Case& c : cases) {
        // Flags are reset before each case; P3 and P4 are never touched, so they are removed from
        // the printed list below.
        execSql(db(), "UPDATE Inf_pres SET IMPRIMEE = 0 WHERE NO_PRESC IN (:a, :b)", {{"a", P1}, {"b", P2}});
        execSql(db(), "UPDATE Inf_rap SET IMPRIMEE = 0");
        caller->calls.clear();
        // The cases use this as the ordinal of the call that throws, with -1 for none: 2 throws on
        // the second report call.
        caller->throwOnCall = c.throwOnCall;
        caller->during = [&](const ReportCaller::Call&) {
            // calls.size() - 1 is the index of the call in progress; when the list is shorter,
            // value() falls back to the last outcome, so a one-outcome case answers the same for
            // every call.
            caller->outcome = c.outcomes.value(caller->calls.size() - 1, c.outcomes.last());
        };
        messages.shown.clear();
        // The kind of batch is read from the first entry only.
        const bool reports = c.selection.first().contains('/');
        if (reports) {
            QList<TechnicalBatch::ReportNumber> numbers;
            // "1/2" becomes the number P1.left(12) + "1" with report "2"; "9" gives a prescription
            // that does not exist.
            for (const QString& s : c.selection) numbers.append({P1.left(12) + s.section('/', 0, 0), s.section('/', 1)});
            printReports(numbers, -1);
        } else {
            QStringList numbers;
            for (const QString& s : c.selection) numbers << P1.left(12) + s;
            printPrescriptions(numbers, -1);
        }
        const QString pres = printedPrescriptions().remove("P3").remove("P4").simplified();
        // Previewed or PDF output marks every prescription of the document; a missing template,
        // the designer, a failure or a throw mark none. For reports each is marked by its own
        // outcome, and a throw stops the batch, so the third report is never called.
        EXPECT_EQ(QString(pres + ' ' + printedReports()).simplified(), QString(c.printed)) << c.what;
        EXPECT_EQ(caller->calls.size(), c.calls) << c.what;
        EXPECT_EQ(messages.shown.size(), c.told) << c.what << ": " << messages.shown.join('\n').toStdString();
        // Every case, failures and throws included, must leave no rows under its keys.
        EXPECT_EQ(rowsLeft(), 0) << c.what;
    }
}

TEST_P(TechnicalBatchTest, NothingSelectedIsToldAndNothingCalled)
{
    EXPECT_EQ(printPrescriptions({}, 0).keys.size(), 0);
    EXPECT_EQ(printReports({}, 0).keys.size(), 0);
    EXPECT_TRUE(caller->calls.isEmpty());
    // An empty selection of each kind shows one message and makes no call.
    EXPECT_EQ(messages.shown.size(), 2);
}

TEST_P(TechnicalBatchTest, OpenSheetKeepsItsPendingEdit)
{
    QObject owner;
    DatasetCatalogue dm;
    dm.createCatalogue(&owner, db());
    dm.Inf_pres->setParam("Pno_presc", P1);
    dm.Inf_pres->open();
    dm.Inf_rap->setParam("Pno_presc", P1);
    dm.Inf_rap->open();
    // Both sheets are left in edit with unsaved values while the batches run.
    ASSERT_TRUE(dm.Inf_pres->edit());
    dm.Inf_pres->field("PLOT1").setValue("99Z");
    dm.Inf_rap->first();
    ASSERT_TRUE(dm.Inf_rap->edit());
    dm.Inf_rap->field("EXECUTANT").setValue("Nouvel exécutant");

    printPrescriptions({P1}, 0);
    printReports({{P1, "1"}}, 0);

    EXPECT_TRUE(dm.Inf_pres->isEditing());
    EXPECT_EQ(dm.Inf_pres->value("PLOT1").toString(), "99Z");
    EXPECT_TRUE(dm.Inf_rap->isEditing());
    EXPECT_EQ(dm.Inf_rap->value("EXECUTANT").toString(), "Nouvel exécutant");
    // The batch printed what is stored, not the pending edit.
    EXPECT_EQ(caller->rowsOf(0, "Paf_pres1").value(0)["LOT1"].toString(), "12A");
    // P1 is marked even though its sheet is still being edited.
    EXPECT_EQ(printedPrescriptions(), "P1 P3 P4");
    dm.destroyCatalogue();
}

TEST_P(TechnicalBatchTest, WindowListsSelectsAndPrintsInSelectionOrder)
{
    // Sophie is inserted first, yet the combo lists Martin first, so the names come sorted.
    for (const char* person : {"Sophie Fortin", "Martin L'Espérance"})
        insert(db(), "Liste_choix_dict", {{"DICTIONNAIRE", "RESP"}, {"DESCRIPTION", person}, {"ACTIF", 1}});
    Dataset pres(db()), rap(db());
    TPrint_pres window({db(), &pres, &rap});
    window.reportCaller = caller.get();
    EXPECT_EQ(window.windowTitle(), "Kaldo forestier - Impression des rapports techniques");
    // The window starts in the unprinted state with no agency chosen.
    EXPECT_EQ(window.RadioGroup1Items->checkedId(), 1);
    EXPECT_EQ(window.RadioGroup2Items->checkedId(), -1);
    ASSERT_EQ(window.ComboBox1->count(), 2);
    EXPECT_EQ(window.ComboBox1->itemText(0), "Martin L'Espérance");
    EXPECT_TRUE(window.ComboBox1->currentText().isEmpty());

    window.ComboBox1->setEditText("Martin L'Espérance");
    window.Button1Click();
    ASSERT_EQ(window.wwDBGrid1->model()->rowCount(), 2);
    EXPECT_FALSE(window.wwDBGrid1->selectionModel()->hasSelection());  // nothing chosen yet
    EXPECT_EQ(window.wwDBGrid1->model()->headerData(0, Qt::Horizontal).toString(), "Numéro");
    EXPECT_EQ(window.wwDBGrid2->model()->headerData(2, Qt::Horizontal).toString(), "Date du rapport");
    // Changing the state alone refreshes nothing.
    window.RadioGroup1Items->button(0)->click();
    EXPECT_EQ(window.wwDBGrid1->model()->rowCount(), 2);

    // P2 chosen first, then P1 added with Ctrl.
    auto* selection = window.wwDBGrid1->selectionModel();
    const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // P2 (row 1) is selected first, then P1 is added, and the selection order is what the batch
    // receives.
    selection->select(window.wwDBGrid1->model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(window.wwDBGrid1->model()->index(0, 0), rows);
    EXPECT_EQ(window.selectedPrescriptions(), (QStringList{P2, P1}));
    // Button 2 is agency choice 2, hence page 32.
    window.RadioGroup2Items->button(2)->click();
    window.SpeedButton1Click();
    ASSERT_EQ(caller->calls.size(), 1);
    EXPECT_EQ(caller->calls[0].call.page, 32);
    EXPECT_EQ(caller->calls[0].call.sender, &window);
    EXPECT_EQ(caller->rowsOf(0, "Paf_pres1").value(0)["NO_PRESC"].toString(), P2);
    // Printing clears the selection, and P1 and P2 are marked.
    EXPECT_FALSE(selection->hasSelection());
    EXPECT_EQ(printedPrescriptions(), "P1 P2 P3 P4");

    // Reports: the one listed, "Agence 1".
    window.wwDBGrid2->selectionModel()->select(window.wwDBGrid2->model()->index(0, 0), rows);
    // Button 0 is agency choice 0, whose report page is 33.
    window.RadioGroup2Items->button(0)->click();
    window.SpeedButton2Click();
    ASSERT_EQ(caller->calls.size(), 2);
    EXPECT_EQ(caller->calls[1].call.page, 33);
    // Only the selected report, P1/1 in row 0, is newly marked next to the already printed P1/2
    // and P4/1.
    EXPECT_EQ(printedReports(), "P1/1 P1/2 P4/1");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
}

// Instantiates the TEST_P cases above; without it they would not run.
ON_BOTH_ENGINES(TechnicalBatchTest);
