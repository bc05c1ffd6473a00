#include "platform/Messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace Messages {
namespace {
Sink& sinkRef()
{
    static Sink sink{[](const QString&) {}, [](const QString&, bool) { return Answer::Yes; }};
    return sink;
}
} // namespace

Sink install(Sink sink)
{
    Sink previous = sinkRef();
    sinkRef() = std::move(sink);
    return previous;
}

Sink current() { return sinkRef(); }

Sink withMessagesTo(Sink asking, std::function<void(const QString&)> show)
{
    asking.show = std::move(show);
    return asking;
}

namespace {

// The text with each run of more than 200 characters without a blank (a path, a name read from a
// file: one typed or read wrong can be megabytes long) cut to its first and last 90 around "…",
// and the whole kept under 5000 characters, so that a message box stays a message box.
QString shortened(const QString& text)
{
    constexpr int LongestWord = 200, Kept = 90, Longest = 5000;
    QString out;
    int i = 0;
    while (i < text.size()) {
        int end = i;
        while (end < text.size() && !text.at(end).isSpace()) ++end;
        if (end - i > LongestWord)
            out += text.midRef(i, Kept) + QStringLiteral("…") + text.midRef(end - Kept, Kept);
        else
            out += text.midRef(i, end - i);
        for (i = end; i < text.size() && text.at(i).isSpace(); ++i) out += text.at(i);
    }
    if (out.size() > Longest) out = out.left(Longest / 2) + QStringLiteral("\n…\n") + out.right(Longest / 2);
    return out;
}

} // namespace

void show(const QString& text)
{
    if (sinkRef().show) sinkRef().show(shortened(text));
}

Answer ask(const QString& question, bool withCancel)
{
    return sinkRef().ask ? sinkRef().ask(shortened(question), withCancel) : Answer::Yes;
}

Answer confirm(const QString& question, bool withCancel)
{
    if (withCancel) {
        if (sinkRef().confirmOrCancel) return sinkRef().confirmOrCancel(shortened(question));
        return ask(question, true);
    }
    if (sinkRef().confirm) return sinkRef().confirm(shortened(question));
    return ask(question);
}

void log(const QString& text)
{
    fprintf(stderr, "%s\n", qUtf8Printable(text));
    fflush(stderr);
}

namespace {

// A button's text without its mnemonic ("&&", a shown "&", stays).
QString withoutMnemonic(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            out += text.at(i);
        } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            out += QStringLiteral("&&");
            ++i;
        }
    }
    return out;
}

// A key that types a character where a text is typed: a letter, a digit or a sign, with Alt or
// Shift or neither.
bool typesACharacter(const QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    if (e->key() >= Qt::Key_Exclam && e->key() <= Qt::Key_ydiaeresis) return true;
    const QString text = e->text();
    return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
}

// The box of a question whose Oui loses something. A user still typing in the window under it
// (a second Escape that came too soon, then "Bo…") answers it with letters: each one gives the
// safe answer, but for the plain mnemonic of another button ("n": Non), which Qt presses itself.
// Oui has no mnemonic, so that neither its letter nor Alt with it presses Oui.
class SafeQuestionBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    QAbstractButton* safe = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (safe && typesACharacter(e) && !pressesAnotherButton(e)) {
            safe->click();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }

private:
    bool pressesAnotherButton(const QKeyEvent* e) const
    {
        if (e->modifiers() & Qt::AltModifier) return false;
        for (QAbstractButton* b : buttons()) {
            const QKeySequence shortcut = b->shortcut();
            if (!shortcut.isEmpty() && int(shortcut[0] & ~Qt::MODIFIER_MASK) == e->key()) return true;
        }
        return false;
    }
};

// A question box whose default is Yes, or, when Yes loses something, No (Cancel when offered):
// that button has the focus and answers Return and Escape; Yes is then neither the default nor an
// auto-default button, so Return stays on the safe answer even once Tab reached Yes, and no letter
// typed gives it. Only Space on Yes, or a click, does.
Answer questionBox(const QString& question, bool withCancel, bool yesLoses)
{
    log(question);
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) buttons |= QMessageBox::Cancel;
    SafeQuestionBox box(QMessageBox::Question, QApplication::applicationName(), question, buttons,
                        QApplication::activeWindow());
    auto* yes = static_cast<QPushButton*>(box.button(QMessageBox::Yes));
    auto* safe = static_cast<QPushButton*>(box.button(withCancel ? QMessageBox::Cancel : QMessageBox::No));
    box.setEscapeButton(safe);
    if (yesLoses) {
        yes->setAutoDefault(false);
        yes->setText(withoutMnemonic(yes->text()));
        box.setDefaultButton(safe);
        box.safe = safe;
    } else {
        box.setDefaultButton(yes);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes) return Answer::Yes;
    if (clicked == box.button(QMessageBox::No)) return Answer::No;
    return withCancel ? Answer::Cancel : Answer::No;
}

} // namespace

Sink messageBoxSink()
{
    Sink sink;
    sink.show = [](const QString& text) {
        log(text);
        QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), text);
    };
    sink.ask = [](const QString& question, bool withCancel) { return questionBox(question, withCancel, false); };
    sink.confirm = [](const QString& question) { return questionBox(question, false, true); };
    sink.confirmOrCancel = [](const QString& question) { return questionBox(question, true, true); };
    return sink;
}

Sink unattendedSink()
{
    Sink sink;
    sink.show = [](const QString& text) { log(text); };
    sink.ask = [](const QString& question, bool) {
        log(question);
        return Answer::No;
    };
    sink.confirmOrCancel = [](const QString& question) {
        log(question);
        return Answer::Cancel;
    };
    return sink;
}

Recorder::Recorder()
{
    Sink sink;
    sink.show = [this](const QString& text) { shown << text; };
    sink.ask = [this](const QString& question, bool) {
        asked << question;
        return answers.isEmpty() ? Answer::Yes : answers.takeFirst();
    };
    previous_ = install(sink);
}

Recorder::~Recorder() { install(previous_); }

} // namespace Messages
