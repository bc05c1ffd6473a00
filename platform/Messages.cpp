#include "platform/Messages.h"

#include <QApplication>
#include <QMessageBox>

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

void show(const QString& text)
{
    if (sinkRef().show) sinkRef().show(text);
}

Answer ask(const QString& question, bool withCancel)
{
    return sinkRef().ask ? sinkRef().ask(question, withCancel) : Answer::Yes;
}

Sink messageBoxSink()
{
    Sink sink;
    sink.show = [](const QString& text) {
        QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), text);
    };
    sink.ask = [](const QString& question, bool withCancel) {
        auto buttons = QMessageBox::Yes | QMessageBox::No;
        if (withCancel) buttons |= QMessageBox::Cancel;
        switch (QMessageBox::question(QApplication::activeWindow(), QApplication::applicationName(),
                                      question, buttons)) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
        }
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
