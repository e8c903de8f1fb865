// The run folders of the WorkflowRuns root by the operation they claim, kept in memory so a
// lookup does not list the root. The root lies outside the folders the instance lock guards,
// so anyone may change it: a watch of the root reports every change, and the changes are
// taken before each answer; a name that claims an operation is looked at again on disk, and
// a lost watch (dropped changes, the root itself changed, moved or removed) means list again.
// Without a watch every lookup lists, as if there were no index: on a file system that cannot
// watch, and on every one not known to report each change through this mount (a Pictures
// folder on an overlay, on NFS, SMB, sshfs or another FUSE mount; platform/complete_watch.hpp),
// or whose type cannot be told.
//
// Usage (find_workflow_output_for_operation, under the workflow state lock):
//   auto names = index.folders_claiming(file_system, root, root_status, operation_id);
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "application/workflow_operations/workflow_files.hpp"
#include "platform/file_system.hpp"

namespace kestrum::application {

// The canonical operation id a run folder's name claims: valid UTF-8 ending with "_" and the
// id. None for every other name, the process's own files of the root among them.
std::optional<std::string_view> operation_claimed_by_name(std::string_view name);

class RunFolderIndex {
 public:
  // The names of the real directories of `root` that claim `operation_id`, as a listing of
  // the root would find them now. `root_status` is the root's status of this lookup: a root
  // that is no longer the one the index was built from is listed again.
  std::expected<std::vector<std::string>, ListingError> folders_claiming(platform::FileSystem& file_system,
                                                                          const std::filesystem::path& root,
                                                                          const platform::FileStatus& root_status,
                                                                          std::string_view operation_id);
  // Builds the index now, at start-up, so the first lookup finds it ready. A root that
  // cannot be examined or listed is left to the lookups, which answer for it, and so is a root
  // no watch may keep an index of (each lookup lists it for itself).
  void learn(platform::FileSystem& file_system, const std::filesystem::path& root);

 private:
  // `only_to_keep`: list only where a watch will keep what the listing finds.
  std::expected<void, ListingError> build(platform::FileSystem& file_system, const std::filesystem::path& root,
                                          const platform::FileStatus& root_status, bool only_to_keep);
  std::expected<void, ListingError> look_again(platform::FileSystem& file_system, const std::string& name);
  void forget();

  std::mutex mutex_;
  std::unique_ptr<platform::DirectoryWatch> watch_;  // set while the index is trusted
  platform::FileSystem* file_system_ = nullptr;
  std::filesystem::path root_;
  std::uint64_t root_device_ = 0;
  std::uint64_t root_inode_ = 0;
  std::unordered_map<std::string, std::vector<std::string>> by_operation_;
};

}  // namespace kestrum::application
