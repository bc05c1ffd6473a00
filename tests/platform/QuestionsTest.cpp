// Every question the program asks, answered on its real message box by Return, Space, Escape and
// the letters a user still typing would type: a question whose Oui loses something never gets Oui
// from them. The sources ask no question outside the declared ones, and every declared one is
// asked somewhere.
#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Questions.h"

namespace {

using Messages::Answer;

// A key as the keyboard delivers it, with its modifiers (Alt+O, Shift+O …).
struct Key {
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* name = "";
};

// Typed where the focus is, shortcuts and mnemonics included.
void keyClick(QWidget* widget, const Key& key)
{
    QTest::keyClick(widget, Qt::Key(key.key), key.modifiers);
}

void keyClick(QWidget* widget, int key) { keyClick(widget, Key{key}); }

struct Shown {
    bool yesDefault = false, yesAutoDefault = false;
    bool leftOpen = false;
};

// Shows question id on the program's own box and types key on it; the box's state is noted first.
Answer answerWith(Questions::Id id, const Key& key, Shown* shown)
{
    const Messages::Sink previous = Messages::install(Messages::messageBoxSink());
    QTimer::singleShot(0, [key, shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return ADD_FAILURE() << "no question box shown";
        box->activateWindow();
        QApplication::processEvents();
        auto* yes = qobject_cast<QPushButton*>(box->button(QMessageBox::Yes));
        shown->yesDefault = yes->isDefault();
        shown->yesAutoDefault = yes->autoDefault();
        keyClick(box->focusWidget() ? box->focusWidget() : box, key);
        // A button pressed by its mnemonic is clicked a moment later; a key that pressed nothing
        // would leave the test waiting.
        for (QAbstractButton* b : box->buttons())
            if (b->isDown()) return;
        if (box->isVisible()) {
            shown->leftOpen = true;
            box->reject();
        }
    });
    const Answer answer = Questions::ask(id, {"a", "b", "c"});
    Messages::install(previous);
    return answer;
}

QString sourceText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The ways to ask a question around the declared ones: a message box of one's own (built in any
// way, or Qt's with Yes and No buttons), a button box with Yes and No, a pick of answers, a sink
// asked a question directly, or a sink built member by member, which leaves out the safe default
// of the questions whose Oui loses something.
const QRegularExpression& askingElsewhere()
{
    static const QRegularExpression ways(
        QStringList{
            R"(Messages::(ask|confirm)\s*\()",
            R"(QMessageBox\s*::\s*(question|warning|critical)\b)",
            R"(QMessageBox\s*::\s*information\s*\([^;]*\bQMessageBox\s*::\s*(Yes|No)\b)",
            R"(\bQMessageBox\s+\w+\s*[;({])",
            R"(\bQMessageBox\s*\{)",
            R"(new\s+QMessageBox\b)",
            R"(make_(unique|shared)\s*<\s*QMessageBox\b)",
            R"((\.|->)\s*ask\s*\(\s*[^\s)])",
            R"(QInputDialog\s*::\s*getItem\b)",
            R"(QDialogButtonBox\s*::\s*(Yes|No)\b)",
            R"(Messages::install\s*\(\s*(Messages::Sink\s*)?\{|\bSink\s*(\w+\s*)?(=\s*)?\{)",
        }.join('|'));
    return ways;
}

// The program's sources (not the tests, benchmarks or build trees).
QStringList programSources()
{
    QStringList files;
    for (const char* folder : {"platform", "shell", "sheets", "map", "reports", "documents", "billing", "exchange"}) {
        QDirIterator it(TestSupport::sourceDir() + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
    }
    return files;
}

} // namespace

TEST(Questions, ReturnSpaceAndEscapeNeverGiveAOuiThatLosesSomething)
{
    for (const Questions::Declared& q : Questions::all()) {
        SCOPED_TRACE(q.text.left(70).toStdString());
        const bool loses = Questions::yesLoses(q.yes);
        for (const int key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
            SCOPED_TRACE(key);
            Shown shown;
            const Answer answer = answerWith(q.id, Key{key}, &shown);
            EXPECT_FALSE(shown.leftOpen) << "the key left the question open";
            if (loses) {
                EXPECT_EQ(answer, q.withCancel ? Answer::Cancel : Answer::No);
                EXPECT_FALSE(shown.yesDefault || shown.yesAutoDefault) << "Oui is a default button";
            } else if (key == Qt::Key_Escape) {
                EXPECT_EQ(answer, q.withCancel ? Answer::Cancel : Answer::No) << "Escape gives Oui";
            } else {
                EXPECT_EQ(answer, Answer::Yes) << "a question that keeps the work keeps Oui as its default";
            }
        }
    }
}

// A user still typing when the question comes ("Bo…" after a stray Escape) answers it with
// letters: on a question whose Oui loses something none of them gives Oui, with or without Shift
// or Alt. n (Non's mnemonic) gives Non; every other character gives the safe answer.
TEST(Questions, NoLetterGivesAOuiThatLosesSomething)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const struct {
        Key key;
        bool non;  // Non's own key
    } keys[] = {
        {{Qt::Key_O, none, "o"}, false},
        {{Qt::Key_O, Qt::ShiftModifier, "O"}, false},
        {{Qt::Key_O, Qt::AltModifier, "Alt+O"}, false},
        {{Qt::Key_Y, none, "y"}, false},
        {{Qt::Key_Y, Qt::AltModifier, "Alt+Y"}, false},
        {{Qt::Key_B, none, "b"}, false},
        {{Qt::Key_A, none, "a"}, false},
        {{Qt::Key_1, none, "1"}, false},
        {{Qt::Key_Eacute, none, "é"}, false},
        {{Qt::Key_N, none, "n"}, true},
        {{Qt::Key_N, Qt::ShiftModifier, "N"}, true},
        {{Qt::Key_N, Qt::AltModifier, "Alt+N"}, true},
    };
    int asked = 0;
    for (const Questions::Declared& q : Questions::all()) {
        if (!Questions::yesLoses(q.yes)) continue;
        SCOPED_TRACE(q.text.left(70).toStdString());
        ++asked;
        for (const auto& [key, non] : keys) {
            SCOPED_TRACE(key.name);
            Shown shown;
            const Answer answer = answerWith(q.id, key, &shown);
            EXPECT_FALSE(shown.leftOpen) << "the letter left the question open";
            EXPECT_EQ(answer, non ? Answer::No : q.withCancel ? Answer::Cancel : Answer::No);
        }
    }
    EXPECT_GT(asked, 10);
}

// Oui reached on purpose (Tab to it, then Space) still answers Oui; Return there stays on Non.
TEST(Questions, ADeliberateOuiIsHeard)
{
    const Messages::Sink previous = Messages::install(Messages::messageBoxSink());
    for (const int key : {Qt::Key_Space, Qt::Key_Return}) {
        QTimer::singleShot(0, [key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return ADD_FAILURE() << "no question box shown";
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            for (int i = 0; i < 4 && box->focusWidget() != yes; ++i) keyClick(box->focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(box->focusWidget(), yes);
            keyClick(yes, key);
            if (box->isVisible()) box->reject();
        });
        EXPECT_EQ(Questions::ask(Questions::Id::PurgeStands), key == Qt::Key_Space ? Answer::Yes : Answer::No) << key;
    }
    Messages::install(previous);
}

// The scan below sees each way of asking, and not what only shows a message.
TEST(Questions, TheScanSeesEveryWayToAsk)
{
    const char* asking[] = {
        "Messages::ask(\"Encore ?\");",
        "if (Messages::confirm(q)) run();",
        "QMessageBox::question(this, t, q);",
        "QMessageBox::warning(this, t, q, QMessageBox::Ok);",
        "QMessageBox::information(this, t, q,\n    QMessageBox::Yes | QMessageBox::No);",
        "QMessageBox box;\nbox.setText(q);",
        "QMessageBox box(QMessageBox::Question, t, q);",
        "QMessageBox box{QMessageBox::Question, t, q};",
        "QMessageBox{QMessageBox::Question, t, q}.exec();",
        "auto* box = new QMessageBox(this);",
        "auto box = std::make_unique<QMessageBox>(this);",
        "if (previous_.ask(q, false) == Messages::Answer::Yes)",
        "Messages::current().ask(q, true);",
        "sink->ask(q, false);",
        "QInputDialog::getItem(this, t, q, {\"Oui\", \"Non\"});",
        "new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No);",
        "previous_ = Messages::install({[](const QString&) {}, previous_.ask});",
        "Messages::Sink sink{show, ask};",
        "const Sink held = {show, ask};",
    };
    for (const char* code : asking) EXPECT_TRUE(askingElsewhere().match(code).hasMatch()) << code;
    const char* notAsking[] = {
        "QMessageBox::information(this, t, text);",
        "auto* box = qobject_cast<QMessageBox*>(w);",
        "#include <QMessageBox>",
        "Questions::ask(Questions::Id::PurgeStands);",
        "if (Questions::yes(Questions::Id::DeleteRecord)) remove();",
        "Messages::install(Messages::withMessagesTo(Messages::current(), keep));",
        "QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);",
        "QInputDialog::getText(this, t, q);",
        "hooks.ask ? hooks.ask() : Questions::yes(Questions::Id::DownloadFieldWorkbook);",  // a test's stand-in
    };
    for (const char* code : notAsking) EXPECT_FALSE(askingElsewhere().match(code).hasMatch()) << code;
}

// A question asked another way than through the declared ones would escape the rule above.
TEST(Questions, TheProgramAsksOnlyDeclaredQuestionsAndEachIsAsked)
{
    const QRegularExpression& otherWays = askingElsewhere();
    const QRegularExpression asked(R"(Questions::Id::(\w+))");
    QSet<QString> used;
    const QStringList files = programSources();
    ASSERT_GT(files.size(), 100) << qPrintable(TestSupport::sourceDir());
    for (const QString& path : files) {
        const QString text = sourceText(path);
        const bool questionsHelper = path.endsWith("platform/Messages.cpp") || path.endsWith("platform/Messages.h") ||
                                     path.endsWith("platform/Questions.cpp");
        if (!questionsHelper) {
            const QRegularExpressionMatch other = otherWays.match(text);
            EXPECT_FALSE(other.hasMatch()) << qPrintable(path) << " asks " << qPrintable(other.captured(0));
        }
        if (path.endsWith("platform/Questions.cpp") || path.endsWith("platform/Questions.h")) continue;
        for (auto it = asked.globalMatch(text); it.hasNext();) used << it.next().captured(1);
    }
    const QString declared = sourceText(TestSupport::sourceDir() + "/platform/Questions.h");
    const QString enumBody = declared.section("enum class Id {", 1).section("};", 0, 0);
    QStringList ids;
    for (auto it = QRegularExpression(R"(\b([A-Z]\w+),)").globalMatch(enumBody); it.hasNext();) ids << it.next().captured(1);
    EXPECT_EQ(ids.size(), Questions::all().size()) << "each question is declared with its text and what its Oui does";
    for (const QString& id : ids) EXPECT_TRUE(used.contains(id)) << qPrintable(id) << " is asked nowhere";
    QSet<int> seen;
    for (const Questions::Declared& q : Questions::all()) {
        EXPECT_FALSE(seen.contains(int(q.id))) << q.text.left(60).toStdString() << " declared twice";
        seen << int(q.id);
        EXPECT_FALSE(q.text.trimmed().isEmpty());
    }
}

// A sink that holds the messages back (to show them later, or with a label) still asks each
// question the way it is declared: a lost safe default would hand a Oui to Return.
TEST(Questions, MessagesHeldBackLeaveTheQuestionsAsDeclared)
{
    QStringList heard;
    Messages::Sink asking;
    asking.show = [&](const QString&) { heard << "show"; };
    asking.ask = [&](const QString&, bool) {
        heard << "ask";
        return Answer::Yes;
    };
    asking.confirm = [&](const QString&) {
        heard << "confirm";
        return Answer::No;
    };
    asking.confirmOrCancel = [&](const QString&) {
        heard << "confirmOrCancel";
        return Answer::Cancel;
    };
    QStringList held;
    const Messages::Sink previous =
        Messages::install(Messages::withMessagesTo(asking, [&](const QString& text) { held << text; }));
    EXPECT_EQ(Questions::ask(Questions::Id::PurgeStands), Answer::No);
    EXPECT_EQ(Questions::ask(Questions::Id::ReplaceLotPlan, {"x"}), Answer::Cancel);
    EXPECT_EQ(Questions::ask(Questions::Id::DuplicateLot), Answer::Yes);
    Messages::show("Terminé");
    Messages::install(previous);
    EXPECT_EQ(heard, QStringList({"confirm", "confirmOrCancel", "ask"}));
    EXPECT_EQ(held, QStringList{"Terminé"});
}

// The values fill the text once: a value holding "%1" stays as it is.
TEST(Questions, ValuesFillTheTextOnce)
{
    EXPECT_EQ(Questions::text(Questions::Id::RenumberOwner, {"0001", "%2"}),
              "Voulez-vous réellement changer le no. d'actionnaire 0001 en %2, pour l'actionnaire et tous ses lots ?");
}
