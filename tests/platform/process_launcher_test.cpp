// The process launcher: how a program ended within the bound (exit status, signal, still
// running, and then reaped all the same), a program that cannot be started, and what the
// child inherits: its standard streams on /dev/null, no other descriptor of ours, an empty
// signal mask and no ignored signal, even when started from a thread that blocks them all in
// a process that ignores SIGPIPE.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/durable_test_support.hpp"
#include "platform/process_launcher.hpp"

namespace kestrum::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = ProgramEnd::Kind;

class ProcessLauncher : public ::testing::Test {
 protected:
  // A shell script of `body` in the test's folder.
  std::string script(const std::string& name, const std::string& body) {
    const fs::path path = temp_.path() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  std::string read(const fs::path& path) { return testing::read_file(path).value_or("<missing>"); }

  testing::TempDir temp_;
};

TEST_F(ProcessLauncher, TellsHowTheProgramEndedWithinTheBound) {
  const struct {
    const char* body;
    std::chrono::milliseconds bound;
    Kind kind;
    int code;
  } cases[] = {
      {"exit 0", 5000ms, Kind::exited, 0},
      {"exit 3", 5000ms, Kind::exited, 3},
      {"exit 200", 5000ms, Kind::exited, 200},
      {"kill -TERM $$", 5000ms, Kind::signalled, SIGTERM},
      {"sleep 1", 100ms, Kind::still_running, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto ended = run_for_at_most(script("p" + std::to_string(n++), c.body), {"an argument"}, c.bound);
    ASSERT_TRUE(ended) << ended.error().message;
    EXPECT_EQ(ended->kind, c.kind);
    EXPECT_EQ(ended->code, c.code);
    if (c.kind != Kind::still_running) {
      // Reaped: no zombie answers for that pid any longer.
      EXPECT_EQ(::kill(ended->pid, 0), -1);
      continue;
    }
    // Still running at the bound, then reaped in the background once it ends.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (::kill(ended->pid, 0) == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(::kill(ended->pid, 0), -1) << "pid " << ended->pid << " was left as a zombie";
    EXPECT_EQ(errno, ESRCH);
  }
}

TEST_F(ProcessLauncher, AProgramThatIsNotThereIsRefusedWithTheSystemsText) {
  auto ended = run_for_at_most((temp_.path() / "missing").string(), {}, 1000ms);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().message, "No such file or directory");
  auto unnamed = run_for_at_most("kestrum-no-such-program-on-path", {}, 1000ms);
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().message, "No such file or directory");
}

// Started from a thread that blocks every signal, in a process that ignores SIGPIPE and holds
// an inheritable pipe, with our standard input on that pipe and our standard output and error
// sent to a file meanwhile.
TEST_F(ProcessLauncher, TheChildGetsNothingOfOursButDevNull) {
  int leaked[2];
  ASSERT_EQ(::pipe(leaked), 0);  // no O_CLOEXEC: only the launcher keeps it from the child
  const std::string leaked_target = fs::read_symlink("/proc/self/fd/" + std::to_string(leaked[0])).string();
  const fs::path record = temp_.path() / "record";
  // Read in subshells, so that the shell's own descriptors are what they were given.
  const std::string program = script("probe",
                                     "fds=$(for fd in /proc/$$/fd/*; do echo \"${fd##*/} $(readlink $fd)\"; done)\n"
                                     "signals=$(grep -E '^Sig(Blk|Ign):' /proc/$$/status)\n"
                                     "printf '%s\\n%s\\n' \"$fds\" \"$signals\" > '" +
                                         record.string() + "'\necho out-noise\necho err-noise >&2");

  const fs::path ours = temp_.path() / "our-output";
  const int captured = ::open(ours.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(captured, 0);
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_in = ::dup(0);
  const int saved_out = ::dup(1);
  const int saved_err = ::dup(2);
  ::dup2(leaked[0], 0);
  ::dup2(captured, 1);
  ::dup2(captured, 2);
  auto previous_pipe = std::signal(SIGPIPE, SIG_IGN);

  std::expected<ProgramEnd, LaunchError> ended = std::unexpected(LaunchError{"not run"});
  std::thread([&] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    ended = run_for_at_most(program, {}, 5000ms);
  }).join();

  std::signal(SIGPIPE, previous_pipe);
  ::dup2(saved_in, 0);
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  ::close(saved_in);
  ::close(saved_out);
  ::close(saved_err);
  ::close(captured);
  ::close(leaked[0]);
  ::close(leaked[1]);

  ASSERT_TRUE(ended) << ended.error().message;
  EXPECT_EQ(ended->kind, Kind::exited);
  EXPECT_EQ(read(ours), "");
  const std::string seen = read(record);
  EXPECT_EQ(seen.find(leaked_target), std::string::npos) << seen;
  for (const char* line : {"0 /dev/null\n", "1 /dev/null\n", "2 /dev/null\n"}) {
    EXPECT_NE(seen.find(line), std::string::npos) << line << " in " << seen;
  }
  EXPECT_NE(seen.find("SigBlk:\t0000000000000000\n"), std::string::npos) << seen;
  // Signals 1 to 31; glibc's spawn leaves its own two (32, 33) ignored whatever it is asked.
  const auto ignored = seen.find("SigIgn:\t");
  ASSERT_NE(ignored, std::string::npos) << seen;
  EXPECT_EQ(std::stoull(seen.substr(ignored + 8, 16), nullptr, 16) & 0x7fffffffu, 0u) << seen;
}

}  // namespace
}  // namespace kestrum::platform
