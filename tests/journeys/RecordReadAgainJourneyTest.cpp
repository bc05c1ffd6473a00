// A record sheet shows the record as stored when its edit begins and once it is saved: a report
// another workstation deleted is refused at ▲ and the sheet left without it takes no typing (only
// "+" makes a report); an owner saved while another workstation changed one of its other fields
// shows that field as the other workstation left it.
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class RecordReadAgainJourney : public ProgramTest {};

} // namespace

TEST_P(RecordReadAgainJourney, AReportDeletedElsewhereIsRefusedAtItsEditAndNothingCreatesOne)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    const QString reports = "SELECT COUNT(*) FROM Inf_rap WHERE NO_PRESC = :n";
    openReport(p);
    ASSERT_TRUE(p.writeElsewhere({{"DELETE FROM Banque_f WHERE NO_PRESC = :n", key},
                                  {"DELETE FROM Rap_mem WHERE NO_PRESC = :n", key},
                                  {"DELETE FROM Inf_rap WHERE NO_PRESC = :n", key}}));
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    p.messages.shown.clear();
    RunningProgram::press(navigator, DbNavigator::Edit);
    EXPECT_EQ(p.messages.shown, QStringList{"Le rapport 1 de la prescription " + ReportPresc +
                                            " a été supprimé par un autre poste : il ne peut plus être modifié."});
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing());

    // The sheet without a report: a key typed in one of its boxes is refused aloud, and ✔ saves nothing.
    auto* box = RunningProgram::control<QLineEdit>(Info_exec, "E_2");
    ASSERT_TRUE(box);
    p.messages.shown.clear();
    box->setFocus();
    QTest::keyClicks(box, "4");
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing()) << "no report begun without \"+\"";
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_TRUE(p.messages.shown.first().contains("« + »")) << p.messages.shown.first().toStdString();
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_EQ(p.readElsewhere(reports, key), "0");
}

TEST_P(RecordReadAgainJourney, AnOwnerSavedShowsTheFieldAnotherWorkstationChangedMeanwhile)
{
    RunningProgram& p = program();
    const QVariantMap key{{"a", "0002"}};
    p.openOwner("0002");
    auto* navigator = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    auto* office = RunningProgram::control<QLineEdit>(Info_prod, "E_14");
    auto* home = RunningProgram::control<QLineEdit>(Info_prod, "E_13");
    RunningProgram::press(navigator, DbNavigator::Edit);
    RunningProgram::retype(office, "418-555-0101");
    ASSERT_TRUE(p.writeElsewhere({{"UPDATE Inf_prod SET TEL_RES = '418-555-0202' WHERE NO_ACT = :a", key}}));
    p.messages.shown.clear();
    RunningProgram::press(navigator, DbNavigator::Post);
    ASSERT_FALSE(DataModule1->wwInf_prod->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.readElsewhere("SELECT TEL_BUR, TEL_RES FROM Inf_prod WHERE NO_ACT = :a", key), "418-555-0101|418-555-0202");
    EXPECT_EQ(home->text(), "418-555-0202") << "the sheet shows the owner as stored";
    EXPECT_EQ(office->text(), "418-555-0101");
}

ON_BOTH_ENGINES(RecordReadAgainJourney);
