// A folder and a link trading places (renameat2 with RENAME_EXCHANGE) as fast as a thread can
// swap them, from construction until destruction: what a request that walks the folder meets
// while someone replaces it.
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>  // RENAME_EXCHANGE
#include <filesystem>
#include <string>
#include <thread>

namespace kestrum::platform::testing {

class FolderSwapper {
 public:
  FolderSwapper(const std::filesystem::path& a, const std::filesystem::path& b)
      : thread_([this, a = a.string(), b = b.string()] {
          while (swapping_) {
            if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
          }
        }) {}
  ~FolderSwapper() { stop(); }
  FolderSwapper(const FolderSwapper&) = delete;
  FolderSwapper& operator=(const FolderSwapper&) = delete;

  // Ends the swapping (the names are then in either order); answers how many swaps were done.
  long stop() {
    swapping_ = false;
    if (thread_.joinable()) thread_.join();
    return swaps_;
  }

 private:
  std::atomic<bool> swapping_{true};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

}  // namespace kestrum::platform::testing
