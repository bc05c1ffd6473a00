// The remarks and visits typed for an owner or a lot being added are stored under the keys the
// record is saved with, whatever was typed first: another workstation reads them under those
// keys, and the sheet shows them again after the ✔ and when the record is chosen again.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class NewRecordPartsJourney : public ProgramTest {};

using P = RunningProgram;

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }
QTabWidget* pages() { return P::control<QTabWidget>(Info_prod, "TabbedNotebook1"); }
QPlainTextEdit* remarksBox() { return P::control<QPlainTextEdit>(Info_prod, "Memo1"); }

// The general remarks typed at the end of the box, then saved with "Sauvegarder" or not.
void typeRemarks(const QString& text, bool ownButton)
{
    P::chooseTab(pages(), "Remarques");
    QPlainTextEdit* box = remarksBox();
    ASSERT_TRUE(box);
    ASSERT_FALSE(box->isReadOnly());
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, text);
    if (ownButton) QTest::mouseClick(P::control<QToolButton>(Info_prod, "Button_sauve"), Qt::LeftButton);
    settle();
}

const QString Remarks = "SELECT NO_ACT, NO_PROP FROM Mem_prop WHERE MEMO_GEN LIKE :t";
const QString Keyless = "SELECT COUNT(*) FROM Mem_prop WHERE COALESCE(TRIM(NO_ACT), '') = ''";

} // namespace

// ⚲, owner "+", a name, its remarks typed (saved with their button or not), ✔: stored under the
// owner's number, shown again on its remarks page, then once the owner is chosen again.
TEST_P(NewRecordPartsJourney, ANewOwnersRemarksAreStoredUnderItsNumber)
{
    RunningProgram& p = program();
    for (const bool ownButton : {false, true}) {
        SCOPED_TRACE(ownButton ? "Sauvegarder" : "typed only");
        const QString text = ownButton ? "Boise herite, saved" : "Boise herite, typed";
        p.openOwner("0002");
        P::press(P::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Insert);
        ASSERT_EQ(DataModule1->wwInf_prod->state(), Dataset::State::Insert) << shown(p).toStdString();
        P::retype(P::control<QLineEdit>(Info_prod, "E_2"), ownButton ? "Cliente Deux" : "Cliente Une");
        typeRemarks(text, ownButton);
        P::press(P::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Post);
        ASSERT_FALSE(DataModule1->wwInf_prod->isEditing()) << shown(p).toStdString();
        const QString owner = DataModule1->wwInf_prod->value("NO_ACT").toString();

        EXPECT_EQ(p.readElsewhere(Remarks, {{"t", text}}), owner + "|");
        EXPECT_EQ(p.readElsewhere(Keyless), "0");
        P::chooseTab(pages(), "Remarques");
        EXPECT_EQ(remarksBox()->toPlainText(), text) << "shown again after the ✔";
        p.openOwner("0002");
        p.openOwner(owner);
        P::chooseTab(pages(), "Gestion des lots");
        P::chooseTab(pages(), "Remarques");
        EXPECT_EQ(remarksBox()->toPlainText(), text) << "shown again when the owner is chosen again";
    }
}

// A lot "+" on an owner's sheet; its remarks and a visit typed, its property number typed before
// them, after them or not at all (the Save gives it "99"); the lot's ✔. The remarks and the visit
// are the lot's: stored under its owner and property numbers, the remarks shown again.
TEST_P(NewRecordPartsJourney, ANewLotsRemarksAndVisitsTakeItsKeysWhateverTheOrderOfTyping)
{
    RunningProgram& p = program();
    struct Case {
        const char* name;
        const char* before;  // the property number typed before the remarks and the visit
        const char* after;   // … or after them
        const char* stored;
        const char* lot;
        bool ownButton;
    };
    for (const Case c : {Case{"number first", "47", "", "47", "L-71", false}, Case{"number last", "", "48", "48", "L-72", true},
                         Case{"no number", "", "", "99", "L-73", false}}) {
        SCOPED_TRACE(c.name);
        const QString text = QString("Erabliere du lot ") + c.lot;
        p.openOwner("0002");
        P::chooseTab(pages(), "Gestion des lots");
        auto* lots = P::control<DbNavigator>(Info_prod, "DBNavigator2");
        P::press(lots, DbNavigator::Insert);
        ASSERT_EQ(DataModule1->wwInf_prop->state(), Dataset::State::Insert) << shown(p).toStdString();
        const QString idProp = DataModule1->wwInf_prop->value("ID_PROP").toString();
        P::retype(P::control<QLineEdit>(Info_prod, "E_33"), c.lot);
        if (*c.before) P::retype(P::control<QLineEdit>(Info_prod, "E_30"), c.before);
        typeRemarks(text, c.ownButton);
        saveAVisit(p);
        if (*c.after) P::retype(P::control<QLineEdit>(Info_prod, "E_30"), c.after);
        P::press(lots, DbNavigator::Post);
        ASSERT_FALSE(DataModule1->wwInf_prop->isEditing()) << shown(p).toStdString();

        EXPECT_EQ(p.readElsewhere(Remarks, {{"t", text}}), QString("0002|") + c.stored);
        EXPECT_EQ(p.readElsewhere("SELECT NO_PROP FROM Suivie_p WHERE ID_PROP = :l", {{"l", idProp}}), c.stored);
        EXPECT_EQ(p.readElsewhere(Keyless), "0");
        P::chooseTab(pages(), "Remarques");
        EXPECT_EQ(remarksBox()->toPlainText(), text) << "shown again after the ✔";
        // Another owner, then this one again and the new lot chosen in its list of lots (the tree lists
        // only lots with a municipality).
        p.openOwner("0001");
        p.openOwner("0002");
        P::chooseTab(pages(), "Gestion des lots");
        auto* list = P::control<QTableView>(Info_prod, "wwDBGrid1");
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (DataModule1->wwInf_prop->valueAt(r, DataModule1->wwInf_prop->fieldIndex("ID_PROP")).toString() == idProp) row = r;
        ASSERT_GE(row, 0) << "the new lot is not listed";
        P::clickCell(list, row, 4);
        ASSERT_EQ(DataModule1->wwInf_prop->value("ID_PROP").toString(), idProp);
        P::chooseTab(pages(), "Remarques");
        EXPECT_EQ(remarksBox()->toPlainText(), text) << "shown again when the lot is chosen again";
    }
}

// A new owner's remarks typed and saved with it (no lot: no property number), then its first lot
// added: the remarks are that lot's, shown on its remarks page and stored under its keys. A lot
// added to an owner that has lots leaves the remarks of its other lots as they are.
TEST_P(NewRecordPartsJourney, ANewOwnersRemarksGoWithItsFirstLot)
{
    RunningProgram& p = program();
    const QString text = "Plantation de 1998";
    p.openOwner("0002");
    P::press(P::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Insert);
    ASSERT_EQ(DataModule1->wwInf_prod->state(), Dataset::State::Insert) << shown(p).toStdString();
    P::retype(P::control<QLineEdit>(Info_prod, "E_2"), "Cliente Trois");
    typeRemarks(text, false);
    P::press(P::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwInf_prod->isEditing()) << shown(p).toStdString();
    const QString owner = DataModule1->wwInf_prod->value("NO_ACT").toString();
    ASSERT_EQ(p.readElsewhere(Remarks, {{"t", text}}), owner + "|");

    const QString others = "SELECT NO_ACT || '|' || NO_PROP || '|' || COALESCE(MEMO_GEN, '') FROM Mem_prop "
                           "WHERE NO_ACT <> :o ORDER BY ID";
    const QString before = p.readElsewhere(others, {{"o", owner}});
    for (const auto& [who, number] : {std::pair{owner, QString("01")}, std::pair{QString("0002"), QString("46")}}) {
        SCOPED_TRACE(who.toStdString());
        p.openOwner(who);
        P::chooseTab(pages(), "Gestion des lots");
        auto* lots = P::control<DbNavigator>(Info_prod, "DBNavigator2");
        P::press(lots, DbNavigator::Insert);
        ASSERT_EQ(DataModule1->wwInf_prop->state(), Dataset::State::Insert) << shown(p).toStdString();
        P::retype(P::control<QLineEdit>(Info_prod, "E_33"), "L-80");
        P::retype(P::control<QLineEdit>(Info_prod, "E_30"), number);
        P::press(lots, DbNavigator::Post);
        ASSERT_FALSE(DataModule1->wwInf_prop->isEditing()) << shown(p).toStdString();
        EXPECT_EQ(p.readElsewhere(Remarks, {{"t", text}}), owner + "|01");
        EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM Mem_prop WHERE COALESCE(TRIM(NO_PROP), '') = ''"), "0");
        EXPECT_EQ(p.readElsewhere(others, {{"o", owner}}), before) << "the other owners' remarks stay as they are";
    }
    p.openOwner(owner);
    P::chooseTab(pages(), "Gestion des lots");
    P::chooseTab(pages(), "Remarques");
    EXPECT_EQ(remarksBox()->toPlainText(), text) << "shown on the first lot's remarks page";
}

// A new owner's remarks saved with it, then its first lot added: during the lot's insert its
// remarks page shows the owner's remarks, the user types on after them, and the lot's ✔ stores one
// remarks row under the lot's keys holding both, which the page shows after the ✔ and once the
// owner is chosen again. The lot's ✘ leaves the owner's remarks as they were.
TEST_P(NewRecordPartsJourney, AFirstLotsRemarksAreItsOwnersTypedOnInOneRow)
{
    RunningProgram& p = program();
    const QString ownerText = "Boise herite de son pere.", lotText = " Drainage a refaire.";
    p.openOwner("0002");
    P::press(P::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Insert);
    P::retype(P::control<QLineEdit>(Info_prod, "E_2"), "Cliente Quatre");
    typeRemarks(ownerText, true);
    P::press(P::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwInf_prod->isEditing()) << shown(p).toStdString();
    const QString owner = DataModule1->wwInf_prod->value("NO_ACT").toString();
    const QVariantMap key{{"o", owner}};
    const QString rows = "SELECT COALESCE(NO_PROP, '') || '|' || COALESCE(MEMO_GEN, '') FROM Mem_prop WHERE NO_ACT = :o ORDER BY ID";
    ASSERT_EQ(p.readElsewhere(rows, key), "|" + ownerText);

    auto* lots = P::control<DbNavigator>(Info_prod, "DBNavigator2");
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "lot saved" : "lot dropped");
        P::chooseTab(pages(), "Gestion des lots");
        P::press(lots, DbNavigator::Insert);
        ASSERT_EQ(DataModule1->wwInf_prop->state(), Dataset::State::Insert) << shown(p).toStdString();
        P::retype(P::control<QLineEdit>(Info_prod, "E_33"), "L-81");
        P::retype(P::control<QLineEdit>(Info_prod, "E_30"), "01");
        P::chooseTab(pages(), "Remarques");
        EXPECT_EQ(remarksBox()->toPlainText(), ownerText) << "the remarks the lot is to hold";
        typeRemarks(lotText, true);
        P::chooseTab(pages(), "Gestion des lots");
        P::press(lots, save ? DbNavigator::Post : DbNavigator::Cancel);
        ASSERT_FALSE(DataModule1->wwInf_prop->isEditing()) << shown(p).toStdString();
        EXPECT_EQ(p.readElsewhere(rows, key), save ? "01|" + ownerText + lotText : "|" + ownerText);
    }
    P::chooseTab(pages(), "Remarques");
    EXPECT_EQ(remarksBox()->toPlainText(), ownerText + lotText) << "after the ✔";
    p.openOwner("0002");
    p.openOwner(owner);
    P::chooseTab(pages(), "Gestion des lots");
    P::chooseTab(pages(), "Remarques");
    EXPECT_EQ(remarksBox()->toPlainText(), ownerText + lotText) << "the owner chosen again";
}

// A visit added to a lot that is stored carries the lot's property number, as the visits of the
// demonstration do.
TEST_P(NewRecordPartsJourney, ANewVisitCarriesItsLotsPropertyNumber)
{
    RunningProgram& p = program();
    const QVariantMap lot{{"l", "QIVANL440V"}};
    const QString number = p.readElsewhere("SELECT NO_PROP FROM Inf_prop WHERE ID_PROP = :l", lot);
    ASSERT_FALSE(number.isEmpty());
    p.openLot("0004", "QIVANL440V");
    P::chooseTab(pages(), "Gestion des lots");
    P::press(P::control<DbNavigator>(Info_prod, "DBNavigator2"), DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->wwInf_prop->isEditing());
    saveAVisit(p);
    P::press(P::control<DbNavigator>(Info_prod, "DBNavigator2"), DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwInf_prop->isEditing()) << shown(p).toStdString();
    EXPECT_EQ(p.readElsewhere("SELECT DISTINCT NO_PROP FROM Suivie_p WHERE ID_PROP = :l", lot), number);
}

ON_BOTH_ENGINES(NewRecordPartsJourney);
