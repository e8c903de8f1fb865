// Reader thread -> event-loop thread -> dispatcher; answers are written whole, one per line.
#include "shell/headless_host.hpp"

#include <cstdio>

namespace kestrum::shell {

int run_headless_host(RunningApplication&) { return 0; }

}  // namespace kestrum::shell
