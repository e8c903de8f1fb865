// Reading the picture back costs one file read, and spares keeping a second copy of every
// JPEG in memory while the rest of the folder is written.
#include "application/reports/publish_report_pdf.hpp"

#include "application/reports/read_report_evidence_image.hpp"
#include "application/reports/render_report_pdf.hpp"
#include "application/reports/write_report_file_atomically.hpp"

namespace kestrum::application {

std::expected<void, model::CommandError> publish_report_pdf(const platform::DurablePorts& ports,
                                                            const platform::Path& target, ReportPdfPage page,
                                                            std::string_view kind, const pdf::ReportFontCell& font,
                                                            ReportFolderFlush flush) {
  auto jpeg = read_report_evidence_image(ports.file_system, page.evidence_image);
  if (!jpeg) return std::unexpected(std::move(jpeg.error()));
  if (!page.size) {
    auto declared = report_evidence_image_dimensions(*jpeg);
    if (!declared) return std::unexpected(std::move(declared.error()));
    page.size = *declared;
  }
  auto pdf = render_report_pdf(
      {std::string(page.title), std::move(page.lines), pdf::PdfReportImage{std::move(*jpeg), page.size->width, page.size->height}},
      font);
  if (!pdf) return std::unexpected(std::move(pdf.error()));
  return write_report_file_atomically(ports, target, std::string_view(*pdf), kind, flush);
}

}  // namespace kestrum::application
