// The one way the PDF writer fails: the report font cannot serve the document (not inflated,
// not a font, no fallback glyph, too many characters, not subset). The message is the text
// the operator reads; the caller gives it its command error code.
#pragma once

#include <string>

namespace kestrum::pdf {

struct ReportFontError {
  std::string message;
  friend bool operator==(const ReportFontError&, const ReportFontError&) = default;
};

}  // namespace kestrum::pdf
