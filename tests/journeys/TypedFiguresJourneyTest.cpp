// A technician types the figures of an execution report and of a prescription as staff write them,
// with key events, into every figure box of the report's pages, the plantation grid's density and
// the prescription's height and age; each value is read back from the database after the ✔: a
// decimal comma is a decimal mark ("12,5" was stored "125"), what no figure can be is refused in
// French and the field keeps what it held.
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "platform/FieldLink.h"
#include "sheets/DbGrid.h"
#include "sheets/ExecutionReport.h"
#include "sheets/StandSheetLayout.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_pres.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"

namespace {

class TypedFiguresJourney : public ProgramTest {};

// One text typed into every box, and what each kind of box then holds ("" for no value); a
// refusal leaves the value of the case before.
struct Typed {
    QString text;
    QString stored;       // a box of figures
    QString storedWhole;  // the spacing, whole numbers only
    QString message;      // a word of each refusal; empty when none
};

const std::vector<Typed> cases = {
    {"7", "7", "7", ""},
    {"12,5", "12.5", "7", "entier"},
    {"12.5", "12.5", "7", "entier"},
    {"1 250,5", "1250.5", "7", "entier"},
    {"85.555", "85.555", "7", "entier"},  // the columns keep what is typed, however many decimals
    {"-3", "85.555", "7", "négatif"},
    {"", "", "", ""},
    {"4,75", "4.75", "", "entier"},
};

QString shown(const QVariant& stored) { return stored.isNull() ? QString() : DatasetValue::text(stored); }

// Brings the page holding the box forward, as a click on its tab does.
void showPageOf(QTabWidget* tabs, QWidget* box)
{
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(box)) RunningProgram::chooseTab(tabs, tabs->tabText(i));
}

// The cell's editor opened (double-click), its text replaced by the keys typed (emptied for an
// empty text), Enter.
void typeInCell(QTableView* grid, int row, int column, const QString& text)
{
    RunningProgram::clickCell(grid, row, column);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                       grid->visualRect(grid->model()->index(row, column)).center());
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor) << "no line edit opened in the cell";
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

// A new report of owner 0003's prescription, its works line chosen, on the report sheet.
bool startReport(RunningProgram& p, const QString& prescription)
{
    QTreeWidgetItem* node = p.openPrescription("0003", "M0GQZB6KRS", prescription);
    if (!node) return false;
    QTreeWidgetItem* reports = nullptr;
    for (int i = 0; i < node->childCount() && !reports; ++i)
        if (TreeNode* n = p.nodeOf(node->child(i)); n && n->key == "Rapports") reports = node->child(i);
    if (reports) p.doubleClick(reports);  // the tree is built anew: node is gone
    if (p.shownSheet() != Info_exec) return false;
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    RunningProgram::typeInCell(works, 0, 0, "EPCR");
    return DataModule1->Banque_f->value("ENV_BUDGET").toString() == "PAMV-AR";
}

} // namespace

TEST_P(TypedFiguresJourney, EveryFigureBoxOfTheReportPagesAndThePlantationDensity)
{
    RunningProgram& p = program();
    const QString prescription = "1203612230001";
    ASSERT_TRUE(startReport(p, prescription));
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* tabs = RunningProgram::control<QTabWidget>(Info_exec, "TabbedNotebook1");
    auto* plants = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid2");
    ASSERT_TRUE(navigator && tabs && plants);
    QVector<QPair<QLineEdit*, QString>> boxes;  // box, field
    for (const QString& name : ExecutionReport::filteredEditors()) {
        auto* box = RunningProgram::control<QLineEdit>(Info_exec, name.toLatin1().constData());
        ASSERT_TRUE(box) << name.toStdString();
        boxes.append({box, FieldLink::boundField(box)});
    }
    ASSERT_EQ(boxes.size(), 55);
    const QString report = "SELECT %1 FROM Inf_rap WHERE NO_PRESC = '" + prescription + "' AND NO_RAP = '1'";

    for (const Typed& c : cases) {
        SCOPED_TRACE(("typed « " + c.text + " »").toStdString());
        if (!DataModule1->Inf_rap->isEditing()) RunningProgram::press(navigator, DbNavigator::Edit);
        p.messages.shown.clear();
        for (const auto& [box, field] : boxes) {
            showPageOf(tabs, box);
            RunningProgram::retype(box, c.text);
        }
        RunningProgram::press(navigator, DbNavigator::Post);
        ASSERT_FALSE(DataModule1->Inf_rap->isEditing()) << p.messages.shown.join(" | ").toStdString();
        for (const auto& [box, field] : boxes) {
            const bool whole = ExecutionReport::refusesPoint(box->objectName());
            EXPECT_EQ(shown(p.value(report.arg(field))), whole ? c.storedWhole : c.stored) << field.toStdString();
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
        } else {
            for (const QString& m : p.messages.shown) EXPECT_TRUE(m.contains(c.message)) << m.toStdString();
            EXPECT_FALSE(p.messages.shown.isEmpty());
        }
    }

    // The plantation's density: a whole number of plants, its mask dropped the comma of "3100,7".
    RunningProgram::press(navigator, DbNavigator::Edit);
    RunningProgram::clickCell(plants, 0, 0);
    RunningProgram::key(plants, Qt::Key_Insert);
    ASSERT_EQ(plants->model()->rowCount(), 1);
    const QString plant = "SELECT DENSITE FROM Demande WHERE NO_PRESC = '" + prescription + "' AND NO_RAP = '1'";
    const int density = 3;  // the column of "Densité"
    for (const auto& [typed, stored, refused] : {std::tuple<QString, QString, bool>{"3100", "3100", false},
                                                 {"3100,7", "3100", true},
                                                 {"-5", "3100", true},
                                                 {"2 500", "2500", false},
                                                 {"", "", false}}) {
        SCOPED_TRACE(("density « " + typed + " »").toStdString());
        p.messages.shown.clear();
        typeInCell(plants, 0, density, typed);
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_FALSE(DataModule1->Inf_rap->isEditing()) << p.messages.shown.join(" | ").toStdString();
        EXPECT_EQ(shown(p.value(plant)), stored);
        EXPECT_EQ(p.messages.shown.size(), refused ? 1 : 0) << p.messages.shown.join(" | ").toStdString();
        RunningProgram::press(navigator, DbNavigator::Edit);
    }
    RunningProgram::press(navigator, DbNavigator::Cancel);
}

// The height and age: "4,75" is read 4.75 (the key filter made it 475), which the province's
// field dictionary of the demonstration refuses at the ✔ (whole numbers), the record left
// unsaved with the figure typed; a negative figure is refused as the box is left.
TEST_P(TypedFiguresJourney, PrescriptionHeightAndAge)
{
    RunningProgram& p = program();
    const QString prescription = "0403715230002";
    p.openPrescription("0001", "DNPOEHIRYJ", prescription);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1");
    auto* height = RunningProgram::control<QLineEdit>(Info_pres, "E_16");
    auto* age = RunningProgram::control<QLineEdit>(Info_pres, "E_17");
    ASSERT_TRUE(navigator && height && age);
    const QString stored = "SELECT %1 FROM Inf_pres WHERE NO_PRESC = '" + prescription + "'";
    struct Case {
        QString typed, shown, stored;
        const char* message;  // a word of each message; null when none
        int messages;
    } cases[] = {
        {"7", "7", "7", nullptr, 0},
        {"4,75", "4.75", "7", "Hauteur du peuplement", 1},  // one list of the province's messages
        {"1 250", "1250", "1250", nullptr, 0},
        {"-3", "1250", "1250", "négatif", 2},
        {"12", "12", "12", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("typed « " + c.typed + " »").toStdString());
        RunningProgram::press(navigator, DbNavigator::Edit);
        p.messages.shown.clear();
        RunningProgram::retype(height, c.typed);
        RunningProgram::retype(age, c.typed);
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_EQ(height->text(), c.shown);
        EXPECT_EQ(age->text(), c.shown);
        if (DataModule1->Inf_pres->isEditing()) RunningProgram::press(navigator, DbNavigator::Cancel);
        EXPECT_EQ(shown(p.value(stored.arg("HAUT"))), c.stored);
        EXPECT_EQ(shown(p.value(stored.arg("AGE"))), c.stored);
        ASSERT_EQ(p.messages.shown.size(), c.messages) << p.messages.shown.join(" | ").toStdString();
        for (const QString& m : p.messages.shown) EXPECT_TRUE(m.contains(c.message)) << m.toStdString();
    }
}

// A species height of the stand inventory: a negative one is refused (it made a negative volume),
// an emptied one takes its volume with it (67.47 stayed with no height).
TEST_P(TypedFiguresJourney, StandInventoryHeight)
{
    RunningProgram& p = program();
    const QVariantMap stand{{"s", "PACHEFJT07"}};
    if (p.value("SELECT COUNT(*) FROM Inf_inv WHERE ID_PEUP = :s", stand).toInt() == 0)
        p.exec("INSERT INTO Inf_inv (ID_PEUP) VALUES (:s)", stand);
    p.exec("UPDATE Inf_inv SET ST_SAB = 6, HAUT_SAB = 15, VOL_H_SAB = 67.47 WHERE ID_PEUP = :s", stand);
    ASSERT_TRUE(p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07"));
    ASSERT_EQ(p.shownSheet(), Info_peup);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");
    auto* height = Info_peup->findChild<QLineEdit*>(StandSheetLayout::inventoryEditor("SAB", 1));
    ASSERT_TRUE(navigator && height);
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_peup, "TabbedNotebook2"), "Inventaire");
    const auto stored = [&](const char* column) {
        return shown(p.value(QString("SELECT %1 FROM Inf_inv WHERE ID_PEUP = :s").arg(column), stand));
    };
    RunningProgram::press(navigator, DbNavigator::Edit);
    RunningProgram::retype(height, "-15");
    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_TRUE(p.messages.shown.first().contains("négatif")) << p.messages.shown.first().toStdString();
    EXPECT_EQ(height->text(), "15");
    RunningProgram::retype(height, "");
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_peup->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(stored("HAUT_SAB"), "");
    EXPECT_EQ(stored("VOL_H_SAB"), "");
}

ON_BOTH_ENGINES(TypedFiguresJourney);
