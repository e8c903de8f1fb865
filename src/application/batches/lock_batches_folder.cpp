// The lock this process holds on its Batches folder. It is taken at start-up, or, where the
// folder did not exist yet, when the first start creates it: a process that found no folder
// would otherwise stay unowned while another, started after the folder appeared, owns it.
#include <cerrno>

#include "application/batches/batch_workspace.hpp"
#include "platform/durable_directory.hpp"

namespace kestrum::application {

BatchesFolderLockOutcome lock_batches_folder(platform::FileSystem& fs, const std::filesystem::path& root) {
  const std::filesystem::path path = root / std::string(kBatchesFolderLockFileName);
  auto file = fs.create_exclusive(path);
  if (!file && file.error().code == EEXIST) file = fs.open(path);
  // A missing root has nothing to guard yet, and a lock the system cannot give is no proof of
  // another process.
  if (!file) return {};
  if (auto locked = fs.flock(*file); !locked) {
    (void)fs.close(*file);
    return {{}, locked.error().code == EWOULDBLOCK};
  }
  return {BatchesFolderLock(fs, *file), false};
}

std::expected<void, CommandError> lock_created_batches_folder(BatchWorkspace& workspace) {
  if (auto owned = check_batch_folder_owned(workspace); !owned) return owned;
  if (workspace.folder_lock.held()) return {};
  if (auto root = platform::create_directory_durably(workspace.ports.file_system, workspace.batches_root,
                                                     "batch_initialization");
      !root) {
    return std::unexpected(std::move(root.error()));
  }
  BatchesFolderLockOutcome lock = lock_batches_folder(workspace.ports.file_system, workspace.batches_root);
  if (lock.held_elsewhere) {
    workspace.folder_busy = true;
    workspace.unresolved_error = batch_workspace_busy_error();
    return std::unexpected(batch_workspace_busy_error());
  }
  workspace.folder_lock = std::move(lock.lock);
  return {};
}

}  // namespace kestrum::application
