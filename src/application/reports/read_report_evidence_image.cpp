// Only JPEG is recognised: every evidence picture the system publishes is one, and the PDF
// embeds nothing else.
#include "application/reports/read_report_evidence_image.hpp"

#include <span>

#include "application/reports/report_io_error.hpp"
#include "camera_backend/jpeg/read_jpeg_size.hpp"

namespace kestrum::application {
namespace {

// Reads a picture file whole and, as a separate step, finds its pixel size from those bytes. Both
// dimension failures share this code and differ only in their message.
constexpr std::string_view kDimensionsCode = "report_evidence_dimensions_failed";

bool starts_like_jpeg(std::string_view bytes) {
  // The length test must come first, as it guards the three index reads. The casts matter where
  // char is signed: there a 0xFF byte reads as -1 and would never equal 0xFF.
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

}  // namespace

std::expected<std::string, model::CommandError> read_report_evidence_image(platform::FileSystem& file_system,
                                                                           const platform::Path& path) {
  auto bytes = file_system.read_file(path);
  if (!bytes) {
    return std::unexpected(
        report_io_error("report_evidence_read_failed", "read report evidence image", path, bytes.error().message));
  }
  return std::move(*bytes);
}

std::expected<model::Size, model::CommandError> report_evidence_image_dimensions(std::string_view bytes) {
  // Data without the JPEG start gets its own message and never reaches the header reader.
  if (!starts_like_jpeg(bytes)) {
    return std::unexpected(model::CommandError::make_unrecoverable(
        std::string(kDimensionsCode), "Unable to inspect report evidence image: the data is not a JPEG image"));
  }
  // The span only views the caller's bytes, so nothing is copied.
  auto size = camera_backend::read_jpeg_size(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!size) {
    return std::unexpected(model::CommandError::make_unrecoverable(
        std::string(kDimensionsCode), "Unable to read report evidence image dimensions: " + size.error().reason));
  }
  return model::Size{size->width, size->height};
}

}  // namespace kestrum::application
