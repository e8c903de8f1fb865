// Folder and manual openers over the process launcher and the Pictures-folder error.
#include "app/commands/command_helpers.hpp"

#include <system_error>

#include "base/utf8.hpp"
#include "platform/process_launcher.hpp"

namespace kestrum::app {
namespace {

using model::CommandError;

// The desktop's opener; it hands a folder to the file manager and a page to the browser.
constexpr const char* kOpener = "xdg-open";

bool is_directory_no_follow(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::is_directory(status);
}

bool is_regular_file_no_follow(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::is_regular_file(status);
}

}  // namespace

std::expected<void, CommandError> open_in_explorer(const std::filesystem::path& folder) {
  // The opener gets the path's own bytes; messages show it as valid text.
  const std::string shown = base::to_utf8_lossy(folder.native());
  if (!is_directory_no_follow(folder)) {
    return std::unexpected(CommandError::make_recoverable(
        "output_folder_not_found", "Output folder '" + shown + "' does not exist."));
  }
  auto started = platform::start_detached(kOpener, {folder.native()});
  if (!started) {
    return std::unexpected(CommandError::make_recoverable(
        "open_output_failed", "Unable to open output folder '" + shown + "': " + started.error().message));
  }
  return {};
}

std::expected<void, CommandError> open_bundled_manual(
    const std::expected<std::filesystem::path, FolderUnavailable>& resource_dir) {
  if (!resource_dir) {
    return std::unexpected(CommandError::make_recoverable(
        "manual_unavailable", std::string(kManualUnresolvedPrefix) + resource_dir.error().reason));
  }
  std::filesystem::path page = *resource_dir / "manual" / "index.html";
  if (!is_regular_file_no_follow(page)) {
    return std::unexpected(CommandError::make_recoverable("manual_unavailable", std::string(kManualMissingMessage)));
  }
  auto started = platform::start_detached(kOpener, {page.string()});
  if (!started) {
    return std::unexpected(CommandError::make_recoverable(
        "manual_open_failed", "Could not open the user manual: " + started.error().message));
  }
  return {};
}

std::expected<std::filesystem::path, CommandError> map_pictures_dir_error(
    std::expected<std::filesystem::path, FolderUnavailable> pictures_dir) {
  if (pictures_dir) return std::move(*pictures_dir);
  return std::unexpected(CommandError::make_recoverable(
      "pictures_directory_unavailable", "Unable to locate the Pictures directory: " + pictures_dir.error().reason));
}

std::expected<std::filesystem::path, CommandError> resolve_pictures_dir(const ApplicationHandle& application) {
  if (!application.pictures_dir) {
    return map_pictures_dir_error(
        std::unexpected(FolderUnavailable{"the Pictures folder is not available to this host"}));
  }
  return map_pictures_dir_error(application.pictures_dir());
}

}  // namespace kestrum::app
