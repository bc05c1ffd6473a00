// A technician reports executed works in the running program: a new report started from the tree,
// a works line entered in its grid from the prescription's works, its rates and reductions changed,
// the report saved; the line's amounts follow the works-line rules and the tree shows the report.
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/TInfo_exec.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"

namespace {

class ReportJourney : public ProgramTest {};

// Owner 0003's lot and its prescription without a report: VMAR and EPCR lines (PAMV-AR).
const QString Owner = "0003", Lot = "M0GQZB6KRS", Prescription = "1203612230001";

} // namespace

TEST_P(ReportJourney, ANewReportsLineTakesItsRatesAndItsAmountsFollowTheRules)
{
    RunningProgram& p = program();
    QTreeWidgetItem* prescription = p.openPrescription(Owner, Lot, Prescription);
    ASSERT_TRUE(prescription);
    // The prescription's "Rapports" folder, double-clicked: a new report on the report sheet.
    QTreeWidgetItem* reports = nullptr;
    for (int i = 0; i < prescription->childCount(); ++i)
        if (TreeNode* n = p.nodeOf(prescription->child(i)); n && n->key == "Rapports") reports = prescription->child(i);
    ASSERT_TRUE(reports);
    p.doubleClick(reports);
    ASSERT_EQ(p.shownSheet(), Info_exec);
    Dataset* report = DataModule1->Inf_rap;
    ASSERT_EQ(report->state(), Dataset::State::Insert);
    EXPECT_EQ(report->value("NO_RAP").toString(), "1");
    // The tree lists the report being made under the folder.
    EXPECT_TRUE(p.node("R", Prescription + "-1"));

    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    ASSERT_TRUE(works);
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    ASSERT_EQ(works->model()->rowCount(), 1);
    Dataset* lines = DataModule1->Banque_f;
    EXPECT_EQ(lines->state(), Dataset::State::Insert);
    RunningProgram::typeInCell(works, 0, 0, "EPCR");  // the prescription's work: code, envelope, rates
    EXPECT_EQ(lines->value("ENV_BUDGET").toString(), "PAMV-AR");
    EXPECT_EQ(lines->value("TAUX_TECH").toDouble(), 150.0);
    // The area, other rates and reductions typed over the catalogue's.
    RunningProgram::typeInCell(works, 0, 3, "2.5");
    RunningProgram::typeInCell(works, 0, 6, "120");
    RunningProgram::typeInCell(works, 0, 5, "800");
    RunningProgram::typeInCell(works, 0, 8, "10");
    RunningProgram::typeInCell(works, 0, 7, "20");

    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1"), DbNavigator::Post);
    EXPECT_FALSE(report->isEditing()) << p.messages.shown.join(" | ").toStdString();
    const QVariantMap key{{"n", Prescription}};
    EXPECT_EQ(p.value("SELECT CODE_ACT || '/' || ETAT || '/' || TEX_TEG FROM Banque_f WHERE NO_PRESC = :n AND NO_RAP = '1'", key)
                  .toString(),
              "EPCR/PE/G");
    EXPECT_DOUBLE_EQ(p.value("SELECT SUPERFICIE FROM Banque_f WHERE NO_PRESC = :n", key).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(p.value("SELECT TAUX FROM Banque_f WHERE NO_PRESC = :n", key).toDouble(), 920.0);
    EXPECT_DOUBLE_EQ(p.value("SELECT R_D FROM Banque_f WHERE NO_PRESC = :n", key).toDouble(), 30.0);
    ASSERT_EQ(lines->recordCount(), 1);
    EXPECT_DOUBLE_EQ(lines->value("SOUS_TOTAL").toDouble(), 2270.0);
    // The prescribed work is executed now.
    EXPECT_EQ(p.value("SELECT B.ETAT FROM Banque_t B JOIN TRAVAUX T ON T.CODE_INT = B.CODE_INT "
                      "WHERE B.NO_PRESC = :n AND T.CODE_ACT = 'EPCR'",
                      key)
                  .toString(),
              "PE");

    // The saved report is in the tree and opens from it.
    QTreeWidgetItem* saved = p.node("R", Prescription + "-1");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->text(0).startsWith("No. 1 (")) << saved->text(0);
    p.click(p.node("C", Prescription));
    p.click(p.node("R", Prescription + "-1"));
    EXPECT_EQ(p.shownSheet(), Info_exec);
    EXPECT_EQ(report->value("NO_PRESC").toString(), Prescription);
    EXPECT_EQ(works->model()->rowCount(), 1);
}

ON_BOTH_ENGINES(ReportJourney);
