// Durable directory creation: creates what is missing and flushes every created directory that
// holds another, then the ancestor holding the new entry; an existing directory is flushed with
// its parent. A folder the ports' memory holds was made durable already and is left as it is.
// Refuses a path component that exists but is no directory, and a path none of whose ancestors
// exists.
#include "platform/durable_directory.hpp"
#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"
#include "platform/make_directories.hpp"

namespace kestrum::platform {

namespace {

// What an existing directory needs: a creation of its own flushes it and its parent;
// a commit flushes only the parent, as it flushes the directory itself after its renames.
enum class ExistingFlush { directory_and_parent, parent_only };

std::expected<void, CommandError> make_durable(FileSystem& file_system, DurableDirectories* memory,
                                               const Path& directory, std::string_view kind, ExistingFlush existing) {
  const Path requested = without_trailing_separator(directory);
  if (memory) {
    if (auto status = file_system.stat(requested); status && memory->holds(requested, *status)) return {};
  }
  const DirectorySync sync =
      existing == ExistingFlush::directory_and_parent ? DirectorySync::always : DirectorySync::created;
  auto made = make_directories(file_system, requested, sync);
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
  if (memory) {
    if (auto status = file_system.stat(requested)) memory->remember(requested, *status);
  }
  return {};
}

}  // namespace

std::expected<void, CommandError> create_directory_durably(FileSystem& file_system, const Path& directory,
                                                           std::string_view kind) {
  return make_durable(file_system, nullptr, directory, kind, ExistingFlush::directory_and_parent);
}

std::expected<void, CommandError> create_directory_durably(const DurablePorts& ports, const Path& directory,
                                                           std::string_view kind) {
  return make_durable(ports.file_system, ports.durable_directories, directory, kind,
                      ExistingFlush::directory_and_parent);
}

std::expected<void, CommandError> create_commit_directory_durably(const DurablePorts& ports, const Path& directory,
                                                                  std::string_view kind) {
  return make_durable(ports.file_system, ports.durable_directories, directory, kind, ExistingFlush::parent_only);
}

std::expected<void, CommandError> create_directory_durably(const Path& directory, std::string_view kind) {
  return create_directory_durably(default_durable_ports().file_system, directory, kind);
}

}  // namespace kestrum::platform
