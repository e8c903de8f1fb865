// The one way the PDF writer fails: the report font cannot serve the document (not inflated,
// not a font, no fallback glyph, too many characters, not subset). The message is the text
// the operator reads; the caller gives it its command error code. The two reasons below are
// the libraries' own texts, which the writer puts after its prefix.
#pragma once

#include <string>

namespace kestrum::pdf {

struct ReportFontError {
  std::string message;
  friend bool operator==(const ReportFontError&, const ReportFontError&) = default;
};

// A gzip member that could not be inflated: zlib's description of the fault.
struct InflateError {
  std::string message;
  friend bool operator==(const InflateError&, const InflateError&) = default;
};

// Bytes FreeType does not open as a font: FreeType's text for its error.
struct FontOpenError {
  std::string message;
  friend bool operator==(const FontOpenError&, const FontOpenError&) = default;
};

}  // namespace kestrum::pdf
