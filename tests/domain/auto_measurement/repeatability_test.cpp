// Repeatability statistics, grades, summaries and their effect on a result.
#include <gtest/gtest.h>

#include "domain/auto_measurement/repeatability.hpp"
#include "domain/auto_measurement/tool_result.hpp"
#include "synthetic.hpp"

namespace am = kestrum::domain::auto_measurement;
using kestrum::model::AutoMeasurementQualityLevel;
using kestrum::model::AutoMeasurementResultStatus;
using kestrum::model::AutoMeasurementToolResult;
using kestrum::model::AutoMeasurementToolType;
using kestrum::model::Roi;
using Status = kestrum::model::AutoMeasurementDiagnosticStatus;
using Level = kestrum::model::AutoMeasurementConfidenceLevel;

// The population form divides by the count, not by the count less one: 1 and 3 have mean 2 and
// squared deviations 1 and 1, so the deviation is sqrt(2 / 2) = 1, where the sample form would
// give about 1.414. A single value has no spread to speak of and must give an empty result, not a
// spread of 0.
TEST(SampleStatistics, PopulationForm) {
  EXPECT_FALSE(am::compute_sample_statistics(std::vector<double>{1.0}));
  const auto s = am::compute_sample_statistics(std::vector<double>{1.0, 3.0});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->mean, 2.0);
  EXPECT_EQ(s->minimum, 1.0);
  EXPECT_EQ(s->maximum, 3.0);
  EXPECT_EQ(s->range, 2.0);
  EXPECT_EQ(s->standard_deviation, 1.0);
}

// One row of the grading table: the spread is given in `unit`, and `valid` out of `requested` runs
// produced it.
struct GradeCase {
  double spread;
  const char* unit;
  std::uint64_t valid;
  std::uint64_t requested;
  Status grade;
};

class RepeatabilityGrade : public ::testing::TestWithParam<GradeCase> {};

TEST_P(RepeatabilityGrade, ByUnit) {
  const auto& c = GetParam();
  EXPECT_EQ(am::grade_repeatability(c.spread, c.unit, c.valid, c.requested), c.grade)
      << c.spread << " " << c.unit << " " << c.valid << "/" << c.requested;
}

// The rows sit near the limits: 0.2 mm is still a Warning and 0.21 mm is Poor, while 3.0 px is a
// Warning and 3.5 px is Poor. With 4 valid runs out of 5, a spread of 0.05 that would otherwise be
// Good drops to Warning. The unit "millimeter" does not get the mm limits, or 0.5 would be Poor.
// NaN compares false with every limit, so the grading has to let it end as Poor and not slip
// through as Good.
INSTANTIATE_TEST_SUITE_P(Table, RepeatabilityGrade,
                         ::testing::Values(GradeCase{0.05, "mm", 5, 5, Status::Good},
                                           GradeCase{0.2, "mm", 5, 5, Status::Warning},
                                           GradeCase{0.21, "mm", 5, 5, Status::Poor},
                                           GradeCase{0.05, "px", 5, 5, Status::Good},
                                           GradeCase{3.0, "px", 5, 5, Status::Warning},
                                           GradeCase{3.5, "px", 5, 5, Status::Poor},
                                           GradeCase{0.05, "MM", 4, 5, Status::Warning},
                                           GradeCase{0.5, "millimeter", 5, 5, Status::Good},
                                           GradeCase{std::nan(""), "mm", 5, 5, Status::Poor}));

namespace {

// Builds a measured result with the values in the order Width, Height and then sets the quality
// level by hand, which is what decides whether a run counts. The pixel figure is ten times the
// value whatever the unit, so 10.02 comes with 100.2 pixels.
AutoMeasurementToolResult rectangle_result(double width, double height, AutoMeasurementQualityLevel level,
                                           const char* unit = "mm") {
  const auto tool = kestrum::test::make_tool(AutoMeasurementToolType::RectangleWidthHeight, Roi{0, 0, 50, 50});
  auto result = am::build_tool_result(tool, AutoMeasurementResultStatus::Measured, "");
  result.quality.level = level;
  for (const auto& [label, v] : {std::pair{"Width", width}, std::pair{"Height", height}}) {
    kestrum::model::AutoMeasurementValue value;
    value.label = label;
    value.pixels = v * 10;
    value.value = v;
    value.unit = unit;
    result.values.push_back(value);
  }
  return result;
}

// Has the same type, ROI and id as the tool inside rectangle_result, so the summary and the
// results belong to the same tool.
const auto kRectangleTool = kestrum::test::make_tool(AutoMeasurementToolType::RectangleWidthHeight, Roi{0, 0, 50, 50});

}  // namespace

// Five runs of which the Poor and the Invalid one must be dropped. Their width of 99.0 would bring
// a spread of 89 if either of them were counted, so a mistake in the filter cannot go unnoticed.
// Fair still counts as valid.
TEST(WidthHeightRepeatability, PoorResultsAreLeftOut) {
  std::vector<AutoMeasurementToolResult> results{
      rectangle_result(10.0, 5.0, AutoMeasurementQualityLevel::Good),
      rectangle_result(99.0, 5.0, AutoMeasurementQualityLevel::Poor),
      rectangle_result(10.02, 5.08, AutoMeasurementQualityLevel::Fair),
      rectangle_result(99.0, 5.0, AutoMeasurementQualityLevel::Invalid),
      rectangle_result(10.01, 5.04, AutoMeasurementQualityLevel::Good)};
  const auto s = am::assess_width_height_repeatability(kRectangleTool, "Live frames", 5, 1234, results);
  EXPECT_EQ(s.runs_completed, 5u);
  EXPECT_EQ(s.runs, 5u);
  EXPECT_EQ(s.valid_runs, 3u);
  EXPECT_EQ(s.unit, "mm");
  EXPECT_EQ(s.quality, Status::Warning);  // spread 0.08 mm
  EXPECT_EQ(s.message, "Width or height varies slightly under the current setup.");
  // The widths 10.0, 10.02 and 10.01 span 0.02 and the heights 5.0, 5.08 and 5.04 span 0.08; the
  // summary's range is the larger of the two. The difference is not exact in binary, hence the
  // tolerance.
  EXPECT_NEAR(*s.range, 0.08, 1e-12);
  // Width and height have no common average, so the single-value fields stay empty and the samples
  // are found per dimension instead.
  EXPECT_FALSE(s.average);
  EXPECT_FALSE(s.mean);
  EXPECT_TRUE(s.values.empty());
  ASSERT_TRUE(s.width_values);
  EXPECT_EQ(s.width_values->size(), 3u);
  // The same deviation is published under two names, which have to stay equal.
  EXPECT_EQ(s.standard_deviation, s.std_dev);
  EXPECT_EQ(s.timestamp_ms, 1234u);
}

// Both runs are Good and hold the same numbers, so only the unit sets them apart. The px pair
// cannot be pooled with the mm pair, which leaves one valid run: its width and height are still
// listed, but one sample has no range and earns no grade.
TEST(WidthHeightRepeatability, OnePairIsNotEvaluated) {
  std::vector<AutoMeasurementToolResult> results{rectangle_result(10.0, 5.0, AutoMeasurementQualityLevel::Good),
                                                 rectangle_result(10.0, 5.0, AutoMeasurementQualityLevel::Good, "px")};
  const auto s = am::assess_width_height_repeatability(kRectangleTool, "Live frames", 2, 0, results);
  EXPECT_EQ(s.quality, Status::NotEvaluated);
  EXPECT_EQ(s.message, "Width / Height repeatability could not be evaluated under the current setup.");
  EXPECT_EQ(s.valid_runs, 1u);
  EXPECT_EQ(s.width_values->size(), 1u);
  EXPECT_EQ(s.height_values->size(), 1u);
  EXPECT_FALSE(s.range);
  EXPECT_FALSE(s.width_range);
}

TEST(AttachRepeatability, WarningLowersGoodConfidenceAndTrust) {
  auto result = rectangle_result(10, 5, AutoMeasurementQualityLevel::Good);
  // Confidence starts below what a Warning would set, to show that attaching a summary can lower
  // the level but does not lift Poor to Check.
  result.diagnostics.confidence.level = Level::Poor;
  result.diagnostics.trustworthiness.status = Status::Good;
  result.diagnostics.trustworthiness.evaluated_indicator_count = 5;
  auto summary = am::init_repeatability_summary(kRectangleTool, "Live frames", 3, 3, {1, 2, 3}, "px", 9, "m");
  // The grade is set by hand, so the test depends on the attaching step alone and not on how the
  // samples 1, 2, 3 would be graded.
  summary.quality = Status::Warning;
  am::attach_repeatability_summary(result, summary);
  EXPECT_EQ(result.diagnostics.confidence.level, Level::Poor);
  EXPECT_EQ(result.diagnostics.trustworthiness.status, Status::Warning);
  EXPECT_EQ(result.diagnostics.trustworthiness.main_issue, "Repeatability needs attention.");
  // Repeatability counts as one more evaluated indicator, so 5 becomes 6.
  EXPECT_EQ(result.diagnostics.trustworthiness.evaluated_indicator_count, 6u);
  ASSERT_TRUE(result.diagnostics.repeatability);
  EXPECT_EQ(result.diagnostics.repeatability->values.size(), 3u);

  // The same summary on a result of Good confidence does lower it, by one step to Check, and gives
  // the reason.
  auto good = rectangle_result(10, 5, AutoMeasurementQualityLevel::Good);
  good.diagnostics.confidence.level = Level::Good;
  am::attach_repeatability_summary(good, summary);
  EXPECT_EQ(good.diagnostics.confidence.level, Level::Check);
  EXPECT_EQ(good.diagnostics.confidence.reason, "Repeatability varies slightly under the current setup.");
}

TEST(AttachRepeatability, PoorAndNotEvaluated) {
  auto result = rectangle_result(10, 5, AutoMeasurementQualityLevel::Good);
  // The summary is left as initialised, without a grade. Attaching it must not touch trust or
  // confidence, which are compared with a copy taken beforehand.
  auto summary = am::init_repeatability_summary(kRectangleTool, "Live frames", 3, 3, {}, "px", 9, "m");
  const auto before = result.diagnostics;
  am::attach_repeatability_summary(result, summary);
  EXPECT_EQ(result.diagnostics.trustworthiness, before.trustworthiness);
  EXPECT_EQ(result.diagnostics.confidence, before.confidence);
  summary.quality = Status::Poor;
  // This is the largest 32-bit unsigned value. Adding one more indicator would wrap the count to
  // 0, so it is expected to stay at the maximum.
  result.diagnostics.trustworthiness.evaluated_indicator_count = 4294967295u;
  am::attach_repeatability_summary(result, summary);
  EXPECT_EQ(result.diagnostics.confidence.level, Level::Poor);
  EXPECT_EQ(result.diagnostics.confidence.reason, "Repeatability is poor under the current setup.");
  EXPECT_EQ(result.diagnostics.trustworthiness.main_issue, "Repeatability is poor.");
  EXPECT_EQ(result.diagnostics.trustworthiness.evaluated_indicator_count, 4294967295u);
}

TEST(Repeatability, MessagesAndLeadingValues) {
  EXPECT_EQ(am::repeatability_message(false, Status::Good), "Repeatability is stable under the current setup.");
  // The first argument selects the Width / Height wording, the second the grade.
  EXPECT_EQ(am::repeatability_message(true, Status::Poor),
            "Width / Height is unstable under the current setup. Check ROI, focus, lighting, or fixture.");
  // The numbers are collected in order without regard to their units; mm and px are mixed here on
  // purpose, so a caller has to check the units itself.
  const std::vector<am::LeadingValue> entries{{1.5, "mm"}, {2.5, "px"}};
  EXPECT_EQ(am::collect_leading_values(entries), (std::vector<double>{1.5, 2.5}));
}
