// Path helpers of the Batch files: the text form records hold, plain folder creation through
// the port (the Batch folder is created before its first durable commit makes it durable),
// and the type of a directory entry without following links.
#include <cerrno>

#include "application/batches/batch_files.hpp"
#include "base/utf8.hpp"
#include "platform/durable_errors.hpp"

namespace kestrum::application {

std::string batch_path_text(const Path& path) { return base::to_utf8_lossy(path.native()); }

std::expected<void, platform::IoError> create_batch_folder(platform::FileSystem& file_system, const Path& folder) {
  auto made = file_system.mkdir(folder);
  if (made) return {};
  if (made.error().code == ENOENT && folder.has_relative_path() && folder.parent_path() != folder) {
    if (auto parent = create_batch_folder(file_system, folder.parent_path()); !parent) return parent;
    made = file_system.mkdir(folder);
    if (made) return {};
  }
  if (made.error().code != EEXIST) return std::unexpected(made.error());
  auto status = file_system.stat(folder);
  if (status && status->type == platform::FileType::directory) return {};
  return std::unexpected(platform::io_error_from_errno(ENOTDIR));
}

CommandError batch_directory_failed(std::string_view what, const Path& folder, const platform::IoError& error) {
  return CommandError::make_recoverable(
      "batch_directory_failed",
      "Unable to create " + std::string(what) + " '" + platform::display_path(folder) + "': " + error.message);
}

std::optional<platform::FileType> entry_type(platform::FileSystem& file_system, const Path& path) {
  auto status = file_system.lstat(path);
  if (!status) return std::nullopt;
  return status->type;
}

}  // namespace kestrum::application
