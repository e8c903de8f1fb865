// The tool runner: which tools run, what the others report, calibration and counts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <algorithm>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "domain/auto_measurement/runner.hpp"
#include "records/auto_measurement.hpp"
#include "shell/measurement_host/generated_part.hpp"
#include "synthetic.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementResultStatus;
using kestrum::model::AutoMeasurementRunRequest;
using kestrum::model::AutoMeasurementTool;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;
using Status = kestrum::model::AutoMeasurementDiagnosticStatus;

namespace {

// A 320 × 240 frame holding the bar frame at (100, 50).
struct Scene {
  // `grey` must stay declared before `rgb`: members are initialised in the order of declaration,
  // and `rgb` is computed from the finished grey plane.
  kestrum::test::GreyPlane grey = [] {
    auto frame = kestrum::test::uniform_plane(320, 240, 0);
    kestrum::test::paste(frame, kestrum::test::bar_plane(), 100, 50);
    return frame;
  }();
  std::vector<std::uint8_t> rgb = kestrum::test::rgb_of(grey);
};

// Covers exactly the pasted 50 × 100 bar frame. The bright rows 20 to 79 of that frame become rows
// 70 to 129 of the scene.
const Roi kBarRoi{100, 50, 50, 100};

// The id and the time are fixed, so two requests made from the same tools are equal and their
// batches can be compared whole. No calibration is set; tests that need one add it afterwards.
AutoMeasurementRunRequest request_of(std::vector<AutoMeasurementTool> tools) {
  AutoMeasurementRunRequest request;
  request.run_id = "run-7";
  request.created_at_ms = 42;
  request.tools = std::move(tools);
  return request;
}

// Takes the tool by value, so a caller can derive several variants from one tool and leave it
// unchanged. Tools from make_tool share one id, and only a new id tells their results apart.
AutoMeasurementTool named(AutoMeasurementTool tool, const char* id) {
  tool.id = id;
  return tool;
}

}  // namespace

TEST(Runner, RefusesAMalformedFrame) {
  Scene scene;
  // One byte short of the 320 × 240 × 3 = 230400 bytes that the frame size calls for. The run must
  // fail as a whole with an error code, even though no tool is there to read the pixels.
  scene.rgb.pop_back();
  const auto batch = am::run_enabled_auto_tools(scene.rgb, 320, 240, request_of({}));
  ASSERT_FALSE(batch);
  EXPECT_EQ(batch.error().code, "invalid_rgb_frame");
}

// A disabled tool leaves no entry at all, not even a skipped one. The batch still succeeds and
// carries the run id, the time and the frame size.
TEST(Runner, EmptyOrDisabledToolsGiveAnEmptyBatch) {
  Scene scene;
  auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Height, kBarRoi);
  tool.enabled = false;
  const auto batch = am::run_enabled_auto_tools(scene.rgb, 320, 240, request_of({tool}));
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->run_id, "run-7");
  EXPECT_EQ(batch->created_at_ms, 42u);
  EXPECT_EQ(batch->frame_size, (kestrum::model::Size{320, 240}));
  EXPECT_EQ(batch->tool_count, 0u);
  EXPECT_TRUE(batch->results.empty());
}

namespace {

// Over the bar: a height that measures, then one tool of each kind that cannot run (disabled,
// edge angle, no Search ROI, a ROI of the wrong type, outside the frame, full frame).
std::vector<AutoMeasurementTool> bar_tools_mostly_unrunnable() {
  // The later tools are mostly copies of this one with a single property changed, so each can fail
  // for one reason only.
  auto height = named(kestrum::test::make_tool(AutoMeasurementToolType::Height, kBarRoi), "a");
  auto disabled = named(height, "b");
  disabled.enabled = false;
  auto angle = named(kestrum::test::make_tool(AutoMeasurementToolType::EdgeAngle, kBarRoi), "c");
  auto missing = named(height, "d");
  missing.search_roi.reset();
  auto wrong_type = named(kestrum::test::make_tool(AutoMeasurementToolType::Width, kBarRoi), "e");
  wrong_type.search_roi->roi_type = kestrum::model::AutoMeasurementSearchRoiType::Circle;
  auto outside = named(height, "f");
  // The ROI starts inside the frame but ends at column 300 + 50 = 350, past the width of 320.
  outside.search_roi->rect = Roi{300, 50, 50, 100};
  auto full_frame = named(height, "g");
  full_frame.search_roi->search_area_mode = kestrum::model::AutoMeasurementSearchAreaMode::FullFrame;
  return {height, disabled, angle, missing, wrong_type, outside, full_frame};
}

}  // namespace

TEST(Runner, RunsEnabledToolsInOrderAndCountsThem) {
  Scene scene;
  const auto batch = am::run_enabled_auto_tools(scene.rgb, 320, 240, request_of(bar_tools_mostly_unrunnable()));
  ASSERT_TRUE(batch);
  // Seven tools go in and six results come out, because the disabled "b" is dropped. The indices
  // below therefore stand for a, c, d, e, f, g.
  ASSERT_EQ(batch->results.size(), 6u);
  const auto& r = batch->results;
  EXPECT_EQ(r[0].tool_id, "a");
  EXPECT_EQ(r[0].status, AutoMeasurementResultStatus::Measured);
  // The bar is bright from row 20 up to, but not including, row 80, so the edges lie 60 pixels
  // apart.
  EXPECT_DOUBLE_EQ(r[0].values.at(0).pixels, 60.0);
  EXPECT_NE(r[0].diagnostics.roi_quality.status, Status::NotEvaluated);

  EXPECT_EQ(r[1].tool_id, "c");
  EXPECT_EQ(r[1].status, AutoMeasurementResultStatus::NotSupported);
  EXPECT_EQ(r[1].message, "Automatic Edge Angle is preserved for recipe compatibility but is not runnable.");
  // The tool does not run, yet the image under its ROI is still judged, so the user gets
  // diagnostics along with the refusal.
  EXPECT_NE(r[1].diagnostics.image_quality.status, Status::NotEvaluated);

  EXPECT_EQ(r[2].status, AutoMeasurementResultStatus::Warning);
  EXPECT_EQ(r[2].message, "Draw and enable a Search ROI before running this tool.");
  EXPECT_EQ(r[2].diagnostics.roi_quality.message, "Create or fix a valid Search ROI before evaluating measurement quality.");

  EXPECT_EQ(r[3].status, AutoMeasurementResultStatus::NotSupported);
  EXPECT_EQ(r[3].message,
            "Search ROI type does not match the Auto Measurement tool. Redraw the Search ROI after selecting the tool type.");
  // A ROI of the wrong type still lies inside the frame and can be judged; the one outside the
  // frame, checked next, cannot and stays NotEvaluated.
  EXPECT_NE(r[3].diagnostics.roi_quality.status, Status::NotEvaluated);

  EXPECT_EQ(r[4].status, AutoMeasurementResultStatus::Warning);
  EXPECT_EQ(r[4].message, "ROI must stay inside the 320 × 240 frame.");
  EXPECT_EQ(r[4].diagnostics.roi_quality.status, Status::NotEvaluated);

  EXPECT_EQ(r[5].message, "Full Frame search is preserved for recipe compatibility but is not runnable.");

  // The counts add up: 1 measured (a), 2 warnings (d and f) and 3 errors (c, e and g) make 6.
  // NotSupported is counted as an error, while a missing or misplaced ROI is only a warning.
  EXPECT_EQ(batch->tool_count, 6u);
  EXPECT_EQ(batch->measured_count, 1u);
  EXPECT_EQ(batch->warning_count, 2u);
  EXPECT_EQ(batch->error_count, 3u);
  EXPECT_EQ(batch->ok_count, 0u);
}

// A single run fills the trust indicators but leaves repeatability empty, since that needs several
// runs to compare.
TEST(Runner, TrustOfAMeasuredToolIsEvaluated) {
  Scene scene;
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::Height, kBarRoi);
  const auto batch = am::run_enabled_auto_tools(scene.rgb, 320, 240, request_of({tool}));
  ASSERT_TRUE(batch);
  const auto& d = batch->results.at(0).diagnostics;
  EXPECT_GT(d.trustworthiness.evaluated_indicator_count, 2u);
  EXPECT_FALSE(d.repeatability);
}

// `size` is the frame size the calibration was made for, and `unit` is the unit expected in the
// result: "mm" if the calibration is used, "px" if the runner falls back to pixels.
struct CalibrationCase {
  const char* name;
  double scale;
  kestrum::model::Size size;
  const char* unit;
};

class RunnerCalibration : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(RunnerCalibration, UsesOnlyAUsableCalibration) {
  const auto& c = GetParam();
  Scene scene;
  auto request = request_of({kestrum::test::make_tool(AutoMeasurementToolType::Height, kBarRoi)});
  request.calibration = kestrum::test::calibration(c.scale, c.size.width, c.size.height);
  const auto batch = am::run_enabled_auto_tools(scene.rgb, 320, 240, request);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->results.at(0).values.at(0).unit, c.unit);
  // Whichever unit is chosen, the value must be finite; a bad scale must not leak infinity or NaN
  // into the result.
  EXPECT_TRUE(std::isfinite(batch->results.at(0).values.at(0).value));
}

// The measured height is 60 px, so a scale of 0.1 gives 6 mm. A calibration made for another frame
// size must not be applied, nor one whose scale is zero, negative or not finite. The subnormal
// scale is tiny but positive and its product is finite, so it counts as usable. With 1e307 the
// scale itself is finite, but 60 × 1e307 = 6e308 exceeds the range of a double, so this case must
// also fall back to px.
INSTANTIATE_TEST_SUITE_P(
    Table, RunnerCalibration,
    ::testing::Values(CalibrationCase{"usable", 0.1, {320, 240}, "mm"},
                      CalibrationCase{"other_frame", 0.1, {1920, 1080}, "px"},
                      CalibrationCase{"zero", 0.0, {320, 240}, "px"},
                      CalibrationCase{"negative", -0.1, {320, 240}, "px"},
                      CalibrationCase{"infinite", std::numeric_limits<double>::infinity(), {320, 240}, "px"},
                      CalibrationCase{"nan", std::nan(""), {320, 240}, "px"},
                      CalibrationCase{"subnormal", std::numeric_limits<double>::denorm_min(), {320, 240}, "mm"},
                      CalibrationCase{"overflowing", 1e307, {320, 240}, "px"}),
    [](const auto& info) { return std::string(info.param.name); });

// Uniform planes, black and white, hold no edge to find, and the ROIs run from a 5 × 5 patch and a
// thin strip to the whole frame. All of them lie inside the frame, so the Warning comes from the
// search and not from the ROI check.
TEST(Runner, DegenerateRoisNeverFail) {
  const std::vector<std::pair<std::uint8_t, Roi>> cases{{0, {10, 10, 5, 5}}, {255, {10, 10, 5, 200}},
                                                        {0, {0, 0, 320, 240}}, {255, {0, 0, 320, 240}}};
  for (const auto& [grey, roi] : cases) {
    const auto plane = kestrum::test::uniform_plane(320, 240, grey);
    const auto rgb = kestrum::test::rgb_of(plane);
    std::vector<AutoMeasurementTool> tools;
    for (auto type : {AutoMeasurementToolType::EdgeDistance, AutoMeasurementToolType::Width,
                      AutoMeasurementToolType::Height, AutoMeasurementToolType::Gap,
                      AutoMeasurementToolType::CircleDiameter, AutoMeasurementToolType::RectangleWidthHeight}) {
      tools.push_back(kestrum::test::make_tool(type, roi, kestrum::model::AutoMeasurementDirection::Vertical));
    }
    const auto batch = am::run_enabled_auto_tools(rgb, 320, 240, request_of(tools));
    ASSERT_TRUE(batch);
    for (const auto& result : batch->results) {
      EXPECT_EQ(result.status, AutoMeasurementResultStatus::Warning) << result.tool_id << " " << result.message;
      EXPECT_FALSE(result.message.empty());
      // With no edges found, a ratio may have a zero denominator; the score and the support ratio
      // must still come out finite.
      EXPECT_TRUE(std::isfinite(result.quality.score));
      EXPECT_TRUE(std::isfinite(result.quality.support_ratio));
    }
  }
}

namespace {

// Jobs on threads of their own, started last index first, so that any dependence of a tool on
// the order of evaluation or on state shared with another tool shows in its result.
class ReversedThreads final : public kestrum::domain::JobRunner {
 public:
  // All threads are joined before the return, which is required because each lambda holds a
  // reference to `job`. The index is captured by value, as the loop goes on changing it.
  void run(std::size_t count, const std::function<void(std::size_t)>& job) const override {
    std::vector<std::thread> threads;
    // The test comes before the decrement, so a count of 3 gives 2, 1, 0, and a count of 0 starts
    // nothing; a plain `i >= 0` would never end with an unsigned index.
    for (std::size_t i = count; i-- > 0;) threads.emplace_back([&job, i] { job(i); });
    for (auto& thread : threads) thread.join();
  }
};

// The measurement part of the command tests (a bar, a ring, a rectangle) at 1280 × 720, with
// its eight tools.
std::pair<std::vector<std::uint8_t>, std::vector<AutoMeasurementTool>> generated_part() {
  // Each pixel blends background and part by its coverage: 0 gives the background, 1 the part, and
  // a value in between a grey edge pixel.
  auto plane = kestrum::test::make_plane(1280, 720, [](std::uint32_t x, std::uint32_t y) {
    const double grey = kestrum::testing::kBackground +
                        (kestrum::testing::kPart - kestrum::testing::kBackground) *
                            kestrum::testing::coverage(static_cast<int>(x), static_cast<int>(y));
    return static_cast<std::uint8_t>(std::lround(grey));
  });
  using T = AutoMeasurementToolType;
  // Some tools look at the same pixels: "w" and "e" share one ROI, and "w2" and "h2" lie within
  // that of "r". A tool that altered shared data would disturb its neighbours here.
  const std::vector<std::tuple<const char*, T, Roi>> tools{
      {"w", T::Width, {80, 100, 100, 40}},          {"h", T::Height, {110, 40, 40, 180}},
      {"c", T::CircleDiameter, {370, 50, 160, 160}}, {"r", T::RectangleWidthHeight, {280, 280, 160, 120}},
      {"w2", T::Width, {280, 320, 160, 40}},        {"h2", T::Height, {340, 280, 40, 120}},
      {"e", T::EdgeDistance, {80, 100, 100, 40}},   {"g", T::Gap, {380, 120, 140, 20}}};
  std::vector<AutoMeasurementTool> made;
  for (const auto& [id, type, roi] : tools) made.push_back(named(kestrum::test::make_tool(type, roi), id));
  return {kestrum::test::rgb_of(plane), made};
}

}  // namespace

// Every scene of the runner's tests, measured one tool after another and on threads in
// reverse: the same batch, bit for bit (compared as records and as their JSON text); and each
// tool's result is handed over once, on its job, as it stands in the batch.
TEST(Runner, ToolsOnThreadsGiveTheSequentialBatch) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> rgb;
    std::uint32_t width, height;
    std::vector<AutoMeasurementTool> tools;
    std::uint32_t measured;  // so that the comparison is not one of warnings only
  };
  std::vector<Case> cases;
  {
    auto [rgb, tools] = generated_part();
    // Six of the eight tools are expected to end as Measured.
    cases.push_back({"generated part", std::move(rgb), 1280, 720, std::move(tools), 6});
  }
  {
    Scene scene;
    auto tools = bar_tools_mostly_unrunnable();
    // Adds a second tool that measures: its ROI surrounds the bright block of 50 × 60 pixels with
    // a dark margin, so the expected count is 2 instead of the 1 that the bar tools give alone.
    tools.push_back(named(kestrum::test::make_tool(AutoMeasurementToolType::CircleDiameter, {90, 40, 70, 120}), "h"));
    cases.push_back({"bar with tools that cannot run", scene.rgb, 320, 240, std::move(tools), 2});
  }
  // Flat planes cover the paths on which no tool finds anything, so the measured count is 0.
  for (const auto& [grey, roi] : std::vector<std::pair<std::uint8_t, Roi>>{{0, {10, 10, 5, 5}}, {255, {0, 0, 320, 240}}}) {
    std::vector<AutoMeasurementTool> tools;
    for (auto type : {AutoMeasurementToolType::EdgeDistance, AutoMeasurementToolType::Gap,
                      AutoMeasurementToolType::CircleDiameter, AutoMeasurementToolType::RectangleWidthHeight}) {
      tools.push_back(kestrum::test::make_tool(type, roi, kestrum::model::AutoMeasurementDirection::Vertical));
    }
    cases.push_back({"uniform " + std::to_string(grey), kestrum::test::rgb_of(kestrum::test::uniform_plane(320, 240, grey)),
                     320, 240, tools, 0});
  }
  const ReversedThreads threads;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Called without a job runner, this gives the reference batch. The request is built afresh for
    // both runs, with the same id and time, so that any difference comes from the way the tools
    // were run.
    const auto sequential = am::run_enabled_auto_tools(c.rgb, c.width, c.height, request_of(c.tools));
    std::mutex handed_mutex;
    std::vector<std::pair<std::size_t, kestrum::model::AutoMeasurementToolResult>> handed;
    const auto parallel = am::run_enabled_auto_tools(
        c.rgb, c.width, c.height, request_of(c.tools), threads,
        [&](std::size_t i, const kestrum::model::AutoMeasurementToolResult& result) {
          // The callback runs on the threads of the jobs, possibly several at once, so the vector
          // must be guarded.
          std::lock_guard lock(handed_mutex);
          handed.emplace_back(i, result);
        });
    ASSERT_TRUE(sequential);
    ASSERT_TRUE(parallel);
    EXPECT_EQ(sequential->measured_count, c.measured);
    EXPECT_EQ(*parallel, *sequential);
    ASSERT_EQ(handed.size(), parallel->results.size());
    // The results arrive in whatever order the threads finish. After sorting, an equal count
    // together with index i at place i proves that each tool was handed over exactly once, neither
    // missing nor repeated.
    std::sort(handed.begin(), handed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < handed.size(); ++i) {
      EXPECT_EQ(handed[i].first, i);
      EXPECT_EQ(handed[i].second, parallel->results[i]);
    }
    EXPECT_EQ(kestrum::records::to_json(*parallel), kestrum::records::to_json(*sequential));
  }
}
