// The PDF step of a report writer: the published evidence picture read back from the folder
// (so the PDF shows exactly the file beside it), the document rendered with its title and
// lines, and the bytes published under the writer's output kind.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/command_error.hpp"
#include "model/geometry.hpp"
#include "application/reports/write_report_file_atomically.hpp"
#include "pdf/report_font_cell.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

struct ReportPdfPage {
  std::string_view title;
  std::vector<std::string> lines;
  platform::Path evidence_image;  // a published JPEG
  // The picture's size; none: the size its JPEG header declares, for a picture that was
  // reduced before it was published.
  std::optional<model::Size> size;
};

std::expected<void, model::CommandError> publish_report_pdf(const platform::DurablePorts& ports,
                                                            const platform::Path& target, ReportPdfPage page,
                                                            std::string_view kind, const pdf::ReportFontCell& font,
                                                            ReportFolderFlush flush = ReportFolderFlush::each_file);

}  // namespace kestrum::application
