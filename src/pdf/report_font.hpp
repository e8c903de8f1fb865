// The report font opened for one PDF: FreeType checks that the bytes are a font and gives the
// head table's box; HarfBuzz answers glyphs, advances, units per em and the vertical metrics,
// and later subsets the same face. Refuses bytes FreeType does not accept, with FreeType's
// text for its error. The bytes must outlive the font.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "pdf/report_font_error.hpp"

struct hb_face_t;

namespace kestrum::pdf {

struct FontBox {
  std::int32_t x_min = 0;
  std::int32_t y_min = 0;
  std::int32_t x_max = 0;
  std::int32_t y_max = 0;
  friend bool operator==(const FontBox&, const FontBox&) = default;
};

class ReportFont {
 public:
  // Face 0 of the bytes (a font file or a collection). The error is FreeType's text alone.
  static std::expected<ReportFont, FontOpenError> open(std::span<const std::uint8_t> font_bytes);

  ReportFont(ReportFont&&) noexcept;
  ReportFont& operator=(ReportFont&&) noexcept;
  ~ReportFont();

  // From the Unicode cmap; none when the character is not mapped.
  std::optional<std::uint32_t> glyph_of(char32_t character) const;
  // In font units; none for a glyph the font does not have.
  std::optional<std::int32_t> advance_of(std::uint32_t glyph) const;
  // The glyph drawn for characters the font lacks: U+FFFD's, else "?"'s, else none.
  std::optional<std::uint32_t> fallback_glyph() const { return fallback_glyph_; }
  std::uint32_t units_per_em() const { return units_per_em_; }
  FontBox head_box() const { return head_box_; }
  std::optional<std::int32_t> ascender() const;
  std::optional<std::int32_t> descender() const;
  std::optional<std::int32_t> cap_height() const;

  hb_face_t* harfbuzz_face() const;

 private:
  struct Handles;
  explicit ReportFont(std::unique_ptr<Handles> handles);
  std::optional<std::int32_t> metric(std::uint32_t tag) const;

  std::unique_ptr<Handles> handles_;
  std::uint32_t units_per_em_ = 0;
  FontBox head_box_;
  std::optional<std::uint32_t> fallback_glyph_;
};

}  // namespace kestrum::pdf
