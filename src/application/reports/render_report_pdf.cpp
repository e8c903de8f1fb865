// The writer's message goes through unchanged; only the code is added here.
#include "application/reports/render_report_pdf.hpp"

namespace kestrum::application {

std::expected<std::string, model::CommandError> render_report_pdf(const pdf::PdfReportDocument& document,
                                                                   const pdf::ReportFontCell& font) {
  auto bytes = pdf::write_pdf_report(document, font);
  if (!bytes) {
    return std::unexpected(
        model::CommandError::make_unrecoverable(std::string(kReportPdfFontFailedCode), std::move(bytes.error().message)));
  }
  return std::move(*bytes);
}

}  // namespace kestrum::application
