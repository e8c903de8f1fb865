// Pixel format conversions, row padding and the byte-count rules of a captured frame.
#include <gtest/gtest.h>

#include "camera_backend/frame_conversion.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "camera_backend/pixel_conversion.hpp"

namespace kestrum::camera_backend {
namespace {

// Follows raw camera bytes on their way to an RGB frame with its JPEG: first the arithmetic of
// single pixels and small buffers, then convert_captured_frame as a whole. A frame can be refused
// at two points, and the error text tells them apart: the conversion of its format fails, or the
// conversion succeeds but yields a number of RGB bytes that does not fit the announced size. The
// last test exercises the JPEG codec on its own, because the frame tests rely on it to make input
// and to check output.
TEST(YuvConversion, UsesTheIntegerVideoRangeRule) {
  struct Case {
    int y, u, v;
    Rgb8 rgb;
  };
  // The rows agree with red = (298 * (Y - 16) + 409 * (V - 128) + 128) >> 8. Y = 17 gives 426 >> 8
  // = 1, and Y = 16 with V = 255 gives 52071 >> 8 = 203. Y = 16 is black and Y = 235 is white, the
  // two ends of video range.
  const Case cases[] = {
      {16, 128, 128, {0, 0, 0}},
      {235, 128, 128, {255, 255, 255}},
      {17, 128, 128, {1, 1, 1}},
      {16, 128, 255, {203, 0, 0}},  // G = (−26416 + 128) >> 8 is negative and clamps to 0
      {128, 0, 128, {130, 180, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "," << c.u << "," << c.v);
    EXPECT_EQ(yuv_to_rgb(c.y, c.u, c.v), c.rgb);
  }
}

TEST(YuvConversion, YuyvGroupsShareTheirChroma) {
  // Four bytes hold two pixels in the order Y, U, Y, V; both pixels use the one U and V.
  const std::vector<std::uint8_t> yuyv = {16, 128, 235, 128};
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(yuyv_to_rgb(yuyv, rgb));
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255}));
}

TEST(YuvConversion, Nv12UsesOneChromaRowForTwoPixelRows) {
  // 2 × 2: Y = 16, 235 / 235, 16; one U, V pair (128, 128).
  const std::vector<std::uint8_t> nv12 = {16, 235, 235, 16, 128, 128};
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(nv12_to_rgb(nv12, 2, 2, rgb));
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0}));
  // Nine bytes are exactly 3 * 2 * 3 / 2, so the byte count is right and the odd width alone
  // causes the refusal.
  EXPECT_FALSE(nv12_to_rgb(std::vector<std::uint8_t>(9), 3, 2, rgb));  // odd width
  EXPECT_FALSE(nv12_to_rgb(std::vector<std::uint8_t>(7), 2, 2, rgb));  // wrong count
}

TEST(FrameConversion, EnforcesTheByteCountOfEachFormat) {
  // A refusal starts with the failed conversion's text, or is the surplus-bytes text whole.
  const std::string kSurplus = "Decoded camera frame has ";
  // `refusal` stays empty for the rows that succeed; it is read only when the conversion fails.
  struct Case {
    const char* name;
    SourceFormat format;
    std::uint32_t width, height;
    std::size_t bytes;
    bool ok;
    std::string refusal = {};
  };
  // A YUYV frame of 1280 × 720 takes 1843200 bytes. Two extra bytes do not complete a four-byte
  // group, so the conversion itself fails. Four extra bytes do: they decode to two more pixels, 6
  // RGB bytes, giving 2764806 instead of 2764800, and the later size check refuses them. The
  // zero-width row has a matching count, 0 bytes for 0 pixels, and must be refused all the same.
  const Case cases[] = {
      {"YUYV 1280x720", SourceFormat::yuyv, 1280, 720, 1843200, true},
      {"YUYV two extra bytes", SourceFormat::yuyv, 1280, 720, 1843202, false, "Unable to decode YUYV camera frame: "},
      {"YUYV four extra bytes", SourceFormat::yuyv, 1280, 720, 1843204, false,
       "Decoded camera frame has 2764806 RGB bytes for 1280×720 pixels; expected tightly packed RGB."},
      {"YUYV short frame", SourceFormat::yuyv, 1280, 720, 1843196, false, "Unable to decode YUYV camera frame: "},
      {"NV12 1280x720", SourceFormat::nv12, 1280, 720, 1382400, true},
      {"NV12 one byte short", SourceFormat::nv12, 1280, 720, 1382399, false, "Unable to decode NV12 camera frame: "},
      {"NV12 odd width", SourceFormat::nv12, 1279, 720, 1279 * 720 * 3 / 2, false,
       "Unable to decode NV12 camera frame: "},
      {"GRAY", SourceFormat::gray, 64, 8, 512, true},
      {"GRAY short", SourceFormat::gray, 64, 8, 511, false, "Unable to decode GRAY camera frame: "},
      {"RAWRGB", SourceFormat::rawrgb, 4, 4, 48, true},
      {"RAWBGR", SourceFormat::rawbgr, 4, 4, 48, true},
      {"RAWBGR not a multiple of 3", SourceFormat::rawbgr, 4, 4, 47, false, "Unable to decode RAWBGR camera frame: "},
      {"zero width", SourceFormat::rawrgb, 0, 4, 0, false,
       "Decoded camera frame has 0 RGB bytes for 0×4 pixels; expected tightly packed RGB."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes(c.bytes, 128);
    // The final 0 is the line length and means there is no row padding to remove.
    auto frame = convert_captured_frame(RawFrame{bytes, c.width, c.height, c.format, 0});
    // A mismatch here does not end the loop; the branch below follows what really happened, so the
    // error is never read from a frame that succeeded.
    EXPECT_EQ(frame.has_value(), c.ok);
    if (frame) {
      EXPECT_EQ(frame->rgb->size(), std::size_t{c.width} * c.height * 3);
      auto decoded = decode_jpeg_rgb(*frame->jpeg);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->width, c.width);
    } else {
      EXPECT_EQ(frame.error().code, "camera_decode_failed");
      // The surplus text is fixed by size and byte count, so it is compared whole. The other texts
      // go on with a detail of the failed conversion, so only their start is compared.
      if (c.refusal.starts_with(kSurplus)) {
        EXPECT_EQ(frame.error().message, c.refusal);
      } else {
        EXPECT_TRUE(frame.error().message.starts_with(c.refusal)) << frame.error().message;
      }
    }
  }
}

TEST(FrameConversion, RemovesDriverRowPaddingBeforeCounting) {
  // 2 × 2 BGR24 with 8 bytes per line (2 bytes of padding per row).
  const std::vector<std::uint8_t> padded = {1, 2, 3, 4, 5, 6, 0xee, 0xee, 7, 8, 9, 10, 11, 12, 0xee, 0xee};
  // With the padding left in, the 16 bytes would not be a multiple of 3 and the conversion would
  // fail. Removing 2 bytes per row leaves 12, whose blue and red are then swapped.
  auto frame = convert_captured_frame(RawFrame{padded, 2, 2, SourceFormat::rawbgr, 8});
  ASSERT_TRUE(frame) << frame.error().message;
  EXPECT_EQ(*frame->rgb, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
  // The last row may end without padding: 5 bytes at 3 per line still give two full rows of 2.
  EXPECT_EQ(remove_row_padding(std::vector<std::uint8_t>{1, 2, 9, 3, 4}, 2, 3), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(FrameConversion, MjpegKeepsTheCameraBytesAndRefusesAnotherSize) {
  std::vector<std::uint8_t> rgb(16 * 8 * 3, 200);
  auto jpeg = encode_jpeg_rgb(rgb, 16, 8, 85, 1024);
  ASSERT_TRUE(jpeg);
  auto frame = convert_captured_frame(RawFrame{*jpeg, 16, 8, SourceFormat::mjpeg, 0});
  ASSERT_TRUE(frame);
  // The camera's own JPEG is kept byte for byte, not encoded again from the decoded pixels.
  EXPECT_EQ(*frame->jpeg, *jpeg);
  EXPECT_EQ(frame->rgb->size(), 16u * 8 * 3);

  // A picture smaller than the frame is a failed decode; a larger one is not tightly packed.
  auto other = convert_captured_frame(RawFrame{*jpeg, 32, 8, SourceFormat::mjpeg, 0});
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().code, "camera_decode_failed");
  EXPECT_EQ(other.error().message, "Unable to decode MJPEG camera frame: the image is 16x8 pixels, not 32x8");
  // The 16 × 8 picture decodes to 384 RGB bytes where 8 × 8 pixels need 192, so this refusal comes
  // from the size check, not from the decoder.
  auto larger = convert_captured_frame(RawFrame{*jpeg, 8, 8, SourceFormat::mjpeg, 0});
  ASSERT_FALSE(larger);
  EXPECT_EQ(larger.error().code, "camera_decode_failed");
  EXPECT_EQ(larger.error().message,
            "Decoded camera frame has 384 RGB bytes for 8×8 pixels; expected tightly packed RGB.");

  // A valid start-of-image marker followed by bytes that form no marker, so the failure comes
  // after the first check of the data.
  std::vector<std::uint8_t> garbage = {0xff, 0xd8, 0x00, 0x01};
  auto corrupt = convert_captured_frame(RawFrame{garbage, 16, 8, SourceFormat::mjpeg, 0});
  ASSERT_FALSE(corrupt);
  EXPECT_TRUE(corrupt.error().message.starts_with("Unable to decode MJPEG camera frame: ")) << corrupt.error().message;
}

TEST(JpegCodec, RoundTripsAndRefusesBadInput) {
  std::vector<std::uint8_t> rgb(33 * 17 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
  auto jpeg = encode_jpeg_rgb(rgb, 33, 17, 95, 16);  // grows from a tiny first buffer
  ASSERT_TRUE(jpeg);
  auto back = decode_jpeg_rgb(*jpeg);
  ASSERT_TRUE(back);
  // JPEG is lossy, so the size is compared and the pixels are not.
  EXPECT_EQ(back->width, 33u);
  EXPECT_EQ(back->height, 17u);
  EXPECT_FALSE(encode_jpeg_rgb(rgb, 33, 16, 85, 1024));  // byte count does not match
  EXPECT_FALSE(decode_jpeg_rgb(std::vector<std::uint8_t>{}));
  // Twenty bytes keep the start of the file but none of the picture data.
  std::vector<std::uint8_t> truncated(jpeg->begin(), jpeg->begin() + 20);
  EXPECT_FALSE(decode_jpeg_rgb(truncated));
}

}  // namespace
}  // namespace kestrum::camera_backend
