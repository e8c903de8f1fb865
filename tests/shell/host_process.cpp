// fork + exec of the program with pipes; waits poll with a deadline.
#include "host_process.hpp"

#include <openssl/evp.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/retry_interrupted.hpp"

namespace kestrum::testing {

TempHome::TempHome(const std::filesystem::path& parent) {
  static std::atomic<int> counter{0};
  // The pid separates test processes that run at once, the counter the homes within one process,
  // and the random number a home from a leftover folder under a reused pid.
  path_ = parent /
          ("kestrum-home-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(std::random_device{}()));
  std::filesystem::create_directories(path_);
}

TempHome::~TempHome() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

HostProcess::HostProcess(const std::vector<std::string>& arguments, const std::filesystem::path& home,
                         const std::map<std::string, std::string>& extra_environment,
                         const std::optional<std::filesystem::path>& program,
                         std::optional<std::uint64_t> open_file_limit) {
  const std::string program_path = program ? program->string() : std::string(KESTRUM_STUDIO_PROGRAM);
  // A child that died must not take the test with it: a write to its input then fails.
  static const bool pipe_signal_ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)pipe_signal_ignored;
  int in_pipe[2];
  int out_pipe[2];
  // Close-on-exec keeps these ends out of other hosts started later; one that inherited the write
  // end of this input would hold it open, and close_input would bring no end of input. The dup2
  // copies on 0 and 1 lose the flag and so survive the exec.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) std::abort();
  error_file_ = home / ".host-stderr";
  std::map<std::string, std::string> environment{{"HOME", home.string()}};
  for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "LANG"}) {
    if (const char* value = std::getenv(keep)) environment[keep] = value;
  }
  // Extras come last and so win, for example a test's own PATH over the inherited one.
  for (const auto& [key, value] : extra_environment) environment[key] = value;
  std::vector<std::string> env_text;
  for (const auto& [key, value] : environment) env_text.push_back(key + "=" + value);

  pid_ = fork();
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    int err = open(error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    if (open_file_limit) {
      // Soft and hard limit are both set, so an unprivileged host cannot raise its limit again.
      // Status 126 marks this failure, 127 below a failed exec.
      const rlimit limit{*open_file_limit, *open_file_limit};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(program_path.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(program_path.c_str(), argv.data(), envp.data());
    // _exit skips the exit handlers and stream buffers copied from the test process, which exit
    // would run and flush a second time.
    _exit(127);
  }
  close(in_pipe[0]);
  // While this process kept the write end open, read_line would never see the end of the host's
  // output.
  close(out_pipe[1]);
  input_ = in_pipe[1];
  output_ = out_pipe[0];
}

HostProcess::~HostProcess() {
  // A known status means the pid was already collected and may belong to another process, so it
  // must not be signalled. Otherwise the kill and the wait leave no zombie.
  if (!status_) {
    kill(pid_, SIGKILL);
    int ignored = 0;
    waitpid(pid_, &ignored, 0);
  }
  if (input_ >= 0) close(input_);
  if (output_ >= 0) close(output_);
}

std::optional<std::string> HostProcess::read_line(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // One read may bring several answers; the surplus stays in buffer_ for the next call, even one
    // with no time left. Text without a newline at the end of output is not returned.
    std::size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{output_, POLLIN, 0};
    if (platform::retry_interrupted([&] { return ::poll(&fd, 1, static_cast<int>(left.count())); }) <= 0) {
      return std::nullopt;
    }
    char chunk[65536];
    const ssize_t got = platform::retry_interrupted([&] { return ::read(output_, chunk, sizeof chunk); });
    if (got <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(got));
  }
}

void HostProcess::write(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = platform::retry_interrupted([&] { return ::write(input_, text.data() + done, text.size() - done); });
    // A pipe may take only part of the text, hence the loop. A host that has died gives an error,
    // not a signal, and the loss shows only as a missing answer.
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

void HostProcess::close_input() {
  if (input_ >= 0) close(input_);
  // With -1, a second call or the destructor does not close a number that may have been given out
  // again.
  input_ = -1;
}

std::optional<int> HostProcess::wait(std::chrono::milliseconds limit) {
  if (status_) return status_;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A host ended by a signal reports 128 plus its number, so SIGKILL, 9, gives 137. The result
      // is kept because a child can be collected only once.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

void HostProcess::terminate() { kill(pid_, SIGTERM); }

// Returns only once the host is gone and its status collected, so a new start can follow at once.
void HostProcess::kill_now() {
  if (status_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string HostProcess::error_output() const {
  std::ifstream in(error_file_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HostProcess::running() {
  int status = 0;
  if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return !status_;
}

std::optional<std::uint64_t> HostProcess::cpu_ticks() const {
  if (status_) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The command name in parentheses may hold spaces; the fields after it are plain.
  std::size_t after_name = text.rfind(')');
  if (after_name == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(after_name + 1));
  std::string field;
  std::uint64_t user = 0;
  std::uint64_t system = 0;
  // State is field 3, user time 14 and system time 15.
  for (int k = 3; k <= 13 && fields >> field; ++k) {
  }
  // The loop has dropped the eleven fields 3 to 13, so the next two are the times, in clock ticks.
  if (!(fields >> user >> system)) return std::nullopt;
  return user + system;
}

std::string HostProcess::describe_state() {
  if (!running()) return "ended with status " + std::to_string(*status_);
  std::string text = "still running; its threads wait in:";
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    auto first_line = [&](const char* name) {
      std::ifstream in(task.path() / name);
      std::string line;
      std::getline(in, line);
      return line;
    };
    text += "\n  " + task.path().filename().string() + " " + first_line("comm") + ": " + first_line("wchan");
  }
  return text;
}

std::filesystem::path place_program(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path placed = folder / "kestrum-studio";
  const std::filesystem::path program = std::filesystem::canonical(KESTRUM_STUDIO_PROGRAM);
  std::error_code linked;
  // A hard link is a full entry in the new folder, whereas a symbolic link could be resolved back
  // to the build folder. Linking fails across file systems, hence the copy; if the name is already
  // taken, the copy throws.
  std::filesystem::create_hard_link(program, placed, linked);
  if (linked) std::filesystem::copy_file(program, placed);
  return placed;
}

std::string decode_base64(const std::string& text) {
  std::string out(text.size() * 3 / 4 + 3, '\0');
  int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0) return {};
  // EVP_DecodeBlock counts padding as zero bytes: "QQ==" gives length 3, less 2 for padding, which
  // leaves the one byte "A".
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  out.resize(static_cast<std::size_t>(length) - padding);
  return out;
}

std::vector<std::string> tree(const std::filesystem::path& root) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string relative = std::filesystem::relative(entry.path(), root).generic_string();
    if (relative == ".host-stderr") continue;
    paths.push_back(relative);
  }
  // Directory order is unspecified; sorting lets a test compare the list with a written one.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace kestrum::testing
