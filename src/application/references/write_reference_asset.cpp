// One file copied so that the target is replaced whole or not at all: the bytes go to a
// flushed temporary beside the target, the target (if any) is set aside, the temporary is
// renamed into place and the folder is flushed. The target's folder must be a real folder:
// a link there would let a copied document folder redirect the write.
#include <cerrno>

#include "application/references/mirror_support.hpp"
#include "application/references/reference_mirror.hpp"
#include "base/utf8.hpp"
#include "platform/create_directories.hpp"

namespace kestrum::application {

using mirror_detail::EntryKind;
using mirror_detail::quoted;

namespace {

std::expected<void, platform::IoError> ensure_real_folder(platform::FileSystem& file_system, const Path& folder) {
  switch (mirror_detail::entry_kind(file_system, folder)) {
    case EntryKind::directory:
      return {};
    case EntryKind::missing: {
      auto created = platform::create_directories(file_system, folder);
      if (!created) return std::unexpected(created.error());
      for (const Path& made : *created) {
        if (auto synced = mirror_detail::sync_parent(file_system, made); !synced) return synced;
      }
      return {};
    }
    default:
      return std::unexpected(platform::io_error_from_errno(ENOTDIR));
  }
}

}  // namespace

std::expected<void, std::string> write_reference_asset(const platform::DurablePorts& ports, const Path& source,
                                                       const Path& target) {
  platform::FileSystem& file_system = ports.file_system;
  const Path folder = target.parent_path();
  if (folder.empty() || !target.has_filename()) return std::unexpected("Reference target " + quoted(target) + " has no parent.");
  if (auto made = ensure_real_folder(file_system, folder); !made) {
    return std::unexpected("Unable to create reference target directory " + quoted(folder) + ": " + made.error().message);
  }
  const std::string target_name = target.filename().string();
  const std::string name = base::is_valid_utf8(target_name) ? target_name : "reference";
  const Path temporary = folder / ("." + name + "." + mirror_detail::new_token(ports.uuids) + ".tmp");

  auto opened = file_system.open(source);
  if (!opened) return std::unexpected("Unable to open reference asset " + quoted(source) + ": " + opened.error().message);
  (void)file_system.close(*opened);
  auto bytes = file_system.read_file(source);
  if (!bytes) return std::unexpected("Unable to read reference asset " + quoted(source) + ": " + bytes.error().message);

  auto file = file_system.create_exclusive(temporary);
  if (!file) {
    return std::unexpected("Unable to create temporary reference asset " + quoted(temporary) + ": " +
                           file.error().message);
  }
  auto written = file_system.write(*file, *bytes);
  if (written) written = file_system.fsync(*file);
  auto closed = file_system.close(*file);
  if (written && !closed) written = std::unexpected(closed.error());
  if (!written) {
    (void)file_system.unlink(temporary);
    return std::unexpected("Unable to write temporary reference asset " + quoted(temporary) + ": " +
                           written.error().message);
  }

  const EntryKind existing = mirror_detail::entry_kind(file_system, target);
  if (existing == EntryKind::missing) {
    if (auto renamed = file_system.rename(temporary, target); !renamed) {
      return std::unexpected("Unable to publish reference asset " + quoted(target) + ": " + renamed.error().message);
    }
  } else {
    const Path backup = folder / ("." + name + "." + mirror_detail::new_token(ports.uuids) + ".bak");
    if (auto staged = file_system.rename(target, backup); !staged) {
      return std::unexpected("Unable to stage reference asset " + quoted(target) + ": " + staged.error().message);
    }
    if (auto renamed = file_system.rename(temporary, target); !renamed) {
      auto restored = file_system.rename(backup, target);
      const std::string restore = restored ? "" : " Restore also failed: " + restored.error().message + ".";
      return std::unexpected("Unable to publish reference asset " + quoted(target) + ": " + renamed.error().message +
                             "." + restore);
    }
    (void)file_system.unlink(backup);
  }
  // The new entry is durable only once its folder is.
  if (auto synced = file_system.sync_directory(folder); !synced) {
    return std::unexpected("Unable to publish reference asset " + quoted(target) + ": " + synced.error().message);
  }
  return {};
}

}  // namespace kestrum::application
