// The subset is HarfBuzz's: it keeps the recorded glyphs (with the components of composite
// glyphs) and numbers them itself, so each CID's new glyph id is read from the plan's own
// old-to-new mapping. The layout tables are dropped: the PDF positions every glyph itself.
#include "pdf/build_report_font_subset.hpp"

#include <hb-subset.h>
#include <hb.h>

#include <climits>
#include <cmath>

#include "base/utf8.hpp"

namespace kestrum::pdf {

namespace {

// CIDs are 16-bit and CID 0 is reserved for entry 0, which leaves 1 to 65535. The narrowing of i +
// 1 to a CID further down relies on this limit.
constexpr std::size_t kMostCharacters = 65535;

// One distinct character and the glyph that draws it, numbered as in the full font. When own_glyph
// is false, glyph is the fallback, and the ToUnicode pair must not claim the real character.
struct Recorded {
  char32_t character;
  std::uint32_t glyph;
  bool own_glyph;
};

// The range is checked before the cast because converting an out-of-range double to an integer is
// undefined. The negated comparison also sends NaN to INT32_MIN. With 2048 units per em, 1901
// gives 928.2 and so 928.
std::int32_t scaled(double value, double scale) {
  const double rounded = std::round(value * scale);  // halves away from zero
  if (!(rounded >= static_cast<double>(INT32_MIN))) return INT32_MIN;
  if (rounded > static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<std::int32_t>(rounded);
}

// A glyph without a known advance gets width 0. An advance of 1229 at 2048 units per em becomes
// 600. The negated test catches NaN as well as zero and negative widths, so the cast sees only
// values that fit.
std::uint16_t width_of(const ReportFont& font, std::uint32_t glyph) {
  const double advance = font.advance_of(glyph).value_or(0);
  const double width = std::round(advance * 1000.0 / font.units_per_em());
  if (!(width > 0.0)) return 0;
  if (width > 65535.0) return 65535;
  return static_cast<std::uint16_t>(width);
}

struct PlanDeleter {
  void operator()(hb_subset_plan_t* plan) const { hb_subset_plan_destroy(plan); }
};
struct InputDeleter {
  void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
struct FaceDeleter {
  void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};

ReportFontError subset_failure(std::string_view cause) {
  return ReportFontError{std::string(kSubsetFailedPrefix) + std::string(cause)};
}

}  // namespace

// Works in three passes: collect the distinct characters with their glyphs in the full font, let
// HarfBuzz plan and write the subset, then walk the characters again to fill the tables by CID.
// Empty texts are accepted and give tables that hold only CID 0.
std::expected<ReportFontSubset, ReportFontError> build_report_font_subset(const ReportFont& font,
                                                                          std::span<const std::string> texts) {
  const std::optional<std::uint32_t> fallback = font.fallback_glyph();
  std::vector<Recorded> distinct;
  std::unordered_map<char32_t, std::size_t> seen;
  for (const std::string& text : texts) {
    for (char32_t c : base::utf8_code_points_lossy(text)) {
      // Only the first appearance is recorded, so the position in distinct fixes the CID: "abca"
      // records a, b, c at 0, 1, 2, which become CIDs 1, 2, 3.
      if (!seen.try_emplace(c, distinct.size()).second) continue;
      const std::optional<std::uint32_t> own = font.glyph_of(c);
      if (!own && !fallback) return std::unexpected(ReportFontError{std::string(kNoFallbackGlyphMessage)});
      distinct.push_back({c, own ? *own : *fallback, own.has_value()});
    }
  }
  if (distinct.size() > kMostCharacters) {
    return std::unexpected(ReportFontError{std::string(kTooManyCharactersMessage)});
  }

  std::unique_ptr<hb_subset_input_t, InputDeleter> input(hb_subset_input_create_or_fail());
  if (!input) return std::unexpected(subset_failure("out of memory"));
  hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
  // Several characters may share a glyph, above all the fallback. The set holds it once, yet each
  // character keeps its own CID, so cid_to_gid can repeat a glyph id.
  for (const Recorded& r : distinct) hb_set_add(glyphs, r.glyph);
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  // Dropping GSUB also keeps HarfBuzz from adding the glyphs that substitutions could reach, which
  // no CID would use.
  for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('B', 'A', 'S', 'E')}) {
    hb_set_add(dropped, tag);
  }
  std::unique_ptr<hb_subset_plan_t, PlanDeleter> plan(hb_subset_plan_create_or_fail(font.harfbuzz_face(), input.get()));
  if (!plan) return std::unexpected(subset_failure("the subset plan could not be made"));
  std::unique_ptr<hb_face_t, FaceDeleter> subset(hb_subset_plan_execute_or_fail(plan.get()));
  if (!subset) return std::unexpected(subset_failure("the subset font could not be written"));
  // The map belongs to the plan, so it is not freed here and the plan must stay alive until the
  // loop below has finished.
  const hb_map_t* old_to_new = hb_subset_plan_old_to_new_glyph_mapping(plan.get());

  ReportFontSubset result;
  result.cid_to_gid.reserve(distinct.size() + 1);
  result.cid_widths.reserve(distinct.size() + 1);
  // The entry for CID 0 lets both vectors be indexed by the CID itself, without subtracting one.
  result.cid_to_gid.push_back(0);
  result.cid_widths.push_back(0);
  result.to_unicode.reserve(distinct.size());
  result.char_to_cid.reserve(distinct.size());
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const Recorded& r = distinct[i];
    const hb_codepoint_t new_glyph = hb_map_get(old_to_new, r.glyph);
    // The id must fit the 16-bit entries of cid_to_gid; the check comes before the cast, which
    // would otherwise cut it silently.
    if (new_glyph == HB_MAP_VALUE_INVALID || new_glyph > 0xFFFF) {
      return std::unexpected(subset_failure("a glyph of the document is missing from the subset"));
    }
    const auto cid = static_cast<std::uint16_t>(i + 1);
    result.char_to_cid.emplace(r.character, cid);
    result.cid_to_gid.push_back(static_cast<std::uint16_t>(new_glyph));
    // The width is asked of the full font, so it takes the old glyph id; the new id would measure
    // some other glyph there.
    result.cid_widths.push_back(width_of(font, r.glyph));
    // A character drawn with the fallback glyph is reported as U+FFFD, so text copied from the PDF
    // shows a replacement character too.
    result.to_unicode.emplace_back(cid, r.own_glyph ? r.character : U'\uFFFD');
  }

  // This call returns a reference of its own, which both ways out must release. The bytes are
  // copied into the result before the release because data points into the blob.
  hb_blob_t* blob = hb_face_reference_blob(subset.get());
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  if (length == 0) {
    hb_blob_destroy(blob);
    return std::unexpected(subset_failure("the subset font is empty"));
  }
  result.subset_font.assign(data, length);
  hb_blob_destroy(blob);

  const double scale = 1000.0 / font.units_per_em();
  const FontBox box = font.head_box();
  result.font_bbox = {scaled(box.x_min, scale), scaled(box.y_min, scale), scaled(box.x_max, scale),
                      scaled(box.y_max, scale)};
  result.font_ascent = scaled(font.ascender().value_or(0), scale);
  result.font_descent = scaled(font.descender().value_or(0), scale);
  // Without a cap height the ascent stands in. It is already scaled, so it must be set before this
  // line and not be scaled again.
  result.font_cap_height = font.cap_height() ? scaled(*font.cap_height(), scale) : result.font_ascent;
  return result;
}

}  // namespace kestrum::pdf
