// Start-up shared by the three hosts: the application context built on its own 8 MiB thread,
// and the setup hook (application data folder, instance lock, storage roots, AppState, the
// runtime and the dispatcher). Failures end the process with status 101; a held instance
// lock ends it with status 0, quietly for the window and with one line on standard error for
// the scripted hosts.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/dispatch/command_runtime.hpp"
#include "app/dispatch/dispatcher.hpp"
#include "app/state.hpp"
#include "base/package_record.hpp"
#include "shell/asset_table.hpp"
#include "shell/instance_lock.hpp"
#include "shell/security_policy.hpp"

namespace kestrum::shell {

using base::kApplicationIdentifier;
using base::kProductName;
inline constexpr const char* kWindowOrigin = "kestrum://localhost";

inline constexpr int kExitFatal = 101;

struct ApplicationContext {
  const AssetTable* assets = nullptr;
  ContentSecurityPolicy window_policy;
  ContentSecurityPolicy served_policy;
  // A development build's only: the front end's development server, from which the window
  // takes the page under `development_policy`. Empty in a release build.
  std::string development_server;
  ContentSecurityPolicy development_policy;
};

// Runs the context build on a thread with an 8 MiB stack and joins it; ends the process
// with status 101 when the thread cannot be started or the build fails.
ApplicationContext build_context_on_thread();

struct RunningApplication {
  std::optional<InstanceLock> lock;
  std::unique_ptr<app::AppState> state;
  std::unique_ptr<app::CommandRuntime> runtime;
  std::unique_ptr<app::Dispatcher> dispatcher;
};

// What a start stopped by a held instance lock says before it ends with status 0.
enum class HeldLockNotice {
  quiet,     // the window: nothing
  one_line,  // --serve and --headless: a script must learn that its requests go nowhere
};

// The text of the step that stopped start-up, which the host writes as it ends the process.
struct StartupError {
  std::string message;
  friend bool operator==(const StartupError&, const StartupError&) = default;
};

// The setup hook. Answers the running application, or the error that ends start-up.
// A held instance lock ends the process at once with status 0.
std::expected<std::unique_ptr<RunningApplication>, StartupError> setup_app(HeldLockNotice notice);

// The resource folder of a program in `program_dir`: "resources" beside it in a build folder,
// else "share/kestrum-studio" of the prefix whose "bin" holds it, as `make install` lays it out.
std::filesystem::path resource_dir_beside(const std::filesystem::path& program_dir);

// The resource folder of this program, found from its own place (/proc/self/exe).
std::expected<std::filesystem::path, app::FolderUnavailable> program_resource_dir();

// Writes "error while running KESTRUM Studio: <text>" and ends with status 101.
[[noreturn]] void fail_fatally(const std::string& text);

}  // namespace kestrum::shell
