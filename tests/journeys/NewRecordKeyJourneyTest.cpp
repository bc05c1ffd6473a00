// A new record's rows belong to it, not to the number it was shown with: a report or an owner
// whose number another workstation took during the typing is saved under the next one with its
// lines, plants, text and calls, and the other workstation's record keeps exactly its own. The
// keys of new records cannot be typed: the number a report or a prescription is shown with is the
// program's.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "platform/FieldLink.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class NewRecordKeyJourney : public ProgramTest {};

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }

// Each editor of the sheet bound to one of the fields: none takes typed text.
QStringList typeableKeyEditors(QWidget* sheet, const QStringList& fields)
{
    QStringList found;
    for (const QString& field : fields)
        for (QWidget* editor : FieldLink::editorsBoundTo(sheet, field)) {
            auto* line = qobject_cast<QLineEdit*>(editor);
            if (editor->isEnabled() && (!line || !line->isReadOnly())) found << editor->objectName();
        }
    return found;
}

// The report's rows, as another workstation reads them, for its number r.
QString reportRows(RunningProgram& p, const QString& r)
{
    const QVariantMap key{{"n", ReportPresc}, {"r", r}};
    return p.readElsewhere("SELECT CODE_ACT, SUPERFICIE FROM Banque_f WHERE NO_PRESC = :n AND NO_RAP = :r ORDER BY ID", key) +
           " / " + p.readElsewhere("SELECT QUANTITE_E FROM Demande WHERE NO_PRESC = :n AND NO_RAP = :r ORDER BY ID", key) +
           " / " + p.readElsewhere("SELECT DESCRIP FROM Rap_mem WHERE NO_PRESC = :n AND NO_RAP = :r ORDER BY ID", key);
}

} // namespace

// "+", a line of 2.5 ha, a plant row and a text typed; meanwhile, or not, another workstation
// saves its own report under the number shown, during the typing or at the very instant of the ✔
// (once this one's rules chose its number). ✔ saves this one under the next free number with all it
// holds; the tree shows both, this one selected.
TEST_P(NewRecordKeyJourney, ANewReportTakenMeanwhileIsSavedUnderTheNextNumberWithItsRows)
{
    RunningProgram& p = program();
    openReport(p);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    auto* plants = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid2");
    auto* text = RunningProgram::control<QPlainTextEdit>(Info_exec, "DBMemo1");
    auto* number = RunningProgram::control<QLineEdit>(Info_exec, "DBText2");
    ASSERT_TRUE(navigator && works && plants && text && number);
    ASSERT_EQ(p.readElsewhere("SELECT NO_RAP FROM Inf_rap WHERE NO_PRESC = :n", {{"n", ReportPresc}}), "1");
    const QString first = reportRows(p, "1");

    enum class Taken { No, WhileTyping, AtTheSave };
    struct Case {
        const char* name;
        const char* shown;  // the number "+" shows
        Taken other;        // another workstation saves a report under it, and when
        const char* saved;  // the number this report is saved under
        const char* reports;
    };
    for (const Case c : {Case{"alone", "2", Taken::No, "2", "1\n2"}, Case{"taken elsewhere", "3", Taken::WhileTyping, "4", "1\n2\n3\n4"},
                         Case{"taken at the same instant", "5", Taken::AtTheSave, "6", "1\n2\n3\n4\n5\n6"}}) {
        SCOPED_TRACE(c.name);
        RunningProgram::press(navigator, DbNavigator::Insert);
        ASSERT_EQ(DataModule1->Inf_rap->state(), Dataset::State::Insert);
        EXPECT_EQ(number->text(), c.shown);
        // The number shown is the program's: typing over it changes nothing.
        RunningProgram::retype(number, "8");
        EXPECT_EQ(DataModule1->Inf_rap->value("NO_RAP").toString(), c.shown);
        EXPECT_TRUE(typeableKeyEditors(Info_exec, {"NO_PRESC", "NO_RAP"}).isEmpty())
            << typeableKeyEditors(Info_exec, {"NO_PRESC", "NO_RAP"}).join(", ").toStdString();

        RunningProgram::clickCell(works, 0, 0);
        RunningProgram::key(works, Qt::Key_Down);
        RunningProgram::typeInCell(works, 0, 0, "PMEC");
        RunningProgram::typeInCell(works, 0, 3, "2.5");
        RunningProgram::clickCell(plants, 0, 0);  // the plantation entered: the line is left
        RunningProgram::key(plants, Qt::Key_Down);
        RunningProgram::typeInCell(plants, 0, 2, "500");
        RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_exec, "TabbedNotebook1"), "Description");
        text->setFocus();
        QTest::keyClicks(text, "Éclaircie faite.");
        works->setFocus();  // the text left is kept with the report
        EditScenes::settle();
        ASSERT_EQ(reportRows(p, c.shown), " /  / ") << "nothing of the new report seen elsewhere before its ✔";

        QString others;
        const auto otherSaves = [&](const QString& number) {
            const QVariantMap key{{"n", ReportPresc}, {"r", number}};
            ASSERT_TRUE(p.writeElsewhere(
                {{"INSERT INTO Inf_rap (NO_PRESC, NO_RAP, DATE_EXC) VALUES (:n, :r, '2026-05-04')", key},
                 {"INSERT INTO Rap_mem (NO_PRESC, NO_RAP, DESCRIP) VALUES (:n, :r, 'Texte de l''autre poste')", key},
                 {"INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, SUPERFICIE, ETAT) "
                  "VALUES (:n, :r, '1', 'DMEC', 1.1, 'PE')",
                  key}}));
            others = reportRows(p, number);
            ASSERT_EQ(others, "DMEC|1.1 /  / Texte de l'autre poste");
        };
        if (c.other == Taken::WhileTyping) otherSaves(c.shown);
        // At the ✔: once this report's rules chose its number, before it is written.
        const Dataset::Event rules = DataModule1->Inf_rap->beforePost;
        if (c.other == Taken::AtTheSave)
            DataModule1->Inf_rap->beforePost = [&, rules, taken = false](Dataset& ds) mutable {
                rules(ds);
                if (!std::exchange(taken, true)) otherSaves(ds.value("NO_RAP").toString());
            };

        p.messages.shown.clear();
        RunningProgram::press(navigator, DbNavigator::Post);
        DataModule1->Inf_rap->beforePost = rules;
        ASSERT_FALSE(DataModule1->Inf_rap->isEditing()) << shown(p).toStdString();
        EXPECT_EQ(reportRows(p, c.saved), "PMEC|2.5 / 500 / Éclaircie faite.");
        EXPECT_EQ(reportRows(p, "1"), first);
        if (c.other != Taken::No) {
            EXPECT_EQ(reportRows(p, c.shown), others) << "the other workstation's report keeps exactly its own";
            EXPECT_EQ(shown(p), "Le rapport d'exécution no " + QString(c.shown) + " de la prescription " + ReportPresc +
                                    " a été ajouté par un autre poste pendant la saisie : celui-ci est enregistré sous le "
                                    "no " + c.saved + ", avec ses lignes de travaux, ses plants et son texte.");
        } else {
            EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
        }
        EXPECT_EQ(p.readElsewhere("SELECT NO_RAP FROM Inf_rap WHERE NO_PRESC = :n ORDER BY NO_RAP", {{"n", ReportPresc}}),
                  c.reports);
        EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM Rap_mem T WHERE NOT EXISTS (SELECT 1 FROM Inf_rap R WHERE "
                                  "R.NO_PRESC = T.NO_PRESC AND R.NO_RAP = T.NO_RAP)"),
                  "0")
            << "no text left without its report";

        // The sheet and the tree show the report saved, with its line.
        EXPECT_EQ(number->text(), c.saved);
        ASSERT_EQ(works->model()->rowCount(), 1);
        EXPECT_EQ(works->model()->index(0, 0).data().toString(), "PMEC");
        const QString saved = ReportPresc + "-" + c.saved;
        EXPECT_TRUE(p.node("R", saved)) << "the report saved is not listed";
        ASSERT_TRUE(p.tree()->currentItem());
        EXPECT_EQ(p.nodeOf(p.tree()->currentItem())->key, saved);
        if (c.other != Taken::No)
            EXPECT_TRUE(p.node("R", ReportPresc + "-" + c.shown)) << "the other workstation's report is listed too";
    }
}

// The same for an owner: its number is taken when its insertion starts; another workstation saves
// an owner under it meanwhile; the owner is saved under the next one with the call typed in its
// grid, and the other owner has none of it.
TEST_P(NewRecordKeyJourney, ANewOwnerTakenMeanwhileKeepsItsCalls)
{
    RunningProgram& p = program();
    p.openOwner("0002");
    auto* navigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    RunningProgram::press(navigator, DbNavigator::Insert);
    ASSERT_EQ(DataModule1->wwInf_prod->state(), Dataset::State::Insert) << shown(p).toStdString();
    const QString prepared = DataModule1->wwInf_prod->value("NO_ACT").toString();
    EXPECT_TRUE(typeableKeyEditors(Info_prod, {"NO_ACT"}).isEmpty())
        << typeableKeyEditors(Info_prod, {"NO_ACT"}).join(", ").toStdString();
    RunningProgram::retype(RunningProgram::control<QLineEdit>(Info_prod, "E_2"), "Nouvelle Cliente");
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Appels téléphoniques");
    auto* calls = RunningProgram::control<DbGrid>(Info_prod, "wwDBGrid9");
    auto* callsNavigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator9");
    RunningProgram::press(callsNavigator, DbNavigator::Insert);
    const int row = calls->currentIndex().row();
    RunningProgram::typeInCell(calls, row, 0, "2026-12-14");
    RunningProgram::typeInCell(calls, row, 1, "Premier appel");
    RunningProgram::press(callsNavigator, DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwinf_appel->isEditing()) << shown(p).toStdString();

    ASSERT_TRUE(p.writeElsewhere({{"INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (:a, 'Autre poste')", {{"a", prepared}}}}));
    p.messages.shown.clear();
    RunningProgram::press(navigator, DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwInf_prod->isEditing()) << shown(p).toStdString();
    const QString saved = p.readElsewhere("SELECT NO_ACT FROM Inf_prod WHERE NOM_PROD = 'Nouvelle Cliente'");
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_NE(saved, prepared);
    EXPECT_EQ(shown(p), "Le numéro " + prepared + " a été pris par un autre poste pendant la saisie : le propriétaire est "
                        "enregistré sous le numéro " + saved + ".");
    EXPECT_EQ(p.readElsewhere(Calls, {{"a", saved}}), "2026-12-14|Premier appel");
    EXPECT_EQ(p.readElsewhere(Calls, {{"a", prepared}}), "") << "the other workstation's owner has none of it";
    // The tree shows the new owner selected, under the number it is saved with, whatever the search.
    ASSERT_TRUE(p.tree()->currentItem());
    EXPECT_EQ(p.nodeOf(p.tree()->currentItem())->key, saved);
}

// The key a new prescription, stand, lot or owner is given is the program's (a prescription's
// number taken from its counter for good): no editor of the sheet takes it typed, so that the rows
// typed for the record are never left under another key. Typing over the prescription's number
// changes nothing.
TEST_P(NewRecordKeyJourney, NoNewRecordsKeyCanBeTyped)
{
    RunningProgram& p = program();
    struct Case {
        const char* name;
        std::function<void()> insert;
        QWidget* (*sheet)();
        Dataset* (*record)();
        const char* navigator;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"prescription",
         [&] {
             p.openLot("0001", "DNPOEHIRYJ");
             p.doubleClick(p.child(p.node("L", "DNPOEHIRYJ"), "Prescriptions"));
         },
         [] { return static_cast<QWidget*>(Info_pres); }, [] { return DataModule1->Inf_pres; }, "DBNavigator1", "NO_PRESC"},
        {"stand",
         [&] {
             p.openLot("0001", "DNPOEHIRYJ");
             p.doubleClick(p.child(p.node("L", "DNPOEHIRYJ"), "Peuplements"));
         },
         [] { return static_cast<QWidget*>(Info_peup); }, [] { return DataModule1->Inf_peup; }, "DBNavigator1", "ID_PEUP"},
        {"lot",
         [&] {
             p.openLot("0001", "DNPOEHIRYJ");
             RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Gestion des lots");
             RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator2"), DbNavigator::Insert);
         },
         [] { return static_cast<QWidget*>(Info_prod); }, [] { return DataModule1->wwInf_prop; }, "DBNavigator2", "ID_PROP"},
        {"owner",
         [&] { RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Insert); },
         [] { return static_cast<QWidget*>(Info_prod); }, [] { return DataModule1->wwInf_prod; }, "DBNavigator1", "NO_ACT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.insert();
        ASSERT_EQ(p.shownSheet(), c.sheet());
        ASSERT_EQ(c.record()->state(), Dataset::State::Insert) << shown(p).toStdString();
        const QString key = c.record()->value(c.key).toString();
        EXPECT_FALSE(key.isEmpty());
        EXPECT_TRUE(typeableKeyEditors(c.sheet(), {c.key}).isEmpty()) << typeableKeyEditors(c.sheet(), {c.key}).join(", ").toStdString();
        for (QWidget* editor : FieldLink::editorsBoundTo(c.sheet(), c.key))
            if (auto* box = qobject_cast<QLineEdit*>(editor); box && box->isVisible()) RunningProgram::retype(box, "0403715239999");
        EXPECT_EQ(c.record()->value(c.key).toString(), key);
        p.messages.answers = {Messages::Answer::Yes};
        RunningProgram::press(RunningProgram::control<DbNavigator>(c.sheet(), c.navigator), DbNavigator::Cancel);
        EXPECT_FALSE(c.record()->isEditing());
    }
    // The prescription's number shows on its sheet, in a box that only shows it.
    EXPECT_FALSE(FieldLink::editorsBoundTo(Info_pres, "NO_PRESC").isEmpty());
}

ON_BOTH_ENGINES(NewRecordKeyJourney);
