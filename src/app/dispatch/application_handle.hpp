// What the shell lends the command handlers besides the AppState: its path services and the
// way to run a job on the event-loop thread. Every member is set by the host.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace kestrum::app {

// Why the host cannot name one of its folders; the command that needed it wraps the reason
// into its own message ("Cannot find the bundled manual: {reason}").
struct FolderUnavailable {
  std::string reason;
  friend bool operator==(const FolderUnavailable&, const FolderUnavailable&) = default;
};

struct ApplicationHandle {
  // The folder of the program's resources ("manual/index.html" lies in it), or why not.
  std::function<std::expected<std::filesystem::path, FolderUnavailable>()> resource_dir;
  // The user's Pictures folder, or why it cannot be found.
  std::function<std::expected<std::filesystem::path, FolderUnavailable>()> pictures_dir;
  // Queues a job for the event-loop thread; false when it cannot be queued.
  std::function<bool(std::function<void()>)> post_to_event_loop;
};

}  // namespace kestrum::app
