// A system call repeated while a signal interrupts it (-1 with EINTR); any other answer is the
// caller's to judge.
#pragma once

#include <cerrno>

namespace kestrum::platform {

template <typename Call>
auto retry_interrupted(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace kestrum::platform
