// The folders this process has made durable: each one's entry, and the entries of the folders
// created for it, were flushed by a durable operation of this process. A durable commit or a
// creation that finds its folder here (the same folder: the same device and inode under the
// same path) flushes nothing for it, so the folders of a run are flushed once, not at every
// file. Bounded: the oldest are forgotten first, which only costs a flush later; a folder
// removed durably is forgotten with everything under it, so a folder made again under the same
// name is flushed again. Safe to share between threads.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/file_system.hpp"

namespace kestrum::platform {

class DurableDirectories {
 public:
  explicit DurableDirectories(std::size_t capacity = 64) : capacity_(capacity) {}

  // True when `directory`, whose status is `status` now, is a folder this process made durable.
  bool holds(const Path& directory, const FileStatus& status) const;
  void remember(const Path& directory, const FileStatus& status);
  // Forgets `directory` and every folder under it.
  void forget_tree(const Path& directory);

 private:
  struct Entry {
    Path path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
  };

  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::deque<Entry> entries_;  // oldest first
};

}  // namespace kestrum::platform
