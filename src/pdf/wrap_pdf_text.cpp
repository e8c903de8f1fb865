// Widths are summed in double: with a power-of-two units per em every advance × size ÷ em is
// exact, so a line of exactly the maximum width fits instead of failing on rounding.
#include "pdf/wrap_pdf_text.hpp"

#include "base/utf8.hpp"

namespace kestrum::pdf {

namespace {

// Leaves the line feed as the sole line break and turns tabs into spaces: "a\r\nb\rc\td" becomes
// "a\nb\nc d".
std::u32string normalised(std::string_view text) {
  const std::u32string in = base::utf8_code_points_lossy(text);
  std::u32string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char32_t c = in[i];
    if (c == U'\t') {
      out.push_back(U' ');
    } else if (c == U'\r') {
      out.push_back(U'\n');
      // Skips the line feed of a CR LF pair, which would otherwise add an empty line.
      if (i + 1 < in.size() && in[i + 1] == U'\n') ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string encoded(std::u32string_view characters) {
  std::string out;
  out.reserve(characters.size());
  for (char32_t c : characters) base::append_utf8(out, c);
  return out;
}

// Half an em stands in where no advance is known, neither the character's nor the fallback's.
double advance_units(const ReportFont& font, char32_t c) {
  // The same choice of glyph as in the font subset, so the measured width is that of the glyph
  // drawn.
  const std::optional<std::uint32_t> glyph = font.glyph_of(c);
  const std::optional<std::uint32_t> drawn = glyph ? glyph : font.fallback_glyph();
  if (drawn) {
    if (const std::optional<std::int32_t> advance = font.advance_of(*drawn)) return *advance;
  }
  return static_cast<double>(font.units_per_em() / 2);
}

// Greedy wrapping: fill a line until it overflows, then cut and start again at the cut. With room
// for five characters of equal width, "ab cd efg" gives "ab ", "cd " and "efg". Spaces stay at the
// line's end and count towards its width, so the lines joined together give the paragraph back.
void wrap_paragraph(const ReportFont& font, double font_size, double maximum_width, std::u32string_view paragraph,
                    std::vector<std::string>& lines) {
  const double em = font.units_per_em();
  std::size_t start = 0;
  while (start < paragraph.size()) {
    double width = 0.0;
    std::optional<std::size_t> break_at;
    std::size_t i = start;
    bool overflowed = false;
    while (i < paragraph.size()) {
      width += advance_units(font, paragraph[i]) * font_size / em;
      // The first character of a line is accepted even when it alone is too wide. Otherwise the
      // cut would fall at start and the outer loop would never advance.
      if (i > start && width > maximum_width) {
        overflowed = true;
        break;
      }
      if (paragraph[i] == U' ') break_at = i + 1;
      ++i;
    }
    // An overflowing line is cut after its last space, or in mid-word before the character that
    // overflowed when it has no space.
    const std::size_t end = !overflowed ? paragraph.size() : break_at ? *break_at : i;
    lines.push_back(encoded(paragraph.substr(start, end - start)));
    start = end;
  }
}

}  // namespace

std::vector<std::string> wrap_pdf_text(const ReportFont& font, double font_size, double maximum_width,
                                       std::string_view text) {
  const std::u32string all = normalised(text);
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t feed = all.find(U'\n', begin);
    const std::u32string_view paragraph =
        std::u32string_view(all).substr(begin, feed == std::u32string::npos ? std::u32string::npos : feed - begin);
    // wrap_paragraph adds nothing for an empty paragraph, so the blank line is added here. Empty
    // text therefore gives one empty line, and "a\n" gives "a" and an empty line.
    if (paragraph.empty()) {
      lines.emplace_back();
    } else {
      wrap_paragraph(font, font_size, maximum_width, paragraph, lines);
    }
    if (feed == std::u32string::npos) break;
    begin = feed + 1;
  }
  return lines;
}

}  // namespace kestrum::pdf
