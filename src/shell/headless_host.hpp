// The line protocol for scripted tests: one request per line on standard input,
// {"id":..., "command":"...", "args":{...}}, one answer per line on standard output,
// {"id":..., "ok":...}, {"id":..., "okBase64":"..."} or {"id":..., "error":...}. Ends with 0
// when standard input ends and every call has answered.
#pragma once

#include "shell/startup.hpp"

namespace kestrum::shell {

int run_headless_host(RunningApplication& running);

}  // namespace kestrum::shell
