// Checks of file rights that must hold whoever runs the tests. Root passes every permission bit,
// and the tests run as root in CI, so there such a check runs in a forked child that has become
// "nobody" (uid and gid 65534, no supplementary group): a user that owns none of the test's
// files. Anyone else runs it as the owner of those files, whose own bits then decide.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace kestrum::testing {

inline constexpr int kCouldNotDropRoot = 125;
inline constexpr int kChildDidNotExit = -1;

inline bool runs_as_root() { return ::geteuid() == 0; }

// `check`'s answer, given by a child as its exit status: kCouldNotDropRoot when it could not
// become nobody, kChildDidNotExit when it ended otherwise (a crash). The child exits without
// running the test's destructors, which belong to the parent.
inline int run_in_child_without_root(const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child < 0) return kChildDidNotExit;
  if (child == 0) {
    // The group goes first: once the user is nobody, it may no longer change its groups.
    if (runs_as_root() && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(kCouldNotDropRoot);
    }
    ::_exit(check());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kChildDidNotExit;
  return WEXITSTATUS(status);
}

}  // namespace kestrum::testing
