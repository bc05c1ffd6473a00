// A prescription being edited in the running program while its database server goes away: stopped
// for a while, with ✔ pressed meanwhile, or restarted, with the next ✔ refused by a rule. Nothing
// typed is lost, the refusals are in French, and the ✔ once the server answers (the value
// corrected) stores everything once, as another workstation reads it afterwards. Any other
// window's save after a restart goes through at the first try, as a record's does.
#include <QLineEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "ModalWindows.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_pres.h"
#include "shell/TDataModule1.h"
#include "shell/TInfo_const.h"

namespace {

// Owner 0001's lot and its unsent prescription with one works line (3.1 ha) and no plant row.
const QString Owner = "0001", Lot = "DNPOEHIRYJ", Prescription = "0403715230002";
const QString Stored = "SELECT P.HAUT, T.SUPERF_P FROM Inf_pres P JOIN Banque_t T ON T.NO_PRESC = P.NO_PRESC "
                       "WHERE P.NO_PRESC = :n";
const QString Plants = "SELECT ESSENCE, QUANTITE_P, TYPE_PLANT FROM Demande WHERE NO_PRESC = :n";

// The test's own server in place of the shared one while the program lives: the program is
// carried over onto it, and the test stops and restarts it under the program.
class ServerAwayJourney : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("KALDO_TEST_PG_HOST")) GTEST_SKIP() << "no PostgreSQL test server";
        ASSERT_TRUE(server.valid()) << "no PostgreSQL server of the test's own";
        for (const char* name : {"KALDO_TEST_PG_HOST", "KALDO_TEST_PG_PORT", "KALDO_TEST_PG_USER",
                                 "KALDO_TEST_PG_PASSWORD", "KALDO_TEST_PG_DB"})
            shared.append({name, qgetenv(name)});
        qputenv("KALDO_TEST_PG_HOST", "127.0.0.1");
        qputenv("KALDO_TEST_PG_PORT", QByteArray::number(server.port()));
        qputenv("KALDO_TEST_PG_USER", "postgres");
        qputenv("KALDO_TEST_PG_PASSWORD", "");
        qputenv("KALDO_TEST_PG_DB", "kaldo_test");
        program = std::make_unique<RunningProgram>(Engine::Postgres);
        ASSERT_TRUE(program->ready()) << "the program did not start";
    }
    void TearDown() override
    {
        program.reset();
        for (const auto& [name, value] : shared) qputenv(name, value);
    }

    // ▲ on the prescription, its height typed, a plant row without its type kept by its grid's ✔
    // (when plant), then the works line's area changed and its row left open.
    void typeEverything(bool plant)
    {
        RunningProgram& p = *program;
        p.openPrescription(Owner, Lot, Prescription);
        ASSERT_EQ(p.shownSheet(), Info_pres);
        auto* works = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1");
        auto* plants = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid2");
        ASSERT_TRUE(works && plants);
        RunningProgram::press(navigator(), DbNavigator::Edit);
        ASSERT_TRUE(DataModule1->Inf_pres->isEditing());
        RunningProgram::retype(RunningProgram::control<QLineEdit>(Info_pres, "E_16"), "12");
        if (plant) keepAPlant(plants);
        RunningProgram::typeInCell(works, 0, 2, "7.5");
        ASSERT_TRUE(DataModule1->Banque_t->isEditing()) << "the works line's row is still open";
        ASSERT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
        EXPECT_EQ(p.readElsewhere(Stored, {{"n", Prescription}}), "3|3.1") << "nothing stored before the ✔";
    }

    void keepAPlant(DbGrid* plants)
    {
        RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_pres, "TabbedNotebook2"), "Plants");
        RunningProgram::clickCell(plants, 0, 0);
        RunningProgram::key(plants, Qt::Key_Insert);
        ASSERT_EQ(plants->model()->rowCount(), 1);
        RunningProgram::typeInCell(plants, 0, 1, "EPN");
        RunningProgram::typeInCell(plants, 0, 2, "1200");
        RunningProgram::press(RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator2"), DbNavigator::Post);
        ASSERT_FALSE(DataModule1->Demande->isEditing()) << program->messages.shown.join(" | ").toStdString();
        RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_pres, "TabbedNotebook2"), "Parcelle");
        EXPECT_EQ(program->readElsewhere(Plants, {{"n", Prescription}}), "") << "nothing stored before the ✔";
    }

    static DbNavigator* navigator() { return RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1"); }

    // Every message since the last look: French, no engine's English text.
    static void expectFrench(const QStringList& shown)
    {
        for (const QString& text : shown)
            for (const char* english : {"connection", "server", "refused", "QPSQL", "ERROR", "could not", "terminat"})
                EXPECT_FALSE(text.contains(QLatin1String(english), Qt::CaseInsensitive)) << text.toStdString();
    }

    TestSupport::OwnPostgresServer server;
    QList<std::pair<const char*, QByteArray>> shared;
    std::unique_ptr<RunningProgram> program;
};

} // namespace

TEST_F(ServerAwayJourney, ASaveWhileTheServerIsStoppedLeavesTheEditWholeForTheSaveOnceItAnswers)
{
    RunningProgram& p = *program;
    // Nothing read or written within the edit before the stop: its connection opens at the ✔.
    typeEverything(false);
    ASSERT_TRUE(server.stop());
    // ✔ twice while the server is away: refused in French each time, the edit kept.
    for (int attempt = 0; attempt < 2; ++attempt) {
        p.messages.shown.clear();
        RunningProgram::press(navigator(), DbNavigator::Post);
        EXPECT_TRUE(DataModule1->Inf_pres->isEditing());
        ASSERT_FALSE(p.messages.shown.isEmpty()) << "the refusal is told";
        EXPECT_TRUE(p.messages.shown.join(' ').contains("serveur")) << p.messages.shown.join(" | ").toStdString();
        expectFrench(p.messages.shown);
    }
    ASSERT_TRUE(server.start());
    p.messages.shown.clear();
    RunningProgram::press(navigator(), DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing()) << p.messages.shown.join(" | ").toStdString();
    expectFrench(p.messages.shown);
    EXPECT_EQ(p.readElsewhere(Stored, {{"n", Prescription}}), "12|7.5");
}

TEST_F(ServerAwayJourney, ASaveRefusedByARuleAfterARestartLeavesTheEditWholeForTheNextSave)
{
    RunningProgram& p = *program;
    typeEverything(true);
    ASSERT_TRUE(server.restart());
    p.messages.shown.clear();
    RunningProgram::press(navigator(), DbNavigator::Post);
    EXPECT_TRUE(DataModule1->Inf_pres->isEditing());
    EXPECT_TRUE(p.messages.shown.join(' ').contains("Type de plant <> RC/RN/RS/NS/NT/")) << p.messages.shown.join(" | ").toStdString();
    expectFrench(p.messages.shown);
    EXPECT_EQ(p.readElsewhere(Stored, {{"n", Prescription}}), "3|3.1") << "nothing stored by the refused ✔";
    EXPECT_EQ(p.readElsewhere(Plants, {{"n", Prescription}}), "");

    // The type given, ✔: everything stored once.
    auto* plants = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid2");
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_pres, "TabbedNotebook2"), "Plants");
    ASSERT_EQ(plants->model()->rowCount(), 1) << "the plant row kept";
    RunningProgram::typeInCell(plants, 0, 3, "RC");
    p.messages.shown.clear();
    RunningProgram::press(navigator(), DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing()) << p.messages.shown.join(" | ").toStdString();
    expectFrench(p.messages.shown);
    EXPECT_EQ(p.readElsewhere(Stored, {{"n", Prescription}}), "12|7.5");
    EXPECT_EQ(p.readElsewhere(Plants, {{"n", Prescription}}), "EPN|1200|RC");
}

TEST_F(ServerAwayJourney, TheConstantsWindowSavesAtTheFirstTryAfterARestart)
{
    RunningProgram& p = *program;
    const bool shown = ModalWindows::inWindow<TInfo_const>("Gestiondesconstantes1", [&](TInfo_const* window) {
        QLineEdit* name = window->companyEdit("NOM_CIE");
        ASSERT_TRUE(name);
        RunningProgram::retype(name, "Groupement du Lac");
        ASSERT_TRUE(server.restart());
        p.messages.shown.clear();
        window->close();  // its company saved as it closes
        if (window->isVisible()) window->done(QDialog::Rejected);
    });
    ASSERT_TRUE(shown) << "the constants window showed";
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.readElsewhere("SELECT NOM_CIE FROM constant"), "Groupement du Lac");
}
