#pragma once
// What the user is told while the program waits longer than a moment for something outside it
// (another program's write to the database file): a line in French as the wait goes on, an empty
// line once it is over. The desktop program shows it with the wait cursor and keeps its windows
// painted while the wait goes on; elsewhere it goes to the session's log.
#include <QString>
#include <functional>

namespace WaitNotice {

using Sink = std::function<void(const QString& text)>;
// Replaces the current sink and answers the previous one.
Sink install(Sink sink);

// What keeps the windows painted while a wait that was told goes on (the desktop program's: paint
// and window events only, nothing the user does); none elsewhere. Replaces the current one and
// answers the previous one.
using Pump = std::function<void()>;
Pump installPump(Pump pump);

// One wait: tell() says what it waits for (once shown, the same line is not shown again); the
// end of the scope says the wait is over, if anything was said.
class Scope {
public:
    Scope() = default;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    void tell(const QString& text);
    bool told() const { return !shown_.isEmpty(); }
    // Called again and again while the wait goes on: once it was told, the windows are painted.
    void waiting();
private:
    QString shown_;
};

} // namespace WaitNotice
