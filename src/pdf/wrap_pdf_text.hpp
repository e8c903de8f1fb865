// Greedy line wrapping with the font's real advances. Tabs become spaces and every CR, LF or
// CR LF ends a paragraph (empty ones kept); a paragraph breaks after the last space that fits,
// else at the character that overflows; the first character of a line always stays, however
// wide. Spaces are never dropped. A character the font lacks is measured as its fallback glyph.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdf/report_font.hpp"

namespace kestrum::pdf {

// The lines of `text` (UTF-8; invalid bytes read as U+FFFD), never none: an empty text is
// one empty line. Widths are in the units of `font_size` (points in the PDF writer).
std::vector<std::string> wrap_pdf_text(const ReportFont& font, double font_size, double maximum_width,
                                       std::string_view text);

}  // namespace kestrum::pdf
