/*
 * Accepts a path only when lstat reports a directory. A failed lstat keeps the system's message,
 * while any other file type gets one fixed text. The answer holds for the moment of the call, as
 * nothing is kept open.
 */
#include "application/archive/check_archive_source_file.hpp"

#include "application/archive/archive_error.hpp"
#include "application/archive/result_manifest_texts.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> check_archive_source_file(platform::FileSystem& file_system,
                                                                   const platform::Path& folder) {
  auto status = file_system.lstat(folder);
  if (!status) return std::unexpected(archive_io_error(status.error()));
  if (status->type != platform::FileType::directory) {
    return std::unexpected(archive_invalid_error(kArchiveSourceNotDirectoryMessage));
  }
  return {};
}

}  // namespace kestrum::application
