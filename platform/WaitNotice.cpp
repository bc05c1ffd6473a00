/*
 * Keeps one sink and one pump for the whole process in function-local statics. A Scope sends its
 * line through the sink, calls the pump while it waits, and sends an empty line on destruction if
 * it said anything. The default sink logs only non-empty lines.
 */
#include "platform/WaitNotice.h"

#include "platform/Messages.h"

namespace WaitNotice {

namespace {

Sink& current()
{
    static Sink sink = [](const QString& text) {
        if (!text.isEmpty()) Messages::log(text);
    };
    return sink;
}

Pump& currentPump()
{
    static Pump pump;
    return pump;
}

} // namespace

Pump installPump(Pump pump)
{
    Pump previous = currentPump();
    currentPump() = std::move(pump);
    return previous;
}

void Scope::waiting()
{
    if (!told() || !currentPump()) return;
    // A pump that waits itself (a window painted meanwhile reading the database) is not entered twice.
    static bool pumping = false;
    if (pumping) return;
    pumping = true;
    currentPump()();
    pumping = false;
}

Sink install(Sink sink)
{
    Sink previous = current();
    current() = std::move(sink);
    return previous;
}

void Scope::tell(const QString& text)
{
    if (text.isEmpty() || text == shown_) return;
    shown_ = text;
    if (current()) current()(text);
}

Scope::~Scope()
{
    if (!shown_.isEmpty() && current()) current()(QString());
}

} // namespace WaitNotice
