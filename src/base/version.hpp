// The product version shown by the page and the status commands.
#pragma once

namespace kestrum::base {
extern const char* const kProductVersion;
}  // namespace kestrum::base
