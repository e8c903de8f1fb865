// The names in one folder that could be legacy backups (".{…}.bak"), kept in memory so that a
// recovery whose canonical file is missing does not list a folder that holds thousands of
// other entries (the WorkflowRuns root with its run folders, where the commit journal is
// missing between runs). Anyone may change the folder, so a watch of it reports every change
// and the changes are taken before each answer; a changed name is looked at again on disk. A
// lost watch (dropped changes, the folder itself changed, moved or removed, a failed look at
// the changes) means the folder is listed again through a new watch. The answer is a set of
// names to look at: the caller still checks each with lstat, so the disk decides. Without a
// watch every question lists, as if there were no memory: on a file system that cannot watch,
// and on every one not known to report each change through this mount (overlay, NFS, SMB,
// FUSE, …; complete_watch.hpp), or whose type cannot be told. Safe to share between threads.
//
// Usage (through DurablePorts::backup_names; recover_interrupted_commit and
// remove_file_durably ask it before they would list the folder):
//   if (memory.watches(directory)) auto names = memory.backup_names(file_system, directory_status);
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"

namespace kestrum::platform {

// A name a listing for legacy backups would look at: it starts with "." and ends with ".bak".
bool may_be_backup_name(std::string_view name);

class WatchedBackupNames {
 public:
  explicit WatchedBackupNames(Path directory);

  // Whether `directory` is the watched folder; the others are listed by the caller.
  bool watches(const Path& directory) const;

  // The entries of the watched folder that may be backup names, as a listing of it would find
  // them now (possibly with names already gone). `directory_status` is the folder's status of
  // this question: a folder that is no longer the one the memory was built from is listed
  // again. A failed listing is answered as is.
  std::expected<std::vector<std::string>, IoError> backup_names(FileSystem& file_system,
                                                                const FileStatus& directory_status);

 private:
  std::expected<void, IoError> build(FileSystem& file_system, const FileStatus& directory_status);
  void look_again(FileSystem& file_system, const std::string& name);
  void forget();

  const Path directory_;
  std::mutex mutex_;
  std::unique_ptr<DirectoryWatch> watch_;  // set while the memory is trusted
  FileSystem* file_system_ = nullptr;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  std::set<std::string> names_;
};

}  // namespace kestrum::platform
