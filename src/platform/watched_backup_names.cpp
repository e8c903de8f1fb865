// The backup names of a watched folder: built by one listing through a watch taken first, so
// no change made while it lists is missed; kept by the changes the watch reports, each changed
// name looked at on disk before it is added or dropped.
#include "platform/watched_backup_names.hpp"

#include <algorithm>
#include <cerrno>

#include "platform/complete_watch.hpp"
#include "platform/durable_names.hpp"

namespace kestrum::platform {

bool may_be_backup_name(std::string_view name) {
  return name.size() > 4 && name.starts_with('.') && name.ends_with(".bak");
}

WatchedBackupNames::WatchedBackupNames(Path directory) : directory_(without_trailing_separator(directory)) {}

void WatchedBackupNames::forget() {
  watch_.reset();
  names_.clear();
}

void WatchedBackupNames::look_again(FileSystem& file_system, const std::string& name) {
  auto status = file_system.lstat(directory_ / name);
  if (!status && (status.error().code == ENOENT || status.error().code == ENOTDIR)) {
    names_.erase(name);
    return;
  }
  // An entry that cannot be examined is one a listing would still name; the caller's own look
  // at it decides.
  names_.insert(name);
}

std::expected<void, IoError> WatchedBackupNames::build(FileSystem& file_system, const FileStatus& directory_status) {
  forget();
  file_system_ = &file_system;
  device_ = directory_status.device;
  inode_ = directory_status.inode;
  auto watch = watch_if_complete(file_system, directory_);
  auto entries = file_system.list_directory(directory_);
  if (!entries) return std::unexpected(std::move(entries.error()));
  for (const auto& entry : *entries) {
    if (may_be_backup_name(entry.name)) names_.insert(entry.name);
  }
  // Without a watch (or with one that would miss changes) this listing answers one question
  // and the next lists again.
  if (watch) watch_ = std::move(*watch);
  return {};
}

bool WatchedBackupNames::watches(const Path& directory) const {
  return without_trailing_separator(directory) == directory_;
}

std::expected<std::vector<std::string>, IoError> WatchedBackupNames::backup_names(FileSystem& file_system,
                                                                               const FileStatus& directory_status) {
  const std::lock_guard lock(mutex_);
  bool trusted = watch_ && file_system_ == &file_system && device_ == directory_status.device &&
                 inode_ == directory_status.inode;
  if (trusted) {
    auto changes = watch_->take_changes();
    trusted = changes && !changes->lost;
    if (trusted) {
      std::vector<std::string>& changed = changes->names;
      std::erase_if(changed, [](const std::string& name) { return !may_be_backup_name(name); });
      std::ranges::sort(changed);
      const auto repeated = std::ranges::unique(changed);
      changed.erase(repeated.begin(), repeated.end());
      for (const std::string& name : changed) look_again(file_system, name);
    }
  }
  if (!trusted) {
    if (auto built = build(file_system, directory_status); !built) {
      forget();
      return std::unexpected(std::move(built.error()));
    }
  }
  std::vector<std::string> names(names_.begin(), names_.end());
  if (!watch_) forget();
  return names;
}

}  // namespace kestrum::platform
