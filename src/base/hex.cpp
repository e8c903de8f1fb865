// Lower-case hex of a byte sequence.
#include "base/hex.hpp"

namespace kestrum::base {

// Keeps what out already holds and adds two digits per byte: 0xA7 becomes "a7". Each nibble is 0
// to 15, so the lookup stays inside the table.
void append_hex_lower(std::string& out, std::span<const std::uint8_t> bytes) {
  out.reserve(out.size() + bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    out.push_back(kLowerHexDigits[byte >> 4]);
    out.push_back(kLowerHexDigits[byte & 0x0F]);
  }
}

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  std::string text;
  append_hex_lower(text, bytes);
  return text;
}

}  // namespace kestrum::base
