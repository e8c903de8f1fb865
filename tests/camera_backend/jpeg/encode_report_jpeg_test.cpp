// The evidence encoder answers its code for an image that holds no pixels to encode.
#include <gtest/gtest.h>

#include "camera_backend/jpeg/encode_report_jpeg.hpp"

namespace kestrum::camera_backend {
namespace {

TEST(EncodeReportJpeg, RefusesAnImageWithoutPixels) {
  for (const auto& image : {model::RgbFrame{0, 10, {}}, model::RgbFrame{4, 4, std::vector<std::uint8_t>(47)}}) {
    auto refused = encode_report_jpeg(image);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "report_image_encode_failed");
    EXPECT_TRUE(refused.error().message.starts_with("Unable to encode report image: ")) << refused.error().message;
    EXPECT_TRUE(refused.error().recoverable);
  }
}

}  // namespace
}  // namespace kestrum::camera_backend
