// The report font: which figures the embedded face gives, what the subset of a document holds,
// and every way the font layer refuses a document (with fonts cut from the embedded one, a
// damaged member and bytes that are no font), never crashing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "pdf/build_report_font_subset.hpp"
#include "pdf/map_text_to_glyph_ids.hpp"
#include "pdf/report_font.hpp"
#include "pdf/write_pdf_report.hpp"
#include "pdf_fixture.hpp"

namespace kestrum::pdf {
namespace {

using testing::embedded_font_bytes;
using testing::font_with_only;
using testing::FontFileReader;
using testing::OwnedFontCell;

ReportFont embedded_font() { return *ReportFont::open(embedded_font_bytes()); }

std::string utf8(std::u32string_view characters) {
  std::string out;
  for (char32_t c : characters) base::append_utf8(out, c);
  return out;
}

// `count` distinct characters from U+0100 on, none of them "A", "B" or "?".
std::string distinct_characters(std::size_t count) {
  std::string out;
  char32_t c = 0x100;
  for (std::size_t i = 0; i < count; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    base::append_utf8(out, c);
    ++i;
  }
  return out;
}

// The font the build links in: face 0 of WenQuanYi Micro Hei, whose figures the PDFs carry.
TEST(ReportFont, EmbeddedFaceGivesTheFiguresOfTheReports) {
  const ReportFont font = embedded_font();
  EXPECT_EQ(font.units_per_em(), 2048u);
  ASSERT_TRUE(font.fallback_glyph());
  EXPECT_EQ(font.fallback_glyph(), font.glyph_of(U'\uFFFD'));
  const std::vector<std::string> texts{utf8(U"?\uFFFD\u4E00\u9FC3")};
  auto subset = build_report_font_subset(font, texts);
  ASSERT_TRUE(subset) << subset.error().message;
  EXPECT_EQ(subset->cid_widths, (std::vector<std::uint16_t>{0, 426, 1000, 1000, 1000}));
  EXPECT_EQ(subset->font_bbox, (FontBox{-558, -271, 1169, 1056}));
  EXPECT_EQ(subset->font_ascent, 937);
  EXPECT_EQ(subset->font_descent, -236);
  EXPECT_EQ(subset->font_cap_height, 714);
  EXPECT_EQ(font.advance_of(*font.glyph_of(U'\u4E00')), 2048);
}

TEST(ReportFontSubset, NumbersDistinctCharactersInOrderOfFirstAppearance) {
  const ReportFont font = embedded_font();
  // "A" twice, an emoji and a character beyond the font's ideographs: both drawn with U+FFFD's
  // glyph, yet each keeps a CID of its own.
  const std::vector<std::string> texts{"AbA", utf8(U"\U0001F600b\u9FC4")};
  auto subset = build_report_font_subset(font, texts);
  ASSERT_TRUE(subset) << subset.error().message;
  EXPECT_EQ(subset->char_to_cid.size(), 4u);
  EXPECT_EQ(subset->char_to_cid.at(U'A'), 1);
  EXPECT_EQ(subset->char_to_cid.at(U'b'), 2);
  EXPECT_EQ(subset->char_to_cid.at(U'\U0001F600'), 3);
  EXPECT_EQ(subset->char_to_cid.at(U'\u9FC4'), 4);
  using Pair = std::pair<std::uint16_t, char32_t>;
  EXPECT_EQ(subset->to_unicode, (std::vector<Pair>{{1, U'A'}, {2, U'b'}, {3, U'\uFFFD'}, {4, U'\uFFFD'}}));
  ASSERT_EQ(subset->cid_to_gid.size(), 5u);
  EXPECT_EQ(subset->cid_to_gid[0], 0);
  EXPECT_EQ(subset->cid_to_gid[3], subset->cid_to_gid[4]);
  EXPECT_NE(subset->cid_to_gid[1], subset->cid_to_gid[2]);
  EXPECT_EQ(map_text_to_glyph_ids(utf8(U"Ab\U0001F600"), subset->char_to_cid), "000100020003");
  // A character the document never used: U+FFFD's CID, else "?"'s, else .notdef.
  EXPECT_EQ(map_text_to_glyph_ids("z", subset->char_to_cid), "0000");
  const std::vector<std::string> with_question{"x?\uFFFD"};
  const auto question = build_report_font_subset(font, with_question);
  EXPECT_EQ(map_text_to_glyph_ids("z", question->char_to_cid), "0003");
  const std::vector<std::string> only_question{"x?"};
  EXPECT_EQ(map_text_to_glyph_ids("z", build_report_font_subset(font, only_question)->char_to_cid), "0002");
}

// Every CID's glyph in the subset is the glyph it was recorded with: same advance, and the
// subset holds .notdef plus the recorded glyphs (and any components), not the whole font.
TEST(ReportFontSubset, SubsetGlyphsCarryTheRecordedAdvances) {
  const ReportFont font = embedded_font();
  const std::vector<std::string> texts{utf8(U"Inspection 检测报告 αβγ €"), utf8(U"Ж ñ ひらがな 한국")};
  auto subset = build_report_font_subset(font, texts);
  ASSERT_TRUE(subset) << subset.error().message;
  const FontFileReader reader(subset->subset_font);
  EXPECT_EQ(reader.upem(), 2048u);
  EXPECT_LT(reader.glyph_count(), 100u);
  for (const auto& [character, cid] : subset->char_to_cid) {
    const unsigned gid = subset->cid_to_gid.at(cid);
    ASSERT_LT(gid, reader.glyph_count());
    EXPECT_EQ(reader.advance(gid), *font.advance_of(*font.glyph_of(character))) << std::hex << static_cast<std::uint32_t>(character);
  }
}

TEST(ReportFontSubset, ADocumentWithoutCharactersHasOnlyTheReservedEntry) {
  const ReportFont font = embedded_font();
  const std::vector<std::string> texts{"", ""};
  auto subset = build_report_font_subset(font, texts);
  ASSERT_TRUE(subset) << subset.error().message;
  EXPECT_EQ(subset->cid_to_gid, std::vector<std::uint16_t>{0});
  EXPECT_EQ(subset->cid_widths, std::vector<std::uint16_t>{0});
  EXPECT_TRUE(subset->to_unicode.empty());
  EXPECT_TRUE(subset->char_to_cid.empty());
  EXPECT_EQ(FontFileReader(subset->subset_font).glyph_count(), 1u);
}

TEST(ReportFontSubset, FallsBackToQuestionMarkWhenTheFontLacksTheReplacementCharacter) {
  OwnedFontCell owned(font_with_only(U"?AB"));
  const ReportFont font = *ReportFont::open(*owned.cell.inflated());
  ASSERT_EQ(font.fallback_glyph(), font.glyph_of(U'?'));
  const std::vector<std::string> texts{"A?z"};
  auto subset = build_report_font_subset(font, texts);
  ASSERT_TRUE(subset) << subset.error().message;
  EXPECT_EQ(subset->cid_to_gid[3], subset->cid_to_gid[2]);
  EXPECT_EQ(subset->to_unicode.back(), (std::pair<std::uint16_t, char32_t>{3, U'\uFFFD'}));
}

// The refusals of the font layer, each as the message the report error carries.
TEST(WritePdfReport, FontFailuresAreReportedNeverCrashing) {
  std::vector<std::uint8_t> damaged = testing::gzip_member(std::string(embedded_font_bytes().begin(),
                                                                      embedded_font_bytes().begin() + 200000));
  damaged.resize(damaged.size() - 100);
  const std::string many = distinct_characters(65535);  // with the title's "A": one too many
  struct Case {
    const char* what;
    OwnedFontCell font;
    PdfReportDocument document;
    std::string message_start;
  };
  Case cases[] = {
      {"damaged gzip member", OwnedFontCell(std::move(damaged)), {"Title", {}, {}}, "decompress embedded report font: "},
      {"bytes that are no font", OwnedFontCell(std::string(5000, 'x')), {"T", {}, {}},
       "parse embedded report font: unknown file format"},
      {"too few bytes for a font", OwnedFontCell(std::string_view("OTTO")), {"T", {}, {}},
       "parse embedded report font: "},
      {"a font cut short", OwnedFontCell(std::string_view(testing::font_with_only(U"AB?")).substr(0, 300)),
       {"T", {}, {}}, "parse embedded report font: "},
      {"a character without glyph and no fallback", OwnedFontCell(font_with_only(U"ABC")), {"AB", {"C", "d"}, {}},
       "embedded report font has no usable fallback glyph"},
      {"65,536 distinct characters", OwnedFontCell(font_with_only(U"AB?")), {"A", {many}, {}},
       "report uses too many distinct characters"},
      {"no fallback is reported before the character limit", OwnedFontCell(font_with_only(U"AB")),
       {"A", {many}, {}}, "embedded report font has no usable fallback glyph"},
  };
  for (Case& c : cases) {
    auto pdf = write_pdf_report(c.document, c.font.cell);
    ASSERT_FALSE(pdf) << c.what;
    EXPECT_TRUE(pdf.error().message.starts_with(c.message_start)) << c.what << ": " << pdf.error().message;
  }
}

TEST(WritePdfReport, SixtyFiveThousandFiveHundredThirtyFiveCharactersStillFit) {
  OwnedFontCell owned(font_with_only(U"AB?"));
  auto pdf = write_pdf_report({"A", {distinct_characters(65534)}, {}}, owned.cell);
  EXPECT_TRUE(pdf) << pdf.error().message;
}

}  // namespace
}  // namespace kestrum::pdf
