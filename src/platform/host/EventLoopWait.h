// Waiting for a worker on the window's thread without stopping the window:
// the event loop keeps turning (input, painting, timers) while a transfer
// waits for the network. The host platform waits this way; the GUI tests
// give their test platform the same wait.
#pragma once

#include <functional>

namespace quilo {

// On the application's thread: handles events until step gives true,
// calling step after every round of events, at least every tickMs and soon
// after each WakeEventLoop. On any other thread, or before the application
// object exists, gives false at once without waiting (the caller waits its
// own way).
bool WaitTurningEvents(const std::function<bool()>& step, int tickMs);

// Makes a WaitTurningEvents on the application's thread look at its step
// soon. Safe from any thread.
void WakeEventLoop();

}  // namespace quilo
