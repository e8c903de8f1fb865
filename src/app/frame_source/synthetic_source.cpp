// Rendering of the synthetic frames. Painting is in a fixed order, later elements covering
// earlier ones; discs and rectangles are clipped to the image.
#include "app/frame_source/synthetic_source.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "domain/roi/validate_roi.hpp"

namespace kestrum::app {
namespace {

// Paints the plate scene into an RGB buffer, encodes it as JPEG for a range of frame indices, and
// scores a ROI against the scene's defect. Rectangles and discs reach the buffer through one
// bounds-checked pixel write. Painting and scoring share no pixels: the score is counted from
// constants, so the defect's painted centre and radius, those constants and the counting box must
// change together.
struct Colour {
  std::uint8_t r, g, b;
};

class Canvas {
 public:
  explicit Canvas(model::RgbFrame& frame) : f_(frame) {}

  void put(std::int64_t x, std::int64_t y, Colour c) {
    if (x < 0 || y < 0 || x >= f_.width || y >= f_.height) return;
    // The offset is row-major with three bytes per pixel, so the buffer must already have its full
    // size.
    std::uint8_t* px = f_.bytes.data() + (static_cast<std::size_t>(y) * f_.width + static_cast<std::size_t>(x)) * 3;
    px[0] = c.r;
    px[1] = c.g;
    px[2] = c.b;
  }

  void rect(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Colour c) {
    for (std::int64_t y = std::max<std::int64_t>(y0, 0); y <= std::min<std::int64_t>(y1, f_.height - 1); ++y) {
      for (std::int64_t x = std::max<std::int64_t>(x0, 0); x <= std::min<std::int64_t>(x1, f_.width - 1); ++x) {
        put(x, y, c);
      }
    }
  }

  void disc(std::int64_t cx, std::int64_t cy, std::int64_t r, Colour c) {
    for (std::int64_t y = cy - r; y <= cy + r; ++y) {
      for (std::int64_t x = cx - r; x <= cx + r; ++x) {
        // Comparing squares keeps the test in integers, and the rim at exactly distance r is
        // painted.
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) put(x, y, c);
      }
    }
  }

 private:
  model::RgbFrame& f_;
};

}  // namespace

model::RgbFrame render_synthetic_pixels(std::uint32_t phase) {
  model::RgbFrame frame;
  frame.width = kSyntheticWidth;
  frame.height = kSyntheticHeight;
  frame.bytes.resize(std::size_t{kSyntheticWidth} * kSyntheticHeight * 3);
  Canvas canvas(frame);

  // This pointer steps through the buffer in storage order, so rows must stay the outer loop.
  std::uint8_t* px = frame.bytes.data();
  for (std::int64_t y = 0; y < kSyntheticHeight; ++y) {
    for (std::int64_t x = 0; x < kSyntheticWidth; ++x, px += 3) {
      // Counts steps away from the centre, capped at 18: the centre gives 0, while corner (0, 0)
      // gives 16 + 11 = 27, cut to 18.
      const std::int64_t m = std::min<std::int64_t>(std::llabs(x - 640) / 40 + std::llabs(y - 360) / 32, 18);
      // Ranges from 22 at the centre to 4 at the cap, so the background darkens from (15, 25, 42)
      // to (9, 16, 24).
      const std::int64_t d = 22 - m;
      px[0] = static_cast<std::uint8_t>(8 + d / 3);
      px[1] = static_cast<std::uint8_t>(14 + d / 2);
      px[2] = static_cast<std::uint8_t>(20 + d);
    }
  }
  const Colour grid{23, 39, 49};
  for (std::int64_t x = 0; x <= 1200; x += 80) canvas.rect(x, 0, x, kSyntheticHeight - 1, grid);
  for (std::int64_t y = 0; y <= 640; y += 80) canvas.rect(0, y, kSyntheticWidth - 1, y, grid);

  canvas.rect(218, 118, 1061, 601, {45, 56, 62});
  // Leaves a 7-pixel border of the darker rectangle above; the grid beneath is covered too.
  canvas.rect(225, 125, 1054, 594, {77, 91, 98});
  canvas.rect(225, 125, 1054, 132, {112, 128, 134});
  canvas.rect(225, 125, 232, 594, {112, 128, 134});
  canvas.disc(450, 360, 100, {34, 43, 47});
  canvas.disc(450, 360, 82, {12, 20, 25});
  canvas.disc(450, 360, 6, {85, 203, 190});
  canvas.rect(640, 225, 899, 484, {97, 111, 117});
  canvas.rect(652, 237, 887, 472, {55, 68, 74});
  canvas.rect(670, 255, 869, 454, {79, 94, 100});
  canvas.disc(820, 355, 35, {104, 48, 34});
  // Radius 28 matches the squared limit 785 used for counting, since 28 * 28 = 784 is the largest
  // square below it.
  canvas.disc(820, 355, 28, {235, 91, 58});
  canvas.disc(812, 347, 7, {255, 160, 111});
  for (auto [cx, cy] : {std::pair{270, 170}, std::pair{1005, 170}, std::pair{270, 550}, std::pair{1005, 550}}) {
    canvas.disc(cx, cy, 17, {28, 37, 41});
    canvas.disc(cx, cy, 7, {12, 18, 21});
  }
  // Keeps the line between columns 235 and 1044, so the line and its 7-column trail stay on the
  // plate. Phase 56 gives 235 + 728 = 963. Widening first keeps 13 * phase from wrapping in 32
  // bits.
  const std::int64_t scan = 235 + (13 * static_cast<std::int64_t>(phase)) % 810;
  canvas.rect(scan, 126, scan + 1, 593, {77, 224, 202});
  for (std::int64_t t = 1; t <= 7; ++t) {
    // The trail fades with distance, from 59 beside the line to 17 at t = 7.
    const auto shade = static_cast<std::uint8_t>(66 - 7 * t);
    canvas.rect(scan - t, 126, scan - t, 593, {14, shade, shade});
  }
  return frame;
}

std::expected<std::vector<std::uint8_t>, camera_backend::CodecError> render_synthetic_frame(std::uint32_t phase) {
  const model::RgbFrame pixels = render_synthetic_pixels(phase);
  return camera_backend::encode_jpeg_rgb(pixels.bytes, pixels.width, pixels.height, kSyntheticJpegQuality, 96000);
}

std::expected<SyntheticFrames, camera_backend::CodecError> build_synthetic_frames(std::uint32_t first,
                                                                                  std::uint32_t end) {
  SyntheticFrames frames;
  for (std::uint32_t i = first; i < end; ++i) {
    auto frame = render_synthetic_frame(i * 8);
    // One failure discards the frames already encoded, so a caller never gets a partial set.
    if (!frame) return std::unexpected(frame.error());
    frames.push_back(std::move(*frame));
  }
  return frames;
}

std::uint64_t synthetic_defect_pixels(const model::Roi& roi) {
  // The limits 792 to 848 and 327 to 383 are the defect centre plus or minus 28, which loses no
  // counted pixel and bounds the loops however large the ROI is.
  const std::int64_t x0 = std::max<std::int64_t>(roi.x, 792);
  const std::int64_t y0 = std::max<std::int64_t>(roi.y, 327);
  // The last column is inclusive, so x = 800 with width 10 ends at 809. A ROI that misses the box
  // leaves an end below its start, and the count stays 0.
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{roi.x} + roi.width - 1, 848);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{roi.y} + roi.height - 1, 383);
  std::uint64_t affected = 0;
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      const std::int64_t dx = x - kSyntheticDefectX;
      const std::int64_t dy = y - kSyntheticDefectY;
      if (dx * dx + dy * dy < kSyntheticDefectSquaredRadius) ++affected;
    }
  }
  return affected;
}

namespace {

std::string two_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

std::expected<model::RoiEvaluationResult, model::CommandError> evaluate_synthetic_roi(const model::Roi& roi) {
  if (auto valid = domain::validate_roi(roi, kSyntheticWidth, kSyntheticHeight); !valid) {
    return std::unexpected(valid.error());
  }
  const std::uint64_t affected = synthetic_defect_pixels(roi);
  const std::uint64_t inspected = std::uint64_t{roi.width} * roi.height;
  const double difference = static_cast<double>(affected) / static_cast<double>(inspected) * 100;
  // Decided on the unrounded percentage, with the limit itself failing: 100 affected of 10000
  // inspected is exactly 1.0 and gives "ng".
  const bool ok = difference < kSyntheticThresholdPercent;
  std::string message = "Difference " + two_decimals(difference) + (ok ? "% is within the " : "% exceeds the ") +
                        two_decimals(kSyntheticThresholdPercent) + "% threshold.";
  model::RoiEvaluationResult result{model::RoiEvaluationMode::SyntheticDifference,
                                    std::string(ok ? "ok" : "ng"),
                                    difference,
                                    kSyntheticThresholdPercent,
                                    affected,
                                    inspected,
                                    std::nullopt,
                                    std::move(message),
                                    roi};
  return result;
}

}  // namespace kestrum::app
