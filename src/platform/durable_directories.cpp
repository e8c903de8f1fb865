// The memory of durable folders: a short list searched from the newest, as the folders of the
// run at hand are the ones asked for.
#include "platform/durable_directories.hpp"

#include <algorithm>

#include "platform/durable_names.hpp"

namespace kestrum::platform {

namespace {

// Whether `path` is `folder` or lies under it, compared name by name.
bool is_within(const Path& path, const Path& folder) {
  auto [at_folder, at_path] = std::ranges::mismatch(folder, path);
  return at_folder == folder.end();
}

}  // namespace

bool DurableDirectories::holds(const Path& directory, const FileStatus& status) const {
  if (status.type != FileType::directory) return false;
  const Path key = without_trailing_separator(directory);
  const std::lock_guard lock(mutex_);
  return std::any_of(entries_.rbegin(), entries_.rend(), [&](const Entry& entry) {
    return entry.path == key && entry.device == status.device && entry.inode == status.inode;
  });
}

void DurableDirectories::remember(const Path& directory, const FileStatus& status) {
  if (status.type != FileType::directory || capacity_ == 0) return;
  Path key = without_trailing_separator(directory);
  const std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& entry) { return entry.path == key; });
  if (entries_.size() >= capacity_) entries_.pop_front();
  entries_.push_back(Entry{std::move(key), status.device, status.inode});
}

void DurableDirectories::forget_tree(const Path& directory) {
  const Path key = without_trailing_separator(directory);
  const std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& entry) { return is_within(entry.path, key); });
}

}  // namespace kestrum::platform
