// The software image controls: bounds, switches and the pixel rules on known pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "application/camera/software_controls.hpp"
#include "camera_backend/frame_buffers.hpp"
#include "camera_backend/frame_conversion.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "domain/simd/simd_level.hpp"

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
                                   SoftwareControls state, domain::SimdLevel level = domain::SimdLevel::best) {
  adjust_frame(rgb, w, h, state, level);
  return rgb;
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
    const auto out = adjusted(in, 70001, 1, SoftwareControls{s.brightness, s.contrast, s.saturation, false, false});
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

// The whole frame adjusted plainly: every output pixel read from its mirrored and flipped
// place, each channel by the rule, or copied when the colour settings are neutral.
std::vector<std::uint8_t> plain_frame(const std::vector<std::uint8_t>& in, std::uint32_t w, std::uint32_t h,
                                      const SoftwareControls& s) {
  std::vector<std::uint8_t> out(in.size());
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = in.data() + 3 * (std::size_t{s.flip ? h - 1 - y : y} * w + (s.mirror ? w - 1 - x : x));
      std::uint8_t* o = out.data() + 3 * (std::size_t{y} * w + x);
      const double r = p[0], g = p[1], b = p[2];
      const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
      for (int c = 0; c < 3; ++c) o[c] = s.colour_neutral() ? p[c] : plain_rule(p[c], luma, s);
    }
  }
  return out;
}

// Seeded draws for the random cases.
struct Draws {
  std::uint64_t seed;

  std::uint64_t next() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }
  // Neutral, a bound or a value between.
  double pick(double lo, double hi, double neutral) {
    const std::uint64_t k = next() % 6;
    return k == 0 ? neutral : k == 1 ? lo : k == 2 ? hi : lo + (hi - lo) * uniform();
  }
  // Mirror and flip from the trial's two low bits; three trials in sixteen keep the colours
  // neutral.
  SoftwareControls controls(int trial) {
    SoftwareControls s;
    s.brightness = pick(-100, 100, 0);
    s.contrast = pick(0.25, 2.5, 1);
    s.saturation = pick(0, 2, 1);
    s.mirror = (trial & 1) != 0;
    s.flip = (trial & 2) != 0;
    if (trial % 16 >= 13) s = SoftwareControls{0, 1, 1, s.mirror, s.flip};
    return s;
  }
};

// Random frames of odd sizes (so every SIMD block width leaves a tail, and flip meets a middle
// row), random settings and every combination of mirror and flip, on every SIMD level: the same
// bytes as the plain rule. Saturation 1 (the table path) and 0, the bounds, and mirror or flip
// with neutral colours come up often.
TEST(SoftwareStep, EveryPathMatchesThePlainRuleOnWholeFrames) {
  Draws draws{0x6a09e667f3bcc909ULL};
  for (int trial = 0; trial < 240; ++trial) {
    const std::uint32_t w = 1 + static_cast<std::uint32_t>(draws.next() % 70);
    const std::uint32_t h = 1 + static_cast<std::uint32_t>(draws.next() % 9);
    std::vector<std::uint8_t> in(3 * std::size_t{w} * h);
    for (auto& byte : in) byte = static_cast<std::uint8_t>(draws.next());
    const SoftwareControls s = draws.controls(trial);
    const auto expected = plain_frame(in, w, h, s);
    for (const auto level : {domain::SimdLevel::best, domain::SimdLevel::avx2, domain::SimdLevel::scalar}) {
      ASSERT_EQ(adjusted(in, w, h, s, level), expected) << "trial " << trial << " level " << static_cast<int>(level) << ": " << w << " x " << h
                               << ", " << s.brightness << " " << s.contrast << " " << s.saturation;
    }
  }
}

// With saturation 1 each channel maps through a table of its own byte; that needs
// L + (c − L) to be c exactly, for every colour and channel.
TEST(SoftwareStep, UnitSaturationLeavesEveryChannelOfEveryColourExact) {
  std::size_t changed = 0;
  for (std::uint32_t colour = 0; colour < (1u << 24); ++colour) {
    const double r = colour >> 16, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    const double saturation = 1.0;
    changed += (luma + (r - luma) * saturation) != r;
    changed += (luma + (g - luma) * saturation) != g;
    changed += (luma + (b - luma) * saturation) != b;
  }
  EXPECT_EQ(changed, 0u);
}

// Every colour once, under settings at the bounds and between them, on every SIMD level: the
// float filter settles or hands over each channel exactly as the plain rule decides it.
TEST(SoftwareStep, EveryColourMatchesThePlainRule) {
  const SoftwareControls settings[] = {
      {12, 1.3, 0.7, false, false}, {-100, 2.5, 2, false, false}, {37.5, 0.25, 0.05, true, true},
      // beyond what the controls accept: the lanes would not hold the values, the rule decides
      {1e9, 3e4, 0.5, false, false},
  };
  constexpr std::uint32_t kWidth = 4096, kHeight = 256;  // 2^20 colours a frame, sixteen frames
  std::vector<std::uint8_t> in(3 * std::size_t{kWidth} * kHeight);
  std::vector<std::uint8_t> out;
  for (const auto& s : settings) {
    for (std::uint32_t frame = 0; frame < 16; ++frame) {
      for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) {
        const std::uint32_t colour = (frame << 20) | i;
        in[3 * std::size_t{i}] = static_cast<std::uint8_t>(colour >> 16);
        in[3 * std::size_t{i} + 1] = static_cast<std::uint8_t>(colour >> 8);
        in[3 * std::size_t{i} + 2] = static_cast<std::uint8_t>(colour);
      }
      const auto expected = plain_frame(in, kWidth, kHeight, s);
      for (const auto level : {domain::SimdLevel::best, domain::SimdLevel::avx2}) {
        out = in;
        adjust_frame(out, kWidth, kHeight, s, level);
        ASSERT_EQ(out, expected) << "frame " << frame << " level " << static_cast<int>(level) << ": " << s.brightness
                                 << " " << s.contrast << " " << s.saturation;
      }
    }
  }
}

// A frame nobody else holds is adjusted where it lies; one that is shared is copied first and
// the other holder's pixels stay as they were. Either way the result goes back to the spare
// frame buffers when it is let go.
TEST(SoftwareStep, OnlyAFrameHeldByNobodyElseIsAdjustedInPlace) {
  const std::vector<std::uint8_t> pixels = {10, 20, 30, 40, 50, 60};
  const SoftwareControls brighter{5, 1, 1, false, false};
  const std::vector<std::uint8_t> expected = {15, 25, 35, 45, 55, 65};
  camera_backend::CapturedFrame frame;
  frame.width = 2;
  frame.height = 1;
  frame.jpeg = camera_backend::share_bytes({1, 2, 3});

  frame.rgb = camera_backend::share_bytes(pixels);
  const auto kept = frame.rgb;
  auto shared = apply_software_controls(frame, brighter);
  ASSERT_TRUE(shared);
  EXPECT_EQ(*kept, pixels);
  EXPECT_EQ(*shared->rgb, expected);

  frame.rgb = camera_backend::share_bytes(pixels);
  const std::uint8_t* storage = frame.rgb->data();
  auto alone = apply_software_controls(std::move(frame), brighter);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->rgb->data(), storage);
  EXPECT_EQ(*alone->rgb, expected);

  // Let go, the adjusted pixels' storage waits for the next captured frame.
  while (camera_backend::spare_frame_buffer().capacity() != 0) {
  }
  alone->rgb.reset();
  EXPECT_EQ(camera_backend::spare_frame_buffer().data(), storage);
}

// The preview JPEG of an adjusted frame is the encoder's output for the plainly adjusted
// pixels, with the same settings.
TEST(SoftwareStep, ThePreviewBytesAreThoseOfThePlainPixels) {
  const std::uint32_t w = 64, h = 48;
  std::vector<std::uint8_t> in(3 * w * h);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>((i * 37) ^ (i / 7));
  camera_backend::CapturedFrame frame;
  frame.width = w;
  frame.height = h;
  frame.rgb = camera_backend::share_bytes(in);
  frame.jpeg = camera_backend::share_bytes({1, 2, 3});
  for (const SoftwareControls& s : {SoftwareControls{12, 1.3, 0.7, true, false}, SoftwareControls{-20, 0.8, 1, false, true}}) {
    auto adjusted = apply_software_controls(frame, s);
    ASSERT_TRUE(adjusted);
    const auto plain = plain_frame(in, w, h, s);
    EXPECT_EQ(*adjusted->rgb, plain);
    EXPECT_EQ(*adjusted->jpeg, *camera_backend::encode_jpeg_rgb(plain, w, h, 85, 3));
  }
}

// Through the capture pipeline: a camera JPEG decoded into a frame that nobody else holds,
// adjusted where it lies and encoded, against the plain path (the decoder, the rule per pixel,
// the same encoder and settings): the same pixels and the same preview bytes, for hundreds of
// seeded settings.
TEST(SoftwareStep, ThePipelineGivesThePixelsAndPreviewBytesOfThePlainPath) {
  constexpr std::uint32_t w = 83, h = 45;
  Draws draws{0xbb67ae8584caa73bULL};
  std::vector<std::uint8_t> scene(3 * std::size_t{w} * h);
  for (std::size_t i = 0; i < scene.size(); ++i) {
    scene[i] = static_cast<std::uint8_t>(i % (3 * w) * 128 / (3 * w) + draws.next() % 128);  // a ramp and noise
  }
  const auto camera_jpeg = *camera_backend::encode_jpeg_rgb(scene, w, h, 85, 3);
  const auto decoded = *camera_backend::decode_jpeg_rgb(camera_jpeg);
  for (int trial = 0; trial < 200; ++trial) {
    const SoftwareControls s = draws.controls(trial);
    auto frame = camera_backend::convert_captured_frame({camera_jpeg, w, h, camera_backend::SourceFormat::mjpeg, 0});
    ASSERT_TRUE(frame);
    auto adjusted = apply_software_controls(std::move(*frame), s);
    ASSERT_TRUE(adjusted);
    const auto plain = plain_frame(decoded.bytes, w, h, s);
    ASSERT_EQ(*adjusted->rgb, plain) << "trial " << trial;
    const auto preview = s.neutral() ? camera_jpeg : *camera_backend::encode_jpeg_rgb(plain, w, h, 85, camera_jpeg.size());
    ASSERT_EQ(*adjusted->jpeg, preview) << "trial " << trial;
  }
}

}  // namespace
}  // namespace kestrum::application
