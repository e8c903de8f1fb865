// Folder and manual openers over the process launcher and the Pictures-folder error.
#include "app/commands/command_helpers.hpp"

#include <system_error>
#include <utility>

#include "app/dispatch/command_outcome.hpp"
#include "base/utf8.hpp"
#include "platform/process_launcher.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

// The desktop's opener; it hands a folder to the file manager and a page to the browser.
constexpr const char* kOpener = "xdg-open";

// What the opener is asked to open, as its descriptions name it.
constexpr std::string_view kFolders = "folders";
constexpr std::string_view kWebPages = "web pages";

// The status is that of the path itself, so a symbolic link to a directory answers false. The
// error_code overload turns a missing or unreadable path into false and not an exception.
bool is_directory_no_follow(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::is_directory(status);
}

// The same rule for a file: a symbolic link to a page does not count as one.
bool is_regular_file_no_follow(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::is_regular_file(status);
}

// Starts the opener on `path` and waits for it at most kOpenerWait: none when it handed the
// path on (or is still at it), else what went wrong, for the operator.
std::optional<std::string> run_opener(const std::string& path, std::string_view opened) {
  auto ended = platform::run_for_at_most(kOpener, {path}, kOpenerWait);
  // A launcher error becomes plain text like any other failure, so callers have one thing to test:
  // an empty optional means the path was handed on.
  if (!ended) return std::move(ended.error().message);
  return describe_opener_end(*ended, opened);
}

}  // namespace

// Turns the way the opener ended into a text for the operator, or into none on success. Exit 3
// with "folders" gives "no application is set up to open folders (xdg-open exit 3)".
std::optional<std::string> describe_opener_end(const platform::ProgramEnd& end, std::string_view opened) {
  using Kind = platform::ProgramEnd::Kind;
  // An opener that outlasts the wait counts as success, since it can stay alive with the
  // application it started. This is tested first because such an end has no exit code to read.
  if (end.kind == Kind::still_running) return std::nullopt;
  const std::string code = std::to_string(end.code);
  // The same `code` field holds the signal number here, so it must not reach the exit statuses
  // below: signal 2 would otherwise read as a path that was not found.
  if (end.kind == Kind::signalled) return "the opener was stopped (xdg-open signal " + code + ")";
  // The exit statuses xdg-open documents.
  switch (end.code) {
    case 0:
      return std::nullopt;
    case 1:
      return "the opener did not accept its arguments (xdg-open exit 1)";
    case 2:
      return "the opener found nothing at that path (xdg-open exit 2)";
    case 3:
      return "no application is set up to open " + std::string(opened) + " (xdg-open exit 3)";
    case 4:
      return "the application set up to open " + std::string(opened) + " failed (xdg-open exit 4)";
    // Any other status is passed on by number, so exit 127 reads "the opener failed (xdg-open exit
    // 127)".
    default:
      return "the opener failed (xdg-open exit " + code + ")";
  }
}

// Blocks its thread for as long as `kOpenerWait`, so `answer_folder_opened` runs it on the
// blocking pool.
std::expected<void, CommandError> open_in_explorer(const std::filesystem::path& folder) {
  // The opener gets the path's own bytes; messages show it as valid text.
  const std::string shown = base::to_utf8_lossy(folder.native());
  // Checked before the launch so that a missing folder gets its own error code, apart from an
  // opener that failed.
  if (!is_directory_no_follow(folder)) {
    return std::unexpected(CommandError::make_recoverable(
        "output_folder_not_found", "Output folder '" + shown + "' does not exist."));
  }
  auto failure = run_opener(folder.native(), kFolders);
  if (failure) {
    return std::unexpected(
        CommandError::make_recoverable("open_output_failed", "Unable to open output folder '" + shown + "': " + *failure));
  }
  return {};
}

std::expected<void, CommandError> open_bundled_manual(
    const std::expected<std::filesystem::path, FolderUnavailable>& resource_dir) {
  // An unresolved resource folder and a missing page share the code `manual_unavailable` and
  // differ only in their text; an opener that fails has the separate code `manual_open_failed`.
  if (!resource_dir) {
    return std::unexpected(CommandError::make_recoverable(
        "manual_unavailable", std::string(kManualUnresolvedPrefix) + resource_dir.error().reason));
  }
  std::filesystem::path page = *resource_dir / "manual" / "index.html";
  if (!is_regular_file_no_follow(page)) {
    return std::unexpected(CommandError::make_recoverable("manual_unavailable", std::string(kManualMissingMessage)));
  }
  auto failure = run_opener(page.native(), kWebPages);
  if (failure) {
    return std::unexpected(
        CommandError::make_recoverable("manual_open_failed", "Could not open the user manual: " + *failure));
  }
  return {};
}

namespace {

CommandAnswer opened_answer(const std::expected<void, CommandError>& opened) {
  if (!opened) return error_answer(opened.error());
  return json_answer("null");
}

}  // namespace

// The folder is taken by value so that the coroutine owns it: the body does not start until it is
// awaited, and a reference could outlive the caller's path. `ctx` is a reference and must stay
// alive until the answer is ready.
asio::awaitable<CommandAnswer> answer_folder_opened(const CommandContext& ctx, std::filesystem::path folder) {
  auto opening = ctx.runtime().run_on_blocking_pool([folder = std::move(folder)] { return open_in_explorer(folder); });
  auto opened = co_await std::move(opening);
  co_return opened_answer(*opened);
}

asio::awaitable<CommandAnswer> answer_manual_opened(const CommandContext& ctx) {
  // The resource folder is looked up as the lambda is built, on the calling thread; only the file
  // check and the opener run on the pool.
  auto opening = ctx.runtime().run_on_blocking_pool(
      [resource_dir = ctx.application().resource_dir()] { return open_bundled_manual(resource_dir); });
  auto opened = co_await std::move(opening);
  co_return opened_answer(*opened);
}

std::expected<std::filesystem::path, CommandError> map_pictures_dir_error(
    std::expected<std::filesystem::path, FolderUnavailable> pictures_dir) {
  if (pictures_dir) return std::move(*pictures_dir);
  return std::unexpected(CommandError::make_recoverable(
      "pictures_directory_unavailable", "Unable to locate the Pictures directory: " + pictures_dir.error().reason));
}

std::expected<std::filesystem::path, CommandError> resolve_pictures_dir(const ApplicationHandle& application) {
  // The host may leave this callable unset, so it is tested before the call. That case goes
  // through the same mapping as a failed lookup, and commands see one code for both:
  // `pictures_directory_unavailable`.
  if (!application.pictures_dir) {
    return map_pictures_dir_error(
        std::unexpected(FolderUnavailable{"the Pictures folder is not available to this host"}));
  }
  return map_pictures_dir_error(application.pictures_dir());
}

}  // namespace kestrum::app
