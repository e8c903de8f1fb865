// Reference annotation: decode, outline, encode.
#include "application/references/annotate_reference_image.hpp"

#include "camera_backend/jpeg/encode_report_jpeg.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "domain/drawing/draw_rect_outline.hpp"

namespace kestrum::application {

// Works on one decoded image in memory: the outlines are painted straight into its pixels, so the
// caller's JPEG bytes stay unchanged. An empty ROI list still gives a picture that has been
// decoded and encoded again, not a copy of the input.
std::expected<std::vector<std::uint8_t>, model::CommandError> annotate_reference_image(
    std::span<const std::uint8_t> raw_jpeg, const std::vector<model::NamedRoi>& rois) {
  auto image = camera_backend::decode_jpeg_rgb(raw_jpeg);
  if (!image) {
    return std::unexpected(model::CommandError::make_recoverable(
        "reference_image_invalid", "Unable to decode reference image for annotation: " + image.error().reason));
  }
  for (const model::NamedRoi& roi : rois) domain::draw_rect_outline(*image, roi.rect, kReferenceOutlineColour);
  return camera_backend::encode_report_jpeg(*image);
}

}  // namespace kestrum::application
