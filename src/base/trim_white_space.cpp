// Trims Unicode White_Space at both ends of UTF-8 text.
#include "base/trim_white_space.hpp"

#include <cstdint>

#include "base/utf8.hpp"

namespace kestrum::base {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The length in bytes of the white-space code point at the start of `text`, or 0.
std::size_t leading_space(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) {
    return is_white_space(b0) ? 1 : 0;
  }
  // An overlong form of a blank is no blank: only well-formed sequences are decoded.
  const std::size_t length = well_formed_utf8_length(text.data(), text.size());
  if (length != 2 && length != 3) {
    return 0;  // ill-formed, or four bytes, which no white space needs
  }
  char32_t c = b0 & (length == 2 ? 0x1F : 0x0F);
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  return is_white_space(c) ? length : 0;
}

// The length in bytes of the white-space code point that ends `text`, or 0.
std::size_t trailing_space(std::string_view text) {
  for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
    const std::string_view tail = text.substr(text.size() - length);
    const auto first = static_cast<unsigned char>(tail[0]);
    if ((first & 0xC0) == 0x80) {
      continue;  // a continuation byte: the code point starts further back
    }
    return leading_space(tail) == length ? length : 0;
  }
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (const std::size_t n = leading_space(text)) {
    text.remove_prefix(n);
  }
  while (const std::size_t n = trailing_space(text)) {
    text.remove_suffix(n);
  }
  return text;
}

}  // namespace kestrum::base
