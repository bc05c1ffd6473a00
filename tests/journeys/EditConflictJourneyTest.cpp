// A report's edit held for as long as its user types, in the running program, while another
// workstation works on the same database: the other is never kept waiting (on the server no
// session of the program stays in a transaction), and what it changed meanwhile is met at the
// Save, which refuses in French with nothing written and every typed value still on screen; saving
// again keeps them.
#include <QTableView>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class EditConflictJourney : public ProgramTest {};

} // namespace

TEST_P(EditConflictJourney, AnotherWorkstationsChangeIsMetAtTheSaveWithEveryTypedValueKept)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    openReport(p);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    leaveTwoLines(navigator, works);
    ASSERT_TRUE(DataModule1->Inf_rap->isEditing());

    // While the user types: nothing held on the database, the other workstation writes at once.
    if (GetParam() == Engine::Postgres)
        EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                  "AND state LIKE 'idle in transaction%'"),
                  "0");
    const QString other = "UPDATE Banque_f SET SUPERFICIE = 4 WHERE NO_PRESC = :n AND CODE_ACT = 'DMEC'";
    EXPECT_EQ(p.readElsewhere(other, key), "") << "the other workstation is not kept waiting";
    const QString byOther = p.readElsewhere(ReportLines, key);
    ASSERT_TRUE(byOther.startsWith("DMEC|4|")) << byOther.toStdString();

    // The Save meets the other workstation's change of the same line: refused, nothing written.
    RunningProgram::press(navigator, DbNavigator::Post);
    const QString told = p.messages.shown.join(" | ");
    // The line by its work and its report, the column by its caption.
    EXPECT_TRUE(told.contains("ont changé depuis que vous les avez lus") && told.contains("La ligne de travaux DMEC du rapport 1"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("Superficie : « 4 » (la vôtre : « 3.5 »)")) << told.toStdString();
    EXPECT_TRUE(DataModule1->Inf_rap->isEditing()) << "the edit goes on";
    EXPECT_EQ(p.readElsewhere(ReportLines, key), byOther);
    ASSERT_EQ(works->model()->rowCount(), 2);
    EXPECT_EQ(works->model()->index(0, 0).data().toString(), "DMEC");
    EXPECT_EQ(works->model()->index(0, 3).data().toString(), "3.5");
    EXPECT_EQ(works->model()->index(1, 0).data().toString(), "PMEC");
    EXPECT_EQ(works->model()->index(1, 3).data().toString(), "2");

    // Told, the user saves again: the typed values kept, as the works-line rules make them.
    p.messages.shown.clear();
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.readElsewhere(ReportLines, key), "DMEC|3.5|PE|500\nPMEC|2|PE|600");
    EXPECT_EQ(p.readElsewhere(PrescribedStates, key), "DMEC|PE\nPMEC|PE");
}

ON_BOTH_ENGINES(EditConflictJourney);
