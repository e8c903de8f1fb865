// The frame is checked before encoding so that a short buffer is named as such, not as a
// codec failure.
#include "application/reports/write_report_jpeg.hpp"

#include "application/reports/check_report_frame_size.hpp"
#include "application/reports/write_report_file_atomically.hpp"
#include "camera_backend/jpeg/encode_report_jpeg.hpp"

namespace kestrum::application {

// The whole JPEG is encoded in memory first, so an encoder error leaves the target untouched. The
// span refers to that local buffer, which lives until the write returns. Pictures share one kind,
// so a code such as "report_image_write_failed" does not tell which picture it was.
std::expected<void, model::CommandError> write_image_report_jpeg(const platform::DurablePorts& ports,
                                                                 const platform::Path& target,
                                                                 const domain::ReportImage& image,
                                                                 ReportFolderFlush flush) {
  auto jpeg = camera_backend::encode_report_jpeg(image);
  if (!jpeg) return std::unexpected(std::move(jpeg.error()));
  return write_report_file_atomically(ports, target, std::span<const std::uint8_t>(*jpeg), kReportImageKind, flush);
}

// Turns the raw frame into an image and then takes the same path as a drawn one, so both kinds of
// picture are encoded and published alike. The caller's flush choice is passed through; with
// by_caller, the caller still owes the folder flush.
std::expected<void, model::CommandError> write_rgb_frame_report_jpeg(const platform::DurablePorts& ports,
                                                                     const platform::Path& target,
                                                                     std::span<const std::uint8_t> rgb,
                                                                     std::uint32_t width, std::uint32_t height,
                                                                     ReportFolderFlush flush) {
  auto image = rgb_frame_to_report_image(rgb, width, height);
  if (!image) return std::unexpected(std::move(image.error()));
  return write_image_report_jpeg(ports, target, *image, flush);
}

}  // namespace kestrum::application
