// Line wrapping measured with the embedded font's advances at 9 pt in 495 pt: line ends
// normalised, breaks after the last fitting space or at the overflowing character, spaces kept,
// and characters the font lacks measured as the glyph that draws them.
#include "pdf/wrap_pdf_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "pdf_fixture.hpp"

namespace kestrum::pdf {
namespace {

using Lines = std::vector<std::string>;

class WrapPdfText : public ::testing::Test {
 protected:
  WrapPdfText() : font_(*ReportFont::open(testing::embedded_font_bytes())) {}

  // The width of a text in points at 9 pt, as the font measures it.
  double width(std::string_view text) const {
    double total = 0;
    for (char32_t c : base::utf8_code_points_lossy(text)) total += *font_.advance_of(*font_.glyph_of(c)) * 9.0 / 2048;
    return total;
  }
  Lines wrap(std::string_view text, double maximum = 495) const { return wrap_pdf_text(font_, 9, maximum, text); }

  ReportFont font_;
};

TEST_F(WrapPdfText, LineEndsAndTabsAreNormalisedIntoParagraphs) {
  struct Case {
    const char* what;
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"empty text", "", {""}},
      {"tab", "a\tb", {"a b"}},
      {"CR LF", "a\r\nb", {"a", "b"}},
      {"lone CR", "a\rb", {"a", "b"}},
      {"LF", "a\nb", {"a", "b"}},
      {"final LF", "a\n", {"a", ""}},
      {"final CR", "a\r", {"a", ""}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"empty paragraphs kept", "\n\n", {"", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap(c.text), c.lines) << c.what;
}

TEST_F(WrapPdfText, IdeographsBreakBetweenCharactersFiftyFiveToALine) {
  std::string line55, line56;
  for (int i = 0; i < 55; ++i) line55 += "检";
  line56 = line55 + "测";
  EXPECT_EQ(width(line55), 495.0);  // exactly the maximum: it fits
  EXPECT_EQ(wrap(line55), Lines{line55});
  EXPECT_EQ(wrap(line56), (Lines{line55, "测"}));
}

TEST_F(WrapPdfText, BreaksAfterTheLastSpaceThatFits) {
  const double word = width("alpha ");
  struct Case {
    const char* what;
    std::string text;
    double maximum;
    Lines lines;
  };
  const Case cases[] = {
      {"the second word overflows", "alpha beta", word + width("be"), {"alpha ", "beta"}},
      {"everything fits", "alpha beta", width("alpha beta"), {"alpha beta"}},
      {"the space itself overflows", "alpha alpha", width("alpha"), {"alpha", " ", "alpha"}},
      {"a run of spaces split by the overflow", "alpha   beta", word + width(" "), {"alpha  ", " beta"}},
      {"one word wider than the line", "abababab", width("abab"), {"abab", "abab"}},
      {"a character wider than the line stays alone", "WW", width("W") / 2, {"W", "W"}},
      {"the last space wins over an earlier one", "a b a ba", width("a b a b"), {"a b a ", "ba"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap(c.text, c.maximum), c.lines) << c.what;
}

// An emoji is drawn with U+FFFD's glyph, a full em wide: measured so, it cannot run off the page.
TEST_F(WrapPdfText, CharactersTheFontLacksAreMeasuredAsTheirFallbackGlyph) {
  std::string emoji;
  base::append_utf8(emoji, U'\U0001F600');
  std::string fifty_six;
  for (int i = 0; i < 56; ++i) fifty_six += emoji;
  const Lines lines = wrap(fifty_six);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(base::utf8_code_points_lossy(lines[0]).size(), 55u);
}

TEST_F(WrapPdfText, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(wrap("a\xFF" "b"), Lines{"a\xEF\xBF\xBD" "b"});
}

}  // namespace
}  // namespace kestrum::pdf
