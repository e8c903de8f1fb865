// The workspace's hold on its Batches folder, the refusal of a process that could not take
// it, and the last Batch it shows.
#include "application/batches/batch_workspace.hpp"

namespace kestrum::application {

// Ownership of the folder lock moves between objects by pointer: a null file system means nothing
// is held, so a moved-from lock closes nothing and one object alone closes the handle. The
// functions after the lock's members only read the workspace.
BatchesFolderLock::BatchesFolderLock(BatchesFolderLock&& other) noexcept
    : file_system_(other.file_system_), handle_(other.handle_) {
  other.file_system_ = nullptr;
}

BatchesFolderLock& BatchesFolderLock::operator=(BatchesFolderLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far is closed first, or its handle would be lost when overwritten; on
    // self-assignment this would close the handle being kept.
    release();
    file_system_ = other.file_system_;
    handle_ = other.handle_;
    other.file_system_ = nullptr;
  }
  return *this;
}

BatchesFolderLock::~BatchesFolderLock() { release(); }

void BatchesFolderLock::release() {
  if (file_system_ == nullptr) return;
  (void)file_system_->close(handle_);
  file_system_ = nullptr;
}

CommandError batch_workspace_busy_error() {
  return CommandError::make_recoverable("batch_workspace_busy",
                                        "Another KESTRUM Studio process is using this Batches folder.");
}

const model::BatchSessionInfo* last_batch_of(const BatchWorkspace& workspace) {
  // The result points into the workspace, so it is invalid once that member is replaced.
  if (workspace.active_batch) return &workspace.active_batch->session;
  return workspace.last_batch ? &*workspace.last_batch : nullptr;
}

std::expected<void, CommandError> check_batch_folder_owned(const BatchWorkspace& workspace) {
  if (workspace.folder_busy) return std::unexpected(batch_workspace_busy_error());
  return {};
}

}  // namespace kestrum::application
