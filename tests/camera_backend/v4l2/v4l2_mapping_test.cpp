// The pure parts of the V4L2 adapter on recorded kernel structures.
#include <gtest/gtest.h>

#include <cstring>

#include "camera_backend/v4l2/v4l2_backend.hpp"
#include "camera_backend/v4l2/v4l2_mapping.hpp"

namespace kestrum::camera_backend::v4l2 {
namespace {

// Feeds hand-filled kernel structures to the mapping functions, so no device is needed. The first
// tests cover pixel formats, frame rates and size ranges. The rest cover controls: the id a
// control is known by, the description made from its query, and the automatic switches that take a
// control over. Control ids have to survive the way out and back, because a control is later
// addressed by the id under which it was listed.
TEST(V4l2Formats, ListTheOpenableFormatsAndDecodeGrey) {
  EXPECT_EQ(listed_source_format(V4L2_PIX_FMT_MJPEG), SourceFormat::mjpeg);
  EXPECT_EQ(listed_source_format(V4L2_PIX_FMT_YUYV), SourceFormat::yuyv);
  EXPECT_EQ(listed_source_format(V4L2_PIX_FMT_NV12), SourceFormat::nv12);
  EXPECT_EQ(listed_source_format(V4L2_PIX_FMT_RGB24), SourceFormat::rawrgb);
  EXPECT_EQ(listed_source_format(V4L2_PIX_FMT_BGR24), SourceFormat::rawbgr);
  // Grey is not offered for opening, yet it must be decoded when a device delivers it, as the
  // check of delivered_source_format below shows.
  EXPECT_EQ(listed_source_format(V4L2_PIX_FMT_GREY), std::nullopt);
  EXPECT_EQ(listed_source_format(V4L2_PIX_FMT_H264), std::nullopt);
  EXPECT_EQ(delivered_source_format(V4L2_PIX_FMT_GREY), SourceFormat::gray);
  // Each format that can be opened must lead back to itself through its kernel code; otherwise a
  // listed mode would open as another one.
  for (auto format : {SourceFormat::mjpeg, SourceFormat::yuyv, SourceFormat::nv12, SourceFormat::rawrgb,
                      SourceFormat::rawbgr}) {
    EXPECT_EQ(listed_source_format(*pixel_format_for(format)), format);
  }
}

TEST(V4l2Formats, RatesAreRoundedFractions) {
  EXPECT_EQ(rate_from_interval({1, 30}), 30u);
  // An interval is seconds per frame, so the rate is its inverse: 30000 / 1001 = 29.97, listed as
  // 30.
  EXPECT_EQ(rate_from_interval({1001, 30000}), 30u);
  EXPECT_EQ(rate_from_interval({1001, 60000}), 60u);
  EXPECT_EQ(rate_from_interval({2, 15}), 8u);  // 7.5 rounds half away from zero
  // A zero in either part gives rate 0 instead of a division by zero.
  EXPECT_EQ(rate_from_interval({0, 30}), 0u);
  EXPECT_EQ(rate_from_interval({1, 0}), 0u);
  EXPECT_EQ(rate_from_interval({10, 1}), 0u);  // a tenth of a frame per second lists nothing
}

TEST(V4l2Formats, StepwiseRangesAreListedByTheirEndPoints) {
  v4l2_frmsizeenum discrete{};
  discrete.type = V4L2_FRMSIZE_TYPE_DISCRETE;
  discrete.discrete = {1280, 720};
  v4l2_frmsizeenum stepwise{};
  stepwise.type = V4L2_FRMSIZE_TYPE_STEPWISE;
  // The order is least, greatest and step width, then the same for height. Only the two corners
  // 320 × 240 and 1920 × 1080 are listed; the steps between them are not expanded.
  stepwise.stepwise = {320, 1920, 16, 240, 1080, 8};
  const v4l2_frmsizeenum sizes[] = {discrete, stepwise};
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{1280, 720}, {320, 240}, {1920, 1080}};
  EXPECT_EQ(sizes_from_enumeration(sizes), expected);

  v4l2_frmivalenum a{};
  a.type = V4L2_FRMIVAL_TYPE_DISCRETE;
  a.discrete = {1, 60};
  v4l2_frmivalenum b{};
  b.type = V4L2_FRMIVAL_TYPE_CONTINUOUS;
  // The shortest interval is the highest rate: 1/30 s gives 30 and 1/5 s gives 5, so the range
  // adds 30 before 5.
  b.stepwise.min = {1, 30};
  b.stepwise.max = {1, 5};
  b.stepwise.step = {1, 1};
  const v4l2_frmivalenum rates[] = {a, b};
  EXPECT_EQ(rates_from_enumeration(rates), (std::vector<std::uint32_t>{60, 30, 5}));
}

v4l2_query_ext_ctrl query(std::uint32_t id, std::uint32_t type, std::int64_t min, std::int64_t max, std::uint64_t step,
                          std::int64_t def, std::uint32_t flags = 0, const char* name = "Ctl") {
  v4l2_query_ext_ctrl q{};
  q.id = id;
  q.type = type;
  q.minimum = min;
  q.maximum = max;
  q.step = step;
  q.default_value = def;
  q.flags = flags;
  // Copying one byte less than the field holds leaves the final zero of the cleared structure in
  // place, so the name is terminated even when it is cut.
  std::strncpy(q.name, name, sizeof q.name - 1);
  return q;
}

TEST(V4l2Controls, KnownIdsMapToTheirKindsAndTheRestToOther) {
  struct Case {
    std::uint32_t cid;
    const char* id;
  };
  // Kinds with a name of their own get a word as id; the rest keep their kernel number in decimal
  // after "other:". Auto white balance is 0x98090C, which is 9963788.
  const Case cases[] = {
      {V4L2_CID_BRIGHTNESS, "brightness"},
      {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "white-balance"},
      {V4L2_CID_BACKLIGHT_COMPENSATION, "backlight-compensation"},
      {V4L2_CID_EXPOSURE_ABSOLUTE, "exposure"},
      {V4L2_CID_FOCUS_ABSOLUTE, "focus"},
      {V4L2_CID_ZOOM_ABSOLUTE, "zoom"},
      {V4L2_CID_IRIS_ABSOLUTE, "iris"},
      {V4L2_CID_AUTO_WHITE_BALANCE, "other:9963788"},
      {V4L2_CID_EXPOSURE_AUTO, "other:10094849"},
      {V4L2_CID_POWER_LINE_FREQUENCY, "other:9963800"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(hardware_control_id(control_key_for(c.cid)), c.id);
    // The way back must give the same kernel id, for named kinds and for "other" alike.
    EXPECT_EQ(control_id_for(control_key_for(c.cid)), c.cid);
  }
}

TEST(V4l2Controls, OnlyIdsWithoutQueryFlagsNameOneControl) {
  // "other:2147483648" fits 32 bits, but a query with that id would answer the first
  // control of the device; it must not reach the device as a control of its own.
  auto key = parse_hardware_control_id("other:2147483648");
  ASSERT_TRUE(key);
  // 2147483648 is 0x80000000, the kernel's "next control" query flag. The text parses as an id, so
  // this later check is what stops it.
  EXPECT_FALSE(is_addressable_control_id(control_id_for(*key)));
  EXPECT_FALSE(is_addressable_control_id(V4L2_CID_BRIGHTNESS | V4L2_CTRL_FLAG_NEXT_COMPOUND));
  EXPECT_FALSE(is_addressable_control_id(0));
  EXPECT_TRUE(is_addressable_control_id(V4L2_CID_BRIGHTNESS));
  EXPECT_TRUE(is_addressable_control_id(V4L2_CID_EXPOSURE_AUTO));
}

TEST(V4l2Controls, KindsAndFlagsMapToTheDescription) {
  using Kind = model::CameraControlValueKind;
  // An empty `kind` means the control must be left out of the description; `reason` is set only
  // where the control is read-only.
  struct Case {
    const char* name;
    v4l2_query_ext_ctrl q;
    std::int64_t value;
    std::vector<std::int64_t> menu;
    std::optional<Kind> kind;
    bool read_only;
    std::optional<std::string> reason;
  };
  // The checks after the loop pick rows by position, 0 for the integer and 3 for the menu, so a
  // row inserted before them changes what they test.
  const std::vector<Case> cases = {
      {"integer", query(V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0), 10, {}, Kind::Integer, false, {}},
      {"integer64", query(V4L2_CID_PIXEL_RATE, V4L2_CTRL_TYPE_INTEGER64, 0, 1 << 30, 1, 5), 7, {}, Kind::Integer, false,
       {}},
      {"boolean", query(V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1), 1, {}, Kind::Boolean, false,
       {}},
      {"menu", query(V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, 0, 2, 1, 1), 1, {0, 1, 2}, Kind::Enumeration,
       false, {}},
      {"integer menu", query(V4L2_CID_LINK_FREQ, V4L2_CTRL_TYPE_INTEGER_MENU, 0, 1, 1, 0), 0, {0, 1},
       Kind::Enumeration, false, {}},
      {"button left out", query(0x00980900 + 100, V4L2_CTRL_TYPE_BUTTON, 0, 0, 0, 0), 0, {}, std::nullopt, false, {}},
      {"string left out", query(0x00980900 + 101, V4L2_CTRL_TYPE_STRING, 0, 32, 1, 0), 0, {}, std::nullopt, false, {}},
      {"bitmask left out", query(0x00980900 + 102, V4L2_CTRL_TYPE_BITMASK, 0, 7, 0, 0), 0, {}, std::nullopt, false, {}},
      {"inactive", query(V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 0, V4L2_CTRL_FLAG_INACTIVE), 0, {},
       Kind::Integer, true, "Read-only in the camera's current operating mode."},
      {"grabbed", query(V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 0, V4L2_CTRL_FLAG_GRABBED), 0, {},
       Kind::Integer, true, "Read-only in the camera's current operating mode."},
      {"read-only", query(V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 0, V4L2_CTRL_FLAG_READ_ONLY), 0, {},
       Kind::Integer, true, "Read-only in the camera's current operating mode."},
      {"disabled", query(V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 0, V4L2_CTRL_FLAG_DISABLED), 0, {},
       Kind::Integer, true, "Disabled by the camera driver."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = describe_camera_control(backend_control_from(c.q, c.value, c.menu));
    // Buttons, strings and bitmasks give no description; the loop then moves on, because there is
    // nothing further to compare.
    ASSERT_EQ(d.has_value(), c.kind.has_value());
    if (!d) continue;
    EXPECT_EQ(d->value_kind, *c.kind);
    // Descriptions hold values as double, whatever the kernel type of the control.
    EXPECT_EQ(d->value, static_cast<double>(c.value));
    EXPECT_EQ(d->read_only, c.read_only);
    EXPECT_EQ(d->read_only_reason, c.reason);
    EXPECT_EQ(d->name, "Ctl");
  }
  auto menu = describe_camera_control(backend_control_from(cases[3].q, 1, cases[3].menu));
  // The menu indices become the allowed values, so a gap in a driver's menu can be expressed,
  // which a plain range could not do.
  EXPECT_EQ(menu->allowed_values, (std::vector<double>{0, 1, 2}));
  EXPECT_TRUE(describe_camera_control(backend_control_from(cases[0].q, 10, {}))->bounded);
}

TEST(V4l2Controls, AutomaticSwitchesMarkTheControlTheySteer) {
  // A switch marks its target only while it is on; at 0 the white balance is under manual control
  // again.
  EXPECT_EQ(automatic_target(V4L2_CID_AUTO_WHITE_BALANCE, 1), HardwareControlKind::white_balance);
  EXPECT_EQ(automatic_target(V4L2_CID_AUTO_WHITE_BALANCE, 0), std::nullopt);
  EXPECT_EQ(automatic_target(V4L2_CID_AUTOGAIN, 1), HardwareControlKind::gain);
  EXPECT_EQ(automatic_target(V4L2_CID_FOCUS_AUTO, 1), HardwareControlKind::focus);
  // Exposure is a menu, not a yes-or-no switch: V4L2_EXPOSURE_MANUAL has the value 1, so treating
  // any non-zero value as automatic would get it wrong.
  EXPECT_EQ(automatic_target(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY), HardwareControlKind::exposure);
  EXPECT_EQ(automatic_target(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL), std::nullopt);
  EXPECT_EQ(automatic_target(V4L2_CID_BRIGHTNESS, 1), std::nullopt);
  // The opposite lookup, from a control to the switch that steers it; zoom has none.
  EXPECT_EQ(automatic_switch_for(HardwareControlKind::exposure), V4L2_CID_EXPOSURE_AUTO);
  EXPECT_EQ(automatic_switch_for(HardwareControlKind::zoom), std::nullopt);
}

}  // namespace
}  // namespace kestrum::camera_backend::v4l2
