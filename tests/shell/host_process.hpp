// A kestrum-studio child process for host tests: its own temp HOME, a clean environment,
// pipes to its standard input and output, and bounded waits (a test never hangs on it).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrum::testing {

class TempHome {
 public:
  // Under the system's temp folder, or under `parent` (a crash test puts it on tmpfs).
  explicit TempHome(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~TempHome();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class HostProcess {
 public:
  // `program` replaces the build's kestrum-studio (a copy of it placed elsewhere);
  // `open_file_limit` is the child's limit of open files, soft and hard (so that it cannot
  // raise it).
  HostProcess(const std::vector<std::string>& arguments, const std::filesystem::path& home,
              const std::map<std::string, std::string>& extra_environment = {},
              const std::optional<std::filesystem::path>& program = std::nullopt,
              std::optional<std::uint64_t> open_file_limit = std::nullopt);
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // One line of standard output without its newline, or none at the end or after `limit`.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(20));
  void write(const std::string& text);
  void close_input();
  // The exit status, or none when the process has not ended within `limit`.
  std::optional<int> wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
  void terminate();
  // SIGKILL, then waits for the end: the process stops wherever it is.
  void kill_now();
  // Everything written to standard error so far (after the process ended).
  std::string error_output() const;
  // Whether it has ended, with its status, or where each of its threads waits in the kernel:
  // what a test says of a process that did not answer.
  std::string describe_state();
  bool running();
  // The processor time its threads have used so far, in clock ticks; none once it has ended.
  std::optional<std::uint64_t> cpu_ticks() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::filesystem::path error_file_;
  std::string buffer_;
  std::optional<int> status_;
};

// The build's program, hard-linked (or else copied) into `folder` as "kestrum-studio": it then
// looks for its resource folder there, where a test lays out its own (a symbolic link would
// lead /proc/self/exe back to the build). Answers the new program's path.
std::filesystem::path place_program(const std::filesystem::path& folder);

// The bytes of a base64 text (the "okBase64" answers of the line protocol).
std::string decode_base64(const std::string& text);

// Every path below `root`, relative to it, sorted.
std::vector<std::string> tree(const std::filesystem::path& root);

}  // namespace kestrum::testing
