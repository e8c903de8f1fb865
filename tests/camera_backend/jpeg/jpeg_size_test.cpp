// The sizes a JPEG declares: the header-only read answers them without decoding, and the
// decoder refuses a claim beyond its limit before it allocates for it.
#include <gtest/gtest.h>

#include <string>

#include "camera_backend/jpeg/forged_jpeg.hpp"
#include "camera_backend/jpeg/read_jpeg_size.hpp"

namespace kestrum::camera_backend {
namespace {

TEST(ReadJpegSize, AnswersTheDeclaredSizeWithoutDecoding) {
  auto real = read_jpeg_size(testing::gradient_jpeg(37, 21));
  ASSERT_TRUE(real) << real.error().reason;
  EXPECT_EQ(real->width, 37u);
  EXPECT_EQ(real->height, 21u);

  // A header claiming 60000 × 60000 over a few hundred bytes: answered as claimed, at once.
  auto forged = read_jpeg_size(testing::with_claimed_size(testing::gradient_jpeg(16, 16), 60000, 60000));
  ASSERT_TRUE(forged) << forged.error().reason;
  EXPECT_EQ(forged->width, 60000u);
  EXPECT_EQ(forged->height, 60000u);
}

TEST(ReadJpegSize, RefusesWhatIsNoJpegHeader) {
  const std::vector<std::uint8_t> whole = testing::gradient_jpeg(16, 16);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"start of image only", {0xFF, 0xD8}},
      {"cut inside the header", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto size = read_jpeg_size(c.bytes);
    ASSERT_FALSE(size);
    EXPECT_FALSE(size.error().reason.empty());
  }
}

TEST(DecodeJpeg, RefusesAForgedHugeHeaderBeforeAllocatingForIt) {
  // 60000 × 60000 × 3 bytes would be about 10 GiB; the sanitizer build fails any such request.
  auto refused = decode_jpeg_rgb(testing::with_claimed_size(testing::gradient_jpeg(16, 16), 60000, 60000));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason, "Image of 60000x60000 pixels is too large to decode");
}

}  // namespace
}  // namespace kestrum::camera_backend
