// Blank-text test for identifiers and labels: white space is every Unicode White_Space code
// point (ASCII blanks, no-break and typographic spaces, line and paragraph separators), read
// from UTF-8. Bytes that are not valid UTF-8 count as text.
#pragma once

#include <string_view>

namespace kestrum::base {

std::string_view trim_white_space(std::string_view text);

inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace kestrum::base
