// The instance lock: an exclusive flock on ".kestrum-studio.instance.lock" in the application
// data folder, held for the life of the process. A second process finds it held and stops;
// a file left by an ended process blocks nothing (the lock, not the file, counts).
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <variant>

namespace kestrum::shell {

inline constexpr const char* kInstanceLockFileName = ".kestrum-studio.instance.lock";

// The open, locked file; closing it (end of the process) releases the lock.
class InstanceLock {
 public:
  explicit InstanceLock(int fd) : fd_(fd) {}
  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&&) = delete;
  ~InstanceLock();

 private:
  int fd_;
};

struct LockHeld {};

// A lock that could not be taken: the step, the path and the operating system's text.
struct InstanceLockError {
  std::string message;
  friend bool operator==(const InstanceLockError&, const InstanceLockError&) = default;
};

// Locked, held by another process, or the error.
std::expected<std::variant<InstanceLock, LockHeld>, InstanceLockError> acquire_instance_lock(
    const std::filesystem::path& directory);

}  // namespace kestrum::shell
