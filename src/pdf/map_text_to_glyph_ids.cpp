// Identity-H: two bytes per character, written as four hex digits.
#include "pdf/map_text_to_glyph_ids.hpp"

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace kestrum::pdf {

namespace {

// In a map built from a document's texts, U+FFFD and "?" have CIDs only if those texts contain
// them.
std::uint16_t cid_of(char32_t c, const CharToCid& char_to_cid) {
  for (char32_t candidate : {c, U'\uFFFD', U'?'}) {
    if (auto found = char_to_cid.find(candidate); found != char_to_cid.end()) return found->second;
  }
  return 0;
}

}  // namespace

// For well-formed UTF-8 the reserve suffices, as a character takes at least one byte. "Aé" with
// CIDs 1 and 2 gives "00010002".
std::string map_text_to_glyph_ids(std::string_view text, const CharToCid& char_to_cid) {
  std::string hex;
  hex.reserve(text.size() * 4);
  for (char32_t c : base::utf8_code_points_lossy(text)) {
    base::append_hex4_upper(hex, cid_of(c, char_to_cid));
  }
  return hex;
}

}  // namespace kestrum::pdf
