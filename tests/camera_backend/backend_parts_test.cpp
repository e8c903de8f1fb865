// Camera ids, mode listing order, request checks and the exact-mode check.
#include <gtest/gtest.h>

#include "camera_backend/camera_id.hpp"
#include "camera_backend/camera_request.hpp"
#include "camera_backend/format_list.hpp"
#include "camera_backend/number_text.hpp"

namespace kestrum::camera_backend {
namespace {

TEST(CameraId, ParsesTheTwoFormsAndRefusesEverythingElse) {
  struct Case {
    const char* text;
    std::optional<DeviceIndex> index;
    const char* message;
  };
  // An empty index marks a refusal. 4294967295 is the largest 32-bit value, so one more is refused
  // as too large. A leading plus is accepted, a minus is not, and the prefix must be lower case.
  // After "string:" even an empty rest is a valid id.
  const Case cases[] = {
      {"index:0", DeviceIndex{0u}, nullptr},
      {"index:+2", DeviceIndex{2u}, nullptr},
      {"index:4294967295", DeviceIndex{4294967295u}, nullptr},
      {"string:", DeviceIndex{std::string()}, nullptr},
      {"string:usb cam", DeviceIndex{std::string("usb cam")}, nullptr},
      {"index:-1", std::nullopt, "Invalid numeric camera ID 'index:-1': invalid digit found in string"},
      {"index:", std::nullopt, "Invalid numeric camera ID 'index:': cannot parse integer from empty string"},
      {"index:4294967296", std::nullopt,
       "Invalid numeric camera ID 'index:4294967296': number too large to fit in target type"},
      {"camera0", std::nullopt, "Unsupported camera ID 'camera0'."},
      {"Index:0", std::nullopt, "Unsupported camera ID 'Index:0'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_camera_id(c.text);
    if (c.index) {
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(*parsed, *c.index);
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error().code, "invalid_camera_id");
      // The parse reason is part of the expected text, so empty, malformed and oversized numbers
      // stay distinguishable.
      EXPECT_EQ(parsed.error().message, c.message);
    }
  }
  // The reverse direction writes the prefix that parsing expects, so both kinds of index can be
  // read back.
  EXPECT_EQ(camera_id_text(DeviceIndex{7u}), "index:7");
  EXPECT_EQ(camera_id_text(DeviceIndex{std::string("x")}), "string:x");
}

TEST(CameraFormats, AreListedByPixelsThenRateThenFormatWithoutRepeats) {
  // The input is out of order and holds 1280x720 at 30 MJPEG twice. 1280x720 has 921600 pixels and
  // goes before 640x480 with 307200; within a size 60 FPS goes before 30, and at equal rate MJPEG
  // goes before YUYV. The repeated mode is listed once.
  std::vector<model::CameraFormat> listed = sort_camera_formats({{640, 480, 30, "MJPEG"},
                                                                 {1280, 720, 30, "YUYV"},
                                                                 {1280, 720, 60, "MJPEG"},
                                                                 {1280, 720, 30, "MJPEG"},
                                                                 {1280, 720, 30, "MJPEG"}});
  const std::vector<model::CameraFormat> expected = {
      {1280, 720, 60, "MJPEG"}, {1280, 720, 30, "MJPEG"}, {1280, 720, 30, "YUYV"}, {640, 480, 30, "MJPEG"}};
  EXPECT_EQ(listed, expected);
}

TEST(CameraRequestCheck, RefusesZeroSizesAndUnknownOrMiscasedFormats) {
  // Width alone is zero here, yet the message speaks of all three numbers.
  auto zero = check_camera_request({"index:0", 0, 720, 30, "MJPEG"});
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().code, "invalid_camera_request");
  EXPECT_EQ(zero.error().message, "Camera width, height, and FPS must be greater than zero.");

  // The sizes are valid, so the refusal can come only from the format, whose spelling is matched
  // by case.
  auto lower = check_camera_request({"index:0", 1280, 720, 30, "mjpeg"});
  ASSERT_FALSE(lower);
  EXPECT_EQ(lower.error().code, "invalid_camera_source_format");
  // Only the start is compared, which leaves the text after the colon free to change.
  EXPECT_TRUE(lower.error().message.starts_with("Unsupported camera source format 'mjpeg': "));

  // Ones are the smallest numbers the check lets through, tried with every listed format text.
  for (auto text : kSourceFormatTexts) {
    EXPECT_TRUE(check_camera_request({"index:0", 1, 1, 1, std::string(text)})) << text;
  }
}

TEST(CameraRequestCheck, ANegotiatedModeThatDiffersIsNamedInTheMismatch) {
  const model::CameraRequest request{"index:0", 1280, 720, 30, "MJPEG"};
  EXPECT_TRUE(check_negotiated_format(request, {1280, 720, 30, "MJPEG"}));
  // Only the rate differs, 15 against 30. The message names the negotiated mode first and the
  // requested one second, each in its own notation, so the plain x and the × are both expected.
  auto other_rate = check_negotiated_format(request, {1280, 720, 15, "MJPEG"});
  ASSERT_FALSE(other_rate);
  EXPECT_EQ(other_rate.error().code, "camera_format_mismatch");
  EXPECT_EQ(other_rate.error().message,
            "The camera negotiated 1280x720@15FPS, MJPEG Format instead of the requested 1280×720 @ 30 FPS MJPEG.");
  // Format alone and then size alone are changed, so each is shown to cause a refusal by itself.
  EXPECT_FALSE(check_negotiated_format(request, {1280, 720, 30, "YUYV"}));
  EXPECT_FALSE(check_negotiated_format(request, {1920, 1080, 30, "MJPEG"}));
}

TEST(NumberText, WritesTheShortestPlainDecimal) {
  EXPECT_EQ(shortest_decimal(-100), "-100");
  EXPECT_EQ(shortest_decimal(2.5), "2.5");
  EXPECT_EQ(shortest_decimal(0.25), "0.25");
  EXPECT_EQ(shortest_decimal(0), "0");
  EXPECT_EQ(shortest_decimal(255), "255");
  // A large value is written out in full, never with an exponent.
  EXPECT_EQ(shortest_decimal(1e20), "100000000000000000000");
}

}  // namespace
}  // namespace kestrum::camera_backend
