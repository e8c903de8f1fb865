// Automatic measurement timings on a 1280 × 720 synthetic part: the run of eight enabled tools
// (two edge-distance, width, height, gap, two circle-diameter, one rectangle), each tool alone,
// and the stages (band scan, line fit, circle edge map, border tracing, candidate search, ROI
// diagnostics), beside OpenCV's nearest operations, single-threaded.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/dispatch/job_pool.hpp"
#include "auto_scene/render.hpp"
#include "domain/auto_measurement/band_scan.hpp"
#include "domain/auto_measurement/border_tracing.hpp"
#include "domain/auto_measurement/circle_candidates.hpp"
#include "domain/auto_measurement/circle_edge_map.hpp"
#include "domain/auto_measurement/line_fit.hpp"
#include "domain/auto_measurement/quality.hpp"
#include "domain/auto_measurement/runner.hpp"
#include "domain/auto_measurement/tool_result.hpp"
#include "domain/image/extract_roi_plane.hpp"
#include "domain/image/gaussian_blur5.hpp"

#if KESTRUM_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementDirection;
using kestrum::model::AutoMeasurementTool;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;

// Draws one synthetic part, then times the measurement code on it at three depths: the whole run
// from RGB, single tools from the grey plane, and separate stages fed with prepared input. The
// part and the circle stage data are built once, on first use, and are only read afterwards, so
// benchmarks can run in any order or be filtered. Preparation happens before each timed loop.
// Tools are picked by their position in the part's list, which ties the benchmarks to the order in
// which that list is filled. The OpenCV comparisons use the same pixels and ROIs and are built
// only when KESTRUM_BENCH_OPENCV is set.
constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;

struct Part {
  std::vector<std::uint8_t> grey;
  std::vector<std::uint8_t> rgb;
  std::vector<AutoMeasurementTool> tools;
};

// Eight features, each in its own Search ROI of about 300 × 200 (circles 250 × 250).
Part make_part() {
  kestrum::bench::Canvas canvas(kWidth, kHeight, 90.0);
  Part part;
  // Edge distance 1 and 2, height: bright horizontal bands, measured with vertical scans.
  canvas.fill_box(20, 50.3, 320, 189.6, 210);
  // The order of these push_back calls matters: BM_Tool picks tools by index, the edge stages use
  // index 0 and the circle stages index 5. The box edges at 50.3 and 189.6 lie 139.3 pixels apart,
  // off the pixel grid, so locating them takes sub-pixel work.
  part.tools.push_back(kestrum::bench::bench_tool("edge-distance-1", AutoMeasurementToolType::EdgeDistance,
                                                  Roi{20, 20, 300, 200}, AutoMeasurementDirection::Vertical));
  canvas.fill_box(340, 55.7, 640, 184.2, 30);
  part.tools.push_back(kestrum::bench::bench_tool("edge-distance-2", AutoMeasurementToolType::EdgeDistance,
                                                  Roi{340, 20, 300, 200}, AutoMeasurementDirection::Vertical));
  canvas.fill_box(660, 45.5, 960, 194.5, 200);
  part.tools.push_back(kestrum::bench::bench_tool("height", AutoMeasurementToolType::Height, Roi{660, 20, 300, 200},
                                                  AutoMeasurementDirection::Any));
  // Width: a vertical bar, horizontal scan.
  canvas.fill_box(1010.4, 20, 1229.8, 220, 220);
  part.tools.push_back(kestrum::bench::bench_tool("width", AutoMeasurementToolType::Width, Roi{970, 20, 300, 200},
                                                  AutoMeasurementDirection::Any));
  // Gap: a dark slot in a bright field.
  canvas.fill_box(20, 250, 320, 450, 205);
  // Drawn after the bright field because it has to cover part of it. The slot runs from 290.25 to
  // 409.75, a gap of 119.5 pixels.
  canvas.fill_box(20, 290.25, 320, 409.75, 25);
  part.tools.push_back(kestrum::bench::bench_tool("gap", AutoMeasurementToolType::Gap, Roi{20, 250, 300, 200},
                                                  AutoMeasurementDirection::Vertical));
  // Two circles in 250 × 250 ROIs.
  canvas.fill_disc(485.3, 365.6, 80.2, 215);
  part.tools.push_back(kestrum::bench::bench_tool("circle-1", AutoMeasurementToolType::CircleDiameter,
                                                  Roi{360, 240, 250, 250}, AutoMeasurementDirection::Any));
  canvas.fill_box(640, 240, 890, 490, 200);
  canvas.fill_disc(764.8, 365.1, 70.4, 35);
  part.tools.push_back(kestrum::bench::bench_tool("circle-2", AutoMeasurementToolType::CircleDiameter,
                                                  Roi{640, 240, 250, 250}, AutoMeasurementDirection::Any));
  // Rectangle.
  canvas.fill_box(980.5, 300.5, 1160.5, 430.5, 215);
  // The box is 180 × 130 pixels and lies wholly inside the ROI, so all four sides are visible,
  // with about 60 pixels free on every side.
  part.tools.push_back(kestrum::bench::bench_tool("rectangle", AutoMeasurementToolType::RectangleWidthHeight,
                                                  Roi{920, 240, 300, 250}, AutoMeasurementDirection::Any));
  part.grey = canvas.grey(2.0, 20261218);
  part.rgb.reserve(part.grey.size() * 3);
  // Equal channels give the run a full RGB frame of 1280 × 720 × 3 = 2,764,800 bytes that shows
  // the same scene as the grey plane used by the single tools and stages.
  for (std::uint8_t v : part.grey) part.rgb.insert(part.rgb.end(), {v, v, v});
  return part;
}

// Returns a reference to a static that lives until exit, which lets grey_mat point into its pixels
// without copying them.
const Part& part() {
  static const Part p = make_part();
  return p;
}

void BM_RunEightTools(benchmark::State& state) {
  kestrum::model::AutoMeasurementRunRequest request;
  request.run_id = "bench";
  request.tools = part().tools;
  for (auto _ : state) {
    auto batch = am::run_enabled_auto_tools(part().rgb, kWidth, kHeight, request);
    benchmark::DoNotOptimize(batch);
  }
  // One more run outside the timed loop, since the loop's batch is gone by now. The counter shows
  // how many of the eight tools gave a measurement, and 0 if the run returned no batch.
  auto batch = am::run_enabled_auto_tools(part().rgb, kWidth, kHeight, request);
  state.counters["measured"] = batch ? batch->measured_count : 0;
}
BENCHMARK(BM_RunEightTools)->Unit(benchmark::kMillisecond);

// The same run with the tools spread over the command layer's pool (the caller's thread and
// the pool's helpers); the single-threaded run above is the one the targets speak of.
void BM_RunEightToolsParallel(benchmark::State& state) {
  // Static, so the pool is created once although the library may call this function several times
  // while it settles the iteration count.
  static const kestrum::app::JobPool pool(kestrum::app::JobPool::default_size());
  kestrum::model::AutoMeasurementRunRequest request;
  request.run_id = "bench";
  request.tools = part().tools;
  for (auto _ : state) {
    auto batch = am::run_enabled_auto_tools(part().rgb, kWidth, kHeight, request, pool);
    benchmark::DoNotOptimize(batch);
  }
  state.counters["threads"] = static_cast<double>(pool.size());
}
// Wall time, because the default CPU time covers the calling thread and would leave out the work
// done by the helpers.
BENCHMARK(BM_RunEightToolsParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

// One tool with its diagnostics, on the shared grey plane (as the runner does).
void BM_Tool(benchmark::State& state) {
  const AutoMeasurementTool& tool = part().tools[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(tool.id);
  for (auto _ : state) {
    auto result = am::run_auto_tool(part().grey, kWidth, kHeight, std::nullopt, tool);
    benchmark::DoNotOptimize(result);
  }
}
// Both ends are included, giving indices 0 to 7 for the eight tools. Keep the range in step with
// make_part: a ninth tool would go untimed, and with fewer tools the last index would read past
// the vector.
BENCHMARK(BM_Tool)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

void BM_StageBandScan(benchmark::State& state) {
  const AutoMeasurementTool& tool = part().tools[0];
  for (auto _ : state) {
    auto scan = am::scan_edge_bands(part().grey, kWidth, tool, tool.search_roi->rect, true);
    benchmark::DoNotOptimize(scan);
  }
}
BENCHMARK(BM_StageBandScan)->Unit(benchmark::kMicrosecond);

void BM_StageLineFit(benchmark::State& state) {
  const AutoMeasurementTool& tool = part().tools[0];
  // The scan runs once before the loop, so only the fit is timed. The label gives the number of
  // points because the fit's input size depends on what the scan found.
  const auto scan = am::scan_edge_bands(part().grey, kWidth, tool, tool.search_roi->rect, true);
  state.SetLabel(std::to_string(scan.points_a.size()) + " points");
  for (auto _ : state) {
    auto line = am::fit_edge_line(scan.points_a, true, 30.0, 8);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_StageLineFit)->Unit(benchmark::kMicrosecond);

// Holds the output of each circle stage in order: the blurred ROI plane, the edge classes made
// from it, and the borders traced through those. A later stage can thus be timed without repeating
// the earlier ones. The sizes are those of the ROI, 250 × 250 or 62,500 plane pixels, not of the
// frame.
struct CircleStageInput {
  std::vector<std::uint8_t> plane;
  std::vector<std::uint8_t> classes;
  std::vector<am::EdgeBorder> borders;
  Roi roi;
};

const CircleStageInput& circle_input() {
  static const CircleStageInput input = [] {
    CircleStageInput in;
    in.roi = part().tools[5].search_roi->rect;
    in.plane = kestrum::domain::gaussian_blur5(kestrum::domain::extract_roi_plane(part().grey, kWidth, in.roi, false),
                                               in.roi.width, in.roi.height);
    in.classes = am::detect_circle_edges(in.plane, in.roi.width, in.roi.height, 30.0);
    in.borders = am::trace_edge_borders(in.classes, in.roi.width, in.roi.height);
    return in;
  }();
  return input;
}

// Times extraction, blur and edge detection together. The calls and the 30.0 repeat those in
// circle_input; change both together, or the later stages will be timed on a different edge map
// from the one measured here.
void BM_StageCircleEdgeMap(benchmark::State& state) {
  const auto& in = circle_input();
  for (auto _ : state) {
    auto plane = kestrum::domain::gaussian_blur5(kestrum::domain::extract_roi_plane(part().grey, kWidth, in.roi, false),
                                                 in.roi.width, in.roi.height);
    auto classes = am::detect_circle_edges(plane, in.roi.width, in.roi.height, 30.0);
    benchmark::DoNotOptimize(classes);
  }
}
BENCHMARK(BM_StageCircleEdgeMap)->Unit(benchmark::kMicrosecond);

void BM_StageBorderTracing(benchmark::State& state) {
  const auto& in = circle_input();
  state.SetLabel(std::to_string(in.borders.size()) + " borders");
  for (auto _ : state) {
    auto borders = am::trace_edge_borders(in.classes, in.roi.width, in.roi.height);
    benchmark::DoNotOptimize(borders);
  }
}
BENCHMARK(BM_StageBorderTracing)->Unit(benchmark::kMicrosecond);

void BM_StageCandidateSearch(benchmark::State& state) {
  const auto& in = circle_input();
  for (auto _ : state) {
    auto candidate = am::search_circle_candidates(in.borders, in.roi.width, in.roi.height);
    benchmark::DoNotOptimize(candidate);
  }
}
BENCHMARK(BM_StageCandidateSearch)->Unit(benchmark::kMicrosecond);

void BM_StageDiagnostics(benchmark::State& state) {
  const AutoMeasurementTool& tool = part().tools[0];
  // Built once and directly, without running the tool, so the loop measures the diagnostics alone.
  const auto result = am::build_tool_result(tool, kestrum::model::AutoMeasurementResultStatus::Measured, "");
  for (auto _ : state) {
    auto evaluated = am::evaluate_tool_diagnostics(part().grey, kWidth, kHeight, std::nullopt, tool, result, true);
    benchmark::DoNotOptimize(evaluated);
  }
}
BENCHMARK(BM_StageDiagnostics)->Unit(benchmark::kMicrosecond);

#if KESTRUM_BENCH_OPENCV

// Wraps the shared plane without copying it. The const_cast is there because this cv::Mat
// constructor takes a non-const pointer; callers must only read through the result or clone it, as
// a write would change the input of every other benchmark.
cv::Mat grey_mat() {
  return cv::Mat(static_cast<int>(kHeight), static_cast<int>(kWidth), CV_8UC1,
                 const_cast<std::uint8_t*>(part().grey.data()));
}

// Sobel over the two band strips (a quarter of the ROI height each) of the first edge tool.
void BM_OpenCVSobelBandStrips(benchmark::State& state) {
  cv::setNumThreads(1);
  const Roi r = part().tools[0].search_roi->rect;
  const cv::Mat grey = grey_mat();
  // For the 200-pixel ROI this is 50 rows: the top strip covers y 20 to 69 and the bottom one 170
  // to 219, which contain the part's edges at 50.3 and 189.6.
  const int depth = static_cast<int>(r.height / 4);
  const cv::Mat top = grey(cv::Rect(r.x, r.y, r.width, depth));
  const cv::Mat bottom = grey(cv::Rect(r.x, r.y + r.height - depth, r.width, depth));
  cv::Mat gy_top, gy_bottom;
  for (auto _ : state) {
    // The derivative is taken in y only, matching the horizontal edges. The output is signed
    // 16-bit because a 3 × 3 Sobel on 8-bit pixels reaches ±1020.
    cv::Sobel(top, gy_top, CV_16S, 0, 1, 3);
    cv::Sobel(bottom, gy_bottom, CV_16S, 0, 1, 3);
    benchmark::DoNotOptimize(gy_top.data);
    benchmark::DoNotOptimize(gy_bottom.data);
  }
}
BENCHMARK(BM_OpenCVSobelBandStrips)->Unit(benchmark::kMicrosecond);

void BM_OpenCVBlurCannyContours(benchmark::State& state) {
  cv::setNumThreads(1);
  const Roi r = part().tools[5].search_roi->rect;
  // The clone cuts the ROI off from the frame. On a plain view, OpenCV's filters would read
  // neighbouring pixels outside the ROI at its border.
  const cv::Mat roi = grey_mat()(cv::Rect(r.x, r.y, r.width, r.height)).clone();
  cv::Mat blurred, edges;
  std::vector<std::vector<cv::Point>> contours;
  for (auto _ : state) {
    cv::GaussianBlur(roi, blurred, cv::Size(5, 5), 0);
    cv::Canny(blurred, edges, 30, 90);
    contours.clear();
    cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    benchmark::DoNotOptimize(contours.data());
  }
}
BENCHMARK(BM_OpenCVBlurCannyContours)->Unit(benchmark::kMicrosecond);

void BM_OpenCVHoughCircles(benchmark::State& state) {
  cv::setNumThreads(1);
  const Roi r = part().tools[5].search_roi->rect;
  const cv::Mat roi = grey_mat()(cv::Rect(r.x, r.y, r.width, r.height)).clone();
  cv::Mat blurred;
  // The blur is outside the loop here, unlike in the contour benchmark, so the two times do not
  // cover the same steps. HoughCircles still does its own edge detection, with 90 as the upper
  // Canny threshold, and accepts radii from 4 to 145 pixels.
  cv::GaussianBlur(roi, blurred, cv::Size(5, 5), 0);
  std::vector<cv::Vec3f> circles;
  for (auto _ : state) {
    circles.clear();
    cv::HoughCircles(blurred, circles, cv::HOUGH_GRADIENT, 1, 50, 90, 30, 4, 145);
    benchmark::DoNotOptimize(circles.data());
  }
}
BENCHMARK(BM_OpenCVHoughCircles)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace

BENCHMARK_MAIN();
