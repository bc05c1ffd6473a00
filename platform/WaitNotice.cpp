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

} // namespace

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
