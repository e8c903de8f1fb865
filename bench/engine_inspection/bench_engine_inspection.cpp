// Engine timings on 1280 × 720 frames: grey conversion, the two smoothing filters, Sobel,
// template alignment and a reference inspection, beside OpenCV's nearest peers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "domain/image/gaussian_blur5.hpp"
#include "domain/image/rgb_to_grey.hpp"
#include "domain/image/smooth_binomial3x3.hpp"
#include "domain/image/sobel.hpp"
#include "domain/reference_inspection/align_to_reference.hpp"
#include "domain/reference_inspection/match_template_pyramid.hpp"
#include "domain/reference_inspection/run_reference_inspection.hpp"

#if KESTRUM_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Generates two noisy RGB frames, the second holding the same pattern displaced, and times image
// operations on them. The frames and their luma planes are function-local statics, built on first
// call and then shared by reference, so the engine's benchmarks and the OpenCV ones read the same
// pixels. The filter benchmarks need only the reference plane; the matching and inspection
// benchmarks need both frames and rely on the displacement lying within their search radius. The
// OpenCV half is compiled only when its macro is set and wraps the same memory without copying it.
constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;

// A textured scene: smooth gradients, a few bars and rings, and seeded noise, so that the
// alignment has one distinctive feature and the filters see realistic values.
std::vector<std::uint8_t> scene_rgb(int shift_x, int shift_y) {
  std::vector<std::uint8_t> rgb(std::size_t{kWidth} * kHeight * 3);
  // The fixed seed makes every run produce the same frame. One number is drawn per pixel in raster
  // order, so the noise belongs to the frame position: both frames carry identical noise while the
  // pattern moves beneath it.
  std::mt19937 rng(1234);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      // Subtracting the shift moves the pattern by plus the shift: with (37, -23) the ring's
      // centre goes from (640, 360) to (677, 337). The casts come first because sx and sy can be
      // negative.
      const int sx = static_cast<int>(x) - shift_x;
      const int sy = static_cast<int>(y) - shift_y;
      // The remainder keeps its sign, so the base can dip just below 60: at x = 0, y = 0 with
      // shift (37, -23), -37 / 8 + 23 / 6 = -4 + 3 = -1, giving 59.
      int v = 60 + (sx / 8 + sy / 6) % 40;
      const int dx = sx - 640, dy = sy - 360;
      const int r2 = dx * dx + dy * dy;
      if (r2 > 40 * 40 && r2 < 60 * 60) v = 220;
      if (sx > 300 && sx < 330 && sy > 200 && sy < 500) v = 20;
      // The diagonal bands are added on top of ring and bar, so a ring pixel can reach 220 + 30 =
      // 250. With noise of up to 4 that is 254, and the green channel's extra 10 is then cut to
      // 255.
      if ((sx / 20 + sy / 20) % 7 == 0) v += 30;
      v += static_cast<int>(rng() % 9) - 4;
      v = std::clamp(v, 0, 255);
      std::uint8_t* p = rgb.data() + (std::size_t{y} * kWidth + x) * 3;
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(std::clamp(v + 10, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp(v - 10, 0, 255));
    }
  }
  return rgb;
}

// The static lives until the program ends, which the cv::Mat headers built over this memory depend
// on.
const std::vector<std::uint8_t>& reference_rgb() {
  static const auto frame = scene_rgb(0, 0);
  return frame;
}

const std::vector<std::uint8_t>& reference_grey() {
  static const auto plane = kestrum::domain::rgb_to_luma(reference_rgb());
  return plane;
}

void BM_RgbToLuma(benchmark::State& state) {
  for (auto _ : state) {
    auto plane = kestrum::domain::rgb_to_luma(reference_rgb());
    benchmark::DoNotOptimize(plane.data());
  }
}
BENCHMARK(BM_RgbToLuma)->Unit(benchmark::kMicrosecond);

void BM_RgbToGrey(benchmark::State& state) {
  for (auto _ : state) {
    auto plane = kestrum::domain::rgb_to_grey(reference_rgb());
    benchmark::DoNotOptimize(plane.data());
  }
}
BENCHMARK(BM_RgbToGrey)->Unit(benchmark::kMicrosecond);

void BM_SmoothBinomial3x3(benchmark::State& state) {
  for (auto _ : state) {
    auto plane = kestrum::domain::smooth_binomial3x3(reference_grey(), kWidth, kHeight);
    benchmark::DoNotOptimize(plane.data());
  }
}
BENCHMARK(BM_SmoothBinomial3x3)->Unit(benchmark::kMicrosecond);

void BM_GaussianBlur5(benchmark::State& state) {
  for (auto _ : state) {
    auto plane = kestrum::domain::gaussian_blur5(reference_grey(), kWidth, kHeight);
    benchmark::DoNotOptimize(plane.data());
  }
}
BENCHMARK(BM_GaussianBlur5)->Unit(benchmark::kMicrosecond);

// Both gradients at every pixel of the frame, one call per pixel as the tools make them.
void BM_SobelEveryPixel(benchmark::State& state) {
  // Binding the plane before the loop keeps its construction out of the timing.
  const auto& plane = reference_grey();
  for (auto _ : state) {
    // Adding every gradient into one observed sum stops the compiler from dropping calls whose
    // results would otherwise go unused.
    double sum = 0.0;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        sum += kestrum::domain::sobel_x(plane, kWidth, kHeight, x, y);
        sum += kestrum::domain::sobel_y(plane, kWidth, kHeight, x, y);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SobelEveryPixel)->Unit(benchmark::kMicrosecond);

// The part moved by (37, -23) between reference and current frame.
const std::vector<std::uint8_t>& current_rgb() {
  static const auto frame = scene_rgb(37, -23);
  return frame;
}

const std::vector<std::uint8_t>& current_grey() {
  static const auto plane = kestrum::domain::rgb_to_luma(current_rgb());
  return plane;
}

// The template covers x 580 to 679 and y 300 to 379, which takes in the upper left part of the
// ring. Its curved edges fix the position in both directions.
constexpr kestrum::model::Roi kTemplate{580, 300, 100, 80};
// The radius must exceed the displacement of 37 and 23 pixels, and must not exceed the template's
// x or y, because the window's corner is computed by unsigned subtraction.
constexpr std::uint32_t kRadius = 100;

void BM_MatchTemplatePyramid(benchmark::State& state) {
  for (auto _ : state) {
    auto found = kestrum::domain::match_template_pyramid(reference_grey(), current_grey(), kWidth, kHeight, kTemplate,
                                                         kTemplate.x, kTemplate.y, kRadius);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_MatchTemplatePyramid)->Unit(benchmark::kMicrosecond);

// Four ROIs, global alignment over ±100 pixels, local refinement over ±20 and noise reduction:
// the setup of a typical recipe.
void BM_ReferenceInspectionFourRois(benchmark::State& state) {
  // The first entry's id must equal the one named in the alignment settings below. The bar and
  // ring regions enclose their features with a margin; the ring spans x 581 to 699 inside a region
  // of 560 to 719.
  const std::vector<kestrum::model::NamedRoi> rois{
      {"align", "Alignment", kTemplate, true},
      {"left", "Left bar", {280, 180, 80, 340}, false},
      {"ring", "Ring", {560, 280, 160, 160}, false},
      {"corner", "Corner", {900, 100, 200, 120}, false},
  };
  const kestrum::model::ReferenceComparisonSettings comparison{2.0, 25, true};
  const kestrum::model::AlignmentSettings alignment{true, "align", kRadius, 0.6, true, 20, 0.5};
  for (auto _ : state) {
    auto result = kestrum::domain::run_reference_inspection(reference_rgb(), current_rgb(), kWidth, kHeight, rois,
                                                            comparison, alignment);
    // An inspection that gave up early would report a misleadingly short time, so it counts as an
    // error. The break also keeps an empty result from being dereferenced below.
    if (!result || result->alignment_status != "success") {
      state.SkipWithError("the inspection did not align");
      break;
    }
    benchmark::DoNotOptimize(result->difference_pixels);
  }
}
BENCHMARK(BM_ReferenceInspectionFourRois)->Unit(benchmark::kMicrosecond);

#if KESTRUM_BENCH_OPENCV

struct OpenCvSingleThread {
  OpenCvSingleThread() { cv::setNumThreads(1); }
};
// Being at namespace scope, this object is constructed before main, so the thread limit holds
// before any benchmark starts.
const OpenCvSingleThread kOpenCvSingleThread;

cv::Mat reference_rgb_mat() {
  // Only a header is made over the shared pixels. The const_cast satisfies the constructor's
  // signature; the matrix must be used as input only, since a write would alter the frame for
  // every other benchmark.
  return cv::Mat(kHeight, kWidth, CV_8UC3, const_cast<std::uint8_t*>(reference_rgb().data()));
}
cv::Mat reference_grey_mat() {
  return cv::Mat(kHeight, kWidth, CV_8UC1, const_cast<std::uint8_t*>(reference_grey().data()));
}

void BM_OpenCv_CvtColorRgbToGray(benchmark::State& state) {
  const cv::Mat rgb = reference_rgb_mat();
  for (auto _ : state) {
    cv::Mat grey;  // a fresh output each time, as the engine allocates its plane
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    benchmark::DoNotOptimize(grey.data);
  }
}
BENCHMARK(BM_OpenCv_CvtColorRgbToGray)->Unit(benchmark::kMicrosecond);

void BM_OpenCv_GaussianBlur3x3(benchmark::State& state) {
  const cv::Mat grey = reference_grey_mat();
  for (auto _ : state) {
    cv::Mat out;
    // Sigma 0 makes OpenCV derive the weights from the kernel size, which for 3 gives 1/4, 1/2,
    // 1/4 in each direction.
    cv::GaussianBlur(grey, out, cv::Size(3, 3), 0, 0, cv::BORDER_REFLECT_101);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_OpenCv_GaussianBlur3x3)->Unit(benchmark::kMicrosecond);

void BM_OpenCv_GaussianBlur5x5(benchmark::State& state) {
  const cv::Mat grey = reference_grey_mat();
  for (auto _ : state) {
    cv::Mat out;
    cv::GaussianBlur(grey, out, cv::Size(5, 5), 0, 0, cv::BORDER_REFLECT_101);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_OpenCv_GaussianBlur5x5)->Unit(benchmark::kMicrosecond);

void BM_OpenCv_SobelXY(benchmark::State& state) {
  const cv::Mat grey = reference_grey_mat();
  for (auto _ : state) {
    cv::Mat gx, gy;
    cv::Sobel(grey, gx, CV_64F, 1, 0, 3, 1, 0, cv::BORDER_REFLECT_101);
    cv::Sobel(grey, gy, CV_64F, 0, 1, 3, 1, 0, cv::BORDER_REFLECT_101);
    benchmark::DoNotOptimize(gx.data);
    benchmark::DoNotOptimize(gy.data);
  }
}
BENCHMARK(BM_OpenCv_SobelXY)->Unit(benchmark::kMicrosecond);

// The same search window at full resolution: every position within ±radius of the template's
// own place.
void BM_OpenCv_MatchTemplateCcoeffNormed(benchmark::State& state) {
  const cv::Mat current(kHeight, kWidth, CV_8UC1, const_cast<std::uint8_t*>(current_grey().data()));
  const cv::Mat reference = reference_grey_mat();
  // The window starts at (480, 200) and measures 300 × 280. A 100 × 80 template fits it at 201 ×
  // 201 positions, one for each offset from -100 to 100 on both axes.
  const cv::Rect window(static_cast<int>(kTemplate.x - kRadius), static_cast<int>(kTemplate.y - kRadius),
                        static_cast<int>(kTemplate.width + 2 * kRadius), static_cast<int>(kTemplate.height + 2 * kRadius));
  const cv::Mat templ = reference(cv::Rect(static_cast<int>(kTemplate.x), static_cast<int>(kTemplate.y),
                                           static_cast<int>(kTemplate.width), static_cast<int>(kTemplate.height)));
  for (auto _ : state) {
    cv::Mat scores;
    cv::matchTemplate(current(window), templ, scores, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::Point at;
    // With this method the best match is the maximum, so the minimum is not requested. Positions
    // count from the window's corner: the true displacement corresponds to (137, 77), as 480 + 137
    // = 580 + 37 and 200 + 77 = 300 - 23.
    cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_OpenCv_MatchTemplateCcoeffNormed)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace

BENCHMARK_MAIN();
