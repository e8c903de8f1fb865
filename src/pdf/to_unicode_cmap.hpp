// The ToUnicode CMap of a document: each CID mapped to its character as UTF-16 (two units,
// high surrogate first, above U+FFFF), in blocks of at most 100 pairs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace kestrum::pdf {

std::string to_unicode_cmap(std::span<const std::pair<std::uint16_t, char32_t>> pairs);

}  // namespace kestrum::pdf
