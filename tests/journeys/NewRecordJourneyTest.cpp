// A new record started from a folder of the search tree: the program waits for its Save or
// Cancel as it does for an edit, and a Cancel leaves the sheet on a record of the lot the tree
// points at, never on another owner's.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/StandSheetLayout.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "shell/Global_v.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

using EditScenes::unlocked;

namespace {

class NewRecordJourney : public ProgramTest {};

// Owner 0001's lot with ten stands and two prescriptions; owner 0002's lot and one of its stands.
const QString Owner = "0001", Lot = "DNPOEHIRYJ";
const QString OtherOwner = "0002", OtherLot = "WAPO1TQDX8", OtherStand = "PRIK5CFU8S";

QTreeWidgetItem* folderOf(RunningProgram& p, QTreeWidgetItem* lot, const QString& caption)
{
    for (int i = 0; lot && i < lot->childCount(); ++i)
        if (p.nodeOf(lot->child(i))->key == caption) return lot->child(i);
    return nullptr;
}

QString current(Dataset* ds, const char* field) { return ds->value(QLatin1String(field)).toString().trimmed(); }

} // namespace

TEST_P(NewRecordJourney, ACancelledNewRecordShowsTheTreesLotAndTheInsertLocksAsEditDoes)
{
    RunningProgram& p = program();
    p.typeSearch("LÉVESQUE");
    // Another owner's stand is on the stand sheet first.
    p.openLot(OtherOwner, OtherLot);
    p.click(folderOf(p, p.node("L", OtherLot), "Peuplements"));
    p.click(p.node("M", OtherStand));
    ASSERT_EQ(p.shownSheet(), Info_peup);
    ASSERT_EQ(current(DataModule1->Inf_peup, "ID_PROP"), OtherLot);

    // A new stand from the first owner's lot.
    p.openLot(Owner, Lot);
    p.click(folderOf(p, p.node("L", Lot), "Peuplements"));
    EXPECT_TRUE(Global_v::Cle_courante.isEmpty()) << "a folder is no record to associate";
    const int stands = p.value("SELECT COUNT(*) FROM Inf_peup WHERE ID_PROP = :l", {{"l", Lot}}).toInt();
    // (Tree items are looked up again after each step: the tree is redrawn as it follows.)
    p.doubleClick(folderOf(p, p.node("L", Lot), "Peuplements"));
    ASSERT_EQ(p.shownSheet(), Info_peup);
    ASSERT_EQ(DataModule1->Inf_peup->state(), Dataset::State::Insert);
    EXPECT_EQ(current(DataModule1->Inf_peup, "ID_PROP"), Lot);
    EXPECT_TRUE(unlocked(p).isEmpty()) << unlocked(p).join(", ").toStdString();
    EXPECT_TRUE(F_main->findChild<QAction*>("Rechercherunchampdelaprescription1")->isEnabled());

    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1"), DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(current(DataModule1->Inf_peup, "ID_PROP"), Lot) << "a stand of another lot is shown";
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Inf_peup WHERE ID_PROP = :l", {{"l", Lot}}).toInt(), stands);
    EXPECT_EQ(unlocked(p).size(), 8) << unlocked(p).join(", ").toStdString();

    // A new prescription of the same lot, cancelled: the lot's prescription comes back, not a
    // blank sheet.
    p.click(p.node("L", Lot));
    p.doubleClick(folderOf(p, p.node("L", Lot), "Prescriptions"));
    ASSERT_EQ(p.shownSheet(), Info_pres);
    ASSERT_EQ(DataModule1->Inf_pres->state(), Dataset::State::Insert);
    const QString inserted = current(DataModule1->Inf_pres, "NO_PRESC");
    EXPECT_TRUE(unlocked(p).isEmpty()) << unlocked(p).join(", ").toStdString();
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1"), DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
    const QString shown = RunningProgram::control<QLineEdit>(Info_pres, "DBText1")->text().trimmed();
    EXPECT_TRUE(shown == "0403715230001" || shown == "0403715230002") << shown.toStdString();
    EXPECT_EQ(current(DataModule1->Inf_pres, "ID_PROP"), Lot);
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Inf_pres WHERE NO_PRESC = :n", {{"n", inserted}}).toInt(), 0);
    EXPECT_EQ(unlocked(p).size(), 8) << unlocked(p).join(", ").toStdString();
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

// Escape in a box takes back what was typed there; from a box left as it was it cancels the record,
// asking first when the record holds typed values.
TEST_P(NewRecordJourney, EscapeUndoesTheBoxThenAsksBeforeDroppingTheRecord)
{
    RunningProgram& p = program();
    p.typeSearch("LÉVESQUE");
    p.openLot(Owner, Lot);
    p.click(folderOf(p, p.node("L", Lot), "Peuplements"));
    QTreeWidgetItem* folder = folderOf(p, p.node("L", Lot), "Peuplements");
    ASSERT_TRUE(folder && folder->childCount() > 0);
    QTreeWidgetItem* stand = folder->child(0);
    p.click(stand);
    ASSERT_EQ(p.shownSheet(), Info_peup);
    const QString idPeup = current(DataModule1->Inf_peup, "ID_PEUP");
    const QVariant height = p.value("SELECT HAUT_SAB FROM Inf_inv WHERE ID_PEUP = :s", {{"s", idPeup}});
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1"), DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->Inf_peup->isEditing());
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_peup, "TabbedNotebook2"), "Inventaire");

    // The height typed, then Escape in its box: the box and the row show the former height.
    auto* box = Info_peup->findChild<QLineEdit*>(StandSheetLayout::inventoryEditor("SAB", 1));  // "Hauteur"
    ASSERT_TRUE(box);
    const QString before = box->text();
    box->setFocus();
    QTest::keyClicks(box, "15");
    ASSERT_NE(box->text(), before);
    RunningProgram::key(box, Qt::Key_Escape);
    EXPECT_EQ(box->text(), before);
    EXPECT_TRUE(DataModule1->Inf_peup->isEditing()) << "the stand stays in edit";

    // A value typed in the stand itself, then Escape from a box without typing: the question,
    // answered No, keeps everything.
    auto* name = RunningProgram::control<QLineEdit>(Info_peup, "E_1");
    ASSERT_TRUE(name);
    name->setFocus();
    QTest::keyClicks(name, "9");
    name->clearFocus();
    box->setFocus();
    p.messages.answers = {Messages::Answer::No};
    RunningProgram::key(box, Qt::Key_Escape);
    EXPECT_EQ(p.messages.asked, QStringList{"Annuler les modifications ?"});
    EXPECT_TRUE(DataModule1->Inf_peup->isEditing());
    // Answered Yes: the stand and its inventory as they were.
    p.messages.answers = {Messages::Answer::Yes};
    RunningProgram::key(box, Qt::Key_Escape);
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(p.value("SELECT HAUT_SAB FROM Inf_inv WHERE ID_PEUP = :s", {{"s", idPeup}}), height);
}

ON_BOTH_ENGINES(NewRecordJourney);
