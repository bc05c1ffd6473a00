// While a record is edited or inserted, on whichever sheet (owner, lot, stand, prescription,
// report), the main window's commands wait: the tree, "Rechercher", the map's selection and the
// menus are locked, and the sheet's own commands that commit at once are unavailable; so no
// command can run within the edit and be undone by its Cancel. The end of the edit, whichever way
// it ends, gives every lock back.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <functional>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "documents/PrescriptionRows.h"
#include "documents/SheetPrints.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class EditModeJourney : public ProgramTest {};

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }

DbNavigator* navigatorOf(QWidget* sheet, const char* name) { return RunningProgram::control<DbNavigator>(sheet, name); }

// The owner sheet's commands that write at once: a lot's transfer and duplicate, the owner's
// renumbering, the lots' reorganisation. Those still available, named.
QStringList ownerCommandsAvailable()
{
    QStringList found;
    for (const char* name : {"Button_transfert", "Button_D", "SpeedButton1", "Button_reorg"})
        if (RunningProgram::control<QWidget>(Info_prod, name)->isEnabled()) found << name;
    return found;
}

// A record of a sheet, opened, then put in edit as the user does.
struct Record {
    const char* name;
    std::function<void(RunningProgram&)> open;
    QWidget* (*sheet)();
    const char* navigator;
    Dataset* (*dataset)();
    std::function<void()> edit;
};

const std::vector<Record>& records()
{
    static const std::vector<Record> list = {
        {"owner", [](RunningProgram& p) { p.openOwner("0002"); }, [] { return static_cast<QWidget*>(Info_prod); },
         "DBNavigator1", [] { return DataModule1->wwInf_prod; },
         [] { RunningProgram::press(navigatorOf(Info_prod, "DBNavigator1"), DbNavigator::Edit); }},
        {"lot",
         [](RunningProgram& p) {
             p.openLot("0004", "QIVANL440V");
             RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Gestion des lots");
         },
         [] { return static_cast<QWidget*>(Info_prod); }, "DBNavigator2", [] { return DataModule1->wwInf_prop; },
         [] { RunningProgram::press(navigatorOf(Info_prod, "DBNavigator2"), DbNavigator::Edit); }},
        {"stand", [](RunningProgram& p) { openStand(p, Stand); }, [] { return static_cast<QWidget*>(Info_peup); },
         "DBNavigator1", [] { return DataModule1->Inf_peup; }, [] { typeHeight(); }},
        {"prescription", [](RunningProgram& p) { p.openPrescription("0001", "DNPOEHIRYJ", "0403715230002"); },
         [] { return static_cast<QWidget*>(Info_pres); }, "DBNavigator1", [] { return DataModule1->Inf_pres; },
         [] { RunningProgram::press(navigatorOf(Info_pres, "DBNavigator1"), DbNavigator::Edit); }},
        {"report", [](RunningProgram& p) { openReport(p); }, [] { return static_cast<QWidget*>(Info_exec); },
         "DBNavigator1", [] { return DataModule1->Inf_rap; },
         [] { RunningProgram::press(navigatorOf(Info_exec, "DBNavigator1"), DbNavigator::Edit); }},
    };
    return list;
}

enum class End { Save, Cancel, Escape };

void endEdit(const Record& r, End end)
{
    switch (end) {
    case End::Save: RunningProgram::press(navigatorOf(r.sheet(), r.navigator), DbNavigator::Post); break;
    case End::Cancel: RunningProgram::press(navigatorOf(r.sheet(), r.navigator), DbNavigator::Cancel); break;
    case End::Escape: RunningProgram::key(r.sheet(), Qt::Key_Escape); break;
    }
    settle();
}

} // namespace

// Every record of every sheet, its edit ended by ✔, by ✘ and by Escape: locked throughout the
// edit, everything back after it.
TEST_P(EditModeJourney, EveryRecordsEditLocksTheCommandsUntilItEndsWhicheverWayItEnds)
{
    RunningProgram& p = program();
    ASSERT_EQ(unlocked(p).size(), 8) << unlocked(p).join(", ").toStdString();
    for (const Record& r : records()) {
        SCOPED_TRACE(r.name);
        r.open(p);
        ASSERT_EQ(p.shownSheet(), r.sheet());
        for (End end : {End::Save, End::Cancel, End::Escape}) {
            SCOPED_TRACE(int(end));
            r.edit();
            ASSERT_TRUE(r.dataset()->isEditing()) << shown(p).toStdString();
            EXPECT_TRUE(unlocked(p).isEmpty()) << unlocked(p).join(", ").toStdString();
            if (r.sheet() == Info_prod) EXPECT_TRUE(ownerCommandsAvailable().isEmpty()) << ownerCommandsAvailable().join(", ").toStdString();
            endEdit(r, end);
            EXPECT_FALSE(r.dataset()->isEditing()) << shown(p).toStdString();
            EXPECT_EQ(unlocked(p).size(), 8) << unlocked(p).join(", ").toStdString();
            if (r.sheet() == Info_prod) EXPECT_EQ(ownerCommandsAvailable().size(), 4);
        }
    }
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

// A save refused keeps the locks (the record is still edited); the ✘ after it gives them back. A
// new lot left empty and an owner whose name was wiped are refused.
TEST_P(EditModeJourney, ARefusedSaveKeepsTheLocksAndTheCancelAfterItGivesThemBack)
{
    RunningProgram& p = program();
    p.openLot("0004", "QIVANL440V");
    auto* tabs = RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1");
    RunningProgram::chooseTab(tabs, "Gestion des lots");
    struct Case {
        const char* name;
        const char* navigator;
        Dataset* record;
        std::function<void()> start;
        QString refusal;
    };
    const std::vector<Case> cases = {
        {"new lot left empty", "DBNavigator2", DataModule1->wwInf_prop,
         [] { RunningProgram::press(navigatorOf(Info_prod, "DBNavigator2"), DbNavigator::Insert); },
         "Ce lot est vide : inscrivez son cadastre, son numéro de lot et sa municipalité avant de l'enregistrer."},
        {"owner without a name", "DBNavigator1", DataModule1->wwInf_prod,
         [] {
             RunningProgram::press(navigatorOf(Info_prod, "DBNavigator1"), DbNavigator::Edit);
             RunningProgram::retype(RunningProgram::control<QLineEdit>(Info_prod, "E_2"), "");
         },
         "Vous devez inscrire un nom !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.messages.shown.clear();
        c.start();
        ASSERT_TRUE(c.record->isEditing());
        RunningProgram::press(navigatorOf(Info_prod, c.navigator), DbNavigator::Post);
        EXPECT_EQ(p.messages.shown, QStringList{c.refusal});
        EXPECT_TRUE(c.record->isEditing());
        EXPECT_TRUE(unlocked(p).isEmpty()) << unlocked(p).join(", ").toStdString();
        RunningProgram::press(navigatorOf(Info_prod, c.navigator), DbNavigator::Cancel);
        settle();
        EXPECT_FALSE(c.record->isEditing());
        EXPECT_EQ(unlocked(p).size(), 8) << unlocked(p).join(", ").toStdString();
        EXPECT_EQ(ownerCommandsAvailable().size(), 4);
    }
}

// "Épur. complète" commits on its own: unavailable while the stand is edited, and its "Épuration
// terminée !!" said only when stands were destroyed.
TEST_P(EditModeJourney, ThePurgeWaitsForTheStandsEditAndSaysWhatItDid)
{
    RunningProgram& p = program();
    const QString lot = "DNPOEHIRYJ";
    const QString stands = "SELECT COUNT(*) FROM Inf_peup WHERE ID_PROP = :l";
    ASSERT_GT(p.value(stands, {{"l", lot}}).toInt(), 0);
    openStand(p, Stand);
    auto* purge = RunningProgram::control<QToolButton>(Info_peup, "Button_epur");
    ASSERT_TRUE(purge);
    typeHeight();
    EXPECT_FALSE(purge->isEnabled()) << "the purge would be undone by the stand's Cancel";
    RunningProgram::press(navigatorOf(Info_peup, "DBNavigator1"), DbNavigator::Cancel);
    ASSERT_TRUE(purge->isEnabled());

    p.messages.answers = {Messages::Answer::Yes};
    QTest::mouseClick(purge, Qt::LeftButton);
    settle();
    EXPECT_EQ(p.messages.asked, QStringList{"Voulez-vous réellement détruire tous les peuplements et leurs travaux ?"});
    EXPECT_EQ(p.messages.shown, QStringList{"Épuration terminée !!"});
    EXPECT_EQ(p.readElsewhere(stands, {{"l", lot}}), "0") << "the purge is committed";

    // Nothing left: said so, and no "done".
    p.messages.asked.clear();
    p.messages.shown.clear();
    QTest::mouseClick(purge, Qt::LeftButton);
    settle();
    EXPECT_TRUE(p.messages.asked.isEmpty());
    EXPECT_EQ(p.messages.shown, QStringList{"Aucun peuplement à détruire : ce lot n'en a aucun."});
}

// A sent prescription refuses ▲; its grids cannot be typed in either. An unsent one's works grid
// writes only within its edit: without ▲ a double-click on "Unité" opens no editor.
TEST_P(EditModeJourney, APrescriptionsWorksGridIsTypedInOnlyWithinItsEdit)
{
    RunningProgram& p = program();
    const QString number = "0403715230002";
    const QString area = "SELECT SUPERF_P FROM Banque_t WHERE NO_PRESC = :n ORDER BY NO_LIGNE";
    const QVariantMap key{{"n", number}};
    const QString before = p.readElsewhere(area, key);
    // The sheet is built when first shown.
    p.openPrescription("0001", "DNPOEHIRYJ", number);
    auto* works = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1");
    auto* navigator = navigatorOf(Info_pres, "DBNavigator1");
    ASSERT_TRUE(works && navigator);
    // Double-clicks the "Unité" cell of the first line and types 5, Return: whether an editor
    // opened for the typing.
    const auto typeFive = [&] {
        const QModelIndex cell = works->model()->index(0, 2);
        RunningProgram::clickCell(works, 0, 2);
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseDClick(works->viewport(), Qt::LeftButton, Qt::NoModifier, works->visualRect(cell).center());
        settle();
        QWidget* focused = QApplication::focusWidget();
        const bool editor = qobject_cast<QLineEdit*>(focused) && works->isAncestorOf(focused);
        QTest::keyClicks(focused ? focused : works, "5");
        QTest::keyClick(focused ? focused : works, Qt::Key_Return);
        settle();
        return editor;
    };

    struct Case {
        const char* name;
        const char* sent;
        QStringList refusal;
    };
    for (const Case& c : {Case{"sent", "12", {"Enregistrement vérouillé !!!"}}, Case{"not sent", "", {}}}) {
        SCOPED_TRACE(c.name);
        p.exec("UPDATE Inf_pres SET NO_ENVOI = :e WHERE NO_PRESC = :n", {{"e", c.sent}, {"n", number}});
        p.openPrescription("0001", "DNPOEHIRYJ", number);
        ASSERT_EQ(p.shownSheet(), Info_pres);
        p.messages.shown.clear();
        RunningProgram::press(navigator, DbNavigator::Edit);
        EXPECT_EQ(p.messages.shown, c.refusal);
        if (DataModule1->Inf_pres->isEditing()) RunningProgram::press(navigator, DbNavigator::Cancel);
        ASSERT_FALSE(DataModule1->Inf_pres->isEditing());
        EXPECT_FALSE(typeFive()) << "an editor opened outside the prescription's edit";
        EXPECT_FALSE(DataModule1->Banque_t->isEditing());
        if (QTreeWidgetItem* other = p.node("C", "0403715230001")) p.click(other);
        EXPECT_EQ(p.readElsewhere(area, key), before);
    }
    // Within the edit the same steps type the area.
    p.openPrescription("0001", "DNPOEHIRYJ", number);
    RunningProgram::press(navigator, DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->Inf_pres->isEditing());
    EXPECT_TRUE(typeFive());
    RunningProgram::press(navigator, DbNavigator::Cancel);
    EXPECT_EQ(p.readElsewhere(area, key), before);
}

// "Impr." right after a new prescription's save prints it as stored (its number, its works), and
// the sheet still shows it.
TEST_P(EditModeJourney, ANewPrescriptionPrintsAsStoredRightAfterItsSave)
{
    RunningProgram& p = program();
    p.openLot("0001", "DNPOEHIRYJ");
    QTreeWidgetItem* folder = p.child(p.node("L", "DNPOEHIRYJ"), "Prescriptions");
    ASSERT_TRUE(folder);
    p.doubleClick(folder);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    Dataset* presc = DataModule1->Inf_pres;
    ASSERT_EQ(presc->state(), Dataset::State::Insert);
    const QString number = presc->value("NO_PRESC").toString();
    auto* works = RunningProgram::control<DbGrid>(Info_pres, "wwDBGrid1");
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Insert);
    RunningProgram::typeInCell(works, 0, 0, "PMEC");
    RunningProgram::typeInCell(works, 0, 2, "2");
    Global_v::Valid_sigga_actif = false;
    RunningProgram::press(navigatorOf(Info_pres, "DBNavigator1"), DbNavigator::Post);
    ASSERT_FALSE(presc->isEditing()) << shown(p).toStdString();
    ASSERT_EQ(p.value("SELECT COUNT(*) FROM Banque_t WHERE NO_PRESC = :n", {{"n", number}}).toInt(), 1);

    PrescriptionSources printed;
    int prints = 0;
    Info_pres->printPrescription = [&](int) {
        printed = SheetPrints::printedPrescriptionSources(*DataModule1);
        ++prints;
    };
    QTest::mouseClick(RunningProgram::control<QToolButton>(Info_pres, "SpeedButton12"), Qt::LeftButton);
    settle();
    ASSERT_EQ(prints, 1) << shown(p).toStdString();
    EXPECT_EQ(printed.prescription.text("NO_PRESC"), number);
    EXPECT_FALSE(printed.prescription.text("DATE_PRESC").isEmpty());
    ASSERT_EQ(printed.works.size(), 1);
    EXPECT_EQ(printed.works.first().text("CODE_INT"), "001");
    EXPECT_EQ(RunningProgram::control<QLineEdit>(Info_pres, "DBText1")->text().trimmed(), number) << "the sheet went blank";
}

ON_BOTH_ENGINES(EditModeJourney);
