// Fixtures of the durable-operation tests: a temporary folder removed afterwards, plain helpers
// that touch the disk directly (not through the port under test), and the exact texts of the
// operating-system errors the fault port injects.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/complete_watch.hpp"
#include "platform/file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::platform::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrum-durable-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Up to `length` bytes of an open file from its start, as a sender of it would read them.
inline std::string read_from_start(int fd, std::uint64_t length) {
  std::string bytes(length, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// Entry names of a folder in byte order.
inline std::vector<std::string> list_names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::string> names_ending_with(const std::filesystem::path& directory, const std::string& suffix) {
  std::vector<std::string> found;
  for (const auto& name : list_names(directory)) {
    if (name.ends_with(suffix)) found.push_back(name);
  }
  return found;
}

// Sets a file's last write time (seconds since the epoch, whole seconds).
inline void set_modified(const std::filesystem::path& path, long seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A parameterised test's name from a table row's description ("publish backup" → publish_backup).
inline std::string test_name_of(std::string description) {
  for (char& c : description) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return description;
}

inline const std::string kEio = "Input/output error (os error 5)";
inline const std::string kEacces = "Permission denied (os error 13)";

inline std::string unable(const std::string& step, const std::filesystem::path& path, const std::string& error = kEio) {
  return "Unable to " + step + " '" + path.string() + "': " + error;
}

// A memory kept by a watch (the watched backup names, the run-folder index) takes one only on a
// file system whose watches are trusted. A test of that memory over a real temporary folder
// needs such a folder; with TMPDIR on another (an overlay, NFS) it has no watch to test, and
// this says why, so that the test is skipped saying so instead of failing on the host.
inline std::optional<std::string> no_trusted_watch_at(const Path& folder) {
  PosixFileSystem posix;
  auto type = posix.file_system_type(folder);
  if (!type) return "the file system of " + folder.string() + " cannot be told";
  if (watch_hears_every_change(*type)) return std::nullopt;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(*type));
  return folder.string() + " is on a file system (" + hex + ") whose watches are not trusted";
}

}  // namespace kestrum::platform::testing
