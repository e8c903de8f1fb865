// An idle source on the default context (always queued, never run on the posting thread);
// the job is owned until it has run. GLib's own lock orders a post before its run, but a race
// detector does not see that lock (GLib is built without one): a flag stored on the posting
// thread and loaded on the loop's says the same where it can be seen, at the cost of one atomic
// store and load.
#include "shell/event_loop.hpp"

#include <glib.h>

#include <atomic>

namespace kestrum::shell {
namespace {

struct Posted {
  std::function<void()> job;
  std::atomic<bool> handed_over{false};
};

Posted& received(gpointer data) {
  auto& posted = *static_cast<Posted*>(data);
  (void)posted.handed_over.load(std::memory_order_acquire);
  return posted;
}

}  // namespace

void post_to_event_loop(std::function<void()> job) {
  auto* owned = new Posted{std::move(job)};
  owned->handed_over.store(true, std::memory_order_release);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        received(data).job();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete &received(data); });
}

}  // namespace kestrum::shell
