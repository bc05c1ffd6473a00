// A prescription being edited in the running program while its database server goes away: stopped
// for a while, with ✔ pressed meanwhile, or restarted, with the next ✔ refused by a rule. Nothing
// typed is lost, the refusals are in French, and the ✔ once the server answers (the value
// corrected) stores everything once, as another workstation reads it afterwards. Any other
// window's save after a restart goes through at the first try, as a record's does. Another
// workstation's change met after the outage is told as without it, and an idle workstation closed
// after a restart says nothing.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "ModalWindows.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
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

namespace {

// A record held with a row the user changed and left, and what another workstation changes of that
// row meanwhile: the report's DMEC works line (its text and its PMEC line typed too, that line left
// open), or the prescription's works line (its height typed too).
struct HeldRecord {
    const char* name;
    const QString* number;   // its prescription's: the key n of what is read back
    QWidget* (*sheet)();
    Dataset* (*record)();
    void (*typeAndLeaveARow)(RunningProgram& p);
    QStringList otherChanges;
    QStringList told;        // the conflict: the row by what it is, the column by its caption, both values
    QString stored;          // read back for the key n
    QString byOther, mine;   // stored after the other workstation's change, then after the user's ✔
};

enum class Outage { Restart, StopWithSave, RestartAfterRefusal };

struct OutageCase {
    const char* name;
    const HeldRecord* record;
    Outage outage;
};

const QString ReportLinesAndText =
    "SELECT B.CODE_ACT, B.SUPERFICIE, (SELECT COUNT(*) FROM Rap_mem M WHERE M.NO_PRESC = B.NO_PRESC AND M.NO_RAP = '1' "
    "AND M.DESCRIP LIKE '%Chemin refait') FROM Banque_f B WHERE B.NO_PRESC = :n ORDER BY B.NO_LIGNE, B.ID";

const HeldRecord TheReport{
    "report", &EditScenes::ReportPresc, [] { return static_cast<QWidget*>(Info_exec); }, [] { return DataModule1->Inf_rap; },
    [](RunningProgram& p) {
        EditScenes::openReport(p);
        auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
        EditScenes::leaveTwoLines(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"), works);
        RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_exec, "TabbedNotebook1"), "Description");
        auto* text = RunningProgram::control<QPlainTextEdit>(Info_exec, "DBMemo1");
        ASSERT_TRUE(text);
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, " Chemin refait");
        RunningProgram::typeInCell(works, 1, 3, "2.5");
        ASSERT_TRUE(DataModule1->Banque_f->isEditing()) << "the PMEC line is still open";
    },
    {"UPDATE Banque_f SET SUPERFICIE = 4 WHERE NO_PRESC = :n AND CODE_ACT = 'DMEC'",
     "UPDATE Rap_mem SET DESCRIP = 'Travaux de C' WHERE NO_PRESC = :n AND NO_RAP = '1'"},
    {"La ligne de travaux DMEC du rapport 1", "Superficie : « 4 » (la vôtre : « 3.5 »)",
     "La description du rapport 1 de la prescription 1203612230002 : Description : « Travaux de C » (la vôtre : « Travaux "
     "exécutés conformément à la prescription. Chemin refait »)"},
    ReportLinesAndText, "DMEC|4|0", "DMEC|3.5|1\nPMEC|2.5|1"};

const HeldRecord ThePrescription{
    "prescription", &Prescription, [] { return static_cast<QWidget*>(Info_pres); }, [] { return DataModule1->Inf_pres; },
    [](RunningProgram& p) {
        // A second works line, for the first to be left with a click on it.
        p.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ID_PROP, CODE_INT, CLASSE_T, ENV_BUDGET, ETAT, SUPERF_P, TEX_TEG) "
               "VALUES (:n, '9', :l, '001', '1', 'PAMV-AR', 'PS', 4.1, 'G')",
               {{"n", Prescription}, {"l", Lot}});
        p.openPrescription(Owner, Lot, Prescription);
        auto* works = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1");
        ASSERT_TRUE(works);
        RunningProgram::press(RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1"), DbNavigator::Edit);
        RunningProgram::retype(RunningProgram::control<QLineEdit>(Info_pres, "E_16"), "12");
        ASSERT_EQ(works->model()->rowCount(), 2);
        RunningProgram::typeInCell(works, 0, 2, "7.5");
        RunningProgram::clickCell(works, 1, 0);
        ASSERT_FALSE(DataModule1->Banque_t->isEditing()) << "the works line was left";
    },
    {"UPDATE Banque_t SET SUPERF_P = 5 WHERE NO_PRESC = :n AND NO_LIGNE <> '9'"},
    {"de la prescription 0403715230002", "Superficie : « 5 » (la vôtre : « 7.5 »)"},
    Stored + " ORDER BY T.NO_LIGNE", "3|5\n3|4.1", "12|7.5\n12|4.1"};

void PrintTo(const OutageCase& c, std::ostream* os) { *os << c.name; }

class OutageConflictJourney : public ServerAwayJourney, public testing::WithParamInterface<OutageCase> {
protected:
    DbNavigator* save() const
    {
        return RunningProgram::control<DbNavigator>(GetParam().record->sheet(), "DBNavigator1");
    }
    QVariantMap key() const
    {
        return {{"n", *GetParam().record->number}};
    }
    // ✔ refused for the other workstation's change: told with both values, nothing stored, the edit on.
    void expectTheConflict()
    {
        const HeldRecord& r = *GetParam().record;
        program->messages.shown.clear();
        RunningProgram::press(save(), DbNavigator::Post);
        const QString told = program->messages.shown.join(" | ");
        EXPECT_TRUE(told.contains("ont changé depuis que vous les avez lus")) << told.toStdString();
        for (const QString& part : r.told) EXPECT_TRUE(told.contains(part)) << told.toStdString();
        EXPECT_TRUE(r.record()->isEditing()) << "the edit goes on";
        EXPECT_EQ(program->readElsewhere(r.stored, key()), r.byOther) << "nothing stored";
    }
};

} // namespace

// The other workstation's change met after the server went away and came back is the same
// conflict as without the outage: both values told, the edit kept whole, the next ✔ storing the
// user's values once.
TEST_P(OutageConflictJourney, AnotherWorkstationsChangeIsMetAsWithoutTheOutage)
{
    const OutageCase& c = GetParam();
    RunningProgram& p = *program;
    c.record->typeAndLeaveARow(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(c.record->record()->isEditing());
    for (const QString& change : c.record->otherChanges)
        EXPECT_EQ(p.readElsewhere(change, key()), "") << "the other workstation writes at once";
    ASSERT_EQ(p.readElsewhere(c.record->stored, key()), c.record->byOther);

    switch (c.outage) {
    case Outage::Restart:
        ASSERT_TRUE(server.restart());
        expectTheConflict();
        break;
    case Outage::StopWithSave:
        ASSERT_TRUE(server.stop());
        p.messages.shown.clear();
        RunningProgram::press(save(), DbNavigator::Post);
        EXPECT_TRUE(c.record->record()->isEditing());
        EXPECT_TRUE(p.messages.shown.join(' ').contains("restent à l'écran")) << p.messages.shown.join(" | ").toStdString();
        expectFrench(p.messages.shown);
        ASSERT_TRUE(server.start());
        expectTheConflict();
        break;
    case Outage::RestartAfterRefusal:
        expectTheConflict();
        ASSERT_TRUE(server.restart());
        break;
    }
    p.messages.shown.clear();
    RunningProgram::press(save(), DbNavigator::Post);
    EXPECT_FALSE(c.record->record()->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.readElsewhere(c.record->stored, key()), c.record->mine);
}

INSTANTIATE_TEST_SUITE_P(Records, OutageConflictJourney,
                         testing::Values(OutageCase{"ReportRestarted", &TheReport, Outage::Restart},
                                         OutageCase{"ReportStoppedWithASave", &TheReport, Outage::StopWithSave},
                                         OutageCase{"ReportRestartedAfterTheRefusal", &TheReport, Outage::RestartAfterRefusal},
                                         OutageCase{"PrescriptionRestarted", &ThePrescription, Outage::Restart}),
                         [](const testing::TestParamInfo<OutageCase>& info) { return std::string(info.param.name); });

// The owner sheet's name typed and a call kept with the calls' own ✔, then the server restarted, or
// stopped with ✔ pressed meanwhile: the first ✔ once the server answers stores them; the one while
// it is away says the typed values stay.
TEST_F(ServerAwayJourney, TheOwnerSheetSavesAtTheFirstTryOnceTheServerAnswers)
{
    RunningProgram& p = *program;
    p.openOwner(Owner);
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    auto* name = RunningProgram::control<QLineEdit>(Info_prod, "E_2");
    ASSERT_TRUE(navigator && name);
    const QString stored = "SELECT NOM_PROD FROM Inf_prod WHERE NO_ACT = :a";
    const struct {
        const char* outage;
        QString typed;
    } cases[] = {{"restart", "Gagnon, Louise"}, {"stop", "Gagnon, Louise-Anne"}, {"restart before ▲", "Gagnon, Anne"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outage);
        const bool before = QString(c.outage).endsWith("▲");
        if (before) ASSERT_TRUE(server.restart());
        RunningProgram::press(navigator, DbNavigator::Edit);
        ASSERT_TRUE(DataModule1->wwInf_prod->isEditing());
        if (before) EditScenes::saveACall(p);
        RunningProgram::retype(name, c.typed);
        if (QLatin1String(c.outage) == QLatin1String("restart")) {
            // The call's own ✔ is the first one after the restart.
            ASSERT_TRUE(server.restart());
            p.messages.shown.clear();
            EditScenes::saveACall(p);
            EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
        } else if (!before) {
            EditScenes::saveACall(p);
            ASSERT_TRUE(server.stop());
            p.messages.shown.clear();
            RunningProgram::press(navigator, DbNavigator::Post);
            EXPECT_TRUE(DataModule1->wwInf_prod->isEditing());
            EXPECT_TRUE(p.messages.shown.join(' ').contains("restent à l'écran")) << p.messages.shown.join(" | ").toStdString();
            expectFrench(p.messages.shown);
            ASSERT_TRUE(server.start());
        }
        p.messages.shown.clear();
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_FALSE(DataModule1->wwInf_prod->isEditing()) << p.messages.shown.join(" | ").toStdString();
        EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
        EXPECT_EQ(p.readElsewhere(stored, {{"a", Owner}}), c.typed);
        EXPECT_EQ(p.readElsewhere(EditScenes::Calls, {{"a", Owner}}).count("2026-12-14|Rappeler pour la visite"), &c - cases + 1)
            << "each call stored once";
    }
}

// Closed after a restart with nothing being saved: no word of an operation, and the session's
// work rows go as at any close.
TEST_F(ServerAwayJourney, ClosingAnIdleWorkstationAfterARestartSaysNothing)
{
    RunningProgram& p = *program;
    p.openOwner(Owner);
    p.exec("INSERT INTO paf_visi (CLE_SESSION) VALUES (:k)", {{"k", Global_v::Cle_session}});
    ASSERT_TRUE(server.restart());
    p.messages.shown.clear();
    F_main->close();
    EditScenes::settle();
    EXPECT_FALSE(F_main->isVisible());
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM paf_visi WHERE CLE_SESSION = :k", {{"k", Global_v::Cle_session}}), "0");
}
