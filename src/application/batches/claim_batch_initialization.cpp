// The initialization claim is created already locked and only then named: made as an unnamed
// file, locked and flushed, then linked under "batch_initializing.lock", which fails while
// the name exists. A start-up that finds the file can then tell a live start (locked) from an
// abandoned one. Where the file system has no unnamed files or cannot name one, the file is
// created new and locked at once after.
#include <cerrno>

#include "application/batches/batch_files.hpp"
#include "platform/durable_directory.hpp"
#include "platform/durable_errors.hpp"
#include "platform/durable_publication.hpp"
#include "records/batch.hpp"

namespace kestrum::application {
namespace {

CommandError in_progress() {
  return CommandError::make_recoverable("batch_initialization_in_progress",
                                        "Another Batch initialization is already in progress.");
}

CommandError claim_failed(const Path& lock, const platform::IoError& error) {
  return CommandError::make_recoverable(
      "batch_initialization_claim_failed",
      "Unable to claim Batch initialization '" + platform::display_path(lock) + "': " + error.message);
}

CommandError sync_failed(const Path& lock, const platform::IoError& error) {
  return CommandError::make_recoverable(
      "batch_initialization_claim_failed",
      "Unable to sync Batch initialization claim '" + platform::display_path(lock) + "': " + error.message);
}

bool unnamed_files_unsupported(const platform::IoError& error) {
  return error.code == EOPNOTSUPP || error.code == EISDIR || error.code == EINVAL;
}

std::expected<BatchInitializationClaim, CommandError> claim_named(platform::FileSystem& fs, const Path& lock) {
  auto file = fs.create_exclusive(lock);
  if (!file) return std::unexpected(file.error().code == EEXIST ? in_progress() : claim_failed(lock, file.error()));
  auto fail = [&](CommandError error) -> std::expected<BatchInitializationClaim, CommandError> {
    (void)fs.unlink(lock);
    (void)fs.close(*file);
    return std::unexpected(std::move(error));
  };
  if (auto locked = fs.flock(*file); !locked) return fail(claim_failed(lock, locked.error()));
  if (auto synced = platform::flush_file(fs, *file, lock); !synced) return fail(sync_failed(lock, synced.error().error));
  return BatchInitializationClaim(fs, *file, lock);
}

}  // namespace

BatchInitializationClaim::BatchInitializationClaim(BatchInitializationClaim&& other) noexcept
    : file_system_(other.file_system_), handle_(other.handle_), path_(std::move(other.path_)) {
  other.file_system_ = nullptr;
}

void BatchInitializationClaim::release() {
  if (file_system_ == nullptr) return;
  // Removed while still locked, so no start-up sees it unlocked under its name.
  (void)file_system_->unlink(path_);
  (void)file_system_->close(handle_);
  file_system_ = nullptr;
}

std::expected<BatchInitializationClaim, CommandError> claim_batch_initialization(const platform::DurablePorts& ports,
                                                                                  const Path& batches_root) {
  platform::FileSystem& fs = ports.file_system;
  if (auto root = platform::create_directory_durably(fs, batches_root, "batch_initialization"); !root) {
    return std::unexpected(std::move(root.error()));
  }
  const Path lock = batches_root / records::kBatchInitializingLockFileName;
  auto file = fs.create_unnamed(batches_root);
  if (!file) {
    if (unnamed_files_unsupported(file.error())) return claim_named(fs, lock);
    return std::unexpected(claim_failed(lock, file.error()));
  }
  auto fail = [&](CommandError error) -> std::expected<BatchInitializationClaim, CommandError> {
    (void)fs.close(*file);
    return std::unexpected(std::move(error));
  };
  if (auto locked = fs.flock(*file); !locked) return fail(claim_failed(lock, locked.error()));
  if (auto synced = platform::flush_file(fs, *file, lock); !synced) return fail(sync_failed(lock, synced.error().error));
  if (auto linked = fs.link(*file, lock); !linked) {
    if (linked.error().code == EEXIST) return fail(in_progress());
    // Naming an unnamed file goes through /proc, which a sandbox may lack.
    (void)fs.close(*file);
    return claim_named(fs, lock);
  }
  return BatchInitializationClaim(fs, *file, lock);
}

}  // namespace kestrum::application
