// Workstation A edits a report or a prescription in the running main window while workstation B,
// on a connection of its own running the program's own commands, invoices the report's line,
// dispatches the prescription or deletes it. The line or prescription is no longer A's to change:
// A's ✔ is refused with the reason however many times it is pressed and writes nothing; a
// prescription deleted leaves A's sheet, with no row of it written after its deletion.
#include <QDate>
#include <QEventLoop>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <functional>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "billing/Invoicing.h"
#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "shell/TDataModule1.h"
#include "shell/TF_recherche.h"
#include "shell/rules/CascadeRules.h"

using namespace EditScenes;

namespace {

class LockedMeanwhileJourney : public testing::TestWithParam<Engine> {};

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }

// Workstation B: the same database on a connection of its own, working while A's user types.
class WorkstationB {
public:
    explicit WorkstationB(const QSqlDatabase& a) : db_(QSqlDatabase::cloneDatabase(a, QStringLiteral("poste_b")))
    {
        EXPECT_TRUE(db_.open());
    }
    ~WorkstationB()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("poste_b"));
    }

    // Invoices (or dispatches) the listed works lines for agency code/programme, as its
    // invoicing window's "Facturer" does: answers the number given, empty when refused.
    QString commit(bool dispatch, const QString& code, const QString& lines)
    {
        idle();
        const Invoicing invoicing(db_, dispatch ? Invoicing::Mode::Dispatch : Invoicing::Mode::Invoice);
        const qlonglong agency =
            queryValue(db_, "SELECT ID FROM agence WHERE CODE = :c AND PROGRAMME = 'AR'", {{"c", code}}).toLongLong();
        Invoicing::CommitInput in;
        in.agencyId = agency;
        in.dateText = Formats::date(QDate::currentDate());
        in.numberText = in.proposedNumber = invoicing.proposal(agency, in.dateText, nullptr);
        QSqlQuery q(db_);
        q.exec(lines);
        while (q.next())
            in.lines.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2), q.value(3), q.value(4), q.value(5),
                             q.value(6)});
        const Invoicing::CommitResult done = invoicing.commit(in);
        EXPECT_TRUE(done.committed);
        return done.number;
    }
    // Deletes the prescription or the report with its rows, as its sheet's delete does.
    void deletePrescription(const QString& number)
    {
        idle();
        inTransaction(db_, [&] {
            CascadeRules::deletePrescriptionRows(db_, number);
            execSql(db_, "DELETE FROM Inf_pres WHERE NO_PRESC = :n", {{"n", number}});
        });
    }

    void deleteStand(const QString& id)
    {
        idle();
        inTransaction(db_, [&] {
            CascadeRules::deleteStandRows(db_, id);
            execSql(db_, "DELETE FROM Inf_peup WHERE ID_PEUP = :s", {{"s", id}});
        });
    }
    void deleteReport(const QString& number, const QString& report)
    {
        idle();
        inTransaction(db_, [&] {
            CascadeRules::deleteReportRows(db_, number, report);
            execSql(db_, "DELETE FROM Inf_rap WHERE NO_PRESC = :n AND NO_RAP = :r", {{"n", number}, {"r", report}});
        });
    }

private:
    // B acts while A's program waits for its user.
    static void idle()
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QSqlDatabase db_;
};

// Owner 0004's unsent prescription: one works line (PLRE 3.4 ha, agency 01), two plant requests.
const QString Presc = "0303507230003";
const QString PrescRows = "SELECT (SELECT COUNT(*) FROM Inf_pres WHERE NO_PRESC = :n) || '/' || "
                          "(SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC = :n) || '/' || "
                          "(SELECT COUNT(*) FROM Demande WHERE NO_PRESC = :n) || '/' || "
                          "(SELECT COUNT(*) FROM Pres_mem WHERE NO_PRESC = :n) || '/' || "
                          "(SELECT COUNT(*) FROM Presc_inv WHERE NO_PRESC = :n)";

DbNavigator* prescNavigator() { return RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1"); }

enum Typed { WorksLine, Plant };

// The prescription opened and edited: its works line's area 3.4 → 5 (the line still open in the
// grid), or a plant request of 1200 black spruce saved with the plants' own ✔.
void editPrescription(RunningProgram& p, Typed typed, bool byNumber = false)
{
    if (byNumber) {
        // Found by its number in the search window's "No. prescription" box.
        auto* number = RunningProgram::control<QLineEdit>(F_recherche, "Edit3");
        ASSERT_NE(number, nullptr);
        number->setFocus();
        QTest::keyClicks(number, Presc);
        QTest::keyClick(number, Qt::Key_Return);
        QTest::qWait(50);
        if (p.shownSheet() != Info_pres) p.doubleClick(p.node("C", Presc));
    } else {
        p.openPrescription("0004", "QIVANL440V", Presc);
    }
    ASSERT_EQ(p.shownSheet(), Info_pres);
    RunningProgram::press(prescNavigator(), DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->Inf_pres->isEditing());
    if (typed == WorksLine) {
        auto* works = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1");
        RunningProgram::typeInCell(works, 0, 2, "5");
        RunningProgram::clickCell(works, 0, 0);
        ASSERT_TRUE(DataModule1->Banque_t->isEditing());
        return;
    }
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_pres, "TabbedNotebook2"), "Plants");
    auto* plants = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid2");
    RunningProgram::clickCell(plants, 0, 0);
    RunningProgram::key(plants, Qt::Key_Insert);
    const int row = plants->currentIndex().row();
    RunningProgram::typeInCell(plants, row, 1, "EPN");
    RunningProgram::typeInCell(plants, row, 2, "1200");
    RunningProgram::typeInCell(plants, row, 3, "RC");
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator2"), DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Demande->isEditing()) << shown(p).toStdString();
}

} // namespace

// The report's DMEC line as stored: its area, state and invoice.
const QString Dmec = "SELECT SUPERFICIE, ETAT, NO_FACT FROM Banque_f WHERE NO_PRESC = :n AND CODE_ACT = 'DMEC'";

// A's report in its edit, the DMEC line's area 3.9 → 3.5 typed, the line still open in the grid.
void typeDmecArea(RunningProgram&)
{
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"), DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->Inf_rap->isEditing());
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    RunningProgram::typeInCell(works, 0, 3, "3.5");
    ASSERT_TRUE(DataModule1->Banque_f->isEditing()) << "the line is still open";
}

// B invoices the report line A changed, A's line left before, still open at the ✔, or left only
// after; then B dispatches the prescription A edits, its works line still open.
TEST_P(LockedMeanwhileJourney, ALineInvoicedOrAPrescriptionDispatchedMeanwhileRefusesEverySave)
{
    struct Case {
        const char* name;
        std::function<void(RunningProgram&)> edit;
        std::function<QString(WorkstationB&)> other;  // B's command: the number it gave
        std::function<void(RunningProgram&)> after;   // what A does before the ✔s
        DbNavigator* (*navigator)();
        Dataset* (*record)();
        QString refusal;  // %1: B's number
        QString rows;     // what A's ✔ must not change
        QVariantMap key;
        std::function<void(const QString& number)> sheet;  // what the sheet shows after the refusal and after ✘
    };
    const auto invoice = [](WorkstationB& b) {
        return b.commit(false, "02",
                        "SELECT ID, NO_PRESC, SUPERFICIE, TAUX_TECH, TAUX_EXEC, TEX_RED_E, TEX_RED_T FROM Banque_f "
                        "WHERE NO_PRESC = '" + ReportPresc + "' AND CODE_ACT = 'DMEC'");
    };
    const auto reportNavigator = [] { return RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"); };
    const auto report = [] { return DataModule1->Inf_rap; };
    const QString openLineRefused =
        "La ligne de travaux DMEC du rapport 1 de la prescription 1203612230002 a changé depuis qu'elle a été lue : rien "
        "n'a été enregistré. Elle ne peut plus être modifiée (État : « PF » (lu : « PE ») ; No facture : « %1 » (lu : "
        "(vide))). Annulez vos modifications (✘).";
    // The line typed on, still open: the sheet shows the invoice beside the area typed until ✘.
    const auto openLineShown = [](const QString& number) {
        auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
        const bool editing = DataModule1->Inf_rap->isEditing();
        EXPECT_EQ(works->model()->index(0, 3).data().toString(), editing ? "3.5" : "3.9");
        EXPECT_EQ(DataModule1->Banque_f->value("ETAT").toString(), "PF");
        EXPECT_EQ(DataModule1->Banque_f->value("NO_FACT").toString(), number);
    };
    const Case cases[] = {
        {"invoiced, its line left before",
         [](RunningProgram& p) {
             openReport(p);
             leaveTwoLines(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"),
                           RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1"));
         },
         invoice, {}, reportNavigator, report,
         "Rien n'a été enregistré : des enregistrements que vous modifiez ont changé depuis que vous les avez lus.\n- La "
         "ligne de travaux DMEC du rapport 1 de la prescription 1203612230002 a changé entre-temps et ne peut plus être "
         "modifiée : État : « PF » (lu : « PE ») ; No facture : « %1 » (lu : (vide)).\nCes modifications ne peuvent plus "
         "être enregistrées : annulez-les (✘), puis reprenez la fiche.",
         ReportLines + "", {{"n", ReportPresc}},
         [](const QString& number) {
             auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
             const bool editing = DataModule1->Inf_rap->isEditing();
             EXPECT_EQ(works->model()->index(0, 3).data().toString(), editing ? "3.5" : "3.9");
             EXPECT_EQ(DataModule1->Banque_f->value("NO_FACT").toString(), editing ? "" : number);
         }},
        {"invoiced, its line still open at the ✔",
         [&](RunningProgram& p) {
             openReport(p);
             typeDmecArea(p);
         },
         invoice, {}, reportNavigator, report, openLineRefused, ReportLines + "", {{"n", ReportPresc}}, openLineShown},
        {"invoiced, its line left after",
         [&](RunningProgram& p) {
             openReport(p);
             typeDmecArea(p);
         },
         invoice,
         [&](RunningProgram& p) {
             // Leaving the line is refused as the ✔ is: the line stays open, what was typed on screen.
             RunningProgram::clickCell(RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1"), 0, 0);
             RunningProgram::key(RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1"), Qt::Key_Down);
             EXPECT_EQ(p.messages.shown.value(0), openLineRefused.arg(DataModule1->Banque_f->value("NO_FACT").toString()));
             EXPECT_TRUE(DataModule1->Banque_f->isEditing());
         },
         reportNavigator, report, openLineRefused, ReportLines + "", {{"n", ReportPresc}}, openLineShown},
        {"dispatched", [](RunningProgram& p) { editPrescription(p, WorksLine); },
         [](WorkstationB& b) {
             return b.commit(true, "01",
                             "SELECT ID, NO_PRESC, SUPERF_P, TAUX_TECH, TAUX_EXEC, 0, 0 FROM Banque_t WHERE NO_PRESC IN "
                             "('0303507230003', '0303507230004') ORDER BY ID");
         },
         {}, prescNavigator, [] { return DataModule1->Inf_pres; },
         "La prescription 0303507230003 a changé depuis qu'elle a été lue : rien n'a été enregistré. Elle ne peut plus être "
         "modifiée (Envoyée : « oui » (lu : « non ») ; No envoi : « %1 » (lu : (vide))). Annulez vos modifications (✘).",
         "SELECT P.NO_ENVOI, T.SUPERF_P FROM Inf_pres P JOIN Banque_t T ON T.NO_PRESC = P.NO_PRESC WHERE P.NO_PRESC = :n",
         {{"n", Presc}},
         [](const QString& number) {
             EXPECT_EQ(DataModule1->Inf_pres->value("NO_ENVOI").toString(), number);
             EXPECT_EQ(RunningProgram::control<QLineEdit>(Info_pres, "E_72")->text(), number)
                 << "the sheet shows the prescription dispatched";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningProgram p(GetParam());
        if (p.noServer()) GTEST_SKIP() << "no PostgreSQL test server";
        ASSERT_TRUE(p.ready());
        c.edit(p);
        ASSERT_TRUE(c.record()->isEditing()) << shown(p).toStdString();
        WorkstationB b(p.db());
        const QString number = c.other(b);
        const QString byB = p.readElsewhere(c.rows, c.key);
        if (c.record() == DataModule1->Inf_rap)
            ASSERT_EQ(p.readElsewhere(Dmec, c.key), "3.9|PF|" + number) << "B invoiced the line as A read it";
        p.messages.shown.clear();
        if (c.after) c.after(p);
        for (int press = 1; press <= 3; ++press) {
            SCOPED_TRACE(press);
            p.messages.shown.clear();
            RunningProgram::press(c.navigator(), DbNavigator::Post);
            EXPECT_EQ(p.messages.shown, QStringList{c.refusal.arg(number)});
            EXPECT_TRUE(c.record()->isEditing()) << "the edit stays, for the user to read and cancel";
            EXPECT_EQ(p.readElsewhere(c.rows, c.key), byB) << "nothing of A's written";
        }
        {
            SCOPED_TRACE("refused");
            c.sheet(number);
        }
        p.messages.shown.clear();
        RunningProgram::press(c.navigator(), DbNavigator::Cancel);
        EXPECT_FALSE(c.record()->isEditing());
        {
            SCOPED_TRACE("cancelled");
            c.sheet(number);
        }
        EXPECT_EQ(p.readElsewhere(c.rows, c.key), byB);
        if (c.record() == DataModule1->Inf_rap) EXPECT_EQ(p.readElsewhere(Dmec, c.key), "3.9|PF|" + number);
        EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
    }
}

// B deletes the record A edits, A having saved a plant with the plants' ✔, changed a works line
// still open in its grid, left lines in a report or typed a stand's inventory: A's ✔ says so, the
// sheet leaves the record, and none of its rows is written.
TEST_P(LockedMeanwhileJourney, ARecordDeletedMeanwhileLeavesTheSheetWithNothingWritten)
{
    struct Case {
        const char* name;
        std::function<void(RunningProgram&)> edit;
        std::function<void(WorkstationB&)> other;
        Dataset* (*record)();
        DbNavigator* (*navigator)();
        QString rows;  // the record's rows, counted table by table
        QVariantMap key;
        const char* column;  // its key, the one of key
        const char* node;    // its node in the tree
        QString told;
    };
    const auto reportNavigator = [] { return RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"); };
    const Case cases[] = {
        {"a plant saved with its grid's ✔", [](RunningProgram& p) { editPrescription(p, Plant); },
         [](WorkstationB& b) { b.deletePrescription(Presc); }, [] { return DataModule1->Inf_pres; }, prescNavigator, PrescRows,
         {{"n", Presc}}, "NO_PRESC", "C",
         "La prescription 0303507230003 a été supprimée entre-temps, depuis qu'elle a été lue : rien n'a été "
         "enregistré."},
        {"a works line, the prescription found by its number", [](RunningProgram& p) { editPrescription(p, WorksLine, true); },
         [](WorkstationB& b) { b.deletePrescription(Presc); }, [] { return DataModule1->Inf_pres; }, prescNavigator, PrescRows,
         {{"n", Presc}}, "NO_PRESC", "C",
         "La prescription 0303507230003 a été supprimée entre-temps, depuis qu'elle a été lue : rien n'a été "
         "enregistré."},
        {"a works line changed", [](RunningProgram& p) { editPrescription(p, WorksLine); },
         [](WorkstationB& b) { b.deletePrescription(Presc); }, [] { return DataModule1->Inf_pres; }, prescNavigator, PrescRows,
         {{"n", Presc}}, "NO_PRESC", "C",
         "La prescription 0303507230003 a été supprimée entre-temps, depuis qu'elle a été lue : rien n'a été "
         "enregistré."},
        {"a report's lines left",
         [](RunningProgram& p) {
             openReport(p);
             leaveTwoLines(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"),
                           RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1"));
         },
         [](WorkstationB& b) { b.deleteReport(ReportPresc, "1"); }, [] { return DataModule1->Inf_rap; }, reportNavigator,
         "SELECT (SELECT COUNT(*) FROM Inf_rap WHERE NO_PRESC = :n) || '/' || "
         "(SELECT COUNT(*) FROM Banque_f WHERE NO_PRESC = :n) || '/' || "
         "(SELECT COUNT(*) FROM Rap_mem WHERE NO_PRESC = :n)",
         {{"n", ReportPresc}}, "NO_PRESC", "R",
         "Le rapport 1 de la prescription 1203612230002 a été supprimé entre-temps, depuis qu'il a été lu : rien n'a "
         "été enregistré."},
        {"a stand's inventory typed",
         [](RunningProgram& p) {
             openStand(p, Stand);
             typeHeight();
         },
         [](WorkstationB& b) { b.deleteStand(Stand); }, [] { return DataModule1->Inf_peup; },
         [] { return RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1"); },
         "SELECT (SELECT COUNT(*) FROM Inf_peup WHERE ID_PEUP = :n) || '/' || "
         "(SELECT COUNT(*) FROM Inf_inv WHERE ID_PEUP = :n) || '/' || (SELECT COUNT(*) FROM Mem_peup WHERE ID_PEUP = :n)",
         {{"n", Stand}}, "ID_PEUP", "M",
         "Le peuplement 2 a été supprimé entre-temps, depuis qu'il a été lu : rien n'a été enregistré."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningProgram p(GetParam());
        if (p.noServer()) GTEST_SKIP() << "no PostgreSQL test server";
        ASSERT_TRUE(p.ready());
        const QString key = c.key.first().toString();
        c.edit(p);
        ASSERT_TRUE(c.record()->isEditing());
        WorkstationB b(p.db());
        c.other(b);
        const QString none = p.readElsewhere(c.rows, c.key);
        ASSERT_FALSE(none.contains(QRegularExpression("[1-9]"))) << none.toStdString();
        QTreeWidgetItem* node = p.node(c.node, key);
        QString nodeKey = key;
        if (!node) {
            node = p.node(c.node, key + "-1");  // a report's node: its prescription and number
            nodeKey = key + "-1";
        }
        ASSERT_NE(node, nullptr) << "the tree lists the record edited";

        for (int press = 1; press <= 2; ++press) {
            SCOPED_TRACE(press);
            p.messages.shown.clear();
            RunningProgram::press(c.navigator(), DbNavigator::Post);
            if (press == 1) EXPECT_EQ(p.messages.shown, QStringList{c.told});
            EXPECT_FALSE(c.record()->isEditing());
            EXPECT_FALSE(!c.record()->isEmpty() && c.record()->value(c.column).toString() == key &&
                         (c.record() != DataModule1->Inf_rap || c.record()->value("NO_RAP").toString() == "1"))
                << "the sheet left it";
            EXPECT_EQ(p.readElsewhere(c.rows, c.key), none) << "no orphan row";
        }
        EXPECT_EQ(p.node(c.node, nodeKey), nullptr) << "the tree no longer lists it";
    }
}

// The prescription only shown while B dispatches or deletes it: A's ▲ reads it again, and refuses,
// before anything is typed.
TEST_P(LockedMeanwhileJourney, APrescriptionDispatchedOrDeletedWhileShownIsRefusedAtItsEdit)
{
    struct Case {
        const char* name;
        std::function<QString(WorkstationB&)> other;
        QString told;
    };
    const Case cases[] = {
        {"dispatched",
         [](WorkstationB& b) {
             return b.commit(true, "01",
                             "SELECT ID, NO_PRESC, SUPERF_P, TAUX_TECH, TAUX_EXEC, 0, 0 FROM Banque_t WHERE NO_PRESC IN "
                             "('0303507230003', '0303507230004') ORDER BY ID");
         },
         "Enregistrement vérouillé !!!"},
        {"deleted",
         [](WorkstationB& b) {
             b.deletePrescription(Presc);
             return QString();
         },
         "La prescription 0303507230003 a été supprimée par un autre poste : elle ne peut plus être modifiée."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningProgram p(GetParam());
        if (p.noServer()) GTEST_SKIP() << "no PostgreSQL test server";
        ASSERT_TRUE(p.ready());
        p.openPrescription("0004", "QIVANL440V", Presc);
        ASSERT_EQ(p.shownSheet(), Info_pres);
        ASSERT_TRUE(RunningProgram::control<QLineEdit>(Info_pres, "E_72")->text().isEmpty());
        WorkstationB b(p.db());
        const QString number = c.other(b);
        p.messages.shown.clear();
        RunningProgram::press(prescNavigator(), DbNavigator::Edit);
        EXPECT_EQ(p.messages.shown, QStringList{c.told});
        EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
        EXPECT_EQ(RunningProgram::control<QLineEdit>(Info_pres, "E_72")->text(), number) << "the sheet shows it as stored";
    }
}

ON_BOTH_ENGINES(LockedMeanwhileJourney);
