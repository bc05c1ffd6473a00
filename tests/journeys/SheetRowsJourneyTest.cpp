// Rows typed on a sheet during its record's edit go with the record's ✔, as typed, and only then:
// a visit takes the parcel number of its box whichever is typed first and no reload stores a row
// half-typed; "Calculer les totaux" changes the stand's edit without saving it; the owner's ✔
// stores the call still being typed in its grid.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class SheetRowsJourney : public ProgramTest {};

DbNavigator* navigator(QWidget* sheet, const char* name) { return RunningProgram::control<DbNavigator>(sheet, name); }

void typeText(QPlainTextEdit* box, const QString& text)
{
    box->setFocus();
    QTest::keyClicks(box, text);
}

} // namespace

// Owner 0001 ▲, "Visites" › "Gestion des fiches": the parcel number typed before "+", then "+"
// before the number; each visit saved with its ✔, then the owner's ✔.
TEST_P(SheetRowsJourney, AVisitTakesItsParcelNumberWhicheverIsTypedFirst)
{
    RunningProgram& p = program();
    const QVariantMap lot{{"l", "DNPOEHIRYJ"}};
    const QString visits = "SELECT NO_PARC, REMARQUE FROM Suivie_p WHERE ID_PROP = :l AND REMARQUE LIKE 'Visite%' ORDER BY ID";
    const QString count = "SELECT COUNT(*) FROM Suivie_p WHERE ID_PROP = :l";
    const int before = p.readElsewhere(count, lot).toInt();
    p.openLot("0001", "DNPOEHIRYJ");
    RunningProgram::press(navigator(Info_prod, "DBNavigator1"), DbNavigator::Edit);
    ASSERT_TRUE(DataModule1->wwInf_prod->isEditing());
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Visites");
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook2"), "Gestion des fiches");
    auto* parcel = RunningProgram::control<QLineEdit>(Info_prod, "Mno_parc");
    auto* remark = RunningProgram::control<QPlainTextEdit>(Info_prod, "E_108");
    DbNavigator* visit = navigator(Info_prod, "DBNavigator8");
    ASSERT_TRUE(parcel && remark && visit);

    RunningProgram::retype(parcel, "5");
    RunningProgram::press(visit, DbNavigator::Insert);
    typeText(remark, "Visite cinq");
    RunningProgram::press(visit, DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwSuivie_p->isEditing()) << p.messages.shown.join(" | ").toStdString();

    RunningProgram::press(visit, DbNavigator::Insert);
    RunningProgram::retype(parcel, "7");
    EXPECT_EQ(DataModule1->wwSuivie_p->state(), Dataset::State::Insert) << "the visit being typed stays so";
    typeText(remark, "Visite sept");
    RunningProgram::press(visit, DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwSuivie_p->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(DataModule1->wwSuivie_p->recordCount(), 1) << "the list shows parcel 7's visits";

    EXPECT_EQ(p.readElsewhere(count, lot).toInt(), before) << "nothing stored before the owner's ✔";
    RunningProgram::press(navigator(Info_prod, "DBNavigator1"), DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwInf_prod->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.readElsewhere(visits, lot), "5|Visite cinq\n7|Visite sept");
    EXPECT_EQ(p.readElsewhere(count, lot).toInt(), before + 2) << "no empty visit";
}

// "Calculer les totaux" within a stand's edit: a new stand is not stored and can still be
// cancelled; a stand's totals wait for its ✔.
TEST_P(SheetRowsJourney, TheTotalsChangeTheStandsEditWithoutSavingIt)
{
    RunningProgram& p = program();
    const QVariantMap key{{"s", Stand}};
    const QString totals = "SELECT SE_SURFT, TOT_SURF FROM Inf_peup WHERE ID_PEUP = :s";
    p.exec("UPDATE Inf_peup SET SE_SURFT = NULL, TOT_SURF = NULL WHERE ID_PEUP = :s", key);
    openStand(p, Stand);
    DbNavigator* stand = navigator(Info_peup, "DBNavigator1");
    auto* pages = RunningProgram::control<QTabWidget>(Info_peup, "TabbedNotebook2");
    auto* compute = RunningProgram::control<QToolButton>(Info_peup, "Button_totaux");
    ASSERT_TRUE(stand && pages && compute);
    const QString stands = "SELECT COUNT(*) FROM Inf_peup WHERE ID_PROP = 'DNPOEHIRYJ'";
    const QString standsBefore = p.readElsewhere(stands);

    // A new stand: its inventory typed, the totals computed, then ✘.
    RunningProgram::press(stand, DbNavigator::Insert);
    ASSERT_EQ(DataModule1->Inf_peup->state(), Dataset::State::Insert);
    RunningProgram::chooseTab(pages, "Inventaire");
    RunningProgram::retype(inventoryBox("EPN", 1), "12");
    QTest::mouseClick(compute, Qt::LeftButton);
    EXPECT_EQ(DataModule1->Inf_peup->state(), Dataset::State::Insert) << p.messages.shown.join(" | ").toStdString();
    EXPECT_TRUE(stand->button(DbNavigator::Post)->isEnabled());
    EXPECT_TRUE(stand->button(DbNavigator::Cancel)->isEnabled());
    EXPECT_EQ(p.readElsewhere(stands), standsBefore) << "the new stand is not stored";
    RunningProgram::press(stand, DbNavigator::Cancel);
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(p.readElsewhere(stands), standsBefore);

    // The stand with its spruce: the totals shown within the edit, stored by its ✔.
    openStand(p, Stand);
    RunningProgram::press(stand, DbNavigator::Edit);
    RunningProgram::chooseTab(pages, "Inventaire");
    QTest::mouseClick(compute, Qt::LeftButton);
    EXPECT_TRUE(DataModule1->Inf_peup->isEditing());
    EXPECT_EQ(p.readElsewhere(totals, key), "|");
    const double area = DataModule1->Inf_peup->value("SE_SURFT").toDouble();
    EXPECT_GE(area, 4.6) << "the spruce's basal area counts in the softwoods";
    RunningProgram::press(stand, DbNavigator::Post);
    ASSERT_FALSE(DataModule1->Inf_peup->isEditing()) << p.messages.shown.join(" | ").toStdString();
    const QStringList stored = p.readElsewhere(totals, key).split('|');
    ASSERT_EQ(stored.size(), 2);
    EXPECT_DOUBLE_EQ(stored.at(0).toDouble(), area);
    EXPECT_GE(stored.at(1).toDouble(), area);
}

// A call typed in its grid and left open (no grid ✔, no other row): the owner's ✔ stores it, and
// nothing stays pending on the sheet.
TEST_P(SheetRowsJourney, TheOwnersSaveStoresTheCallStillBeingTyped)
{
    RunningProgram& p = program();
    const QVariantMap key{{"a", "0002"}};
    const QString before = p.readElsewhere(Calls, key);
    p.openOwner("0002");
    DbNavigator* owner = navigator(Info_prod, "DBNavigator1");
    RunningProgram::press(owner, DbNavigator::Edit);
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Appels téléphoniques");
    auto* calls = RunningProgram::control<DbGrid>(Info_prod, "wwDBGrid9");
    RunningProgram::press(navigator(Info_prod, "DBNavigator9"), DbNavigator::Insert);
    const int row = calls->currentIndex().row();
    RunningProgram::typeInCell(calls, row, 0, "2026-12-15");
    RunningProgram::typeInCell(calls, row, 1, "Rappel en cours");
    ASSERT_TRUE(DataModule1->wwinf_appel->isEditing()) << "the call's row is still open";
    RunningProgram::press(owner, DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwInf_prod->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_FALSE(DataModule1->wwinf_appel->isEditing()) << "no call left pending";
    const QString after = p.readElsewhere(Calls, key);
    EXPECT_TRUE(after.contains("2026-12-15|Rappel en cours")) << after.toStdString();
    EXPECT_EQ(after.split('\n').size(), before.isEmpty() ? 1 : before.split('\n').size() + 1);
}

ON_BOTH_ENGINES(SheetRowsJourney);
