// Identifiers safe as a file or folder name on every station: ASCII letters, digits and "-"
// stay, every other character becomes one "_", whatever its encoded length. Nothing is trimmed
// or shortened. Bytes that are not valid UTF-8 give one "_" per maximal invalid subsequence,
// as many as the lossy conversion gives U+FFFD, so repairing a text first changes nothing.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::base {

std::string sanitize_identifier(std::string_view text);

}  // namespace kestrum::base
