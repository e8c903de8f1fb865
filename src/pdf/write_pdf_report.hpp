// A report as the bytes of a PDF 1.4 file, composed by hand: A4 portrait text pages of at most
// 59 body lines, each under the title, set in a subset of the report font made for this one
// document, and, with an evidence image, a last page showing the JPEG centred in a 495 × 650
// box, shrunk to fit and never enlarged. Writes no file. Fails only when the font cannot serve
// the document; the JPEG is embedded unchecked.
//
// Usage:
//   pdf::PdfReportDocument doc{"KESTRUM Inspection Report", lines, pdf::PdfReportImage{jpeg, 1280, 720}};
//   auto bytes = pdf::write_pdf_report(doc);   // std::string, or ReportFontError
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "pdf/report_font_cell.hpp"
#include "pdf/report_font_error.hpp"

namespace kestrum::pdf {

struct PdfReportImage {
  std::string jpeg_bytes;  // three 8-bit components, declared DeviceRGB
  std::uint32_t pixel_width = 0;   // the JPEG's own frame size
  std::uint32_t pixel_height = 0;
};

struct PdfReportDocument {
  std::string title_text;               // UTF-8, drawn unwrapped at the top of every page
  std::vector<std::string> text_lines;  // UTF-8, each wrapped on its own
  std::optional<PdfReportImage> evidence_image;
};

inline constexpr std::string_view kDecompressFontPrefix = "decompress embedded report font: ";
inline constexpr std::string_view kParseFontPrefix = "parse embedded report font: ";

std::expected<std::string, ReportFontError> write_pdf_report(const PdfReportDocument& document,
                                                             const ReportFontCell& font = embedded_report_font_cell());

}  // namespace kestrum::pdf
