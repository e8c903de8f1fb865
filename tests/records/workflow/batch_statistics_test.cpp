// Batch statistics from run items: the rounding of the rates, the counters by workflow
// status, the unit agreement of the first measurements and the quality counts; and the run
// item projected from a run result.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "records/batch_statistics.hpp"

namespace kestrum::records::testing {
namespace {

using model::BatchRunItem;
using model::WorkflowRunStatus;

// The row 1/16 fixes the rounding rule: it is exactly 6.25 percent, so half away from zero gives
// 6.3 where half to even would give 6.2. The last row guards the width of the arithmetic, since
// 4294967295 times 100 does not fit in 32 bits and would wrap unless the part is widened first.
TEST(BatchStatistics, PercentagesKeepOneDecimalRoundedHalfAwayFromZero) {
  struct Row {
    std::uint32_t part, whole;
    double expected;
  };
  const Row rows[] = {{2, 3, 66.7}, {1, 3, 33.3}, {1, 16, 6.3}, {1, 8, 12.5},
                      {0, 5, 0.0},  {5, 5, 100.0}, {1, 6, 16.7}, {4294967295u, 4294967295u, 100.0}};
  for (const auto& row : rows) {
    // The comparison is exact, so the function has to return the very double that the decimal
    // literal denotes, such as 66.7, and not a neighbour left over from scaling.
    EXPECT_EQ(percentage_one_decimal(row.part, row.whole), row.expected) << row.part << "/" << row.whole;
  }
}

// All items share the run id "r". The counters are therefore expected to count items and not
// distinct ids: three items with this id give a total of 3.
BatchRunItem run(WorkflowRunStatus status) {
  BatchRunItem item;
  item.run_id = "r";
  item.workflow_status = status;
  return item;
}

TEST(BatchStatistics, CountersByWorkflowStatus) {
  model::BatchSessionInfo session;
  // With no run items the pass rate is 0.0, not the result of a division by zero, and the summary
  // equals a default-constructed one.
  update_batch_statistics(session);
  EXPECT_EQ(session.total_count, 0u);
  EXPECT_EQ(session.pass_rate, 0.0);
  EXPECT_EQ(session.auto_measurement_summary, model::BatchAutoMeasurementSummary{});

  // The same session object is updated again and again, so the counters must be recomputed from
  // run_items and not added to. Two passes in three runs give 66.7.
  session.run_items = {run(WorkflowRunStatus::Passed), run(WorkflowRunStatus::Passed),
                       run(WorkflowRunStatus::Failed)};
  update_batch_statistics(session);
  EXPECT_EQ(session.total_count, 3u);
  EXPECT_EQ(session.pass_count, 2u);
  EXPECT_EQ(session.fail_count, 1u);
  EXPECT_EQ(session.pass_rate, 66.7);

  // Four of the six items land in a status counter (1 passed, 0 failed, 2 warnings, 1 error), so
  // two statuses raise the total alone. One status besides Warning is counted as a warning. The
  // pass rate still divides by all six items, 1/6 = 16.7, and fail_count must fall back from 1 to
  // 0.
  session.run_items = {run(WorkflowRunStatus::Skipped), run(WorkflowRunStatus::Warning),
                       run(WorkflowRunStatus::Error), run(WorkflowRunStatus::Running),
                       run(WorkflowRunStatus::NotStarted), run(WorkflowRunStatus::Passed)};
  update_batch_statistics(session);
  EXPECT_EQ(session.total_count, 6u);
  EXPECT_EQ(session.pass_count, 1u);
  EXPECT_EQ(session.fail_count, 0u);
  EXPECT_EQ(session.warning_count, 2u);
  EXPECT_EQ(session.error_count, 1u);
  EXPECT_EQ(session.pass_rate, 16.7);
}

// Builds a passed run with one measured tool. The ok and ng counts are set apart from the measured
// count and need not add up to it, which lets a test show which of them a rate is divided by.
BatchRunItem measured(std::optional<double> value, std::string unit, std::string quality = "good",
                      std::uint32_t ok = 1, std::uint32_t ng = 0) {
  BatchRunItem item = run(WorkflowRunStatus::Passed);
  item.auto_measurement_tool_count = 1;
  item.auto_measurement_measured_count = 1;
  item.auto_measurement_ok_count = ok;
  item.auto_measurement_ng_count = ng;
  item.first_measurement_value = value;
  item.first_measurement_unit = std::move(unit);
  item.first_measurement_quality = std::move(quality);
  return item;
}

TEST(BatchStatistics, AutoMeasurementSummary) {
  // Both items carry one ok and no ng, so the ok rate is 2/2 and the average is (10 + 11) / 2 =
  // 10.5, which a double holds exactly.
  auto s = batch_auto_measurement_summary({measured(10.0, "mm"), measured(11.0, "mm")});
  EXPECT_EQ(s.run_count, 2u);
  EXPECT_EQ(s.measured_count, 2u);
  EXPECT_EQ(s.ok_count, 2u);
  EXPECT_EQ(s.ng_count, 0u);
  EXPECT_EQ(s.ok_rate, 100.0);
  EXPECT_EQ(s.ng_rate, 0.0);
  EXPECT_EQ(s.average_value, 10.5);
  EXPECT_EQ(s.minimum_value, 10.0);
  EXPECT_EQ(s.maximum_value, 11.0);
  EXPECT_EQ(s.unit, "mm");
  EXPECT_EQ(s.good_quality_count, 2u);

  // The rates divide by ok plus ng, here 1/3 and 2/3, although the measured count of this item is
  // 1.
  auto rates = batch_auto_measurement_summary({measured(1.0, "mm", "good", 1, 2)});
  EXPECT_EQ(rates.ok_rate, 33.3);
  EXPECT_EQ(rates.ng_rate, 66.7);
  // A measurement without a verdict still counts as measured, but with ok and ng both zero the
  // rates are absent. This differs from the pass rate of an empty session, which is 0.0.
  auto unjudged = batch_auto_measurement_summary({measured(1.0, "mm", "good", 0, 0)});
  EXPECT_EQ(unjudged.measured_count, 1u);
  EXPECT_FALSE(unjudged.ok_rate.has_value());
  EXPECT_FALSE(unjudged.ng_rate.has_value());
}

TEST(BatchStatistics, UnitAgreement) {
  struct Row {
    std::string_view rule;
    std::vector<BatchRunItem> items;
    std::string_view unit;
    // An absent average also stands for an absent minimum and maximum, as the loop below checks
    // that the three are present or missing together.
    std::optional<double> average;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // In the fourth row just 5.0 px may survive: if the value with the blank unit were used the
  // average would be 4.5, and if the unit of the missing value were used the result would be
  // "Mixed".
  const Row rows[] = {
      {"units agree without regard to case, the first as trimmed",
       {measured(1.0, "mm"), measured(2.0, " MM "), measured(6.0, "Mm")}, "mm", 3.0},
      {"the first unit is kept as written", {measured(1.0, " Mm\t"), measured(3.0, "mm")}, "Mm", 2.0},
      {"disagreeing units", {measured(1.0, "mm"), measured(2.0, "px")}, "Mixed", std::nullopt},
      {"no value, a non-finite value or a blank unit is left out",
       {measured(std::nullopt, "mm"), measured(inf, "px"), measured(std::nan(""), "px"), measured(4.0, "  "),
        measured(5.0, "px")},
       "px", 5.0},
      {"no usable first measurement", {measured(std::nullopt, "mm"), measured(2.0, "")}, "", std::nullopt},
      {"no runs", {}, "", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    auto s = batch_auto_measurement_summary(row.items);
    EXPECT_EQ(s.unit, row.unit);
    EXPECT_EQ(s.average_value, row.average);
    EXPECT_EQ(s.minimum_value.has_value(), row.average.has_value());
    EXPECT_EQ(s.maximum_value.has_value(), row.average.has_value());
    EXPECT_EQ(s.run_count, row.items.size());  // left-out values still count
  }
}

TEST(BatchStatistics, QualityCountsAreCaseSensitive) {
  // Six items yield four counts of one, so "Good" and the empty text fall into no counter and
  // raise no error.
  auto s = batch_auto_measurement_summary({measured(1.0, "mm", "good"), measured(1.0, "mm", "Good"),
                                           measured(1.0, "mm", "fair"), measured(1.0, "mm", "poor"),
                                           measured(1.0, "mm", "invalid"), measured(1.0, "mm", "")});
  EXPECT_EQ(s.good_quality_count, 1u);
  EXPECT_EQ(s.fair_quality_count, 1u);
  EXPECT_EQ(s.poor_quality_count, 1u);
  EXPECT_EQ(s.invalid_quality_count, 1u);
}

TEST(BatchRunItemProjection, FromACommittedRun) {
  // The fixture lists one ROI and one tool but sets both counts to 2, so the projection must copy
  // the summary counts and not the list sizes. The message is the run's error message, which takes
  // precedence over the inspection message.
  auto item = make_batch_run_item(full_result());
  EXPECT_EQ(item.inspection_result, "ng");
  EXPECT_EQ(item.roi_count, 2u);
  EXPECT_EQ(item.ng_count, 1u);
  EXPECT_EQ(item.auto_measurement_tool_count, 2u);
  EXPECT_EQ(item.auto_measurement_ok_count, 1u);
  EXPECT_EQ(item.auto_measurement_ng_count, 1u);
  EXPECT_EQ(item.first_tool_name, "Gap width");
  EXPECT_EQ(item.first_measurement_value, 10.25);
  EXPECT_EQ(item.first_measurement_unit, "mm");
  EXPECT_EQ(item.first_measurement_status, "ok");
  EXPECT_EQ(item.first_measurement_quality, "good");
  EXPECT_EQ(item.message, "Report stopped.");

  // The resets build on one another and walk down the message fallbacks: without an error the
  // inspection message is used, and without an inspection the text of the overall status. A
  // missing inspection shows as "-", while missing tool texts stay empty.
  auto bare = full_result();
  bare.error_message.reset();
  EXPECT_EQ(make_batch_run_item(bare).message, "1 of 2 ROIs NG.");
  bare.inspection_result.reset();
  bare.auto_measurement_result.reset();
  bare.overall_status = WorkflowRunStatus::Passed;
  auto plain = make_batch_run_item(bare);
  EXPECT_EQ(plain.inspection_result, "-");
  EXPECT_EQ(plain.message, "passed");
  EXPECT_EQ(plain.first_tool_name, "");
  EXPECT_EQ(plain.first_measurement_status, "");
  EXPECT_FALSE(plain.first_measurement_value.has_value());

  // A tool without values still supplies its name, so reading the first value must be guarded
  // apart from reading the first tool.
  auto no_values = full_result();
  no_values.auto_measurement_result->results[0].values.clear();
  auto without = make_batch_run_item(no_values);
  EXPECT_EQ(without.first_tool_name, "Gap width");
  EXPECT_FALSE(without.first_measurement_value.has_value());
  EXPECT_EQ(without.first_measurement_unit, "");

  // A non-finite value is dropped but its unit is kept, unlike the case above where both are
  // missing.
  auto infinite = full_result(kOperationId);
  infinite.auto_measurement_result = auto_result(std::numeric_limits<double>::infinity());
  EXPECT_FALSE(make_batch_run_item(infinite).first_measurement_value.has_value());
  EXPECT_EQ(make_batch_run_item(infinite).first_measurement_unit, "mm");
}

}  // namespace
}  // namespace kestrum::records::testing
