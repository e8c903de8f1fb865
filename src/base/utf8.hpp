// UTF-8: validation and the lossy conversion. Text from the system (paths, device names, URIs)
// enters records and answers as UTF-8: invalid bytes become U+FFFD, one per maximal invalid
// subsequence (the Unicode "best practice" that WHATWG decoders follow), so that everything
// written reads back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum::base {

// The length of a sequence by its lead byte, with the range its second byte must lie in
// (narrowed after E0, ED, F0 and F4 to refuse overlongs, surrogates and code points beyond
// U+10FFFF); length 0 for a byte that cannot lead a sequence of two to four bytes.
struct Utf8Lead {
  int length;
  unsigned char second_low;
  unsigned char second_high;
};

constexpr Utf8Lead utf8_lead(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
  if (c == 0xE0) return {3, 0xA0, 0xBF};
  if (c >= 0xE1 && c <= 0xEC) return {3, 0x80, 0xBF};
  if (c == 0xED) return {3, 0x80, 0x9F};
  if (c >= 0xEE && c <= 0xEF) return {3, 0x80, 0xBF};
  if (c == 0xF0) return {4, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
  if (c == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Whether b may stand at position `index` (1 to 3) of a sequence led as `lead` says.
constexpr bool utf8_continues(const Utf8Lead& lead, int index, unsigned char b) {
  return index == 1 ? b >= lead.second_low && b <= lead.second_high : b >= 0x80 && b <= 0xBF;
}

// The length of the well-formed sequence at p (1 to 4 of the n bytes there), or 0 when the
// bytes there are ill-formed or end before the sequence does. Inline: the JSON reader's string
// scan calls it for every non-ASCII character.
constexpr std::size_t well_formed_utf8_length(const char* p, std::size_t n) {
  const auto c = static_cast<unsigned char>(p[0]);
  if (c < 0x80) return 1;
  const Utf8Lead lead = utf8_lead(c);
  if (lead.length == 0 || static_cast<std::size_t>(lead.length) > n) return 0;
  const auto c1 = static_cast<unsigned char>(p[1]);
  if (c1 < lead.second_low || c1 > lead.second_high) return 0;
  for (int j = 2; j < lead.length; ++j) {
    const auto cj = static_cast<unsigned char>(p[j]);
    if (cj < 0x80 || cj > 0xBF) return 0;
  }
  return static_cast<std::size_t>(lead.length);
}

bool is_valid_utf8(std::string_view bytes);

// The bytes of the first character of `bytes`: its well-formed sequence, or the maximal invalid
// subsequence that the lossy conversion turns into one U+FFFD (1 at least, 0 for no bytes).
std::size_t utf8_character_length(std::string_view bytes);

std::string to_utf8_lossy(std::string_view bytes);

// One code point read at the front of a text: its value and its length in bytes. An ill-formed
// sequence reads as U+FFFD over its maximal invalid subsequence, as the lossy conversion
// replaces it.
struct Utf8CodePoint {
  char32_t value;
  std::size_t length;
};
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// `text` must not be empty.
Utf8CodePoint decode_utf8_front(std::string_view text);

// Characters, not bytes: what a rule like "120 characters or fewer" counts.
std::size_t count_code_points(std::string_view text);

// The code points of the text, each maximal invalid subsequence read as one U+FFFD (the
// same rule as to_utf8_lossy), so that whatever is measured or drawn is what reads back.
std::u32string utf8_code_points_lossy(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value (no surrogates, at most U+10FFFF). Inline:
// the JSON reader's escapes call it for every character.
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace kestrum::base
