// A text as the hex string of a PDF show-text operator: four upper-case hex digits per
// character, its CID in the document. A character without a CID takes the CID of U+FFFD, else
// of "?", else 0 (.notdef).
#pragma once

#include <string>
#include <string_view>

#include "pdf/build_report_font_subset.hpp"

namespace kestrum::pdf {

std::string map_text_to_glyph_ids(std::string_view text, const CharToCid& char_to_cid);

}  // namespace kestrum::pdf
