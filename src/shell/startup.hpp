// Start-up shared by the three hosts: the application context built on its own 8 MiB thread,
// and the setup hook (application data folder, instance lock, storage roots, AppState, the
// runtime and the dispatcher). Failures end the process with status 101; a held instance
// lock ends it as its host's notice says: the scripted hosts with one line on standard error
// and status 0, the window with a dialog, the same line on standard error and status 1.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
// A window start whose data folder another process holds: the operator clicked the icon and
// must learn why no window opened.
inline constexpr int kExitDataFolderHeld = 1;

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

// What a start stopped by a held instance lock does before it ends with `status`: `tell` is
// given the data folder.
struct HeldLockNotice {
  std::function<void(const std::filesystem::path& data_dir)> tell;
  int status = 0;
};

// --serve and --headless: one line naming the data folder on standard error, status 0 (a
// script must learn that its requests go nowhere).
HeldLockNotice one_line_notice();

// What a window start stopped by a held data folder tells the operator, and its dialog's one
// button, in English or in Simplified Chinese (both ours: GTK's own words follow the C
// library's locale, which may not be installed).
struct DataFolderHeldTexts {
  std::string_view message;
  std::string_view close;
  friend bool operator==(const DataFolderHeldTexts&, const DataFolderHeldTexts&) = default;
};
inline constexpr DataFolderHeldTexts kDataFolderHeldEnglish{
    "KESTRUM Studio is already running for this data folder. Close it, or use the window or page it opened.", "Close"};
inline constexpr DataFolderHeldTexts kDataFolderHeldChinese{
    "KESTRUM Studio 已在为此数据文件夹运行。请关闭它，或使用它打开的窗口或页面。", "关闭"};

// The texts in the first of `languages` the program speaks, as the page picks its own: a
// Chinese one but Traditional Chinese (zh_TW, zh_HK, zh_MO, Hant) is Simplified Chinese, English
// is English, others are passed over; none of them gives English. The names are POSIX locale
// names ("zh_CN.UTF-8", "zh_CN@pinyin") or language tags ("zh-Hans").
DataFolderHeldTexts data_folder_held_texts(std::span<const std::string> languages);

// The user's message languages as gettext orders them: LANGUAGE's list, then the locale of
// LC_ALL, LC_MESSAGES or LANG (the first one set); none where that locale is C or POSIX
// (which ignores LANGUAGE), or where none is set. `read` answers an environment variable.
std::vector<std::string> message_languages(const std::function<std::optional<std::string>(std::string_view)>& read);

// The text of the step that stopped start-up, which the host writes as it ends the process.
struct StartupError {
  std::string message;
  friend bool operator==(const StartupError&, const StartupError&) = default;
};

// The setup hook. Answers the running application, or the error that ends start-up.
// A held instance lock ends the process at once, once `notice` has told of it.
std::expected<std::unique_ptr<RunningApplication>, StartupError> setup_app(const HeldLockNotice& notice);

// The resource folder of a program in `program_dir`: "resources" beside it in a build folder,
// else "share/kestrum-studio" of the prefix whose "bin" holds it, as `make install` lays it out.
std::filesystem::path resource_dir_beside(const std::filesystem::path& program_dir);

// The resource folder of this program, found from its own place (/proc/self/exe).
std::expected<std::filesystem::path, app::FolderUnavailable> program_resource_dir();

// Writes "error while running KESTRUM Studio: <text>" and ends with status 101.
[[noreturn]] void fail_fatally(const std::string& text);

}  // namespace kestrum::shell
