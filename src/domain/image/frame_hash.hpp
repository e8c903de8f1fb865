// The hash that names a frozen frame in measurement results and reports: SHA-256 of its RGB
// bytes as 64 lower-case hex digits, read in place.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kestrum::domain {

// Empty where libcrypto has no digest to give.
std::string frame_hash(std::span<const std::uint8_t> rgb);

}  // namespace kestrum::domain
