// Opening the report font. Debian builds FreeType without FT_Error_String, so the error texts
// come from fterrors.h itself, expanded into a table here.
#include "pdf/report_font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <climits>

namespace kestrum::pdf {

namespace {

struct FreeTypeErrorText {
  int code;
  const char* text;
};

#undef FTERRORS_H_
// The error header invokes these macros for its list, so they must be defined before it is
// included below. Each error becomes one row, and the end macro adds a null row and closes the
// array with its semicolon.
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
constexpr FreeTypeErrorText kFreeTypeErrors[] =
#include FT_ERRORS_H

std::string freetype_error_text(FT_Error error) {
  for (const FreeTypeErrorText& entry : kFreeTypeErrors) {
    // FT_ERROR_BASE strips the module number that an error code may carry in its upper bits, so
    // the plain codes of the table match. The null check skips the closing row, whose text cannot
    // become a string.
    if (entry.text != nullptr && entry.code == FT_ERROR_BASE(error)) return entry.text;
  }
  return "FreeType error " + std::to_string(error);
}

// FT_Pos is a long, 64 bits wide on 64-bit Linux, so values are clamped rather than cut to their
// low 32 bits.
std::int32_t to_int32(FT_Pos value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

}  // namespace

// Owns one reference to each HarfBuzz object and releases them in reverse order of creation. The
// destroy functions accept null, so a partly filled value can be destroyed too.
struct ReportFont::Handles {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  ~Handles() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
};

ReportFont::ReportFont(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
// Defaulted here because unique_ptr needs the complete Handles type to delete it, and the header
// only declares it. A moved-from font has null handles, so its glyph and metric methods must not
// be called.
ReportFont::ReportFont(ReportFont&&) noexcept = default;
ReportFont& ReportFont::operator=(ReportFont&&) noexcept = default;
ReportFont::~ReportFont() = default;

// FreeType is opened and closed entirely inside the inner block; only the box and the verdict
// leave it. HarfBuzz then builds blob, face and font over the same bytes.
std::expected<ReportFont, FontOpenError> ReportFont::open(std::span<const std::uint8_t> font_bytes) {
  FontBox box;
  {
    FT_Library library = nullptr;
    if (FT_Error error = FT_Init_FreeType(&library)) return std::unexpected(FontOpenError{freetype_error_text(error)});
    FT_Face face = nullptr;
    FT_Error error = FT_New_Memory_Face(library, font_bytes.data(), static_cast<FT_Long>(font_bytes.size()), 0, &face);
    // FreeType also opens formats without SFNT tables, such as Type 1. They are refused here
    // because the HarfBuzz calls read those tables.
    if (error == 0 && !FT_IS_SFNT(face)) error = FT_Err_Unknown_File_Format;
    if (error == 0) box = {to_int32(face->bbox.xMin), to_int32(face->bbox.yMin), to_int32(face->bbox.xMax),
                           to_int32(face->bbox.yMax)};
    // The face goes before the library that owns it, and the box was copied above because it lives
    // in the face.
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (error != 0) return std::unexpected(FontOpenError{freetype_error_text(error)});
  }
  auto handles = std::make_unique<Handles>();
  // Read-only mode with no destroy callback makes the blob borrow the bytes instead of copying
  // them.
  handles->blob = hb_blob_create(reinterpret_cast<const char*>(font_bytes.data()),
                                 static_cast<unsigned>(font_bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  handles->face = hb_face_create(handles->blob, 0);
  handles->font = hb_font_create(handles->face);
  ReportFont font(std::move(handles));
  font.units_per_em_ = hb_face_get_upem(font.handles_->face);
  // Advances and metrics in font units, whatever the default scale.
  hb_font_set_scale(font.handles_->font, static_cast<int>(font.units_per_em_), static_cast<int>(font.units_per_em_));
  font.head_box_ = box;
  // The lookup goes through the HarfBuzz font, so it can run only once the handles are in place.
  font.fallback_glyph_ = font.glyph_of(U'\uFFFD');
  if (!font.fallback_glyph_) font.fallback_glyph_ = font.glyph_of(U'?');
  return font;
}

std::optional<std::uint32_t> ReportFont::glyph_of(char32_t character) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(handles_->font, character, &glyph)) return std::nullopt;
  return glyph;
}

std::optional<std::int32_t> ReportFont::advance_of(std::uint32_t glyph) const {
  // Glyph ids run from 0 to the count minus one: with 100 glyphs, 99 is answered and 100 gives
  // none.
  if (glyph >= hb_face_get_glyph_count(handles_->face)) return std::nullopt;
  return hb_font_get_glyph_h_advance(handles_->font, glyph);
}

std::optional<std::int32_t> ReportFont::metric(std::uint32_t tag) const {
  hb_position_t position = 0;
  // The font's scale equals its units per em, so the position comes back in font units.
  if (!hb_ot_metrics_get_position(handles_->font, static_cast<hb_ot_metrics_tag_t>(tag), &position)) {
    return std::nullopt;
  }
  return position;
}

std::optional<std::int32_t> ReportFont::ascender() const { return metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER); }
std::optional<std::int32_t> ReportFont::descender() const { return metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER); }
std::optional<std::int32_t> ReportFont::cap_height() const { return metric(HB_OT_METRICS_TAG_CAP_HEIGHT); }

// The pointer is borrowed: the font keeps ownership, so callers must not destroy it or use it
// after the font is gone.
hb_face_t* ReportFont::harfbuzz_face() const { return handles_->face; }

}  // namespace kestrum::pdf
