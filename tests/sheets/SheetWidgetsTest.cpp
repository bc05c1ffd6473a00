// The sheets' own data-aware widgets bound to a dataset: the radio group through its value, the
// lookup combo showing the key of its lookup rows, the navigator's buttons following the state
// and its before-action hook.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "sheets/DbGrid.h"
#include "sheets/SheetBuilder.h"
#include "sheets/SheetWidgets.h"

namespace {

using Kind = SheetBuilder::Kind;

// Fixture for the sheet widgets. Owner 0001 is F/EP, 0002 is A with no works code, and 0003 is
// X/PL, where X matches no radio item. Neither dataset is opened here, so each test can check the
// widgets before its data opens.
class SheetWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = sqlite.db();
        execSql(db, "CREATE TABLE Inf_prod (NO_ACT VARCHAR(4) PRIMARY KEY, LANGUE VARCHAR(1), CODE_ACT VARCHAR(4))");
        execSql(db, "INSERT INTO Inf_prod VALUES ('0001', 'F', 'EP'), ('0002', 'A', NULL), ('0003', 'X', 'PL')");
        execSql(db, "CREATE TABLE Travaux (CODE_ACT VARCHAR(4) PRIMARY KEY, TRAITEMENT VARCHAR(45))");
        execSql(db, "INSERT INTO Travaux VALUES ('EP', 'Éclaircie précommerciale'), ('PL', 'Plantation')");
        owners = std::make_unique<Dataset>(db, "wwInf_prod");
        owners->setSql("SELECT * FROM Inf_prod ORDER BY NO_ACT");
        works = std::make_unique<Dataset>(db, "wwTravaux");
        works->setSql("SELECT * FROM Travaux ORDER BY CODE_ACT");
        // Builds onto the sheet a radio group bound to LANGUE, a lookup combo whose choice the
        // tests see written to CODE_ACT, and a navigator, all over owners.
        built = SheetBuilder::build(&sheet,
                                    {{"E_1", Kind::RadioGroup, "", {0, 0, 100, 60}, "Langue", 0, "LANGUE"},
                                     {"E_2", Kind::LookupCombo, "", {0, 70, 100, 21}, "CODE_ACT", 1},
                                     {"Nav", Kind::Navigator, "", {0, 100, 200, 25}}},
                                    {owners.get(), {}});
        radio = built.get<DbRadioGroup>("E_1");
        // Captions and stored values pair by position: "Français" stores F and "Anglais" stores A.
        radio->setItems({"Français", "Anglais"}, {"F", "A"});
        lookup = built.get<DbLookupCombo>("E_2");
        // The lookup's rows come from works, keyed by CODE_ACT; its list shows the description and
        // code columns with the given captions and widths.
        lookup->setLookup(works.get(), "CODE_ACT", {{"TRAITEMENT", "Description", 45}, {"CODE_ACT", "Code act.", 4}});
    }
    TestSupport::SqliteDb sqlite;
    QSqlDatabase db;
    std::unique_ptr<Dataset> owners, works;
    QWidget sheet;
    SheetBuilder::Built built;
    DbRadioGroup* radio = nullptr;
    DbLookupCombo* lookup = nullptr;
};

TEST_F(SheetWidgetsTest, RadioGroupShowsAndWritesItsField)
{
    owners->open();
    // The first row, 0001, holds F.
    EXPECT_EQ(radio->value(), QVariant("F"));
    owners->next();
    // Row 0002 holds A, the second item, so its index is 1.
    EXPECT_EQ(radio->currentIndex(), 1);
    owners->next();  // a value no button stands for
    EXPECT_EQ(radio->currentIndex(), -1);
    // Clicking a button writes its value and puts owners in edit; the post then stores F over
    // 0003's X.
    radio->findChildren<QRadioButton*>().at(0)->click();
    EXPECT_TRUE(owners->isEditing());
    ASSERT_TRUE(owners->post());
    EXPECT_EQ(queryValue(db, "SELECT LANGUE FROM Inf_prod WHERE NO_ACT = '0003'"), QVariant("F"));
}

TEST_F(SheetWidgetsTest, LookupComboShowsTheKeyOnceItsRowsOpen)
{
    owners->open();
    // Works is still closed, so no key shows even though owner 0001 holds EP.
    EXPECT_EQ(lookup->currentKey(), "");
    works->open();
    // Once its rows are open, the combo resolves the current owner's EP.
    EXPECT_EQ(lookup->currentKey(), "EP");
    EXPECT_EQ(lookup->currentValue("TRAITEMENT"), QVariant("Éclaircie précommerciale"));
    // Row 0003 holds PL.
    owners->last();
    EXPECT_EQ(lookup->currentKey(), "PL");
    // setCurrentIndex alone writes nothing; the activated signal stands for the user's choice.
    // Works is ordered by CODE_ACT, so index 0 is EP.
    lookup->setCurrentIndex(0);
    emit lookup->activated(0);
    ASSERT_TRUE(owners->post());
    EXPECT_EQ(queryValue(db, "SELECT CODE_ACT FROM Inf_prod WHERE NO_ACT = '0003'"), QVariant("EP"));
}

TEST_F(SheetWidgetsTest, LookupFilterAppliesOnlyWhileTheListIsOpen)
{
    works->setFilter("CODE_ACT <> 'PL'");  // PL retired
    // The filter hiding PL is used only while the list is open; otherwise works keeps both rows so
    // stored values still resolve.
    lookup->setFilterWhileOpen(true);
    owners->open();
    works->open();
    owners->last();
    EXPECT_EQ(lookup->currentKey(), "PL") << "a stored retired value still shows";
    lookup->showPopup();
    EXPECT_EQ(works->recordCount(), 1) << "retired entries are not offered";
    lookup->hidePopup();
    // The count is checked only after pending events run, once the list has closed.
    QApplication::processEvents();
    EXPECT_EQ(works->recordCount(), 2);
    EXPECT_EQ(lookup->currentKey(), "PL");
    EXPECT_FALSE(owners->isEditing()) << "opening the list writes nothing";
}

TEST_F(SheetWidgetsTest, NavigatorFollowsTheDatasetState)
{
    auto* nav = built.get<DbNavigator>("Nav");
    // With owners closed, Next is disabled.
    EXPECT_FALSE(nav->button(DbNavigator::Next)->isEnabled());
    owners->open();
    EXPECT_FALSE(nav->button(DbNavigator::Prior)->isEnabled());
    EXPECT_TRUE(nav->button(DbNavigator::Next)->isEnabled());
    EXPECT_FALSE(nav->button(DbNavigator::Post)->isEnabled());
    // At the last row Next is disabled; in edit Post is enabled and First is disabled.
    nav->click(DbNavigator::Last);
    EXPECT_FALSE(nav->button(DbNavigator::Next)->isEnabled());
    nav->click(DbNavigator::Edit);
    EXPECT_TRUE(nav->button(DbNavigator::Post)->isEnabled());
    EXPECT_FALSE(nav->button(DbNavigator::First)->isEnabled());
    nav->click(DbNavigator::Cancel);
    // The recorder answers No to the delete confirmation, so all three rows remain.
    Messages::Recorder messages;
    messages.answers = {Messages::Answer::No};
    nav->click(DbNavigator::Delete);
    EXPECT_EQ(messages.asked, QStringList{"Supprimer l'enregistrement ?"});
    EXPECT_EQ(owners->recordCount(), 3);
}

TEST_F(SheetWidgetsTest, NavigatorHookRefusesAnActionBeforeItRuns)
{
    auto* nav = built.get<DbNavigator>("Nav");
    owners->open();
    QList<DbNavigator::Button> asked, done;
    // The hook is asked before each action and refuses only Edit. A refused action neither changes
    // the state nor emits clicked, as the two lists below show.
    nav->beforeAction = [&](DbNavigator::Button b) {
        asked << b;
        return b != DbNavigator::Edit;
    };
    QObject::connect(nav, &DbNavigator::clicked, [&](DbNavigator::Button b) { done << b; });
    nav->click(DbNavigator::Edit);
    EXPECT_EQ(owners->state(), Dataset::State::Browse);
    nav->click(DbNavigator::Next);
    // One Next from the first row.
    EXPECT_EQ(owners->recNo(), 1);
    EXPECT_EQ(asked, (QList<DbNavigator::Button>{DbNavigator::Edit, DbNavigator::Next}));
    EXPECT_EQ(done, QList<DbNavigator::Button>{DbNavigator::Next});
}

// A record's navigator during the record's edit (or an inner record's): only ✔ and ✘ act; the
// others are greyed and say why, and a click the program runs is refused with that reason, the
// edit untouched. A navigator of rows keeps its "+" (the next row) during the edit.
TEST_F(SheetWidgetsTest, ARecordsNavigatorLeavesTheEditOnlyByPostOrCancel)
{
    auto* nav = built.get<DbNavigator>("Nav");
    // The navigator becomes a record's navigator, with works as an inner record; rows is a plain
    // navigator over the same owners, for contrast.
    nav->setRecordNavigator({works.get()});
    DbNavigator rows;
    rows.setDataset(owners.get());
    owners->open();
    works->open();
    // Every button that would move off or replace the current record.
    const QList<DbNavigator::Button> leaving = {DbNavigator::First, DbNavigator::Prior,  DbNavigator::Next,
                                                DbNavigator::Last,  DbNavigator::Insert, DbNavigator::Delete,
                                                DbNavigator::Refresh};
    nav->click(DbNavigator::Edit);
    ASSERT_EQ(owners->state(), Dataset::State::Edit);
    // A pending change that must survive the refused clicks below.
    owners->field("LANGUE").setValue("A");
    for (const DbNavigator::Button b : leaving) {
        EXPECT_FALSE(nav->button(b)->isEnabled()) << b;
        EXPECT_TRUE(nav->button(b)->toolTip().endsWith("Enregistrez ou annulez la fiche en cours")) << b;
    }
    EXPECT_TRUE(nav->button(DbNavigator::Post)->isEnabled());
    EXPECT_TRUE(nav->button(DbNavigator::Cancel)->isEnabled());
    // A plain navigator keeps Insert during the edit.
    EXPECT_TRUE(rows.button(DbNavigator::Insert)->isEnabled());

    Messages::Recorder messages;
    // click() acts even on a greyed button; each refused click shows the reason once and leaves
    // the edit and its pending value as they were.
    nav->click(DbNavigator::Insert);
    nav->click(DbNavigator::Next);
    EXPECT_EQ(messages.shown, QStringList({"Enregistrez ou annulez la fiche en cours.", "Enregistrez ou annulez la fiche en cours."}));
    EXPECT_EQ(owners->state(), Dataset::State::Edit);
    EXPECT_EQ(owners->value("LANGUE").toString(), "A");
    EXPECT_EQ(owners->recordCount(), 3);
    EXPECT_EQ(queryValue(db, "SELECT LANGUE FROM Inf_prod WHERE NO_ACT = '0001'").toString(), "F") << "nothing saved";

    nav->click(DbNavigator::Cancel);
    // After the cancel, Insert returns to its usual tooltip.
    EXPECT_TRUE(nav->button(DbNavigator::Insert)->isEnabled());
    EXPECT_EQ(nav->button(DbNavigator::Insert)->toolTip(), "Insérer un enregistrement");
    EXPECT_TRUE(nav->button(DbNavigator::Next)->isEnabled());

    // An inner record's edit (a lot within its owner): the owner's moves would leave it too.
    works->edit();
    EXPECT_FALSE(nav->button(DbNavigator::Next)->isEnabled());
    EXPECT_FALSE(nav->button(DbNavigator::Insert)->isEnabled());
    EXPECT_TRUE(nav->button(DbNavigator::Edit)->isEnabled()) << "the owner's own edit may begin";
    works->cancel();
    EXPECT_TRUE(nav->button(DbNavigator::Next)->isEnabled());
}

// A works line's "Act." cell: the row stores the internal key, the cell and the list show the
// activity code, the list offers the active works only while it is open.
class WorksCellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = sqlite.db();
        execSql(db, "CREATE TABLE TRAVAUX (CODE_INT VARCHAR(3) PRIMARY KEY, CODE_ACT VARCHAR(4), CODE_TRAV VARCHAR(8), "
                    "TRAITEMENT VARCHAR(45), ACTIF SMALLINT)");
        execSql(db, "INSERT INTO TRAVAUX VALUES ('011', 'CJAR', 'CC-JAR', 'Coupe de jardinage', 1), "
                    "('001', 'PMEC', 'PT-MEC', 'Préparation mécanique', 1), ('002', 'PLRE', 'PL-RES', 'Plantation', 1), "
                    "('003', 'PLAN', 'PL-ANC', 'Ancienne plantation', 0), ('009', 'VMAR', 'TP-MAR', 'Martelage', 1)");
        execSql(db, "CREATE TABLE Banque_t (ID INTEGER PRIMARY KEY AUTOINCREMENT, CODE_INT VARCHAR(3), ENV_BUDGET VARCHAR(10))");
        execSql(db, "INSERT INTO Banque_t (CODE_INT) VALUES ('009'), ('003')");
        works = std::make_unique<Dataset>(db, "wwTravaux");
        works->setTableName("TRAVAUX");
        works->setIndexFieldNames("CODE_ACT");
        works->setFilter("ACTIF = 1");
        works->open();
        lines = std::make_unique<Dataset>(db, "Banque_t");
        lines->setSql("SELECT * FROM Banque_t ORDER BY ID");
        // code_act resolves each line's CODE_INT to its work's CODE_ACT through works.
        lines->addLookupField("code_act", works.get(), "CODE_INT", "CODE_INT", "CODE_ACT");
        lines->open();
        auto* model = new DatasetModel(lines.get(), &grid);
        model->setColumns({"code_act", "ENV_BUDGET"});
        model->setEditedThrough("code_act");
        model->attachView(&grid);
        auto* delegate = new DbLookupDelegate(works.get(), "CODE_INT",
                                              {{"CODE_ACT", "Code act", 4}, {"CODE_TRAV", "Code trav", 10},
                                               {"TRAITEMENT", "Description", 45}},
                                              &grid);
        delegate->setTargetField("CODE_INT");
        delegate->setShownField("CODE_ACT");
        grid.setItemDelegateForColumn(0, delegate);
        grid.resize(400, 200);
        grid.show();
        // The grid must be exposed so editing, focus and popups behave as on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // The editor is either the cell's index widget or, failing that, the focused widget. The
    // result is null when neither is a DbLookupCombo, which callers assert against.
    DbLookupCombo* openCell(int row)
    {
        const QModelIndex cell = grid.model()->index(row, 0);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        return qobject_cast<DbLookupCombo*>(grid.indexWidget(cell) ? grid.indexWidget(cell) : QApplication::focusWidget());
    }
    // Reads the stored CODE_INT of line id straight from the database.
    QString stored(int id)
    {
        return queryValue(db, "SELECT CODE_INT FROM Banque_t WHERE ID = :id", {{"id", id}}).toString();
    }
    TestSupport::SqliteDb sqlite;
    QSqlDatabase db;
    std::unique_ptr<Dataset> works, lines;
    QTableView grid;
};

TEST_F(WorksCellTest, TheOpenListShowsTheActiveWorksAndKeepsTheCellsWork)
{
    // Works is unfiltered and holds all five rows, yet the open list is still expected to offer
    // four.
    works->setFiltered(false);
    DbLookupCombo* combo = openCell(0);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), "VMAR");
    EXPECT_EQ(combo->currentKey(), "009");
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->model()->rowCount(), 4) << "the retired work is not offered";
    EXPECT_EQ(combo->currentKey(), "009") << "opening the list keeps the cell's work";
    // the rows are drawn inside the list, the list inside the screen
    const QRect firstRow = list->visualRect(list->model()->index(0, 0));
    EXPECT_TRUE(list->viewport()->rect().intersects(firstRow));
    const QRect popup(list->window()->geometry());
    EXPECT_TRUE(list->screen()->availableGeometry().contains(popup));
    combo->hidePopup();
    QApplication::processEvents();
    // Once the list has closed, works again holds all five rows.
    EXPECT_EQ(works->recordCount(), 5);
    EXPECT_EQ(combo->currentKey(), "009");
    EXPECT_EQ(lines->field("CODE_INT").asString(), "009") << "opening and closing the list changes nothing";
    // a line whose work is retired still shows it
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(grid.model()->index(1, 0).data().toString(), "PLAN");
}

TEST_F(WorksCellTest, AWorkIsFoundByTheCodeTypedOrClickedAndStaysWithItsLine)
{
    works->setFiltered(false);
    // The typed text is matched against the codes regardless of case and by prefix: "pm" gives
    // PMEC (001), and "C" gives CJAR (011), the only code starting with C.
    struct Case {
        const char* typed;
        const char* key;
    } cases[] = {{"PLRE", "002"}, {"pm", "001"}, {"C", "011"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DbLookupCombo* combo = openCell(0);
        ASSERT_TRUE(combo);
        QTest::keyClicks(combo, c.typed);
        EXPECT_EQ(combo->currentKey(), c.key);
        // Return commits the choice to the line before the post.
        QTest::keyClick(combo, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(lines->field("CODE_INT").asString(), c.key);
        ASSERT_TRUE(lines->post());
        EXPECT_EQ(stored(1), c.key);
        // Waits past the keyboard search interval so the next typed text starts a new match
        // instead of extending this one.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);  // the next search starts afresh
    }
    // By the mouse: the list opened, a row clicked.
    DbLookupCombo* combo = openCell(0);
    ASSERT_TRUE(combo);
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    // The list row of key 009; ASSERT_GE guards against -1 when the key is missing.
    const int row = combo->findKey("009");
    ASSERT_GE(row, 0);
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // a click of its own, not the one that opened it
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo->currentKey(), "009");
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
    // the envelope is picked next: the work stays with the line
    const QModelIndex envelope = grid.model()->index(0, 1);
    grid.setCurrentIndex(envelope);
    // Moving the current cell to the envelope keeps the work chosen by mouse on the line.
    EXPECT_EQ(lines->field("CODE_INT").asString(), "009");
    ASSERT_TRUE(grid.model()->setData(envelope, "PAMV-AR"));
    ASSERT_TRUE(lines->post());
    EXPECT_EQ(stored(1), "009");
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), "VMAR");
}

// Whether a cell's editor is open in the view.
bool cellOpen(const QAbstractItemView* view)
{
    // A cell's editor is a direct child of the viewport; a visible one means a cell is open.
    for (QWidget* w : view->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible()) return true;
    return false;
}

// The navigator's ✔ takes what the open cell holds; its + puts the keyboard in the new row.
TEST_F(SheetWidgetsTest, NavigatorPostTakesTheOpenCellAndInsertGoesToTheNewRow)
{
    QWidget window;
    auto* view = new QTableView(&window);
    view->setGeometry(0, 0, 300, 150);
    // AnyKeyPressed lets the first typed key open a cell's editor.
    view->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
    auto* model = new DatasetModel(owners.get(), view);
    model->setColumns({"NO_ACT", "LANGUE"});
    model->attachView(view);
    auto* nav = new DbNavigator(&window);
    nav->setGeometry(0, 160, 250, 25);
    nav->setDataset(owners.get());
    auto* other = new QLineEdit(&window);  // a box of the window that had the keyboard
    other->setGeometry(0, 190, 100, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    owners->open();

    other->setFocus();
    // Insert is clicked while another box has the keyboard, to show that the view takes it.
    nav->click(DbNavigator::Insert);
    ASSERT_EQ(owners->state(), Dataset::State::Insert);
    EXPECT_TRUE(view->hasFocus());
    // The current cell is the new row's first column, at the model row equal to recNo.
    EXPECT_EQ(view->currentIndex(), model->index(owners->recNo(), 0));
    QTest::keyClick(view, '0');  // opens the cell's editor, which takes the key
    ASSERT_TRUE(cellOpen(view));
    // The editor already holds '0', so the cell reads "0009".
    QTest::keyClicks(QApplication::focusWidget(), "009");
    // Post takes the text of the still-open editor before posting, so the new row is saved as
    // 0009.
    nav->click(DbNavigator::Post);
    EXPECT_FALSE(owners->isEditing());
    EXPECT_EQ(queryValue(db, "SELECT COUNT(*) FROM Inf_prod WHERE NO_ACT = '0009'").toInt(), 1);

    // An existing row changed with its cell still open.
    ASSERT_TRUE(owners->locate("NO_ACT", "0001"));
    // The model's row of 0001 is the dataset's recNo, as for the new row above.
    const QModelIndex language = model->index(owners->recNo(), 1);
    view->setCurrentIndex(language);
    view->setFocus();
    // The key opens the editor with "A" in place of F, and the post saves it and closes the cell.
    QTest::keyClick(view, 'A');
    ASSERT_TRUE(cellOpen(view));
    nav->click(DbNavigator::Post);
    EXPECT_EQ(queryValue(db, "SELECT LANGUE FROM Inf_prod WHERE NO_ACT = '0001'").toString(), "A");
    EXPECT_FALSE(cellOpen(view));
}

// A row its rules keep from being changed says why at the first key into one of its cells, and no
// cell opens; another row opens as before.
TEST_F(SheetWidgetsTest, AGridRowItsRulesLockSaysWhyAtTheFirstKey)
{
    DbGrid grid;
    grid.setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
    auto* model = new DatasetModel(owners.get(), &grid);
    model->setColumns({"NO_ACT", "LANGUE"});
    model->attachView(&grid);
    // Editing row 0001 throws; the grid is expected to show the error's text at the first key and
    // open no cell.
    owners->beforeEdit = [](Dataset& ds) {
        if (ds.value("NO_ACT").toString() == "0001") throw DatasetError("La ligne 0001 est facturée.");
    };
    grid.resize(300, 150);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    owners->open();
    Messages::Recorder messages;
    // Rows are ordered by NO_ACT: row 0 is the locked 0001 and row 1 is 0002.
    for (const int row : {0, 1}) {
        SCOPED_TRACE(row);
        messages.shown.clear();
        grid.setCurrentIndex(model->index(row, 1));
        grid.setFocus();
        QTest::keyClick(&grid, 'A');
        EXPECT_EQ(messages.shown, row == 0 ? QStringList{"La ligne 0001 est facturée."} : QStringList());
        EXPECT_EQ(cellOpen(&grid), row == 1);
        // In both rows the dataset stays in Browse: the locked row was refused, and the other has
        // only an open editor.
        EXPECT_EQ(owners->state(), Dataset::State::Browse);
    }
}

// A list cell: typing replaces its text; a list of codes takes one of its codes only.
TEST_F(SheetWidgetsTest, AListCellTakesTheTypedTextInPlaceOfItsOwn)
{
    QTableView view;
    view.setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
    auto* model = new DatasetModel(owners.get(), &view);
    model->setColumns({"NO_ACT", "CODE_ACT"});
    model->attachView(&view);
    view.resize(300, 150);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    owners->open();
    const QModelIndex cell = model->index(0, 1);  // "EP"
    // The first key goes to the view and opens the editor, the rest goes to the editor, and Return
    // commits. The row is posted only if it entered edit, so a refusal stores nothing.
    const auto type = [&](const QString& text) {
        view.setCurrentIndex(cell);
        view.setFocus();
        QTest::keyClick(&view, text.at(0).toLatin1());
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        if (owners->isEditing()) owners->post();
        return queryValue(db, "SELECT CODE_ACT FROM Inf_prod WHERE NO_ACT = '0001'").toString();
    };
    struct Case {
        bool onlyItems;
        const char* typed;
        const char* stored;
        int refusals;
    } cases[] = {
        {false, "PL", "PL", 0},       // replaces, not "EPPL"
        {false, "XYZ", "XYZ", 0},     // a free list keeps any text
        {true, "pl", "PL", 0},        // the item, in its own letters
        {true, "XYZ", "EP", 1},       // not in the list: refused, the cell keeps its value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from EP in the database and in the dataset.
        execSql(db, "UPDATE Inf_prod SET CODE_ACT = 'EP' WHERE NO_ACT = '0001'");
        owners->refresh();
        // A fresh delegate per case; onlyItems decides whether the cell accepts only the list's
        // items.
        view.setItemDelegateForColumn(1, new PickListDelegate({"", "EP", "PL"}, &view, c.onlyItems));
        Messages::Recorder messages;
        EXPECT_EQ(type(c.typed), c.stored);
        EXPECT_EQ(messages.shown.size(), c.refusals);
        // Leaves no edit open for the next case.
        if (owners->isEditing()) owners->cancel();
    }
}

// A cell of a dictionary whose items read "code - meaning": the row keeps the code of the item
// typed, the cell shows that item when opened, and a value left as it is stays, listed or not.
TEST_F(SheetWidgetsTest, ACodeListCellKeepsTheCodeOfTheItemTyped)
{
    QTableView view;
    view.setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    auto* model = new DatasetModel(owners.get(), &view);
    model->setColumns({"NO_ACT", "CODE_ACT"});
    model->attachView(&view);
    view.setItemDelegateForColumn(
        1, PickListDelegate::codesOf("CODE_ACT", {"", "EP - Éclaircie précommerciale", "PL - Plantation"}, &view));
    view.resize(300, 150);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    owners->open();
    const QModelIndex cell = model->index(0, 1);
    struct Case {
        const char* name;
        const char* before;
        QString typed;  // null: the cell opened (F2) and left with Enter
        QString shown;  // the editor's text on opening
        const char* stored;
        int refusals;
    } cases[] = {
        {"an item typed in other letters", "EP", "pl - plantation", "EP - Éclaircie précommerciale", "PL", 0},
        {"its code typed", "EP", "pl", "EP - Éclaircie précommerciale", "PL", 0},
        {"a code shown as its item, left", "EP", QString(), "EP - Éclaircie précommerciale", "EP", 0},
        {"an older value outside the list, left", "ZZ", QString(), "ZZ", "ZZ", 0},
        {"a text naming no item", "EP", "XYZ", "EP - Éclaircie précommerciale", "EP", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the value each case starts from and reloads it into the dataset.
        execSql(db, "UPDATE Inf_prod SET CODE_ACT = :c WHERE NO_ACT = '0001'", {{"c", c.before}});
        owners->refresh();
        Messages::Recorder messages;
        view.setCurrentIndex(cell);
        view.setFocus();
        // F2 opens the editor (EditKeyPressed); the combo editor then has the keyboard.
        QTest::keyClick(&view, Qt::Key_F2);
        auto* editor = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->currentText(), c.shown);
        if (!c.typed.isNull()) {
            // Selecting everything first makes the typed text replace the shown item.
            editor->lineEdit()->selectAll();
            QTest::keyClicks(editor, c.typed);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        // A refused or unchanged value may leave nothing to post, so the post is made only in
        // edit.
        if (owners->isEditing()) owners->post();
        EXPECT_EQ(queryValue(db, "SELECT CODE_ACT FROM Inf_prod WHERE NO_ACT = '0001'").toString(), c.stored);
        // Only a text naming no item is refused, with one message, and the row keeps its EP.
        EXPECT_EQ(messages.shown.size(), c.refusals);
        if (owners->isEditing()) owners->cancel();
    }
}

} // namespace
