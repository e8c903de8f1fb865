// The software image controls: bounds, switches and the pixel rules on known pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "application/camera/software_controls.hpp"

namespace kestrum::application {
namespace {

TEST(SoftwareControls, DescriptorsComeInTheirFixedOrderWithNeutralValues) {
  auto list = describe_software_controls(SoftwareControls{});
  ASSERT_EQ(list.size(), 5u);
  const char* ids[] = {"software:mirror", "software:flip", "software:brightness", "software:contrast",
                       "software:saturation"};
  const double values[] = {0, 0, 0, 1, 1};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list[i].id, ids[i]);
    EXPECT_EQ(list[i].value, values[i]);
    EXPECT_EQ(list[i].scope, model::CameraControlScope::Software);
    EXPECT_TRUE(list[i].bounded);
    EXPECT_TRUE(list[i].allowed_values.empty());
  }
  EXPECT_EQ(list[3].name, "Software Contrast");
  EXPECT_EQ(list[3].step, 0.05);
}

TEST(SoftwareControls, UpdatesAreCheckedAgainstTheBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* id;
    double value;
    const char* refusal;  // nullptr: accepted
  };
  const Case cases[] = {
      {"software:contrast", 2.6, "Software control 'software:contrast' must stay between 0.25 and 2.5."},
      {"software:contrast", 2.5, nullptr},
      {"software:contrast", 0.2, "Software control 'software:contrast' must stay between 0.25 and 2.5."},
      {"software:mirror", 0.5, "Software control 'software:mirror' must stay between 0 and 1."},
      {"software:mirror", 1, nullptr},
      {"software:brightness", nan, "Software control 'software:brightness' must stay between -100 and 100."},
      {"software:brightness", inf, "Software control 'software:brightness' must stay between -100 and 100."},
      {"software:brightness", -100, nullptr},
      {"software:saturation", 2.01, "Software control 'software:saturation' must stay between 0 and 2."},
      {"software:saturation", 1.234, nullptr},  // between two steps, kept as given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " = " << c.value);
    SoftwareControls state;
    auto result = update_software_control(state, {c.id, c.value});
    if (c.refusal) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().code, "invalid_camera_control_value");
      EXPECT_EQ(result.error().message, c.refusal);
      EXPECT_TRUE(state.neutral());
    } else {
      ASSERT_TRUE(result);
      EXPECT_EQ(result->value, c.value);
    }
  }
  SoftwareControls state;
  auto unknown = update_software_control(state, {"software:gamma", 1});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, "invalid_camera_control");
  EXPECT_EQ(unknown.error().message, "Unknown software camera control 'software:gamma'.");
  ASSERT_TRUE(update_software_control(state, {"software:mirror", 1}));
  EXPECT_TRUE(state.mirror);
  ASSERT_TRUE(update_software_control(state, {"software:mirror", 0}));
  EXPECT_FALSE(state.mirror);
}

std::vector<std::uint8_t> adjusted(std::vector<std::uint8_t> rgb, std::uint32_t w, std::uint32_t h,
                                   SoftwareControls state) {
  std::vector<std::uint8_t> out;
  adjust_frame(rgb, w, h, state, out);
  return out;
}

TEST(SoftwareControls, ColourRuleOnKnownPixels) {
  struct Case {
    const char* name;
    SoftwareControls state;
    std::vector<std::uint8_t> in, out;
  };
  const Case cases[] = {
      {"saturation 0 greys red to its luma", {0, 1, 0, false, false}, {255, 0, 0}, {76, 76, 76}},
      {"brightness 100 keeps white at 255", {100, 1, 1, false, false}, {255, 255, 255}, {255, 255, 255}},
      {"brightness -100 keeps black at 0", {-100, 1, 1, false, false}, {0, 0, 0}, {0, 0, 0}},
      {"brightness adds in channel units", {10.5, 1, 1, false, false}, {0, 100, 200}, {11, 111, 211}},
      {"contrast scales the distance from 128", {0, 2, 1, false, false}, {100, 128, 150}, {72, 128, 172}},
      {"contrast halves away from zero", {0, 0.25, 1, false, false}, {126, 130, 0}, {128, 129, 96}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(adjusted(c.in, 1, 1, c.state), c.out);
  }
}

TEST(SoftwareControls, MirrorAndFlipMovePixelsWhole) {
  // 3 × 2 pixels, each pixel (i, i, i + 100) for i = 0..5.
  std::vector<std::uint8_t> in;
  for (std::uint8_t i = 0; i < 6; ++i) in.insert(in.end(), {i, i, static_cast<std::uint8_t>(i + 100)});
  auto pixel_order = [](const std::vector<std::uint8_t>& rgb) {
    std::vector<int> order;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      EXPECT_EQ(rgb[i + 2], rgb[i] + 100);  // the three bytes travelled together
      order.push_back(rgb[i]);
    }
    return order;
  };
  EXPECT_EQ(pixel_order(adjusted(in, 3, 2, {0, 1, 1, true, false})), (std::vector<int>{2, 1, 0, 5, 4, 3}));
  EXPECT_EQ(pixel_order(adjusted(in, 3, 2, {0, 1, 1, false, true})), (std::vector<int>{3, 4, 5, 0, 1, 2}));
  EXPECT_EQ(pixel_order(adjusted(in, 3, 2, {0, 1, 1, true, true})), (std::vector<int>{5, 4, 3, 2, 1, 0}));
}

}  // namespace
}  // namespace kestrum::application

namespace kestrum::application {
namespace {

TEST(SoftwareStep, NeutralFramesPassUntouchedAndBadByteCountsAreFatal) {
  camera_backend::CapturedFrame frame;
  frame.width = 2;
  frame.height = 2;
  frame.rgb = camera_backend::share_bytes(std::vector<std::uint8_t>(11, 0));
  frame.jpeg = camera_backend::share_bytes({1, 2, 3});
  auto neutral = apply_software_controls(frame, SoftwareControls{});
  ASSERT_TRUE(neutral);
  EXPECT_EQ(neutral->rgb, frame.rgb);  // the same shared buffer, no copy
  auto mirrored = apply_software_controls(frame, SoftwareControls{0, 1, 1, true, false});
  ASSERT_FALSE(mirrored);
  EXPECT_EQ(mirrored.error().code, "invalid_camera_frame");
  EXPECT_EQ(mirrored.error().message, "Expected 12 RGB bytes for a 2 × 2 frame, received 11.");

  frame.rgb = camera_backend::share_bytes(std::vector<std::uint8_t>(12, 7));
  auto ok = apply_software_controls(frame, SoftwareControls{0, 1, 1, true, false});
  ASSERT_TRUE(ok);
  EXPECT_NE(ok->jpeg, frame.jpeg);
  EXPECT_EQ(*ok->rgb, std::vector<std::uint8_t>(12, 7));
}

}  // namespace
}  // namespace kestrum::application

namespace kestrum::application {
namespace {

// The colour rule written plainly, per pixel with std::round, as the rule states it.
std::uint8_t plain_rule(double c, double luma, const SoftwareControls& s) {
  const double v = ((luma + (c - luma) * s.saturation) - 128) * s.contrast + 128 + s.brightness;
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

TEST(SoftwareStep, TheBlockedColourStepMatchesThePlainRuleBitForBit) {
  std::vector<std::uint8_t> in(3 * 70001);  // not a multiple of the block size
  std::uint32_t seed = 12345;
  for (auto& byte : in) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  const SoftwareControls settings[] = {
      {0, 1, 0, false, false},     {12, 1.3, 0.7, false, false}, {-100, 0.25, 2, false, false},
      {100, 2.5, 0, false, false}, {0.5, 1, 1, false, false},    {-0.5, 1.05, 1.95, true, false},
      {33.3, 0.95, 1.15, false, true},
  };
  for (const auto& s : settings) {
    SCOPED_TRACE(testing::Message() << s.brightness << " " << s.contrast << " " << s.saturation);
    std::vector<std::uint8_t> out;
    adjust_frame(in, 70001, 1, SoftwareControls{s.brightness, s.contrast, s.saturation, false, false}, out);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < in.size(); i += 3) {
      const double r = in[i], g = in[i + 1], b = in[i + 2];
      const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
      mismatches += out[i] != plain_rule(r, luma, s);
      mismatches += out[i + 1] != plain_rule(g, luma, s);
      mismatches += out[i + 2] != plain_rule(b, luma, s);
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

}  // namespace
}  // namespace kestrum::application
