// A lot edited on the owner sheet while its owner is edited too, whichever began first: each
// record's ✔ and ✘ take its own changes only. A call saved with the calls' own ✔ is the owner's
// (its ✔ stores it, its ✘ drops it, the lot's ✔ and ✘ leave it pending); a visit saved with the
// visits' own ✔ and the lot's boxes are the lot's (its ✔ stores them for good, the owner's ✘ leaves
// them). A ✘ that drops what the screen said saved asks first; one that drops nothing saved does not.
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_prod.h"
#include "shell/EditLockHints.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class NestedRecordsJourney : public ProgramTest {};

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }

const QString Owner = "0001", Lot = "DNPOEHIRYJ";
const QString OwnersCall = "SELECT COUNT(*) FROM Inf_appel WHERE NO_ACT = :a AND DESCRIPTIO = 'Rappeler pour la visite'";
const QString LotsVisit = "SELECT COUNT(*) FROM Suivie_p WHERE ID_PROP = :l AND PEUPL_VIS = 'P1, P2'";
const QString Altitude = "SELECT ALTITUDE FROM Inf_prop WHERE ID_PROP = :l";
const QVariantMap OwnerKey{{"a", Owner}}, LotKey{{"l", Lot}};

DbNavigator* ownerNavigator() { return RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1"); }
DbNavigator* lotNavigator() { return RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator2"); }
QTabWidget* pages() { return RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"); }
int callsShown() { return RunningProgram::control<QTableView>(Info_prod, "wwDBGrid9")->model()->rowCount(); }

// The owner's lot shown on its "Gestion des lots" page.
void openLot(RunningProgram& p)
{
    p.openLot(Owner, Lot);
    ASSERT_EQ(p.shownSheet(), Info_prod);
    RunningProgram::chooseTab(pages(), "Gestion des lots");
    ASSERT_EQ(DataModule1->wwInf_prop->value("ID_PROP").toString(), Lot);
}

void editOwner()
{
    RunningProgram::press(ownerNavigator(), DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->wwInf_prod->isEditing());
}

void editLot()
{
    RunningProgram::chooseTab(pages(), "Gestion des lots");
    RunningProgram::press(lotNavigator(), DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->wwInf_prop->isEditing());
}

// ✔ or ✘ of the lot, from its page.
void endLot(DbNavigator::Button button)
{
    RunningProgram::chooseTab(pages(), "Gestion des lots");
    RunningProgram::press(lotNavigator(), button);
}

} // namespace

// Owner ▲, lot ▲, a call and a visit saved with their grids' ✔: the lot's ✘ asks (its visit would
// go), drops the visit and leaves the owner's call pending; the owner's ✔ stores the call alone.
TEST_P(NestedRecordsJourney, TheLotsCancelWithinTheOwnersEditLeavesTheOwnersCallToTheOwner)
{
    RunningProgram& p = program();
    openLot(p);
    editOwner();
    editLot();
    saveACall(p);
    saveAVisit(p);
    EXPECT_EQ(p.readElsewhere(OwnersCall, OwnerKey), "0");
    EXPECT_EQ(p.readElsewhere(LotsVisit, LotKey), "0");

    p.messages.answers = {Messages::Answer::Yes};
    endLot(DbNavigator::Cancel);
    EXPECT_EQ(p.messages.asked, QStringList{"Annuler les modifications ?"}) << "the saved visit dropped unasked";
    EXPECT_FALSE(DataModule1->wwInf_prop->isEditing());
    EXPECT_TRUE(DataModule1->wwInf_prod->isEditing()) << "the owner's edit goes on";
    EXPECT_EQ(DataModule1->wwSuivie_p->recordCount(), 0) << "the lot's visit went with the lot's ✘";
    EXPECT_EQ(callsShown(), 1) << "the owner's call stays";
    EXPECT_EQ(p.readElsewhere(OwnersCall, OwnerKey), "0") << "still the owner's, pending";

    p.messages.asked.clear();
    RunningProgram::press(ownerNavigator(), DbNavigator::Post);
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing()) << shown(p).toStdString();
    EXPECT_EQ(p.readElsewhere(OwnersCall, OwnerKey), "1");
    EXPECT_EQ(p.readElsewhere(LotsVisit, LotKey), "0");
    EXPECT_TRUE(p.messages.asked.isEmpty());
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

// Lot ▲, then owner ▲, a call saved with its grid's ✔: the lot's ✔ leaves the call pending; the
// owner's ✘ asks, then drops it.
TEST_P(NestedRecordsJourney, TheLotsSaveWithinTheOwnersEditDoesNotStoreTheOwnersCall)
{
    RunningProgram& p = program();
    openLot(p);
    editLot();
    editOwner();
    saveACall(p);
    ASSERT_EQ(callsShown(), 1);

    endLot(DbNavigator::Post);
    EXPECT_FALSE(DataModule1->wwInf_prop->isEditing()) << shown(p).toStdString();
    EXPECT_TRUE(DataModule1->wwInf_prod->isEditing());
    EXPECT_EQ(p.readElsewhere(OwnersCall, OwnerKey), "0") << "the lot's ✔ stored the owner's call";
    EXPECT_EQ(callsShown(), 1);

    p.messages.answers = {Messages::Answer::Yes};
    RunningProgram::press(ownerNavigator(), DbNavigator::Cancel);
    EXPECT_EQ(p.messages.asked, QStringList{"Annuler les modifications ?"}) << "the saved call dropped unasked";
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing());
    EXPECT_EQ(p.readElsewhere(OwnersCall, OwnerKey), "0");
    EXPECT_EQ(callsShown(), 0);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

// Owner ▲, lot ▲, Altitude 407 → 999, lot ✔ (stored), owner ✘: 999 stays, in the database and on
// the sheet, and the owner's ✘ asks nothing (it drops nothing the screen said saved).
TEST_P(NestedRecordsJourney, WhatTheLotsSaveStoredStaysAfterTheOwnersCancel)
{
    RunningProgram& p = program();
    openLot(p);
    ASSERT_EQ(p.readElsewhere(Altitude, LotKey), "407");
    editOwner();
    editLot();
    RunningProgram::retype(RunningProgram::control<QLineEdit>(Info_prod, "E_45"), "999");
    endLot(DbNavigator::Post);
    EXPECT_FALSE(DataModule1->wwInf_prop->isEditing()) << shown(p).toStdString();
    EXPECT_EQ(p.readElsewhere(Altitude, LotKey), "999");

    RunningProgram::press(ownerNavigator(), DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing());
    EXPECT_TRUE(p.messages.asked.isEmpty()) << p.messages.asked.join(" | ").toStdString();
    EXPECT_EQ(p.readElsewhere(Altitude, LotKey), "999");
    RunningProgram::chooseTab(pages(), "Gestion des lots");
    EXPECT_EQ(RunningProgram::control<QLineEdit>(Info_prod, "E_45")->text(), "999");
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

// A lot typed in the owner's list of lots (its number changed, or a new lot's number typed) is not
// saved by leaving its row: a click on another lot and Down are refused, saying why, and another
// workstation reads nothing. The ✘ that ends it (the owner's for a lot typed within the owner's
// edit, the lot's own for a new one) drops it and closes its cell: the next key starts an edit.
TEST_P(NestedRecordsJourney, ALotTypedInTheListIsNotSavedByLeavingItsRow)
{
    RunningProgram& p = program();
    openLot(p);
    auto* list = RunningProgram::control<DbGrid>(Info_prod, "wwDBGrid1");
    ASSERT_TRUE(list);
    const int column = 4;  // "Lot"
    const QString lots = "SELECT LOT FROM Inf_prop WHERE NO_ACT = :a ORDER BY NO_PROP, LOT";
    const QString before = p.readElsewhere(lots, OwnerKey);
    const auto openCells = [list] {
        int open = 0;
        for (QWidget* cell : list->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            open += cell->isVisible();
        return open;
    };
    for (const bool newLot : {false, true}) {
        SCOPED_TRACE(newLot ? "a new lot, \"+\" on its page" : "a lot typed within its owner's edit");
        RunningProgram::chooseTab(pages(), "Gestion des lots");
        if (newLot) {
            RunningProgram::press(lotNavigator(), DbNavigator::Insert);
            ASSERT_EQ(DataModule1->wwInf_prop->state(), Dataset::State::Insert) << shown(p).toStdString();
        } else {
            editOwner();
        }
        RunningProgram::chooseTab(pages(), "Liste des lots");
        ASSERT_GE(list->model()->rowCount(), 2);
        const int row = newLot ? DataModule1->wwInf_prop->recNo() : 0;
        const int other = row == 0 ? 1 : 0;
        RunningProgram::clickCell(list, row, column);
        QTest::keyClicks(list, newLot ? "NEWL" : "7");
        EditScenes::settle();
        ASSERT_TRUE(DataModule1->wwInf_prop->isEditing()) << shown(p).toStdString();
        ASSERT_EQ(openCells(), 1) << "the key opened the cell";
        for (const bool byKey : {true, false}) {
            p.messages.shown.clear();
            if (byKey) RunningProgram::key(QApplication::focusWidget(), Qt::Key_Down);
            else RunningProgram::clickCell(list, other, column);
            EXPECT_TRUE(DataModule1->wwInf_prop->isEditing()) << (byKey ? "Down" : "a click on another lot");
            EXPECT_EQ(DataModule1->wwInf_prop->recNo(), row);
            ASSERT_EQ(p.messages.shown.size(), 1);
            EXPECT_TRUE(p.messages.shown.first().startsWith(EditLockHints::reason())) << shown(p).toStdString();
            EXPECT_EQ(p.readElsewhere(lots, OwnerKey), before) << "nothing written";
        }
        // The cell typed in again, left open.
        QTest::keyClick(list, Qt::Key_9);
        EditScenes::settle();
        EXPECT_EQ(openCells(), 1);
        p.messages.shown.clear();
        p.messages.answers = {Messages::Answer::Yes};
        if (newLot) {
            RunningProgram::chooseTab(pages(), "Gestion des lots");
            RunningProgram::press(lotNavigator(), DbNavigator::Cancel);
            RunningProgram::chooseTab(pages(), "Liste des lots");
        } else {
            RunningProgram::press(ownerNavigator(), DbNavigator::Cancel);
        }
        EXPECT_FALSE(DataModule1->wwInf_prop->isEditing());
        EXPECT_FALSE(DataModule1->wwInf_prod->isEditing());
        EXPECT_EQ(openCells(), 0) << "the ✘ closed the cell";
        EXPECT_EQ(p.readElsewhere(lots, OwnerKey), before);
        EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM Inf_prop WHERE LOT = 'NEWL'"), "0");
        EXPECT_EQ(list->model()->rowCount(), before.count('\n') + 1);
    }
    // Outside any edit a key in the list starts the lot's edit, as ▲ does.
    RunningProgram::clickCell(list, 0, column);
    QTest::keyClick(list, Qt::Key_8);
    EditScenes::settle();
    EXPECT_TRUE(DataModule1->wwInf_prop->isEditing()) << shown(p).toStdString();
    RunningProgram::chooseTab(pages(), "Gestion des lots");
    p.messages.answers = {Messages::Answer::Yes};
    RunningProgram::press(lotNavigator(), DbNavigator::Cancel);
    EXPECT_EQ(p.readElsewhere(lots, OwnerKey), before);
}

ON_BOTH_ENGINES(NestedRecordsJourney);
