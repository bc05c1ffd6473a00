#pragma once
// A session that ends (logout, shutdown) or a service manager stops the program with SIGTERM or
// SIGHUP; by default those end the process on the spot, leaving its lock files behind and its work
// tables unswept. Here they reach the event loop instead, which ends the program as a closed main
// window does.
#include <functional>

namespace EndSignals {

// From now on SIGTERM and SIGHUP call onEnd in the event loop of the application (which must
// exist). A signal that comes while the first is being handled is ignored.
void install(std::function<void()> onEnd);
// True once onEnd has been called.
bool received();

} // namespace EndSignals
