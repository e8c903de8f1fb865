// The annotated reference: exactly the decoded raw picture with each ROI outlined in the
// capture colour, encoded at the evidence quality; undecodable bytes answer their code.
#include <gtest/gtest.h>

#include "application/references/annotate_reference_image.hpp"
#include "camera_backend/jpeg/encode_report_jpeg.hpp"
#include "camera_backend/jpeg/forged_jpeg.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "domain/drawing/draw_rect_outline.hpp"

namespace kestrum::application {
namespace {

model::NamedRoi roi(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  return model::NamedRoi{"r", "R", model::Roi{x, y, w, h}, false};
}

// What the annotation must be, built from its parts.
std::vector<std::uint8_t> expected_annotation(const std::vector<std::uint8_t>& raw,
                                              const std::vector<model::NamedRoi>& rois) {
  auto image = camera_backend::decode_jpeg_rgb(raw).value();
  for (const auto& r : rois) domain::draw_rect_outline(image, r.rect, domain::RgbColour{30, 221, 190});
  return camera_backend::encode_report_jpeg(image).value();
}

TEST(AnnotateReferenceImage, OutlinesEachRoiOnTheDecodedPictureAndEncodesAtQuality88) {
  const auto raw = testing::gradient_jpeg(40, 30);
  struct Case {
    const char* name;
    std::vector<model::NamedRoi> rois;
  };
  const Case cases[] = {
      {"no ROI: the raw picture re-encoded", {}},
      {"a 5 x 5 ROI at the origin", {roi(0, 0, 5, 5)}},
      {"two ROIs, the second up to the edges", {roi(3, 4, 10, 8), roi(20, 10, 20, 20)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto annotated = annotate_reference_image(raw, c.rois);
    ASSERT_TRUE(annotated) << annotated.error().message;
    EXPECT_EQ(*annotated, expected_annotation(raw, c.rois));
    auto decoded = camera_backend::decode_jpeg_rgb(*annotated);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 40u);
    EXPECT_EQ(decoded->height, 30u);
  }

  // The 5 x 5 outline at the origin is visible in the picture (blue 190 against the
  // gradient's 128, within JPEG loss); far from it the picture is unchanged.
  auto decoded = camera_backend::decode_jpeg_rgb(annotate_reference_image(raw, {roi(0, 0, 5, 5)}).value()).value();
  auto blue_at = [&](int x, int y) { return int{decoded.bytes[(static_cast<std::size_t>(y) * 40 + x) * 3 + 2]}; };
  EXPECT_NEAR(blue_at(1, 1), 190, 30);
  EXPECT_NEAR(blue_at(30, 20), 128, 12);
}

TEST(AnnotateReferenceImage, RefusesBytesThatDoNotDecode) {
  auto refused = annotate_reference_image(std::vector<std::uint8_t>{1, 2, 3}, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "reference_image_invalid");
  EXPECT_TRUE(refused.error().message.starts_with("Unable to decode reference image for annotation: "))
      << refused.error().message;
  EXPECT_GT(refused.error().message.size(), std::string("Unable to decode reference image for annotation: ").size());
  EXPECT_TRUE(refused.error().recoverable);
}

}  // namespace
}  // namespace kestrum::application
