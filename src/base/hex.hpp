// Hex digits: bytes written as lower-case pairs (digests, tokens, identifiers), and the value
// of one hex digit of either case as escapes and percent-encodings read them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrum::base {

inline constexpr std::string_view kLowerHexDigits = "0123456789abcdef";
inline constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";

// Exactly four upper-case digits, as PDF hex strings and CMaps write 16-bit codes.
inline void append_hex4_upper(std::string& out, std::uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kUpperHexDigits[(value >> shift) & 0xF]);
}

// Two lower-case digits per byte, high nibble first.
void append_hex_lower(std::string& out, std::span<const std::uint8_t> bytes);
std::string hex_lower(std::span<const std::uint8_t> bytes);

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other byte.
constexpr int hex_digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 64 hex digits of either case: the text form of a SHA-256 content identity.
constexpr bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (hex_digit_value(static_cast<unsigned char>(c)) < 0) return false;
  }
  return true;
}

}  // namespace kestrum::base
