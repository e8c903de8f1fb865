// An idle source on the default context (always queued, never run on the posting thread);
// the job is owned until it has run.
#include "shell/event_loop.hpp"

#include <glib.h>

namespace kestrum::shell {

void post_to_event_loop(std::function<void()> job) {
  auto* owned = new std::function<void()>(std::move(job));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kestrum::shell
