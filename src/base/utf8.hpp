// Text from the system (paths, device names) enters records as UTF-8: invalid bytes become
// U+FFFD, one per maximal invalid subsequence, so that everything written reads back.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::base {

std::string to_utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

}  // namespace kestrum::base
