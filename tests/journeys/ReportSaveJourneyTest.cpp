// A report's ✔ stores only complete works lines, and nothing but its ✔ stores what its edit holds:
// a line with only its area typed is refused by name and kept for its work; "D" waits for the
// edit's end, and then duplicates the report as stored, the tree showing the copy.
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"

using namespace EditScenes;

namespace {

class ReportSaveJourney : public ProgramTest {};

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }

} // namespace

// A line appended and given only its area ("Unité"): the ✔ refuses it, naming it, and stores
// nothing; the line keeps its area; its work chosen, the ✔ stores both lines.
TEST_P(ReportSaveJourney, ALineWithOnlyItsAreaIsRefusedByNameAndKeptForItsWork)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    openReport(p);
    const QString before = p.readElsewhere(ReportLines, key);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    RunningProgram::press(navigator, DbNavigator::Edit);
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    ASSERT_EQ(works->model()->rowCount(), 2);
    RunningProgram::typeInCell(works, 1, 3, "2.5");
    p.messages.shown.clear();
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_EQ(shown(p), "La ligne 2 des travaux exécutés (Unité 2.5) n'a pas de travail : choisissez-le dans la colonne "
                        "« Act. », ou videz la ligne. Rien n'a été enregistré.");
    EXPECT_TRUE(DataModule1->Inf_rap->isEditing());
    EXPECT_EQ(p.readElsewhere(ReportLines, key), before);
    ASSERT_EQ(works->model()->rowCount(), 2);
    EXPECT_EQ(works->model()->index(1, 3).data().toString(), "2.5");

    RunningProgram::typeInCell(works, 1, 0, "PMEC");
    p.messages.shown.clear();
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing()) << shown(p).toStdString();
    EXPECT_EQ(p.readElsewhere(ReportLines, key), before + "\nPMEC|2.5|PE|600");
}

// "D" is unavailable while the report is edited: what is typed is neither saved nor lost, and the
// tree keeps the report. After the edit, "D" copies the report as stored; the sheet and the tree
// show the copy.
TEST_P(ReportSaveJourney, TheDuplicateWaitsForTheEditsEndAndTheTreeShowsTheCopy)
{
    RunningProgram& p = program();
    const QVariantMap key{{"n", ReportPresc}};
    openReport(p);
    const QString stored = "SELECT NO_RAP, EXECUTANT FROM Inf_rap WHERE NO_PRESC = :n ORDER BY NO_RAP";
    const QString before = p.readElsewhere(stored, key);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* duplicate = RunningProgram::control<QToolButton>(Info_exec, "SpeedButton4");
    auto* number = RunningProgram::control<QLineEdit>(Info_exec, "DBText2");
    ASSERT_TRUE(navigator && duplicate && number);
    ASSERT_TRUE(duplicate->isEnabled());

    RunningProgram::press(navigator, DbNavigator::Edit);
    DataModule1->Inf_rap->field("EXECUTANT").setValue("Équipe Tremblay");
    EXPECT_FALSE(duplicate->isEnabled()) << "the copy would save what is typed without the ✔";
    QTest::mouseClick(duplicate, Qt::LeftButton);
    EditScenes::settle();
    EXPECT_TRUE(p.messages.asked.isEmpty());
    EXPECT_TRUE(DataModule1->Inf_rap->isEditing());
    EXPECT_EQ(DataModule1->Inf_rap->value("EXECUTANT").toString(), "Équipe Tremblay");
    EXPECT_EQ(p.readElsewhere(stored, key), before);
    EXPECT_EQ(p.nodeOf(p.tree()->currentItem())->key, ReportPresc + "-1");

    RunningProgram::press(navigator, DbNavigator::Cancel);
    ASSERT_TRUE(duplicate->isEnabled());
    p.messages.answers = {Messages::Answer::Yes};
    QTest::mouseClick(duplicate, Qt::LeftButton);
    EditScenes::settle();
    EXPECT_EQ(p.messages.asked, QStringList{"Souhaitez-vous vraiment dupliquer ce rapport d'exécution?"});
    EXPECT_EQ(p.readElsewhere("SELECT NO_RAP FROM Inf_rap WHERE NO_PRESC = :n ORDER BY NO_RAP", key), "1\n2");
    EXPECT_EQ(number->text(), "2");
    ASSERT_TRUE(p.tree()->currentItem());
    EXPECT_EQ(p.nodeOf(p.tree()->currentItem())->key, ReportPresc + "-2") << "the tree shows another report than the sheet";
}

ON_BOTH_ENGINES(ReportSaveJourney);
