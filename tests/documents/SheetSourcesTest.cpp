// The sheets' print reads their datasets as they stand: pending edits printed as shown, no cursor
// moved, nothing posted.
#include <QCheckBox>
#include <QObject>
#include <gtest/gtest.h>

#include "../shell/EngineFixture.h"
#include "PrintFixture.h"
#include "RecordingReportCaller.h"
#include "documents/SheetPrints.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"

using namespace PrintFixture;

namespace {

// Stores the fixture's prescription and report with two works lines each (codes 101 and 102), then
// opens the sheet datasets on that prescription, so each test starts from open datasets over
// stored rows.
class SheetSourcesTest : public SchemaEngineTest {
protected:
    void SetUp() override
    {
        SchemaEngineTest::SetUp();
        // A skipped engine leaves nothing set up, so the rest of the setup must not run.
        if (IsSkipped()) return;
        addReferences(db());
        store(db(), prescription());
        store(db(), report());
        // Each stored line has area 1.0, and the tests' pending edits change it to values that the
        // database must never receive.
        for (const char* code : {"101", "102"})
            insert(db(), "Banque_t", {{"NO_PRESC", Number}, {"CODE_INT", code}, {"ENV_BUDGET", "AR"}, {"TEX_TEG", "G"},
                                      {"SUPERF_P", 1.0}});
        for (const char* code : {"101", "102"})
            insert(db(), "Banque_f", {{"NO_PRESC", Number}, {"NO_RAP", "1"}, {"CODE_INT", code}, {"ENV_BUDGET", "AR"},
                                      {"TEX_TEG", "G"}, {"SUPERFICIE", 1.0}, {"TAUX_EXEC", 100}, {"TAUX_TECH", 40}});
        Global_v::reset();
        catalogue.createCatalogue(&owner, db());
        for (Dataset* ds : {catalogue.Inf_pres, catalogue.Banque_t, catalogue.Demande, catalogue.wwPresc_inv,
                            catalogue.Pres_memo, catalogue.Inf_rap, catalogue.Banque_f}) {
            ds->setParam("Pno_presc", Number);
            ds->open();
        }
        // These two datasets are keyed by report as well, so they also take the report number.
        for (Dataset* ds : {catalogue.Demande_exec, catalogue.Rap_memo}) {
            ds->setParam("Pno_presc", Number);
            ds->setParam("Pno_rap", "1");
            ds->open();
        }
        // The owner and lot datasets are opened without parameters.
        catalogue.wwInf_prod->open();
        catalogue.wwInf_prop->open();
    }
    void TearDown() override
    {
        catalogue.destroyCatalogue();
        Global_v::reset();
        SchemaEngineTest::TearDown();
    }
    static constexpr const char* Number = "0102203250001";
    QObject owner;
    DatasetCatalogue catalogue;
    Messages::Recorder messages;
};

} // namespace

TEST_P(SheetSourcesTest, PendingEditsPrintAsShownAndStayPending)
{
    // An unsaved prescription printed at a typed scale, its second works line being edited.
    ASSERT_TRUE(catalogue.Inf_pres->edit());
    catalogue.Inf_pres->field("PLOT1").setValue("99Z");
    // last() puts the cursor on the second works line, recNo 1 counting from 0, which the checks
    // below expect to find unchanged.
    catalogue.Banque_t->last();
    ASSERT_TRUE(catalogue.Banque_t->edit());
    catalogue.Banque_t->field("SUPERF_P").setValue(3.0);
    catalogue.Inf_rap->first();
    ASSERT_TRUE(catalogue.Inf_rap->edit());
    catalogue.Inf_rap->field("EXECUTANT").setValue("Nouvel exécutant");
    catalogue.Banque_f->first();
    ASSERT_TRUE(catalogue.Banque_f->edit());
    catalogue.Banque_f->field("SUPERFICIE").setValue(2.0);

    RecordingReportCaller caller(db(), {"Paf_pres1", "Paf_exec", "Paf_exec2"});
    TechnicalPrintJob job(db(), caller, nullptr);
    // prescriptionSources and reportSources take the datasets' current buffers, so the pending
    // PLOT1, areas and executant are what the job receives.
    job.printPrescription(SheetPrints::prescriptionSources(catalogue), 20000, false, nullptr);
    job.printReport(SheetPrints::reportSources(catalogue), 20000, false, false, nullptr);
    ASSERT_EQ(caller.calls.size(), 2);
    // value(0) gives an empty map when no row was written, so a missing row fails the field checks
    // instead of crashing.
    const QVariantMap main = caller.rowsOf(0, "Paf_pres1").value(0);
    // The stored values are PLOT1 12A and an area of 1.0 on every line, so each expected value
    // here can only come from a pending edit.
    EXPECT_EQ(main.value("LOT1").toString(), "99Z");
    EXPECT_EQ(main.value("UNITE2").toString(), "3");
    EXPECT_EQ(main.value("NOM_PROD").toString(), "Gérard L'Heureux");
    EXPECT_EQ(caller.rowsOf(1, "Paf_exec").value(0).value("EXECUTANT").toString(), "Nouvel exécutant");
    EXPECT_EQ(caller.rowsOf(1, "Paf_exec2").value(0).value("S_T_EXEC1").toDouble(), 200);

    // Nothing moved, nothing posted.
    EXPECT_EQ(catalogue.Inf_pres->state(), Dataset::State::Edit);
    EXPECT_EQ(catalogue.Banque_t->state(), Dataset::State::Edit);
    EXPECT_EQ(catalogue.Banque_t->recNo(), 1);
    EXPECT_EQ(catalogue.Banque_t->field("SUPERF_P").asFloat(), 3.0);
    EXPECT_EQ(catalogue.Banque_f->state(), Dataset::State::Edit);
    EXPECT_EQ(catalogue.Banque_f->recNo(), 0);
    // These counts query the tables directly, so they show that no pending value reached the
    // database.
    EXPECT_EQ(queryValue(db(), "SELECT COUNT(*) FROM Banque_t WHERE SUPERF_P = 3").toInt(), 0);
    EXPECT_EQ(queryValue(db(), "SELECT COUNT(*) FROM Inf_pres WHERE PLOT1 = '99Z'").toInt(), 0);
    EXPECT_EQ(queryValue(db(), "SELECT COUNT(*) FROM Banque_f WHERE SUPERFICIE = 2").toInt(), 0);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
}

// Another workstation changed the prescription and the report and added a line to each since the
// sheets read them: a print gives them as the database holds them, and the sheets show them so.
TEST_P(SheetSourcesTest, ThePrintReadsTheRecordAndItsRowsAsTheDatabaseHoldsThem)
{
    execSql(db(), "UPDATE Inf_pres SET PLOT1 = '77B' WHERE NO_PRESC = :n", {{"n", Number}});
    insert(db(), "Banque_t", {{"NO_PRESC", Number}, {"CODE_INT", "101"}, {"ENV_BUDGET", "AR"}, {"TEX_TEG", "G"},
                              {"SUPERF_P", 2.5}});
    execSql(db(), "UPDATE Inf_rap SET EXECUTANT = 'Autre poste' WHERE NO_PRESC = :n", {{"n", Number}});
    // The added report line uses 103, which the catalogue has but the rate table lacks, and the
    // print still runs without a message.
    insert(db(), "Banque_f", {{"NO_PRESC", Number}, {"NO_RAP", "1"}, {"CODE_INT", "103"}, {"ENV_BUDGET", "AR"},
                              {"TEX_TEG", "G"}, {"SUPERFICIE", 1.0}, {"TAUX_EXEC", 100}, {"TAUX_TECH", 40}});

    RecordingReportCaller caller(db(), {"Paf_pres1", "Paf_exec"});
    TechnicalPrintJob job(db(), caller, nullptr);
    // The printed* sources re-read the record and its rows from the database instead of taking the
    // datasets' buffers.
    job.printPrescription(SheetPrints::printedPrescriptionSources(catalogue), 20000, false, nullptr);
    job.printReport(SheetPrints::printedReportSources(catalogue), 20000, false, false, nullptr);
    ASSERT_EQ(caller.calls.size(), 2);
    const QVariantMap main = caller.rowsOf(0, "Paf_pres1").value(0);
    EXPECT_EQ(main.value("LOT1").toString(), "77B");
    // Trace: the added Banque_t row is the third works line, and its CODE_INT 101 maps to CODE_ACT
    // PL01 in the TRAVAUX catalogue.
    EXPECT_EQ(main.value("CODE_ACT3").toString(), "PL01") << "the line added by the other workstation";
    EXPECT_EQ(caller.rowsOf(1, "Paf_exec").value(0).value("EXECUTANT").toString(), "Autre poste");
    // Three rows each (two stored plus one added) and the new PLOT1 show that the print refreshed
    // the sheets' datasets.
    EXPECT_EQ(catalogue.Banque_t->recordCount(), 3);
    EXPECT_EQ(catalogue.Banque_f->recordCount(), 3);
    EXPECT_EQ(catalogue.Inf_pres->field("PLOT1").asString(), "77B");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
}

ON_BOTH_ENGINES(SheetSourcesTest);

// The print buttons refuse an unsaved record and write nothing; the boxes stay as they were.
TEST_P(SheetSourcesTest, PrintButtonsRefuseAnUnsavedRecord)
{
    // The buttons reach their data through the global DataModule1, so a fresh module is installed
    // there. Restore clears the global and deletes the module on every exit, including the early
    // return of a failed ASSERT.
    auto* data = new TDataModule1;
    data->createCatalogue(data, db());
    DataModule1 = data;
    struct Restore {
        TDataModule1* data;
        ~Restore()
        {
            DataModule1 = nullptr;
            delete data;
        }
    } restore{data};
    // Putting both records in edit state makes them unsaved.
    for (Dataset* ds : {data->Inf_pres, data->Inf_rap}) {
        ds->setParam("Pno_presc", Number);
        ds->open();
        ASSERT_TRUE(ds->edit());
    }
    QCheckBox image, prescribed;
    image.setChecked(true);
    prescribed.setChecked(true);
    // Both boxes start checked and no parent is given, and the checks below expect the refusals to
    // leave the boxes as they were.
    SheetPrints::prescriptionButton(nullptr, &image);
    SheetPrints::reportButton(nullptr, &image, &prescribed);
    EXPECT_EQ(messages.shown, (QStringList{"Vous devez sauvegarder votre prescription !!!",
                                           "Vous devez sauvegarder votre rapport d'éxécution !!"}));
    EXPECT_TRUE(image.isChecked());
    EXPECT_TRUE(prescribed.isChecked());
    // An empty Guid_impression and empty work tables show that no job started and no row was
    // written.
    EXPECT_TRUE(Global_v::Guid_impression.isEmpty()) << "no job started";
    for (const char* t : {"Paf_pres1", "Paf_pres2", "Paf_exec", "Paf_exec2"})
        EXPECT_EQ(queryValue(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0) << t;
}
