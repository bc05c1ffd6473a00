// The text panes of the record sheets (a stand's descriptive texts, an owner's remarks, a
// prescription's description, a report's description), typed during the record's edit, go with
// that record: its ✘ drops them even after their own "Sauver", its ✔ stores them, what the pane
// shows afterwards is what is stored, and choosing another record in the tree writes nothing more.
// Closing the program during the edit asks, and Oui stores the text with its record.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "platform/FieldLink.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

using namespace EditScenes;

namespace {

class TextPanesJourney : public ProgramTest {};

struct Pane {
    const char* name;
    std::function<void(RunningProgram&)> open;      // the record shown, its text pane in view
    std::function<QWidget*()> sheet;
    const char* navigator;
    const char* pane;
    const char* save;                                // its own button; none: ""
    QString stored;                                  // the text as another workstation reads it
    QVariantMap key;
    std::function<void(RunningProgram&)> elsewhere;  // another record chosen in the tree
};

void showPage(QWidget* sheet, const char* tabs, const char* caption)
{
    RunningProgram::chooseTab(RunningProgram::control<QTabWidget>(sheet, tabs), caption);
}

std::vector<Pane> panes()
{
    return {
        {"stand",
         [](RunningProgram& p) {
             openStand(p, Stand);
             showPage(Info_peup, "TabbedNotebook2", "Textes descriptifs");
         },
         [] { return static_cast<QWidget*>(Info_peup); }, "DBNavigator1", "Memo1", "Button_sauver",
         "SELECT MEMO_PEUP FROM Mem_peup WHERE ID_PEUP = :k", {{"k", Stand}},
         [](RunningProgram& p) { p.click(p.node("M", OtherStand)); }},
        {"owner",
         [](RunningProgram& p) {
             p.openLot("0001", "DNPOEHIRYJ");
             showPage(Info_prod, "TabbedNotebook1", "Remarques");
         },
         [] { return static_cast<QWidget*>(Info_prod); }, "DBNavigator1", "Memo1", "Button_sauve",
         "SELECT MEMO_GEN FROM Mem_prop WHERE NO_ACT = :k ORDER BY NO_PROP", {{"k", "0001"}},
         [](RunningProgram& p) { p.openOwner("0002"); }},
        {"prescription",
         [](RunningProgram& p) {
             p.openPrescription("0001", "DNPOEHIRYJ", "0403715230002");
             QTest::mouseClick(RunningProgram::control<QToolButton>(Info_pres, "Button1"), Qt::LeftButton);
         },
         [] { return static_cast<QWidget*>(Info_pres); }, "DBNavigator1", "DBMemo1", "Button10",
         "SELECT DESCRIP FROM Pres_mem WHERE NO_PRESC = :k", {{"k", "0403715230002"}},
         [](RunningProgram& p) { p.openOwner("0002"); }},
        {"report",
         [](RunningProgram& p) {
             if (p.node("R", ReportPresc + "-1")) p.click(p.node("R", ReportPresc + "-1"));
             else openReport(p);
             showPage(Info_exec, "TabbedNotebook1", "Description");
         },
         [] { return static_cast<QWidget*>(Info_exec); }, "DBNavigator1", "DBMemo1", "",
         "SELECT DESCRIP FROM Rap_mem WHERE NO_PRESC = :k AND NO_RAP = '1'", {{"k", ReportPresc}},
         [](RunningProgram& p) { p.openOwner("0002"); }},
    };
}

QPlainTextEdit* paneOf(const Pane& c) { return RunningProgram::control<QPlainTextEdit>(c.sheet(), c.pane); }
DbNavigator* navigatorOf(const Pane& c) { return RunningProgram::control<DbNavigator>(c.sheet(), c.navigator); }

// ▲, then the text typed at the end of the pane, as a user does.
void typeDuringTheEdit(const Pane& c, const QString& text)
{
    RunningProgram::press(navigatorOf(c), DbNavigator::Edit);
    QPlainTextEdit* pane = paneOf(c);
    ASSERT_TRUE(pane);
    ASSERT_FALSE(pane->isReadOnly()) << "the edit takes typing";
    pane->setFocus();
    pane->moveCursor(QTextCursor::End);
    QTest::keyClicks(pane, text);
    settle();
}

} // namespace

TEST_P(TextPanesJourney, ATextGoesWithItsRecordsSaveOrCancelAndNothingIsWrittenOutsideTheEdit)
{
    RunningProgram& p = program();
    for (const Pane& c : panes()) {
        SCOPED_TRACE(c.name);
        c.open(p);
        ASSERT_EQ(p.shownSheet(), c.sheet());
        const QString before = p.readElsewhere(c.stored, c.key);

        // Typed, saved with the pane's own button, then ✘: dropped with the record.
        typeDuringTheEdit(c, " GONE");
        if (*c.save) {
            QTest::mouseClick(RunningProgram::control<QToolButton>(c.sheet(), c.save), Qt::LeftButton);
            EXPECT_EQ(p.readElsewhere(c.stored, c.key), before) << "its own button keeps it within the edit";
        }
        p.messages.answers = {Messages::Answer::Yes};
        RunningProgram::press(navigatorOf(c), DbNavigator::Cancel);
        ASSERT_FALSE(navigatorOf(c)->dataset()->isEditing());
        EXPECT_FALSE(paneOf(c)->toPlainText().contains("GONE")) << "the pane shows the text as stored";
        EXPECT_EQ(p.readElsewhere(c.stored, c.key), before);
        c.elsewhere(p);
        EXPECT_EQ(p.readElsewhere(c.stored, c.key), before) << "nothing written once the edit is over";

        // Typed, then ✔: stored with the record, and shown as stored.
        c.open(p);
        typeDuringTheEdit(c, " SAVE-ME");
        p.messages.shown.clear();
        RunningProgram::press(navigatorOf(c), DbNavigator::Post);
        ASSERT_FALSE(navigatorOf(c)->dataset()->isEditing()) << p.messages.shown.join(" | ").toStdString();
        const QString saved = p.readElsewhere(c.stored, c.key);
        EXPECT_TRUE(saved.contains("SAVE-ME")) << saved.toStdString();
        EXPECT_TRUE(saved.contains(paneOf(c)->toPlainText())) << "the pane shows what is stored";
        const Dataset* texts = FieldLink::linkOf(paneOf(c)) ? FieldLink::linkOf(paneOf(c))->dataset() : nullptr;
        EXPECT_FALSE(texts && texts->isEditing()) << "nothing left pending";
        c.elsewhere(p);
        EXPECT_EQ(p.readElsewhere(c.stored, c.key), saved);
    }
}

// Tab in a text pane goes to the next box, as in every other box: no tab character is stored (nor
// written to the files made from the text). Every multi-line box of the sheets does the same.
TEST_P(TextPanesJourney, TabLeavesEveryTextBoxOfTheSheets)
{
    RunningProgram& p = program();
    for (const Pane& c : panes()) {
        SCOPED_TRACE(c.name);
        c.open(p);
        for (QPlainTextEdit* box : c.sheet()->findChildren<QPlainTextEdit*>())
            if (FieldLink::linkOf(box)) EXPECT_TRUE(box->tabChangesFocus()) << box->objectName().toStdString();
        typeDuringTheEdit(c, " Sol");
        QTest::keyClick(paneOf(c), Qt::Key_Tab);
        EXPECT_FALSE(paneOf(c)->toPlainText().contains('\t'));
        RunningProgram::press(navigatorOf(c), DbNavigator::Post);
        ASSERT_FALSE(navigatorOf(c)->dataset()->isEditing()) << p.messages.shown.join(" | ").toStdString();
        const QString saved = p.readElsewhere(c.stored, c.key);
        EXPECT_TRUE(saved.contains(" Sol")) << saved.toStdString();
        EXPECT_FALSE(saved.contains('\t')) << saved.toStdString();
    }
}

// The main window's X during a stand's edit whose only typing is its descriptive text: asked as
// for the record, and Oui stores the text.
TEST_P(TextPanesJourney, ClosingTheProgramAsksAndSavesTheTextWithItsRecord)
{
    RunningProgram& p = program();
    const Pane stand = panes().front();
    stand.open(p);
    typeDuringTheEdit(stand, " AT-CLOSE");
    p.messages.answers = {Messages::Answer::Yes};
    F_main->close();
    settle();
    EXPECT_EQ(p.messages.asked,
              QStringList{"Une fiche est en cours de modification. Enregistrer les modifications avant de quitter ?"});
    EXPECT_TRUE(p.readElsewhere(stand.stored, stand.key).contains("AT-CLOSE"));
}

ON_BOTH_ENGINES(TextPanesJourney);
