// UTF-8 validation and lossy repair (the replacement follows the maximal-subpart rule).
#include "base/utf8.hpp"

namespace kestrum::base {

namespace {

// The length of the maximal invalid subsequence at i: the lead and the continuation bytes
// that still agree with it (at least 1).
std::size_t maximal_invalid_length(std::string_view s, std::size_t i) {
  // A byte that cannot lead has length 0, so the loop below never runs and the answer is 1. For E2
  // 82 41 the 82 agrees with the lead and the 41 does not, so the answer is 2.
  const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(s[i]));
  std::size_t j = 1;
  // The size test must come before s[i + j] is read; a sequence cut off by the end of the text
  // counts just the bytes present.
  while (j < static_cast<std::size_t>(lead.length) && i + j < s.size() &&
         utf8_continues(lead, static_cast<int>(j), static_cast<unsigned char>(s[i + j]))) {
    ++j;
  }
  return j;
}

}  // namespace

Utf8CodePoint decode_utf8_front(std::string_view text) {
  const std::size_t length = well_formed_utf8_length(text.data(), text.size());
  if (length == 0) return {kReplacementCharacter, maximal_invalid_length(text, 0)};
  const auto lead = static_cast<unsigned char>(text[0]);
  if (length == 1) return {lead, 1};
  // The mask leaves the lead's payload bits. For E2 82 AC the length is 3 and the mask 0x0F, so
  // value goes 0x2, 0x82, 0x20AC as each later byte adds six bits.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return {value, length};
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    // The length is at least 1 even for ill-formed bytes, so the loop always ends.
    text.remove_prefix(decode_utf8_front(text).length);
    ++count;
  }
  return count;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = well_formed_utf8_length(bytes.data() + i, bytes.size() - i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::size_t utf8_character_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  if (const std::size_t n = well_formed_utf8_length(bytes.data(), bytes.size())) return n;
  return maximal_invalid_length(bytes, 0);
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  // A starting size, not a limit: one stray byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::size_t n = well_formed_utf8_length(bytes.data() + i, bytes.size() - i)) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i += maximal_invalid_length(bytes, i);
    }
  }
  return out;
}

std::u32string utf8_code_points_lossy(std::string_view bytes) {
  std::u32string out;
  // Each code point uses up at least one byte, so the output never outgrows this.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8CodePoint front = decode_utf8_front(bytes);
    out.push_back(front.value);
    bytes.remove_prefix(front.length);
  }
  return out;
}

}  // namespace kestrum::base
