/*
 * Answers whether a folder has a manifest by recovering first, then looking, then verifying in
 * full. A missing folder passes the recovery and ends as false.
 */
#include "application/archive/check_existing_result_manifest.hpp"

#include <cerrno>

#include "application/archive/archive_error.hpp"
#include "application/archive/read_result_manifest.hpp"
#include "application/archive/recover_result_manifest_backups.hpp"
#include "application/archive/result_folder_lock.hpp"
#include "application/archive/result_manifest_texts.hpp"

namespace kestrum::application {

std::expected<bool, model::CommandError> check_existing_result_manifest(const platform::DurablePorts& ports,
                                                                        const platform::Path& folder) {
  // Held across all three steps. The recovery and the read lock the same folder again on this
  // thread, so the lock has to allow re-entry.
  const ResultFolderLock lock(folder);
  // Must precede the lstat: a manifest that survives only as a backup would otherwise count as
  // absent.
  if (auto recovered = recover_result_manifest_backups(ports, folder); !recovered) {
    return std::unexpected(recovered.error());
  }
  if (auto status = ports.file_system.lstat(folder / kResultManifestFileName); !status) {
    if (status.error().code == ENOENT) return false;
    return std::unexpected(archive_io_error(status.error()));
  }
  auto manifest = read_result_manifest(ports, folder, true);
  if (!manifest) return std::unexpected(manifest.error());
  return true;
}

}  // namespace kestrum::application
