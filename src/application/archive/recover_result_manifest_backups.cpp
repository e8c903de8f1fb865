#include "application/archive/recover_result_manifest_backups.hpp"

#include <cerrno>
#include <string>

#include "application/archive/archive_error.hpp"
#include "application/archive/check_archive_source_file.hpp"
#include "application/archive/result_folder_lock.hpp"
#include "application/archive/result_manifest_texts.hpp"
#include "platform/durable_file.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> recover_result_manifest_backups(const platform::DurablePorts& ports,
                                                                         const platform::Path& folder) {
  const ResultFolderLock lock(folder);
  platform::FileSystem& file_system = ports.file_system;
  if (auto status = file_system.lstat(folder); !status) {
    if (status.error().code == ENOENT) return {};
    return std::unexpected(archive_io_error(status.error()));
  }
  if (auto checked = check_archive_source_file(file_system, folder); !checked) return checked;

  const std::string kind(kResultManifestKind);
  const std::string manifest(kResultManifestFileName);
  // The durable commit keeps its backup per file; the older kind-wide names are still looked
  // at, so a directory or link planted under any of them stops every read and write.
  for (const std::string& name : {manifest, "." + kind + "." + manifest + ".commit.bak", "." + kind + ".commit.bak",
                                  "." + kind + ".replace.bak"}) {
    auto status = file_system.lstat(folder / name);
    if (!status) {
      if (status.error().code == ENOENT) continue;
      return std::unexpected(archive_io_error(status.error()));
    }
    // A FIFO or device here is no link or folder: the read of it fails later, without waiting.
    if (status->type == platform::FileType::directory || status->type == platform::FileType::symlink) {
      return std::unexpected(archive_invalid_error(kArchiveBackupNotRegularMessage));
    }
  }
  return platform::recover_interrupted_commit(ports, folder / manifest, kind);
}

}  // namespace kestrum::application
