/*
 * Turns SIGTERM and SIGHUP into a call in the Qt event loop: the handler writes one byte to one
 * end of a socket pair, and a QSocketNotifier on the other end reads it and runs onEnd once.
 */
#include "platform/EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace EndSignals {

namespace {

int pipeEnds[2] = {-1, -1};
bool ended = false;

// Only what is safe in a signal handler: one write.
void handler(int signal)
{
    const char byte = char(signal);
    const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    (void)written;
}

} // namespace

void install(std::function<void()> onEnd)
{
    // The pair is made on the first install only; if it cannot be made, no handler is set and both
    // signals keep their default action.
    if (pipeEnds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) return;
    auto* notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, onEnd] {
        char byte = 0;
        if (::read(pipeEnds[1], &byte, 1) != 1) return;
        notifier->setEnabled(false);  // ends once
        // Set before onEnd, so received() is already true while onEnd runs.
        ended = true;
        onEnd();
    });
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

bool received() { return ended; }

} // namespace EndSignals
