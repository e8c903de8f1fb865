// Trims Unicode White_Space at both ends of UTF-8 text.
#include "base/trim_white_space.hpp"

#include "base/utf8.hpp"

namespace kestrum::base {
namespace {

// The length in bytes of the white-space code point at the start of `text`, or 0. An
// ill-formed sequence (an overlong blank too) decodes as U+FFFD, which is text.
std::size_t leading_space(std::string_view text) {
  if (text.empty()) return 0;
  const Utf8CodePoint c = decode_utf8_front(text);
  return is_white_space(c.value) ? c.length : 0;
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
