// The frame hash over base's SHA-256.
#include "domain/image/frame_hash.hpp"

#include "base/sha256.hpp"

namespace kestrum::domain {

std::string frame_hash(std::span<const std::uint8_t> rgb) { return base::sha256_hex(rgb).value_or(std::string()); }

}  // namespace kestrum::domain
