// One lock per result folder for the whole process. Without it a listing's backup recovery
// could republish or delete under a manifest commit in flight, and two exports into one run
// folder could each merge the manifest they read and lose the other's entry. Every manifest
// read, write and check holds it with its recovery, and an export holds it from the commit of
// its file to its manifest step. It is recursive, so an export may hold it around the manifest
// operations that take it again, and it is taken after every other lock.
#pragma once

#include <memory>
#include <mutex>

#include "platform/file_system.hpp"

namespace kestrum::application {

class ResultFolderLock {
 public:
  explicit ResultFolderLock(const platform::Path& folder);

 private:
  std::shared_ptr<std::recursive_mutex> mutex_;
  std::unique_lock<std::recursive_mutex> held_;
};

}  // namespace kestrum::application
