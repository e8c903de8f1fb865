// Reading a stored workflow file: its interrupted commit is finished first, then its bytes are
// read; a name that holds no regular file (a link to one counts as one) reads as absent.
#include "application/workflow_operations/workflow_files.hpp"

#include "platform/durable_file.hpp"

namespace kestrum::application {

std::expected<std::optional<std::string>, platform::IoError> read_regular_file(platform::FileSystem& file_system,
                                                                               const std::filesystem::path& path,
                                                                               NonRegularFile non_regular) {
  auto status = file_system.stat(path);
  if (!status) return std::optional<std::string>{};
  if (status->type != platform::FileType::regular && non_regular == NonRegularFile::absent) {
    return std::optional<std::string>{};
  }
  // The port reads only a regular file, so a name swapped after the look above cannot hold
  // the read either.
  auto bytes = file_system.read_file(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::optional<std::string>(std::move(*bytes));
}

std::expected<std::optional<std::string>, CommandError> read_committed_file(const WorkflowRuns& runs,
                                                                            const std::filesystem::path& path,
                                                                            std::string_view kind,
                                                                            std::string_view read_failed_code,
                                                                            std::string_view what,
                                                                            NonRegularFile non_regular) {
  if (auto recovered = platform::recover_interrupted_commit(runs.ports, path, kind); !recovered) {
    return std::unexpected(std::move(recovered.error()));
  }
  auto bytes = read_regular_file(runs.ports.file_system, path, non_regular);
  if (!bytes) {
    return std::unexpected(CommandError::make_recoverable(
        std::string(read_failed_code), "Unable to read " + std::string(what) + " '" + platform::display_path(path) +
                                           "': " + bytes.error().message));
  }
  return std::move(*bytes);
}

}  // namespace kestrum::application
