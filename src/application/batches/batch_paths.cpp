// Path helpers of the Batch files: the text form records hold, the folder failure, and the
// type of a directory entry without following links.
#include "application/batches/batch_files.hpp"
#include "base/utf8.hpp"
#include "platform/durable_errors.hpp"

namespace kestrum::application {

std::string batch_path_text(const Path& path) { return base::to_utf8_lossy(path.native()); }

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
