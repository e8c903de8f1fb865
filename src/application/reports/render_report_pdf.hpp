// The PDF of a report document as a command-layer outcome: the writer's bytes, or its font
// failure as "report_pdf_font_failed" (not recoverable) with the font layer's own message.
//
// Usage (report writers, on the blocking worker):
//   auto pdf = render_report_pdf({"KESTRUM Inspection Report", lines, pdf::PdfReportImage{jpeg, w, h}});
//   if (!pdf) return std::unexpected(pdf.error());
//   write_report_file_atomically(ports, folder / "inspection_report.pdf", *pdf, "inspection_pdf");
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "model/command_error.hpp"
#include "pdf/write_pdf_report.hpp"

namespace kestrum::application {

inline constexpr std::string_view kReportPdfFontFailedCode = "report_pdf_font_failed";

std::expected<std::string, model::CommandError> render_report_pdf(
    const pdf::PdfReportDocument& document, const pdf::ReportFontCell& font = pdf::embedded_report_font_cell());

}  // namespace kestrum::application
