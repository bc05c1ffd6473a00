#pragma once
// Messages to the user. Rules and commands call these instead of message boxes so that they
// run without a screen: the program installs a sink that shows message boxes, tests install one
// that records what would have been shown.
#include <QString>
#include <QStringList>
#include <functional>

namespace Messages {

enum class Answer { Yes, No, Cancel, Ok };

struct Sink {
    std::function<void(const QString&)> show;                   // information / error message
    std::function<Answer(const QString&, bool withCancel)> ask; // Yes/No(/Cancel) question
    // Yes/No question whose default answer is No; without it, ask() answers.
    std::function<Answer(const QString&)> confirm;
    // Yes/No/Cancel question whose default answer is Cancel; without it, ask() answers.
    std::function<Answer(const QString&)> confirmOrCancel;
};

// Replaces the current sink and returns the previous one.
Sink install(Sink sink);
Sink current();
// asking with its messages sent to show instead: its questions, and the safe default of those
// whose Oui loses something, stay as they are. A sink that holds messages back is built so.
Sink withMessagesTo(Sink asking, std::function<void(const QString&)> show);

void show(const QString& text);
// A line for the session's log (the standard error), never shown.
void log(const QString& text);
Answer ask(const QString& question, bool withCancel = false);
// The question before a command that cannot be undone: No (Cancel, when offered) is its default,
// so that Return, Space or Escape pressed on it never runs the command. Callers ask through
// Questions, which declares each question with what its Yes does.
Answer confirm(const QString& question, bool withCancel = false);

// The sink of the desktop program: QMessageBox over the active window. Each message also goes
// to the standard error, the session's log.
Sink messageBoxSink();
// The sink of a program whose session is ending: nobody is there to answer, so messages go to the
// standard error only and every question is answered No (the answer that changes nothing).
Sink unattendedSink();

// Records every message and answers questions from a queue (default Yes).
class Recorder {
public:
    Recorder();
    ~Recorder();
    QStringList shown;
    QStringList asked;
    QList<Answer> answers;  // consumed in order by ask()
private:
    Sink previous_;
};

} // namespace Messages
