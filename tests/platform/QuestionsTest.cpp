// Every question the program asks, answered on its real message box by Return, Space and Escape:
// a question whose Oui loses something never gets Oui from them. The sources ask no question
// outside the declared ones, and every declared one is asked somewhere.
#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Questions.h"

namespace {

using Messages::Answer;

// A key pressed and released on a widget, as the keyboard delivers it.
void keyClick(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

struct Shown {
    bool yesDefault = false, yesAutoDefault = false;
};

// Shows question id on the program's own box and types key on it; the box's state is noted first.
Answer answerWith(Questions::Id id, int key, Shown* shown)
{
    const Messages::Sink previous = Messages::install(Messages::messageBoxSink());
    QTimer::singleShot(0, [key, shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return ADD_FAILURE() << "no question box shown";
        auto* yes = qobject_cast<QPushButton*>(box->button(QMessageBox::Yes));
        shown->yesDefault = yes->isDefault();
        shown->yesAutoDefault = yes->autoDefault();
        keyClick(box->focusWidget() ? box->focusWidget() : box, key);
        // A key that closed nothing would leave the test waiting.
        if (box->isVisible()) {
            ADD_FAILURE() << "the key left the question open";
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
            const Answer answer = answerWith(q.id, key, &shown);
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

// A question asked another way than through the declared ones would escape the rule above.
TEST(Questions, TheProgramAsksOnlyDeclaredQuestionsAndEachIsAsked)
{
    const QRegularExpression otherWays(
        R"(Messages::(ask|confirm)\s*\(|QMessageBox\s*::\s*(question|warning|critical)|QMessageBox\s+\w+\s*\(|new\s+QMessageBox)");
    const QRegularExpression asked(R"(Questions::Id::(\w+))");
    QSet<QString> used;
    const QStringList files = programSources();
    ASSERT_GT(files.size(), 100) << qPrintable(TestSupport::sourceDir());
    for (const QString& path : files) {
        const QString text = sourceText(path);
        const bool questionsHelper = path.endsWith("platform/Messages.cpp") || path.endsWith("platform/Questions.cpp");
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

// The values fill the text once: a value holding "%1" stays as it is.
TEST(Questions, ValuesFillTheTextOnce)
{
    EXPECT_EQ(Questions::text(Questions::Id::RenumberOwner, {"0001", "%2"}),
              "Voulez-vous réellement changer le no. d'actionnaire 0001 en %2, pour l'actionnaire et tous ses lots ?");
}
