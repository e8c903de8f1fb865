// Evidence pictures of a report folder: a frame or a drawn image encoded at quality 88 and
// published under the output kind "report_image", so a reader sees no half-written JPEG.
// Passes on the frame check, the encoder's and the publication's refusals.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "domain/drawing/report_image.hpp"
#include "model/command_error.hpp"
#include "application/reports/write_report_file_atomically.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

inline constexpr std::string_view kReportImageKind = "report_image";

std::expected<void, model::CommandError> write_rgb_frame_report_jpeg(const platform::DurablePorts& ports,
                                                                     const platform::Path& target,
                                                                     std::span<const std::uint8_t> rgb,
                                                                     std::uint32_t width, std::uint32_t height,
                                                                     ReportFolderFlush flush = ReportFolderFlush::each_file);

std::expected<void, model::CommandError> write_image_report_jpeg(const platform::DurablePorts& ports,
                                                                 const platform::Path& target,
                                                                 const domain::ReportImage& image,
                                                                 ReportFolderFlush flush = ReportFolderFlush::each_file);

}  // namespace kestrum::application
