// The font data of one document: its distinct characters numbered as CIDs 1, 2, … in order of
// first appearance, the glyph drawing each (the font's own, else the fallback glyph), the
// widths in 1/1000 em, the ToUnicode pairs, a TrueType subset holding just those glyphs, and
// the font metrics scaled to 1/1000 em. Refuses a character with no glyph when the font has no
// fallback, more than 65,535 distinct characters, and a face the subsetter cannot subset.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/report_font.hpp"
#include "pdf/report_font_error.hpp"

namespace kestrum::pdf {

using CharToCid = std::unordered_map<char32_t, std::uint16_t>;

struct ReportFontSubset {
  std::string subset_font;                // a TrueType font file
  std::vector<std::uint16_t> cid_to_gid;  // by CID; entry 0 is 0
  std::vector<std::uint16_t> cid_widths;  // by CID, 1/1000 em; entry 0 is 0
  std::vector<std::pair<std::uint16_t, char32_t>> to_unicode;  // CID order, from CID 1
  CharToCid char_to_cid;
  FontBox font_bbox;
  std::int32_t font_ascent = 0;
  std::int32_t font_descent = 0;
  std::int32_t font_cap_height = 0;
};

inline constexpr std::string_view kNoFallbackGlyphMessage = "embedded report font has no usable fallback glyph";
inline constexpr std::string_view kTooManyCharactersMessage = "report uses too many distinct characters";
inline constexpr std::string_view kSubsetFailedPrefix = "subset embedded report font: ";

// `texts` in document order: the title, every body line, then the image title if any.
std::expected<ReportFontSubset, ReportFontError> build_report_font_subset(const ReportFont& font,
                                                                          std::span<const std::string> texts);

}  // namespace kestrum::pdf
