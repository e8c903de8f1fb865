// One file copied so that the target is replaced whole or not at all: the bytes go to a
// flushed temporary beside the target, which is published by the backup swap (the target, if
// any, set aside and put back on failure; a load restores a missing copy from the other one)
// and the folder is flushed. The target's folder must be a real folder:
// a link there would let a copied document folder redirect the write.
#include <cerrno>

#include "application/references/mirror_support.hpp"
#include "application/references/reference_mirror.hpp"
#include "base/utf8.hpp"
#include "platform/durable_publication.hpp"

namespace kestrum::application {

using mirror_detail::EntryKind;
using mirror_detail::quoted;

namespace {

std::expected<void, platform::IoError> ensure_real_folder(platform::FileSystem& file_system, const Path& folder) {
  switch (mirror_detail::entry_kind(file_system, folder)) {
    case EntryKind::directory:
      return {};
    case EntryKind::missing: {
      auto created = platform::create_directories_with_synced_entries(file_system, folder, false);
      if (!created) return std::unexpected(std::move(created.error().error));
      return {};
    }
    default:
      return std::unexpected(platform::io_error_from_errno(ENOTDIR));
  }
}

}  // namespace

std::expected<void, ReferenceCopyError> write_reference_asset(const platform::DurablePorts& ports, const Path& source,
                                                              const Path& target) {
  platform::FileSystem& file_system = ports.file_system;
  const Path folder = target.parent_path();
  if (folder.empty() || !target.has_filename())
    return std::unexpected(ReferenceCopyError{"Reference target " + quoted(target) + " has no parent."});
  if (auto made = ensure_real_folder(file_system, folder); !made) {
    return std::unexpected(ReferenceCopyError{"Unable to create reference target directory " + quoted(folder) + ": " +
                                              made.error().message});
  }
  const std::string target_name = target.filename().string();
  const std::string name = base::is_valid_utf8(target_name) ? target_name : "reference";
  const Path temporary = folder / ("." + name + "." + mirror_detail::new_token(ports.uuids) + ".tmp");

  auto opened = file_system.open(source);
  if (!opened)
    return std::unexpected(
        ReferenceCopyError{"Unable to open reference asset " + quoted(source) + ": " + opened.error().message});
  (void)file_system.close(*opened);
  auto bytes = file_system.read_file(source);
  if (!bytes)
    return std::unexpected(
        ReferenceCopyError{"Unable to read reference asset " + quoted(source) + ": " + bytes.error().message});

  if (auto written = platform::write_synced_file(file_system, temporary, *bytes); !written) {
    if (written.error().step == platform::PublishStep::create) {
      return std::unexpected(ReferenceCopyError{"Unable to create temporary reference asset " + quoted(temporary) +
                                                ": " + written.error().error.message});
    }
    (void)file_system.unlink(temporary);
    return std::unexpected(ReferenceCopyError{"Unable to write temporary reference asset " + quoted(temporary) + ": " +
                                              written.error().error.message});
  }

  std::optional<Path> backup;
  if (mirror_detail::entry_kind(file_system, target) != EntryKind::missing) {
    backup = folder / ("." + name + "." + mirror_detail::new_token(ports.uuids) + ".bak");
  }
  // The new entry is durable only once its folder is.
  const Path folders_to_sync[] = {folder};
  if (auto published = platform::publish_file_by_backup_swap(file_system, temporary, target, backup, folders_to_sync);
      !published) {
    const platform::PublishFailure& failure = published.error();
    switch (failure.step) {
      case platform::PublishStep::stage:
        return std::unexpected(
            ReferenceCopyError{"Unable to stage reference asset " + quoted(target) + ": " + failure.error.message});
      case platform::PublishStep::replace: {
        const std::string restore =
            failure.restore_error ? " Restore also failed: " + failure.restore_error->message + "." : "";
        return std::unexpected(ReferenceCopyError{"Unable to publish reference asset " + quoted(target) + ": " +
                                                  failure.error.message + "." + restore});
      }
      default:  // the publication of a free name, or the folder's flush
        return std::unexpected(
            ReferenceCopyError{"Unable to publish reference asset " + quoted(target) + ": " + failure.error.message});
    }
  }
  return {};
}

}  // namespace kestrum::application
