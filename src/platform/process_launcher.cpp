// posix_spawnp with an argument vector, then waitpid without hanging, every few milliseconds,
// until the bound; a child still running then is handed to a detached thread that waits for it.
#include "platform/process_launcher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/retry_interrupted.hpp"

extern char** environ;

namespace kestrum::platform {
namespace {

constexpr auto kPollStep = std::chrono::milliseconds(5);

// The child's side: standard streams on /dev/null, nothing else of ours open, and the signal
// state of a fresh process. A thread of a worker pool blocks every signal and the hosts ignore
// SIGPIPE, and both would pass on through exec to whatever the program starts.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int prepare() {
    if (int rc = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0); rc != 0) return rc;
    if (int rc = posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0); rc != 0) return rc;
    if (int rc = posix_spawn_file_actions_adddup2(&actions_, 1, 2); rc != 0) return rc;
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&actions_, 3); rc != 0) return rc;
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    if (int rc = posix_spawnattr_setsigmask(&attributes_, &none); rc != 0) return rc;
    if (int rc = posix_spawnattr_setsigdefault(&attributes_, &all); rc != 0) return rc;
    return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// The child's end, or none while it runs. One that is no longer ours to wait for (SIGCHLD
// ignored reaps it unasked) has ended, and nothing tells how: it counts as a plain exit.
std::optional<ProgramEnd> reap_if_ended(pid_t pid) {
  int status = 0;
  const pid_t got = retry_interrupted([&] { return ::waitpid(pid, &status, WNOHANG); });
  if (got < 0 && errno == ECHILD) return ProgramEnd{ProgramEnd::Kind::exited, 0, pid};
  if (got != pid) return std::nullopt;
  if (WIFSIGNALED(status)) return ProgramEnd{ProgramEnd::Kind::signalled, WTERMSIG(status), pid};
  return ProgramEnd{ProgramEnd::Kind::exited, WEXITSTATUS(status), pid};
}

void sleep_for(std::chrono::nanoseconds span) {
  timespec left{static_cast<time_t>(span.count() / 1'000'000'000), static_cast<long>(span.count() % 1'000'000'000)};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void reap_in_background(pid_t pid) {
  auto wait = [pid] {
    int status = 0;
    (void)retry_interrupted([&] { return ::waitpid(pid, &status, 0); });
  };
  try {
    std::thread(wait).detach();
  } catch (const std::system_error&) {
    // No thread to spare: a zombie until the process ends costs less than a caller held for
    // as long as the program runs (a browser, for hours).
  }
}

}  // namespace

std::expected<ProgramEnd, LaunchError> run_for_at_most(const std::string& program,
                                                       const std::vector<std::string>& arguments,
                                                       std::chrono::milliseconds bound) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  SpawnSetup setup;
  if (int rc = setup.prepare(); rc != 0) return std::unexpected(LaunchError{std::strerror(rc)});
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
  if (rc != 0) return std::unexpected(LaunchError{std::strerror(rc)});

  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (auto ended = reap_if_ended(pid)) return *ended;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    sleep_for(std::min<std::chrono::nanoseconds>(left, kPollStep));
  }
  reap_in_background(pid);
  return ProgramEnd{ProgramEnd::Kind::still_running, 0, pid};
}

}  // namespace kestrum::platform
