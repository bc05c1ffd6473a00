// The windows that carry a command (invoicing, dispatch, transfer, quotes, the administrator
// password) opened before a record's edit, docked over the map with the record's sheet brought
// back beside them by ⚲, and used while the record is edited: the command stands on its own. What
// it says done is in the database at once and stays there whatever the record's ✘ or ✔, which take
// only what was typed in the record. A command that would change a row the edit changed is refused
// in French naming the row, with nothing written.
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

#include "CommandWindows.h"
#include "EditScenes.h"
#include "RunningProgram.h"
#include "billing/TF_facturation.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

using namespace EditScenes;
using CommandWindows::Done;

namespace {

class CommandsDuringEditJourney : public testing::TestWithParam<Engine> {};

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }

DbNavigator* navigatorOf(QWidget* sheet, const char* name) { return RunningProgram::control<DbNavigator>(sheet, name); }

// A record opened from the tree, then edited with something typed that waits for its ✔.
struct Record {
    const char* name;
    std::function<void(RunningProgram&)> open;
    QWidget* (*sheet)();
    const char* navigator;
    Dataset* (*dataset)();
    std::function<void(RunningProgram&)> type;
    QString typed;  // what another workstation reads of it
    QVariantMap key;
    QString saved;  // what it reads once the record is saved
};

const Record& record(const char* name)
{
    static const std::vector<Record> list = {
        {"owner", [](RunningProgram& p) { p.openOwner("0002"); }, [] { return static_cast<QWidget*>(Info_prod); },
         "DBNavigator1", [] { return DataModule1->wwInf_prod; },
         [](RunningProgram& p) {
             RunningProgram::press(navigatorOf(Info_prod, "DBNavigator1"), DbNavigator::Edit);
             saveACall(p);
         },
         "SELECT COUNT(*) FROM Inf_appel WHERE NO_ACT = :a AND DESCRIPTIO = 'Rappeler pour la visite'", {{"a", "0002"}}, "1"},
        {"lot",
         [](RunningProgram& p) {
             p.openLot("0004", "QIVANL440V");
             RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Gestion des lots");
         },
         [] { return static_cast<QWidget*>(Info_prod); }, "DBNavigator2", [] { return DataModule1->wwInf_prop; },
         [](RunningProgram&) {
             RunningProgram::press(navigatorOf(Info_prod, "DBNavigator2"), DbNavigator::Edit);
             RunningProgram::retype(RunningProgram::control<QLineEdit>(Info_prod, "E_45"), "999");
         },
         "SELECT ALTITUDE FROM Inf_prop WHERE ID_PROP = :l", {{"l", "QIVANL440V"}}, "999"},
        {"stand", [](RunningProgram& p) { openStand(p, Stand); }, [] { return static_cast<QWidget*>(Info_peup); },
         "DBNavigator1", [] { return DataModule1->Inf_peup; }, [](RunningProgram&) { typeHeight(); }, Spruce,
         {{"s", Stand}}, "4.6|15|27.32"},
        {"prescription", [](RunningProgram& p) { p.openPrescription("0001", "DNPOEHIRYJ", "0403715230002"); },
         [] { return static_cast<QWidget*>(Info_pres); }, "DBNavigator1", [] { return DataModule1->Inf_pres; },
         [](RunningProgram&) {
             RunningProgram::press(navigatorOf(Info_pres, "DBNavigator1"), DbNavigator::Edit);
             RunningProgram::typeInCell(RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1"), 0, 2, "5");
         },
         "SELECT SUPERF_P FROM Banque_t WHERE NO_PRESC = :n", {{"n", "0403715230002"}}, "5"},
        {"report", [](RunningProgram& p) { openReport(p); }, [] { return static_cast<QWidget*>(Info_exec); },
         "DBNavigator1", [] { return DataModule1->Inf_rap; },
         [](RunningProgram&) {
             leaveTwoLines(navigatorOf(Info_exec, "DBNavigator1"), RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1"));
         },
         ReportLines, {{"n", ReportPresc}}, "DMEC|3.5|PE|500\nPMEC|2|PE|600"},
    };
    for (const Record& r : list)
        if (qstrcmp(r.name, name) == 0) return r;
    throw std::logic_error(name);
}

// A window opened before the edit, and its command used during it: what it said done.
struct Command {
    const char* name;
    bool docked;  // docked over the map (the password box is the main window's own)
    std::function<void(RunningProgram&)> open;
    std::function<Done(RunningProgram&)> use;
};

const QString Password = QStringLiteral("Épinette-1");

const Command& command(const char* name)
{
    static const std::vector<Command> list = {
        // Agency 01's one executed line, owner 0004's PLRE.
        {"invoice", true, [](RunningProgram&) { CommandWindows::openInvoicing(false); },
         [](RunningProgram& p) {
             CommandWindows::chooseAgency("01", "AR");
             const QString number = CommandWindows::commitListed();
             EXPECT_EQ(p.messages.shown, QStringList{"La facture " + number + " est faite : 1 ligne facturée."});
             return Done{"SELECT F.ETAT, F.NO_FACT, (SELECT COUNT(*) FROM Facture WHERE NUMERO = :f) FROM Banque_f F "
                         "WHERE F.NO_PRESC = '0303507230003' AND F.CODE_ACT = 'PLRE'",
                         {{"f", number}}, "PF|" + number + "|1"};
         }},
        // Agency 01's two unsent prescriptions, owner 0004's.
        {"dispatch", true, [](RunningProgram&) { CommandWindows::openInvoicing(true); },
         [](RunningProgram& p) {
             CommandWindows::chooseAgency("01", "AR");
             const QString number = CommandWindows::commitListed();
             EXPECT_EQ(p.messages.shown, QStringList{"L'envoi " + number + " de l'agence 01 comprend 2 prescriptions."});
             return Done{"SELECT NO_PRESC, NO_ENVOI FROM Inf_pres WHERE NO_ENVOI = :e ORDER BY NO_PRESC", {{"e", number}},
                         "0303507230003|" + number + "\n0303507230004|" + number};
         }},
        {"transfer", true, [](RunningProgram&) { CommandWindows::openTransfer("2023070001"); },
         [](RunningProgram& p) {
             CommandWindows::changeEnvelope("PAMV-AI");
             EXPECT_EQ(p.messages.shown, QStringList{"Modification terminée !!!"});
             return Done{"SELECT DISTINCT ENV_BUDGET FROM Banque_f WHERE NO_FACT = '2023070001'", {}, "PAMV-AI"};
         }},
        {"quotes", true, [](RunningProgram&) { CommandWindows::openQuotes("Morin, Louise"); },
         [](RunningProgram& p) {
             const qlonglong line = CommandWindows::saveRemark("Pont à refaire");
             EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
             return Done{"SELECT D_Remarques FROM Devis_Presc WHERE No_Ref_Presc = :l", {{"l", line}}, "Pont à refaire", true};
         }},
        // The password of an older installation, kept plain: accepted once and replaced by its
        // protected form.
        {"administrator password", false, [](RunningProgram& p) { p.exec("INSERT INTO Inf_pas (MOT_PAS_S) VALUES (:m)", {{"m", Password}}); },
         [](RunningProgram& p) {
             CommandWindows::typePassword(Password);
             EXPECT_TRUE(Global_v::Mode_administrateur);
             EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
             return Done{"SELECT SUBSTR(MOT_PAS_S, 1, 14) FROM Inf_pas", {}, "pbkdf2-sha256$"};
         }},
    };
    for (const Command& c : list)
        if (qstrcmp(c.name, name) == 0) return c;
    throw std::logic_error(name);
}

enum class End { Save, Cancel };

struct Round {
    const char* command;
    const char* record;
    End end;
};

// The record opened, the window opened over the map, ⚲: the record's sheet beside it; ▲ and typing.
void openBeside(RunningProgram& p, const Command& c, const Record& r)
{
    r.open(p);
    ASSERT_EQ(p.shownSheet(), r.sheet());
    c.open(p);
    if (c.docked) {
        ASSERT_EQ(p.shownSheet(), nullptr) << "the window takes the docking area's place";
        RunningProgram::clickTool(F_main->ToolButton4);
        ASSERT_EQ(p.shownSheet(), r.sheet()) << "⚲ brings the record's sheet back beside the window";
    }
    r.type(p);
    ASSERT_TRUE(r.dataset()->isEditing()) << shown(p).toStdString();
}

void play(RunningProgram& p, const Round& round)
{
    const Command& c = command(round.command);
    const Record& r = record(round.record);
    const QString before = p.readElsewhere(r.typed, r.key);
    ASSERT_NE(before, r.saved);
    openBeside(p, c, r);
    EXPECT_EQ(p.readElsewhere(r.typed, r.key), before) << "nothing of the edit seen elsewhere";

    p.messages.shown.clear();
    const Done done = c.use(p);
    EXPECT_EQ(CommandWindows::readBack(p, done), done.expected) << "the command is done at once";
    EXPECT_TRUE(r.dataset()->isEditing()) << "the record's edit goes on";
    EXPECT_EQ(p.readElsewhere(r.typed, r.key), before) << "the command took nothing of the edit along";

    p.messages.shown.clear();
    RunningProgram::press(navigatorOf(r.sheet(), r.navigator), round.end == End::Save ? DbNavigator::Post : DbNavigator::Cancel);
    EXPECT_FALSE(r.dataset()->isEditing()) << shown(p).toStdString();
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
    EXPECT_EQ(CommandWindows::readBack(p, done), done.expected) << "the record's end leaves the command done";
    EXPECT_EQ(p.readElsewhere(r.typed, r.key), round.end == End::Save ? r.saved : before);
}

} // namespace

// Each window with ✘ and with ✔, each record kind twice; every round in a program of its own.
TEST_P(CommandsDuringEditJourney, ACommandOfAWindowOpenedBeforeTheEditStandsOnItsOwn)
{
    const Round rounds[] = {
        {"invoice", "report", End::Cancel},
        {"invoice", "owner", End::Save},
        {"dispatch", "prescription", End::Cancel},
        {"dispatch", "stand", End::Save},
        {"transfer", "lot", End::Cancel},
        {"transfer", "report", End::Save},
        {"quotes", "owner", End::Cancel},
        {"quotes", "prescription", End::Save},
        {"administrator password", "stand", End::Cancel},
        {"administrator password", "lot", End::Save},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(std::string(round.command) + " during the " + round.record + "'s edit, then " +
                     (round.end == End::Save ? "✔" : "✘"));
        RunningProgram p(GetParam());
        if (p.noServer()) GTEST_SKIP() << "no PostgreSQL test server";
        ASSERT_TRUE(p.ready());
        play(p, round);
    }
}

namespace {

// A command of the invoicing window over a row the record's edit changed.
struct Touching {
    const char* name;
    bool dispatch;
    const char* record;
    std::function<void(RunningProgram&)> open;
    std::function<void()> type;
    QString refusal;
    QString rows;       // what the command would change: read before, and after the refusal
    QVariantMap key;
    QString afterSave;  // the same rows once the record is saved and the command used again
};

// Refused naming the row, nothing written (the counter neither); once the record is saved, the
// same command goes through with the record's saved values.
void playTouching(Engine engine, const Touching& c, bool* noServer)
{
    SCOPED_TRACE(c.name);
    RunningProgram p(engine);
    *noServer = p.noServer();
    if (p.noServer()) return;
    ASSERT_TRUE(p.ready());
    c.open(p);
    CommandWindows::openInvoicing(c.dispatch);
    RunningProgram::clickTool(F_main->ToolButton4);
    const Record& r = record(c.record);
    ASSERT_EQ(p.shownSheet(), r.sheet());
    const QString code = c.dispatch ? "01" : "02";
    const QString agency = "SELECT NO_FACTURE || '/' || NEXT_ENVOI FROM agence WHERE CODE = '" + code + "' AND PROGRAMME = 'AR'";
    const QString rows = p.readElsewhere(c.rows, c.key);
    const QString counters = p.readElsewhere(agency);
    const QString invoices = p.readElsewhere("SELECT COUNT(*) FROM Facture");
    c.type();
    ASSERT_TRUE(r.dataset()->isEditing()) << shown(p).toStdString();

    p.messages.shown.clear();
    CommandWindows::chooseAgency(code, "AR");
    CommandWindows::commitListed();
    EXPECT_EQ(p.messages.shown, QStringList{c.refusal});
    EXPECT_EQ(p.readElsewhere(c.rows, c.key), rows) << "nothing written";
    EXPECT_EQ(p.readElsewhere(agency), counters) << "no number taken";
    EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM Facture"), invoices);
    EXPECT_TRUE(r.dataset()->isEditing()) << "the edit goes on";

    p.messages.shown.clear();
    RunningProgram::press(navigatorOf(r.sheet(), r.navigator), DbNavigator::Post);
    ASSERT_FALSE(r.dataset()->isEditing()) << shown(p).toStdString();
    CommandWindows::chooseAgency(code, "AR");
    const QString number = CommandWindows::commitListed();
    EXPECT_EQ(p.readElsewhere(c.rows, c.key), c.afterSave.arg(number)) << shown(p).toStdString();
}

} // namespace

// The line changed and left in the report's grid.
TEST_P(CommandsDuringEditJourney, ACommandOverALineTheEditChangedIsRefusedNamingIt)
{
    const Touching left{
        "invoicing a line of the report edited", false, "report", [](RunningProgram& p) { openReport(p); },
        [] { leaveTwoLines(navigatorOf(Info_exec, "DBNavigator1"), RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1")); },
        "Rien n'a été fait : la ligne de travaux DMEC du rapport 1 de la prescription 1203612230002 est en cours de "
        "modification sur ce poste. Enregistrez ou annulez d'abord la fiche qui la modifie, puis recommencez.",
        "SELECT CODE_ACT, SUPERFICIE, ETAT, NO_FACT FROM Banque_f WHERE NO_PRESC = :n ORDER BY NO_LIGNE, ID",
        {{"n", ReportPresc}}, "DMEC|3.5|PF|%1\nPMEC|2|PF|%1"};
    bool noServer = false;
    playTouching(GetParam(), left, &noServer);
    if (noServer) GTEST_SKIP() << "no PostgreSQL test server";
}

// What the edit holds beside the rows it left: a line still being typed in its grid, and the
// record's own row (a dispatch sets the prescription's "sent" columns).
TEST_P(CommandsDuringEditJourney, ACommandOverALineBeingTypedOrTheRecordItselfIsRefusedNamingIt)
{
    const Touching cases[] = {
        // The line's new area typed in its cell, the line not left yet.
        {"invoicing a line being typed in the report edited", false, "report", [](RunningProgram& p) { openReport(p); },
         [] {
             RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Edit);
             RunningProgram::typeInCell(RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1"), 0, 3, "3.5");
             ASSERT_TRUE(DataModule1->Banque_f->isEditing());
         },
         "Rien n'a été fait : la ligne de travaux DMEC du rapport 1 de la prescription 1203612230002 est en cours de "
         "modification sur ce poste. Enregistrez ou annulez d'abord la fiche qui la modifie, puis recommencez.",
         "SELECT CODE_ACT, SUPERFICIE, ETAT, NO_FACT FROM Banque_f WHERE NO_PRESC = :n ORDER BY NO_LIGNE, ID",
         {{"n", ReportPresc}}, "DMEC|3.5|PF|%1"},
        {"dispatching the prescription edited", true, "prescription",
         [](RunningProgram& p) { p.openPrescription("0004", "QIVANL440V", "0303507230003"); },
         [] {
             RunningProgram::press(navigatorOf(Info_pres, "DBNavigator1"), DbNavigator::Edit);
             RunningProgram::typeInCell(RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1"), 0, 2, "5");
         },
         "Rien n'a été fait : la prescription 0303507230003 est en cours de modification sur ce poste. Enregistrez ou "
         "annulez d'abord la fiche qui la modifie, puis recommencez.",
         "SELECT P.NO_PRESC, P.NO_ENVOI, T.SUPERF_P FROM Inf_pres P JOIN Banque_t T ON T.NO_PRESC = P.NO_PRESC "
         "WHERE P.NO_PRESC IN ('0303507230003', '0303507230004') ORDER BY P.NO_PRESC, T.NO_LIGNE, T.ID",
         {}, "0303507230003|%1|5\n0303507230004|%1|3.4\n0303507230004|%1|3.4"},
    };
    for (const Touching& c : cases) {
        bool noServer = false;
        playTouching(GetParam(), c, &noServer);
        if (noServer) GTEST_SKIP() << "no PostgreSQL test server";
    }
}

ON_BOTH_ENGINES(CommandsDuringEditJourney);
