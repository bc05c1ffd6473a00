// A clerk fills the list boxes of the stand, prescription, owner and lot sheets without always
// opening their lists: a code typed, an item's whole text typed in other letters, a value that is
// no item, and an item chosen in the list opened with the mouse. Each saved value is read back
// from the database: the item's code, never the text typed ("ZZ", "C - 41 à 60 %" were stored as
// typed); a value that is no item is refused in French and the field keeps its code.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/SheetWidgets.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"

namespace {

class ListBoxesJourney : public ProgramTest {};

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The list opened by a click on its arrow, then a click on the item.
void chooseWithTheMouse(QComboBox* box, const QString& item)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, arrow.center());
    settle();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible()) << "the list did not open";
    const int row = box->findText(item);
    ASSERT_GE(row, 0) << "no item " << item.toStdString();
    const QModelIndex index = box->model()->index(row, box->modelColumn(), box->rootModelIndex());
    list->scrollTo(index);
    // A list ignores the release of the click that opened it: the user's next click comes later.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QPoint at = list->visualRect(index).center();
    QTest::mouseMove(list->viewport(), at);
    list->setCurrentIndex(index);  // as the pointer over the item makes it
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

struct ListBox {
    const char* name;
    QComboBox* box;
    QString code;          // typed as it is, in other letters
    QString codeStored;
    QString item;          // an item's whole text in other letters
    QString itemStored;
    QString chosen;        // the item chosen in the list opened with the mouse
    QString chosenStored;
    QString stored;        // query reading the saved value back
};

// The four ways, each followed by the ✔ and the values read back.
void typeAndChoose(RunningProgram& p, DbNavigator* navigator, Dataset* record, const std::vector<ListBox>& boxes,
                   const std::function<QString(const ListBox&)>& read)
{
    const auto step = [&](const char* what, const std::function<void(const ListBox&)>& act,
                          const std::function<QString(const ListBox&)>& expected, int messages) {
        SCOPED_TRACE(what);
        RunningProgram::press(navigator, DbNavigator::Edit);
        p.messages.shown.clear();
        for (const ListBox& b : boxes) {
            SCOPED_TRACE(b.name);
            act(b);
        }
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_FALSE(record->isEditing()) << p.messages.shown.join(" | ").toStdString();
        if (record->isEditing()) RunningProgram::press(navigator, DbNavigator::Cancel);
        for (const ListBox& b : boxes) EXPECT_EQ(read(b), expected(b)) << b.name;
        EXPECT_EQ(p.messages.shown.size(), messages * int(boxes.size())) << p.messages.shown.join(" | ").toStdString();
        // each refusal names the box it was typed in by its caption
        for (const QString& m : p.messages.shown)
            EXPECT_TRUE(m.startsWith("« ") && m.contains(" » : « ZZ » n'est pas une valeur de la liste")) << m.toStdString();
    };
    step("a code typed", [](const ListBox& b) { RunningProgram::retype(b.box->lineEdit(), b.code); },
         [](const ListBox& b) { return b.codeStored; }, 0);
    step("an item typed in other letters", [](const ListBox& b) { RunningProgram::retype(b.box->lineEdit(), b.item); },
         [](const ListBox& b) { return b.itemStored; }, 0);
    step("a value that is no item", [](const ListBox& b) { RunningProgram::retype(b.box->lineEdit(), "ZZ"); },
         [](const ListBox& b) { return b.itemStored; }, 1);
    step("an item chosen in the list", [](const ListBox& b) { chooseWithTheMouse(b.box, b.chosen); },
         [](const ListBox& b) { return b.chosenStored; }, 0);
}

} // namespace

TEST_P(ListBoxesJourney, StandDensityOriginAndSpecies)
{
    RunningProgram& p = program();
    ASSERT_TRUE(p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07"));
    ASSERT_EQ(p.shownSheet(), Info_peup);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");
    auto* density = RunningProgram::control<QComboBox>(Info_peup, "E_4");
    auto* origin = RunningProgram::control<QComboBox>(Info_peup, "E_7");
    auto* species = RunningProgram::control<QComboBox>(Info_peup, "E_8");
    ASSERT_TRUE(navigator && density && origin && species);
    const QString stored = "SELECT %1 FROM Inf_peup WHERE ID_PEUP = 'PACHEFJT07'";
    const std::vector<ListBox> boxes = {
        {"density", density, "d", "D", "b - 61 À 80 %", "B", "A - 81 % et plus", "A", stored.arg("DENSITE")},
        {"origin or disturbance", origin, "cht", "CHT", "Br - Brûlis", "BR", "FR - friche", "FR", stored.arg("ORIG_PEUP")},
        // the first main species, the first code of ESS_P
        {"main species", species, "epn", "EPN", "SAPIN BAUMIER", "SAB", "PIB", "PIB", stored.arg("ESS_P")},
    };
    typeAndChoose(p, navigator, DataModule1->Inf_peup, boxes, [&](const ListBox& b) {
        const QString value = p.value(b.stored).toString();
        return b.box == species ? value.section('/', 0, 0).trimmed() : value;
    });

    // A species that is no item, the ✔ pressed with the box still holding the keyboard, then the
    // box left: refused once, naming the box, not again at the ✔ (it was said at both).
    for (const bool leftFirst : {false, true}) {
        SCOPED_TRACE(leftFirst ? "left by Tab" : "the ✔ pressed in the box");
        p.messages.shown.clear();
        const QString before = p.value(stored.arg("ESS_P")).toString();
        const auto keptSpecies = [&] { EXPECT_EQ(p.value(stored.arg("ESS_P")).toString(), before); };
        RunningProgram::press(navigator, DbNavigator::Edit);
        QTest::mouseClick(species->lineEdit(), Qt::LeftButton);
        species->lineEdit()->selectAll();
        for (const QChar c : QString("ZZ")) {
            QTest::sendKeyEvent(QTest::Click, species->lineEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            settle();
        }
        if (leftFirst) {
            QTest::keyClick(species->lineEdit(), Qt::Key_Tab);
            settle();
        }
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_FALSE(DataModule1->Inf_peup->isEditing()) << p.messages.shown.join(" | ").toStdString();
        EXPECT_EQ(p.messages.shown.size(), 1) << p.messages.shown.join(" | ").toStdString();
        keptSpecies();
        EXPECT_EQ(species->currentText(), before.section('/', 0, 0).trimmed());
        if (p.messages.shown.isEmpty()) continue;
        EXPECT_TRUE(p.messages.shown.first().startsWith("« ") &&
                    p.messages.shown.first().contains(" » : « ZZ » n'est pas une valeur de la liste"))
            << p.messages.shown.first().toStdString();
    }
}

TEST_P(ListBoxesJourney, PrescriptionDensity)
{
    RunningProgram& p = program();
    const QString prescription = "0403715230002";
    p.openPrescription("0001", "DNPOEHIRYJ", prescription);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1");
    auto* density = RunningProgram::control<QComboBox>(Info_pres, "E_15");
    ASSERT_TRUE(navigator && density);
    const std::vector<ListBox> boxes = {
        {"density", density, "c", "C", "D - 25 À 40 %", "D", "B - 61 à 80 %", "B",
         "SELECT DENSITE FROM Inf_pres WHERE NO_PRESC = '" + prescription + "'"},
    };
    typeAndChoose(p, navigator, DataModule1->Inf_pres, boxes,
                  [&](const ListBox& b) { return p.value(b.stored).toString(); });
}

TEST_P(ListBoxesJourney, OwnerStatusAndProfileAndLotTenure)
{
    RunningProgram& p = program();
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* owner = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    auto* status = RunningProgram::control<QComboBox>(Info_prod, "E_11");
    auto* profile = RunningProgram::control<QComboBox>(Info_prod, "E_8");
    ASSERT_TRUE(owner && status && profile);
    const QString stored = "SELECT %1 FROM Inf_prod WHERE NO_ACT = '0002'";
    typeAndChoose(p, owner, DataModule1->wwInf_prod,
                  {{"status", status, "inactif", "Inactif", "DÉCÉDÉ", "Décédé", "Actif", "Actif", stored.arg("STATUT")},
                   {"profile", profile, "anglophone", "Anglophone", "FRANCOPHONE", "Francophone", "Anglophone",
                    "Anglophone", stored.arg("OCCUPATION")}},
                  [&](const ListBox& b) { return p.value(b.stored).toString(); });

    // The lot's tenure, which the lists join on by its code.
    p.openLot("0002", "WAPO1TQDX8");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* lots = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator2");
    auto* tenure = RunningProgram::control<QComboBox>(Info_prod, "E_48");
    ASSERT_TRUE(lots && tenure);
    typeAndChoose(p, lots, DataModule1->wwInf_prop,
                  {{"tenure", tenure, "4a1", "4A1", "2b1 organisme de gestion en commun", "2B1",
                    "2A1 Producteur regroupé", "2A1", "SELECT TENURE FROM Inf_prop WHERE ID_PROP = 'WAPO1TQDX8'"}},
                  [&](const ListBox& b) { return p.value(b.stored).toString(); });
}

// The report plantation's species cell: a code of the species table, typed or chosen.
TEST_P(ListBoxesJourney, ReportPlantationSpeciesCell)
{
    RunningProgram& p = program();
    const QString prescription = "1203612230001";
    QTreeWidgetItem* node = p.openPrescription("0003", "M0GQZB6KRS", prescription);
    ASSERT_TRUE(node);
    QTreeWidgetItem* reports = nullptr;
    for (int i = 0; i < node->childCount() && !reports; ++i)
        if (TreeNode* n = p.nodeOf(node->child(i)); n && n->key == "Rapports") reports = node->child(i);
    if (reports) p.doubleClick(reports);  // the tree is built anew: node is gone
    ASSERT_EQ(p.shownSheet(), Info_exec);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_exec, "DBNavigator1");
    auto* works = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid1");
    auto* plants = RunningProgram::control<DbGrid>(Info_exec, "wwDBGrid2");
    ASSERT_TRUE(navigator && works && plants);
    RunningProgram::clickCell(works, 0, 0);
    RunningProgram::key(works, Qt::Key_Down);
    RunningProgram::typeInCell(works, 0, 0, "EPCR");
    RunningProgram::clickCell(plants, 0, 0);
    RunningProgram::key(plants, Qt::Key_Insert);
    ASSERT_EQ(plants->model()->rowCount(), 1);
    const QString stored = "SELECT ESSENCE FROM Demande WHERE NO_PRESC = '" + prescription + "' AND NO_RAP = '1'";
    const int column = 1;  // "Essence"
    for (const auto& [typed, code, refused] : {std::tuple<QString, QString, bool>{"epb", "EPB", false},
                                               {"ÉPINETTE NOIRE", "EPN", false},
                                               {"10000", "EPN", true},
                                               {"ZZZ", "EPN", true}}) {
        SCOPED_TRACE(typed.toStdString());
        p.messages.shown.clear();
        RunningProgram::clickCell(plants, 0, column);
        const QModelIndex index = plants->model()->index(0, column);
        QTest::mouseDClick(plants->viewport(), Qt::LeftButton, Qt::NoModifier, plants->visualRect(index).center());
        settle();
        auto* editor = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && editor->isEditable()) << "the species cell takes a typed code";
        editor->lineEdit()->selectAll();
        for (const QChar c : typed) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        EXPECT_EQ(plants->model()->index(0, column).data().toString(), code);
        EXPECT_EQ(p.messages.shown.size(), refused ? 1 : 0) << p.messages.shown.join(" | ").toStdString();
    }
    RunningProgram::press(navigator, DbNavigator::Post);
    EXPECT_FALSE(DataModule1->Inf_rap->isEditing()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.value(stored).toString(), "EPN");
}

namespace {

// A click into the box opens its list; the code is typed at once, the list still open, then Tab.
// The letters of one code are one search however slowly the machine handles them.
void typeIntoTheListOpenedByAClick(QComboBox* box, const QString& code)
{
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(600000);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    settle();
    EXPECT_TRUE(box->view()->isVisible()) << "the click opened the list";
    for (const QChar c : code) {
        QWidget* keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        QTest::sendKeyEvent(QTest::Click, keyboard, Qt::Key_unknown, QString(c), Qt::NoModifier);
        settle();
    }
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Tab);
    settle();
    QApplication::setKeyboardInputInterval(interval);
}

} // namespace

// A code typed into a list opened by a click is taken as when the box is reached by Tab (it took
// the list's first row, or was lost); a code of no row is refused naming the box, which keeps
// what it showed.
TEST_P(ListBoxesJourney, ACodeTypedIntoAListOpenedByAClickIsTakenOrRefused)
{
    RunningProgram& p = program();
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"),
                              QStringLiteral("Gestion des lots"));
    auto* lots = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator2");
    auto* town = RunningProgram::control<DbLookupCombo>(Info_prod, "E_34");
    ASSERT_TRUE(lots && town);
    RunningProgram::press(lots, DbNavigator::Insert);
    ASSERT_EQ(DataModule1->wwInf_prop->state(), Dataset::State::Insert);
    struct Case {
        QString typed, shown;
        bool refused;
    };
    for (const Case& c : {Case{"19008", "19008", false}, Case{"99999", "19008", true}, Case{"17015", "17015", false}}) {
        SCOPED_TRACE(c.typed.toStdString());
        p.messages.shown.clear();
        typeIntoTheListOpenedByAClick(town, c.typed);
        EXPECT_EQ(town->currentKey(), c.shown);
        EXPECT_EQ(DataModule1->wwInf_prop->value("MUNICIP").toString(), c.shown);
        EXPECT_EQ(p.messages.shown,
                  c.refused ? QStringList{"« Municipalité » : « 99999 » n'est pas une valeur de la liste : choisissez une "
                                          "valeur de la liste."}
                            : QStringList{});
    }
    RunningProgram::press(lots, DbNavigator::Cancel);

    // The stand's name, saved and read back.
    ASSERT_TRUE(p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07"));
    ASSERT_EQ(p.shownSheet(), Info_peup);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_peup, "DBNavigator1");
    auto* name = RunningProgram::control<DbLookupCombo>(Info_peup, "E_2");
    ASSERT_TRUE(navigator && name);
    const QString stored = "SELECT NOM_P FROM Inf_peup WHERE ID_PEUP = 'PACHEFJT07'";
    for (const Case& c : {Case{"MELR", "MELR", false}, Case{"ZZZZ", "MELR", true}, Case{"CEDH", "CEDH", false}}) {
        SCOPED_TRACE(c.typed.toStdString());
        p.messages.shown.clear();
        RunningProgram::press(navigator, DbNavigator::Edit);
        typeIntoTheListOpenedByAClick(name, c.typed);
        RunningProgram::press(navigator, DbNavigator::Post);
        EXPECT_FALSE(DataModule1->Inf_peup->isEditing()) << p.messages.shown.join(" | ").toStdString();
        EXPECT_EQ(p.value(stored).toString(), c.shown);
        ASSERT_EQ(p.messages.shown.size(), c.refused ? 1 : 0) << p.messages.shown.join(" | ").toStdString();
        if (c.refused)
            EXPECT_TRUE(p.messages.shown.first().startsWith("« ") &&
                        p.messages.shown.first().contains(" » : « ZZZZ » n'est pas une valeur de la liste"))
                << p.messages.shown.first().toStdString();
    }
}

ON_BOTH_ENGINES(ListBoxesJourney);

// The start of an item typed stays as typed: the box does not complete it into the item ("PAMV"
// into "PAMV-AI", "déc" into "Décédé"), so leaving the box refuses it and the field keeps its code.
TEST_P(ListBoxesJourney, TheStartOfAnItemTypedIsNotCompletedIntoIt)
{
    RunningProgram& p = program();
    const auto typedAndLeft = [&](DbNavigator* navigator, Dataset* record, QComboBox* box, const QString& prefix,
                                  const QString& stored) {
        SCOPED_TRACE(prefix.toStdString());
        const QVariant before = p.value(stored);
        RunningProgram::press(navigator, DbNavigator::Edit);
        p.messages.shown.clear();
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        box->lineEdit()->selectAll();
        for (const QChar c : prefix) QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        EXPECT_EQ(box->lineEdit()->text(), prefix) << "the box completed what was typed";
        EXPECT_EQ(box->lineEdit()->selectedText(), "");
        QTest::keyClick(box, Qt::Key_Tab);
        settle();
        RunningProgram::press(navigator, DbNavigator::Post);
        if (record->isEditing()) RunningProgram::press(navigator, DbNavigator::Cancel);
        ASSERT_EQ(p.messages.shown.size(), 1) << p.messages.shown.join(" | ").toStdString();
        EXPECT_TRUE(p.messages.shown.first().contains(prefix)) << p.messages.shown.first().toStdString();
        EXPECT_EQ(p.value(stored), before);
    };

    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    auto* owner = RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1");
    auto* status = RunningProgram::control<QComboBox>(Info_prod, "E_11");
    ASSERT_TRUE(owner && status);
    typedAndLeft(owner, DataModule1->wwInf_prod, status, "déc", "SELECT STATUT FROM Inf_prod WHERE NO_ACT = '0002'");

    const QString prescription = "0403715230002";
    p.openPrescription("0001", "DNPOEHIRYJ", prescription);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1");
    auto* envelope = RunningProgram::control<QComboBox>(Info_pres, "wwDBLookupCombo1");
    ASSERT_TRUE(navigator && envelope);
    typedAndLeft(navigator, DataModule1->Inf_pres, envelope, "PAMV",
                 "SELECT ENV_BUDGET FROM Banque_t WHERE NO_PRESC = '" + prescription + "' ORDER BY NO_LIGNE LIMIT 1");
}
