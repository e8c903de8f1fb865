// The evidence encoder answers its code for an image that holds no pixels to encode.
#include <gtest/gtest.h>

#include "application/reports/encode_report_jpeg.hpp"

namespace kestrum::application {
namespace {

TEST(EncodeReportJpeg, RefusesAnImageWithoutPixels) {
  for (const auto& image : {domain::ReportImage{0, 10, {}}, domain::ReportImage{4, 4, std::vector<std::uint8_t>(47)}}) {
    auto refused = encode_report_jpeg(image);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "report_image_encode_failed");
    EXPECT_TRUE(refused.error().message.starts_with("Unable to encode report image: ")) << refused.error().message;
    EXPECT_TRUE(refused.error().recoverable);
  }
}

}  // namespace
}  // namespace kestrum::application
