// Report JPEG encoding over the codec: the reports' evidence and the annotated reference
// images share the one quality.
#include "camera_backend/jpeg/encode_report_jpeg.hpp"

#include "camera_backend/jpeg/jpeg_codec.hpp"

namespace kestrum::camera_backend {
namespace {

// A typical 1280 × 720 evidence picture at quality 88 fits without growing the buffer.
constexpr std::size_t kInitialJpegCapacity = 256 * 1024;

}  // namespace

std::expected<std::vector<std::uint8_t>, model::CommandError> encode_report_jpeg(const model::RgbFrame& image) {
  auto jpeg = encode_jpeg_rgb(image.bytes, image.width, image.height, kEvidenceJpegQuality, kInitialJpegCapacity);
  if (!jpeg) {
    return std::unexpected(model::CommandError::make_recoverable(
        "report_image_encode_failed", "Unable to encode report image: " + jpeg.error().reason));
  }
  return std::move(*jpeg);
}

}  // namespace kestrum::camera_backend
