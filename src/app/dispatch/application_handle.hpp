// What the shell lends the command handlers besides the AppState: its path services and the
// way to run a job on the event-loop thread. Every member is set by the host.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace kestrum::app {

struct ApplicationHandle {
  // The folder of the program's resources ("manual/index.html" lies in it), or why not.
  std::function<std::expected<std::filesystem::path, std::string>()> resource_dir;
  // The user's Pictures folder, or the description of why it cannot be found.
  std::function<std::expected<std::filesystem::path, std::string>()> pictures_dir;
  // Queues a job for the event-loop thread; false when it cannot be queued.
  std::function<bool(std::function<void()>)> post_to_event_loop;
};

}  // namespace kestrum::app
