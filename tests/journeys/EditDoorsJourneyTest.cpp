// Every way into a record's edit (▲, a key in one of its boxes, a key in one of its grids) crossed
// with every way out ("+", "−", the arrows, ✔, ✘, Escape then the question's default, another
// page, the main window's X), on each record sheet, with a box typed, a text typed and kept with
// its own button, and a cell of the record's rows still open: afterwards another workstation reads
// exactly what the user was told was kept. Buttons that would leave the edit otherwise than ✔ and
// ✘ are greyed and say why. A new record ("+") of the owner and stand sheets meets every way
// out likewise. One program per sheet, its last round ending with the main window's X and Oui.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/DbGrid.h"
#include "sheets/OpenEdits.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/EditLockHints.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

using namespace EditScenes;

namespace {

class EditDoorsJourney : public ProgramTest {};

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }

// A page of one of the sheet's notebooks brought forward.
struct Page {
    const char* tabs;
    const char* caption;
};

// What is typed in the record's edit, two sets of values taken in turn so that each round changes
// what is stored: a box, a cell of its rows left open, a text (saved with its own button, if any).
struct Sheet {
    const char* name;
    std::function<void(RunningProgram&)> open;  // the record shown from the tree
    QWidget* (*sheet)();
    const char* navigator;
    Dataset* (*record)();
    Page boxPage;
    const char* box;
    QString boxValues[2];
    Page gridPage;
    const char* grid;
    int row, column;
    QString cellValues[2];
    Page textPage;
    const char* pane;
    const char* save;  // the text's own button; none: ""
    // What another workstation reads: the box's field, the cell's, the text.
    QString boxSql, cellSql, textSql;
    QVariantMap key;
    Page otherPage;  // a page the user turns to meanwhile
};

void showPage(QWidget* sheet, const Page& page)
{
    if (page.tabs) RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(sheet, page.tabs), page.caption);
}

const std::vector<Sheet>& sheets()
{
    static const std::vector<Sheet> list = {
        {"report",
         [](RunningProgram& p) {
             if (QTreeWidgetItem* report = p.node("R", ReportPresc + "-1")) p.click(report);
             else openReport(p);
         },
         [] { return static_cast<QWidget*>(Info_exec); }, "DBNavigator1", [] { return DataModule1->Inf_rap; },
         {"TabbedNotebook1", "Page 1"}, "E_7", {"12", "14"},
         {nullptr, nullptr}, "wwDBGrid1", 0, 3, {"3.5", "3.7"},
         {"TabbedNotebook1", "Description"}, "DBMemo1", "",
         "SELECT SURF_RES_R FROM Inf_rap WHERE NO_PRESC = :k AND NO_RAP = '1'",
         "SELECT SUPERFICIE FROM Banque_f WHERE NO_PRESC = :k AND CODE_ACT = 'DMEC'",
         "SELECT DESCRIP FROM Rap_mem WHERE NO_PRESC = :k AND NO_RAP = '1'", {{"k", ReportPresc}},
         {"TabbedNotebook1", "Page 2"}},
        {"prescription", [](RunningProgram& p) { p.openPrescription("0001", "DNPOEHIRYJ", "0403715230002"); },
         [] { return static_cast<QWidget*>(Info_pres); }, "DBNavigator1", [] { return DataModule1->Inf_pres; },
         {nullptr, nullptr}, "E_16", {"12", "14"},
         {nullptr, nullptr}, "wwDBGrid1", 0, 2, {"5", "6"},
         {nullptr, nullptr}, "DBMemo1", "Button10",
         "SELECT HAUT FROM Inf_pres WHERE NO_PRESC = :k",
         "SELECT SUPERF_P FROM Banque_t WHERE NO_PRESC = :k ORDER BY NO_LIGNE, ID LIMIT 1",
         "SELECT DESCRIP FROM Pres_mem WHERE NO_PRESC = :k", {{"k", "0403715230002"}},
         {"TabbedNotebook2", "Plants"}},
        {"stand", [](RunningProgram& p) { p.openStand("0002", "WAPO1TQDX8", "PACHEFJT07"); },
         [] { return static_cast<QWidget*>(Info_peup); }, "DBNavigator1", [] { return DataModule1->Inf_peup; },
         {nullptr, nullptr}, "E_12", {"60", "70"},
         {nullptr, nullptr}, "wwDBGrid1", 0, 3, {"7.5", "7.7"},
         {"TabbedNotebook2", "Textes descriptifs"}, "Memo1", "Button_sauver",
         "SELECT COUV FROM Inf_peup WHERE ID_PEUP = :k",
         "SELECT SUPERF_P FROM Banque_t WHERE ID_PEUP = :k ORDER BY NO_LIGNE, ID LIMIT 1",
         "SELECT MEMO_PEUP FROM Mem_peup WHERE ID_PEUP = :k", {{"k", "PACHEFJT07"}},
         {"TabbedNotebook2", "Terrain"}},
        {"owner", [](RunningProgram& p) { p.openOwner("0002"); },
         [] { return static_cast<QWidget*>(Info_prod); }, "DBNavigator1", [] { return DataModule1->wwInf_prod; },
         {nullptr, nullptr}, "E_3", {"1 rue des Pins", "2 rue des Cèdres"},
         {"TabbedNotebook1", "Appels téléphoniques"}, "wwDBGrid9", 0, 1, {"Rappeler lundi", "Rappeler mardi"},
         {"TabbedNotebook1", "Remarques"}, "Memo1", "Button_sauve",
         "SELECT ADRESSE FROM Inf_prod WHERE NO_ACT = :k",
         "SELECT DESCRIPTIO FROM Inf_appel WHERE NO_ACT = :k ORDER BY DATE_APPEL, ID LIMIT 1",
         "SELECT MEMO_GEN FROM Mem_prop WHERE NO_ACT = :k ORDER BY NO_PROP LIMIT 1", {{"k", "0002"}},
         {"TabbedNotebook1", "Photo"}},
        {"lot",
         [](RunningProgram& p) {
             p.openLot("0004", "QIVANL440V");
             RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(Info_prod, "TabbedNotebook1"), "Gestion des lots");
         },
         [] { return static_cast<QWidget*>(Info_prod); }, "DBNavigator2", [] { return DataModule1->wwInf_prop; },
         {"TabbedNotebook1", "Gestion des lots"}, "E_45", {"999", "998"},
         {"TabbedNotebook1", "Liste des lots"}, "wwDBGrid1", -1, 4, {"7", "8"},
         {nullptr, nullptr}, nullptr, "",
         "SELECT ALTITUDE FROM Inf_prop WHERE ID_PROP = :k", "SELECT LOT FROM Inf_prop WHERE ID_PROP = :k", QString(),
         {{"k", "QIVANL440V"}}, {"TabbedNotebook1", "Photo"}},
    };
    return list;
}

const Sheet& sheet(const char* name)
{
    for (const Sheet& s : sheets())
        if (qstrcmp(s.name, name) == 0) return s;
    throw std::logic_error(name);
}

enum class In { Edit, KeyInBox, KeyInGrid };
enum class Out { Insert, Delete, Arrows, Save, Cancel, Escape, OtherPage, Close };
// What the user was told becomes of what was typed: still waiting for ✔ or ✘, stored, dropped.
enum class Kept { Pending, Stored, Dropped };

const char* nameOf(In in)
{
    switch (in) {
    case In::Edit: return "▲";
    case In::KeyInBox: return "a key in a box";
    case In::KeyInGrid: return "a key in a grid";
    }
    return "";
}

const char* nameOf(Out out)
{
    switch (out) {
    case Out::Insert: return "+";
    case Out::Delete: return "−";
    case Out::Arrows: return "the arrows";
    case Out::Save: return "✔";
    case Out::Cancel: return "✘";
    case Out::Escape: return "Escape then the default answer";
    case Out::OtherPage: return "another page";
    case Out::Close: return "the main window's X, Annuler";
    }
    return "";
}

DbNavigator* navigatorOf(const Sheet& s) { return RunningProgram::control<DbNavigator>(s.sheet(), s.navigator); }
DbGrid* gridOf(const Sheet& s) { return RunningProgram::control<DbGrid>(s.sheet(), s.grid); }
QLineEdit* boxOf(const Sheet& s) { return RunningProgram::control<QLineEdit>(s.sheet(), s.box); }
QPlainTextEdit* paneOf(const Sheet& s) { return s.pane ? RunningProgram::control<QPlainTextEdit>(s.sheet(), s.pane) : nullptr; }

// The grid row of the record's rows: the lot's own row in the lots grid.
int rowOf(const Sheet& s)
{
    return s.row >= 0 ? s.row : s.record()->recNo();
}

QStringList stored(RunningProgram& p, const Sheet& s)
{
    return {p.readElsewhere(s.boxSql, s.key), p.readElsewhere(s.cellSql, s.key),
            s.textSql.isEmpty() ? QString() : p.readElsewhere(s.textSql, s.key)};
}

// The description pane of a prescription opens with its button.
void showText(const Sheet& s)
{
    showPage(s.sheet(), s.textPage);
    if (s.sheet() == Info_pres) QTest::mouseClick(RunningProgram::control<QToolButton>(Info_pres, "Button1"), Qt::LeftButton);
    settle();
}

// A cell typed in and left open: its editor holds the text, nothing left it.
void openCell(DbGrid* grid, int row, int column, const QString& text)
{
    RunningProgram::clickCell(grid, row, column);
    const QModelIndex index = grid->model()->index(row, column);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    settle();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor) << "no editor opened in the cell";
    editor->selectAll();
    QTest::keyClicks(editor, text);
    settle();
}

void begin(RunningProgram& p, const Sheet& s, In in)
{
    Dataset* record = s.record();
    ASSERT_FALSE(record->isEditing());
    switch (in) {
    case In::Edit: RunningProgram::press(navigatorOf(s), DbNavigator::Edit); break;
    case In::KeyInBox:
        showPage(s.sheet(), s.boxPage);
        QTest::mouseClick(boxOf(s), Qt::LeftButton);
        QTest::keyClick(boxOf(s), Qt::Key_1);
        break;
    case In::KeyInGrid: {
        showPage(s.sheet(), s.gridPage);
        RunningProgram::clickCell(gridOf(s), rowOf(s), s.column);
        QTest::keyClick(gridOf(s), Qt::Key_1);
        settle();
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && editor != gridOf(s)) << "the key opened the cell";
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) line = editor->findChild<QLineEdit*>();
        EXPECT_EQ(line ? line->text() : QString(), "1") << "the key went in " << editor->metaObject()->className();
        QTest::keyClick(editor, Qt::Key_Escape);  // the cell left as it was: typed again below
        break;
    }
    }
    settle();
    ASSERT_TRUE(record->isEditing()) << nameOf(in) << " starts the edit: " << shown(p).toStdString();
}

// Typed: the text (kept by its own button), the box, then the cell left open.
QStringList type(RunningProgram& p, const Sheet& s, int set, const QStringList& before)
{
    QStringList typed = before;
    if (QPlainTextEdit* pane = (showText(s), paneOf(s))) {
        const QString words = QStringLiteral(" mot%1").arg(set);
        pane->setFocus();
        pane->moveCursor(QTextCursor::End);
        QTest::keyClicks(pane, words);
        if (*s.save) QTest::mouseClick(RunningProgram::control<QToolButton>(s.sheet(), s.save), Qt::LeftButton);
        settle();
        typed[2] = before[2] + words;
    }
    showPage(s.sheet(), s.boxPage);
    RunningProgram::retype(boxOf(s), s.boxValues[set]);
    typed[0] = s.boxValues[set];
    showPage(s.sheet(), s.gridPage);
    openCell(gridOf(s), rowOf(s), s.column, s.cellValues[set]);
    typed[1] = s.cellValues[set];
    EXPECT_TRUE(s.record()->isEditing()) << shown(p).toStdString();
    return typed;
}

// The buttons that would leave the edit otherwise than ✔ and ✘: greyed, saying why, and a click
// on them does nothing.
void pressGreyed(const Sheet& s, const QList<DbNavigator::Button>& buttons)
{
    // The lot's buttons are on its page: turning to it leaves the cell of the lots' list.
    if (!navigatorOf(s)->isVisible()) showPage(s.sheet(), s.boxPage);
    for (const DbNavigator::Button b : buttons) {
        QToolButton* button = navigatorOf(s)->button(b);
        if (!button->isVisible()) continue;
        EXPECT_FALSE(button->isEnabled()) << b;
        EXPECT_TRUE(button->toolTip().contains(EditLockHints::reason())) << button->toolTip().toStdString();
        RunningProgram::press(navigatorOf(s), b);
    }
}

Kept leave(RunningProgram& p, const Sheet& s, Out out)
{
    p.messages.asked.clear();
    switch (out) {
    case Out::Insert: pressGreyed(s, {DbNavigator::Insert}); return Kept::Pending;
    case Out::Delete: pressGreyed(s, {DbNavigator::Delete, DbNavigator::Refresh}); return Kept::Pending;
    case Out::Arrows:
        pressGreyed(s, {DbNavigator::First, DbNavigator::Prior, DbNavigator::Next, DbNavigator::Last});
        return Kept::Pending;
    case Out::Save: RunningProgram::press(navigatorOf(s), DbNavigator::Post); return Kept::Stored;
    case Out::Cancel:
        p.messages.answers = {Messages::Answer::Yes};
        RunningProgram::press(navigatorOf(s), DbNavigator::Cancel);
        return Kept::Dropped;
    case Out::Escape:
        // The first Escape closes the open cell without its typing (the cell shows it), the next
        // one reaches the sheet: « Annuler les modifications ? », its default Non.
        p.messages.answers = {Messages::Answer::No};
        for (int i = 0; i < 3 && p.messages.asked.isEmpty(); ++i) RunningProgram::key(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(p.messages.asked, QStringList{"Annuler les modifications ?"});
        return Kept::Pending;
    case Out::OtherPage: showPage(s.sheet(), s.otherPage); return Kept::Pending;
    case Out::Close:
        p.messages.answers = {Messages::Answer::Cancel};
        F_main->close();
        settle();
        EXPECT_EQ(p.messages.asked, QStringList{OpenEdits::ClosingQuestion});
        EXPECT_TRUE(F_main->isVisible()) << "Annuler keeps the program open";
        return Kept::Pending;
    }
    return Kept::Pending;
}

// One round: in, typed, out; what another workstation reads, then (when the edit waits) ✔ and
// what it reads then.
void round(RunningProgram& p, const Sheet& s, In in, Out out)
{
    SCOPED_TRACE(std::string(s.name) + ": " + nameOf(in) + ", then " + nameOf(out));
    s.open(p);
    const QStringList before = stored(p, s);
    const int set = before[0] == s.boxValues[0] || before[1] == s.cellValues[0] ? 1 : 0;
    p.messages.shown.clear();
    p.messages.answers.clear();
    begin(p, s, in);
    if (testing::Test::HasFatalFailure()) return;
    QStringList typed = type(p, s, set, before);
    if (testing::Test::HasFatalFailure()) return;
    p.messages.shown.clear();  // what a text's own button said of where it is kept
    const Kept kept = leave(p, s, out);
    if (out == Out::Escape) typed[1] = before[1];  // the cell's typing undone by the first Escape
    switch (kept) {
    case Kept::Stored:
        EXPECT_FALSE(s.record()->isEditing()) << shown(p).toStdString();
        EXPECT_EQ(stored(p, s), typed);
        break;
    case Kept::Dropped:
        EXPECT_FALSE(s.record()->isEditing()) << shown(p).toStdString();
        EXPECT_EQ(stored(p, s), before);
        break;
    case Kept::Pending:
        EXPECT_TRUE(s.record()->isEditing()) << "the edit goes on";
        EXPECT_EQ(stored(p, s), before) << "nothing stored before ✔";
        RunningProgram::press(navigatorOf(s), DbNavigator::Post);
        EXPECT_FALSE(s.record()->isEditing()) << shown(p).toStdString();
        EXPECT_EQ(stored(p, s), typed) << "✔ stores everything typed";
        break;
    }
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

// "+": a new record, a box of it typed (its number the round's, so that each round's record is
// told apart), then each way out; how many such records another workstation reads.
struct NewRecord {
    const char* sheet;
    const char* box;
    QString value;  // %1: the round
    QString countSql;
};

const NewRecord* newRecordOf(const char* name)
{
    static const NewRecord list[] = {
        {"owner", "E_2", "Nouvelle Cliente %1", "SELECT COUNT(*) FROM Inf_prod WHERE NOM_PROD = :v"},
        {"stand", "E_1", "9%1", "SELECT COUNT(*) FROM Inf_peup WHERE ID_PROP = 'WAPO1TQDX8' AND NO_PEUP = :v"},
    };
    for (const NewRecord& r : list)
        if (qstrcmp(r.sheet, name) == 0) return &r;
    return nullptr;
}

void newRound(RunningProgram& p, const Sheet& s, const NewRecord& n, int number, Out out)
{
    SCOPED_TRACE(std::string(s.name) + ": +, then " + nameOf(out));
    s.open(p);
    p.messages.answers.clear();
    showPage(s.sheet(), s.boxPage);
    RunningProgram::press(navigatorOf(s), DbNavigator::Insert);
    ASSERT_EQ(s.record()->state(), Dataset::State::Insert) << shown(p).toStdString();
    const QVariantMap value{{"v", n.value.arg(number)}};
    RunningProgram::retype(RunningProgram::control<QLineEdit>(s.sheet(), n.box), value["v"].toString());
    p.messages.shown.clear();
    const Kept kept = leave(p, s, out);
    if (kept == Kept::Pending) {
        EXPECT_EQ(s.record()->state(), Dataset::State::Insert) << "the new record waits";
        EXPECT_EQ(p.readElsewhere(n.countSql, value), "0");
        RunningProgram::press(navigatorOf(s), DbNavigator::Post);
    }
    EXPECT_FALSE(s.record()->isEditing()) << shown(p).toStdString();
    EXPECT_EQ(p.readElsewhere(n.countSql, value), kept == Kept::Dropped ? "0" : "1");
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

// Every way in crossed with every way out, then the main window's X with Oui: stored, closed.
void walk(RunningProgram& p, const char* name)
{
    const Sheet& s = sheet(name);
    const QList<Out> outs = {Out::Insert, Out::Delete, Out::Arrows, Out::Save, Out::Cancel, Out::Escape, Out::OtherPage, Out::Close};
    for (const In in : {In::Edit, In::KeyInBox, In::KeyInGrid})
        for (const Out out : outs) round(p, s, in, out);
    if (const NewRecord* n = newRecordOf(name))
        for (int i = 0; i < outs.size(); ++i) newRound(p, s, *n, i, outs[i]);

    SCOPED_TRACE(std::string(s.name) + ": a key in a box, then the main window's X, Oui");
    s.open(p);
    const QStringList before = stored(p, s);
    const int set = before[0] == s.boxValues[0] || before[1] == s.cellValues[0] ? 1 : 0;
    begin(p, s, In::KeyInBox);
    const QStringList typed = type(p, s, set, before);
    p.messages.answers = {Messages::Answer::Yes};
    F_main->close();
    settle();
    EXPECT_EQ(stored(p, s), typed);
}

} // namespace

TEST_P(EditDoorsJourney, Report) { walk(program(), "report"); }
TEST_P(EditDoorsJourney, Prescription) { walk(program(), "prescription"); }
TEST_P(EditDoorsJourney, Stand) { walk(program(), "stand"); }
TEST_P(EditDoorsJourney, Owner) { walk(program(), "owner"); }
TEST_P(EditDoorsJourney, Lot) { walk(program(), "lot"); }

ON_BOTH_ENGINES(EditDoorsJourney);
