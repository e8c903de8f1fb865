// The index of run folders: built by one listing through a watch taken first, so no change
// made while it lists is missed; kept by the changes the watch reports. Whatever the index
// holds, an entry is only ever added or dropped after looking at it on disk.
#include "application/workflow_operations/run_folder_index.hpp"

#include <algorithm>
#include <cerrno>

#include "base/utf8.hpp"
#include "platform/complete_watch.hpp"
#include "records/workflow_checks.hpp"

namespace kestrum::application {

namespace {

constexpr std::size_t kCanonicalIdSize = 36;

}  // namespace

std::optional<std::string_view> operation_claimed_by_name(std::string_view name) {
  if (name.size() < kCanonicalIdSize + 1 || name[name.size() - kCanonicalIdSize - 1] != '_') return std::nullopt;
  const std::string_view id = name.substr(name.size() - kCanonicalIdSize);
  if (!records::is_canonical_workflow_operation_id(id) || !base::is_valid_utf8(name)) return std::nullopt;
  return id;
}

void RunFolderIndex::forget() {
  watch_.reset();
  by_operation_.clear();
}

std::expected<void, ListingError> RunFolderIndex::look_again(platform::FileSystem& file_system,
                                                             const std::string& name) {
  const auto id = operation_claimed_by_name(name);
  if (!id) return {};
  auto status = file_system.lstat(root_ / name);
  const bool gone = !status && (status.error().code == ENOENT || status.error().code == ENOTDIR);
  if (!status && !gone) return std::unexpected(ListingError{std::move(status.error()), true});
  const bool real_directory = status && status->type == platform::FileType::directory;
  auto& names = by_operation_[std::string(*id)];
  const auto held = std::ranges::find(names, name);
  if (real_directory && held == names.end()) names.push_back(name);
  if (!real_directory && held != names.end()) names.erase(held);
  if (names.empty()) by_operation_.erase(std::string(*id));
  return {};
}

std::expected<void, ListingError> RunFolderIndex::build(platform::FileSystem& file_system,
                                                        const std::filesystem::path& root,
                                                        const platform::FileStatus& root_status,
                                                        bool only_to_keep) {
  forget();
  file_system_ = &file_system;
  root_ = root;
  root_device_ = root_status.device;
  root_inode_ = root_status.inode;
  auto watch = platform::watch_if_complete(file_system, root);
  // A listing that no watch would keep answers nothing beyond the lookup it is made for.
  if (!watch && only_to_keep) return {};
  auto entries = file_system.list_directory(root);
  if (!entries) return std::unexpected(ListingError{std::move(entries.error()), false});
  for (const auto& entry : *entries) {
    const auto id = operation_claimed_by_name(entry.name);
    if (!id) continue;
    auto status = file_system.lstat(root / entry.name);
    if (!status) {
      forget();
      return std::unexpected(ListingError{std::move(status.error()), true});
    }
    if (status->type == platform::FileType::directory) by_operation_[std::string(*id)].push_back(entry.name);
  }
  // Without a watch (or with one that would miss changes) this listing answers one lookup and
  // the next lists again.
  if (watch) watch_ = std::move(*watch);
  return {};
}

void RunFolderIndex::learn(platform::FileSystem& file_system, const std::filesystem::path& root) {
  const std::lock_guard lock(mutex_);
  auto root_status = file_system.stat(root);
  if (!root_status || !build(file_system, root, *root_status, true)) forget();
}

std::expected<std::vector<std::string>, ListingError> RunFolderIndex::folders_claiming(
    platform::FileSystem& file_system, const std::filesystem::path& root, const platform::FileStatus& root_status,
    std::string_view operation_id) {
  const std::lock_guard lock(mutex_);
  const bool same_root = watch_ && file_system_ == &file_system && root_ == root &&
                         root_device_ == root_status.device && root_inode_ == root_status.inode;
  bool trusted = same_root;
  if (trusted) {
    auto changes = watch_->take_changes();
    trusted = changes && !changes->lost;
    if (trusted) {
      for (const std::string& name : changes->names) {
        if (auto looked = look_again(file_system, name); !looked) {
          forget();
          return std::unexpected(std::move(looked.error()));
        }
      }
    }
  }
  if (!trusted) {
    if (auto built = build(file_system, root, root_status, false); !built) {
      forget();
      return std::unexpected(std::move(built.error()));
    }
  }
  const auto found = by_operation_.find(std::string(operation_id));
  std::vector<std::string> names = found == by_operation_.end() ? std::vector<std::string>{} : found->second;
  if (!watch_) forget();
  return names;
}

}  // namespace kestrum::application
