// The steps every durable operation is made of: a synced temporary file, a rename confirmed by a
// sync of its folder, and the directory sync itself. Each failure names the step and its path.
#include <cerrno>

#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"
#include "platform/durable_publication.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::platform {

// Only the file system and the UUID source are given here; `durable_directories` keeps its
// default.
DurablePorts default_durable_ports() { return DurablePorts{posix_file_system(), random_uuid_source()}; }

std::expected<void, CommandError> write_synced_temp_file(FileSystem& file_system, const Path& temp_path,
                                                         std::string_view bytes, std::string_view kind) {
  // A failure at any step other than create is reported as the write step.
  if (auto written = write_synced_file(file_system, temp_path, bytes); !written) {
    const PublishFailure& failure = written.error();
    const std::string_view step = failure.step == PublishStep::create ? "create temporary file" : "write temporary file";
    return std::unexpected(io_step_error(kind, step, temp_path, failure.error));
  }
  return {};
}

std::expected<void, CommandError> write_synced_temp_files(FileSystem& file_system, std::span<const Path> temp_paths,
                                                          std::span<const std::string_view> parts,
                                                          std::string_view kind) {
  // With several files in play, the error names the path carried by the failure, not the whole
  // batch.
  if (auto written = write_synced_files(file_system, temp_paths, parts); !written) {
    const PublishFailure& failure = written.error();
    const std::string_view step = failure.step == PublishStep::create ? "create temporary file" : "write temporary file";
    return std::unexpected(io_step_error(kind, step, failure.path, failure.error));
  }
  return {};
}

std::expected<EntryDurability, CommandError> publish_file_write_through(FileSystem& file_system,
                                                                        const Path& from, const Path& to,
                                                                        std::string_view kind) {
  // Only a failed rename is an error.
  if (auto renamed = file_system.rename(from, to); !renamed) {
    return std::unexpected(io_step_error(kind, "publish output file with write-through", to, renamed.error()));
  }
  // Linux has no write-through rename: the new entry is durable once its folder is synced.
  const Path to_directory = without_trailing_separator(to).parent_path();
  // A trailing separator must go first: the parent of "/out/a/" would be "/out/a" itself, not
  // "/out", and the wrong folder would be synced.
  const Path from_directory = without_trailing_separator(from).parent_path();
  // The new name is already in place, so a failed sync lowers the answer to unconfirmed and its
  // error code is dropped.
  bool confirmed = sync_directory(file_system, to_directory).has_value();
  // A move between folders changes both. From "/tmp/x" to "/out/x", "/out" is synced before
  // "/tmp", and "/tmp" is skipped if that fails, so this call never flushes the removal of the old
  // name ahead of the new one.
  if (confirmed && from_directory != to_directory) {
    confirmed = sync_directory(file_system, from_directory).has_value();
  }
  return confirmed ? EntryDurability::confirmed : EntryDurability::unconfirmed;
}

std::expected<void, IoError> sync_directory(FileSystem& file_system, const Path& directory) {
  // A bare name such as "recipe.json" has an empty parent, which means the current directory.
  return file_system.sync_directory(directory.empty() ? Path(".") : directory);
}

}  // namespace kestrum::platform
