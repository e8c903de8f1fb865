// The run's answer, each tool's result written on the job that measured it, is byte for byte
// the record's own compact text of the same run, on a job pool and one job after another: on
// the generated part's eight tools and on the runs whose texts are the edge cases (no result,
// a disabled tool and an error result, a run id holding the very text the results go after),
// and a malformed frame is refused as the run refuses it.
#include <gtest/gtest.h>

#include <cmath>

#include "app/commands/auto_measurement_commands.hpp"
#include "app/dispatch/job_pool.hpp"
#include "json/parse.hpp"
#include "records/auto_measurement.hpp"
#include "records/command_args.hpp"
#include "shell/measurement_host/generated_part.hpp"

namespace kestrum::app {
namespace {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 420;

std::vector<std::uint8_t> scene_pixels() {
  std::vector<std::uint8_t> rgb(std::size_t{kWidth} * kHeight * 3);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const double grey = testing::kBackground + (testing::kPart - testing::kBackground) *
                                                     testing::coverage(static_cast<int>(x), static_cast<int>(y));
      const auto v = static_cast<std::uint8_t>(std::lround(grey));
      std::fill_n(rgb.begin() + (std::size_t{y} * kWidth + x) * 3, 3, v);
    }
  }
  return rgb;
}

model::AutoMeasurementRunRequest request_of(const std::string& run_id, const std::string& tools) {
  auto args = json::parse(R"({"request":{"runId":)" + run_id + R"(,"createdAtMs":7,"tools":[)" + tools + "]}}");
  EXPECT_TRUE(args) << args.error().display();
  auto request = records::decode_argument<model::AutoMeasurementRunRequest>("run_auto_measurement", "request", *args);
  EXPECT_TRUE(request) << request.error().message;
  return *request;
}

TEST(AutoMeasurementAnswer, IsTheRecordsOwnTextOfTheSameRun) {
  const auto rgb = scene_pixels();
  const std::string disabled = testing::tool_json("off", "width", testing::rect_json(80, 100, 100, 40), false);
  const std::string without_roi = testing::tool_json("none", "circle-diameter", "");
  struct Case {
    const char* name;
    std::string run_id;
    std::string tools;
    std::size_t results;
  };
  const Case cases[] = {
      {"eight tools on the part", R"("run-1")", testing::eight_tools_json(), 8},
      {"no tools", R"("run-2")", "", 0},
      {"a disabled tool and one refused for its missing ROI", R"("run-3")", disabled + "," + without_roi, 1},
      {"a run id holding the text the results go after", R"("\"results\":[]}\u00e9")",
       disabled + "," + testing::kCircleTool, 1},
  };
  const JobPool pool(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto batch = auto_measurement_task(request_of(c.run_id, c.tools), rgb, kWidth, kHeight);
    ASSERT_TRUE(batch) << batch.error().message;
    ASSERT_EQ(batch->results.size(), c.results);
    const std::string expected = records::to_json(*batch);
    for (const domain::JobRunner* jobs : {static_cast<const domain::JobRunner*>(&pool), &domain::sequential_jobs()}) {
      auto answer = auto_measurement_answer_task(request_of(c.run_id, c.tools), rgb, kWidth, kHeight, *jobs);
      ASSERT_TRUE(answer) << answer.error().message;
      EXPECT_EQ(*answer, expected);
    }
  }

  const std::span<const std::uint8_t> short_frame(rgb.data(), rgb.size() - 1);
  auto refused = auto_measurement_task(request_of(R"("run-5")", testing::kWidthTool), short_frame, kWidth, kHeight);
  auto answer = auto_measurement_answer_task(request_of(R"("run-5")", testing::kWidthTool), short_frame, kWidth,
                                             kHeight, pool);
  ASSERT_FALSE(refused);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), refused.error());
}

}  // namespace
}  // namespace kestrum::app
