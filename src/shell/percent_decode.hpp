// Percent-decoding of a request's path, for the asset service, the served host's routes and
// the window's command names.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::shell {

// Each maximal invalid UTF-8 subsequence of the result becomes one U+FFFD; a "%" not followed
// by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// The path of a request's URI or target, as sent: what comes before its query or fragment.
std::string_view uri_path(std::string_view uri);

}  // namespace kestrum::shell
