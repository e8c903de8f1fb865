// Durable directory creation: creates what is missing and flushes every created directory,
// then the ancestor holding the new entry; an existing directory is flushed with its parent.
// Refuses a path component that exists but is no directory, and a path none of whose
// ancestors exists.
#include "platform/durable_directory.hpp"
#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"
#include "platform/make_directories.hpp"

namespace kestrum::platform {

std::expected<void, CommandError> create_directory_durably(FileSystem& file_system, const Path& directory,
                                                           std::string_view kind) {
  const Path requested = without_trailing_separator(directory);
  auto made = make_directories(file_system, requested, DirectorySync::always);
  if (!made) {
    const DirectoryFailure& failure = made.error();
    switch (failure.step) {
      case DirectoryStep::not_directory:
        return std::unexpected(directory_invalid_error(kind, failure.path));
      case DirectoryStep::no_ancestor:
        return std::unexpected(directory_no_ancestor_error(kind, requested));
      case DirectoryStep::inspect:
        return std::unexpected(io_step_error(kind, "inspect output directory ancestry", failure.path, failure.error));
      case DirectoryStep::create:
        return std::unexpected(io_step_error(kind, "create output directory", requested, failure.error));
      case DirectoryStep::sync_created:
        return std::unexpected(io_step_error(kind, "sync created output directory", failure.path, failure.error));
      case DirectoryStep::sync_ancestor:
        return std::unexpected(
            io_step_error(kind, "sync existing output directory ancestor", failure.path, failure.error));
    }
  }
  if (made->created == 0) {
    if (auto parent = durable_parent(requested)) {
      if (auto synced = sync_directory(file_system, *parent); !synced) {
        return std::unexpected(io_step_error(kind, "sync output directory parent", *parent, synced.error()));
      }
    }
  }
  return {};
}

std::expected<void, CommandError> create_directory_durably(const Path& directory, std::string_view kind) {
  return create_directory_durably(default_durable_ports().file_system, directory, kind);
}

}  // namespace kestrum::platform
