// The event-loop thread of every host: the GLib main context of the main thread. Hosts that
// receive calls on other threads (the loopback server, the stdin reader) post them here, so
// that the dispatcher and the quick commands run on one thread, one call at a time.
#pragma once

#include <functional>

namespace kestrum::shell {

// Runs `job` on the event-loop thread at its next turn; callable from any thread.
void post_to_event_loop(std::function<void()> job);

}  // namespace kestrum::shell
