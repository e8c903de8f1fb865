// Batch counters, rates and the automatic-measurement summary, always from the full list of
// run items (no running totals), and the run item projected from a run result. Values that
// are missing, not finite or have a blank unit stay out of the value statistics only.
#include "records/batch_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "base/ascii_case.hpp"
#include "base/trim_white_space.hpp"
#include "records/enum_texts.hpp"

namespace kestrum::records {

// Turns a run result into a compact batch item and derives a session's counters, rates and
// measurement summary from its items. make_batch_run_item extracts the first tool's first value
// along with the counts; update_batch_statistics later scans the items and hands the same list to
// batch_auto_measurement_summary, which calls the value statistics last. Each recomputation starts
// from zero, so repeating it on the same items gives the same numbers. The percentage helper
// divides by its second argument, which both callers first check for zero.
double percentage_one_decimal(std::uint32_t part, std::uint32_t whole) {
  // The value is scaled to tenths of a percent, rounded and scaled back. For 1 of 16 this is 62.5,
  // which rounds to 63 and gives 6.3. Converting to double first keeps the multiplication from
  // overflowing 32 bits.
  double value = static_cast<double>(part) * 100.0 / static_cast<double>(whole) * 10.0;
  return std::round(value) / 10.0;  // std::round takes halves away from zero
}

namespace {

void add_value_statistics(const std::vector<model::BatchRunItem>& items,
                          model::BatchAutoMeasurementSummary& s) {
  std::optional<std::string_view> unit;
  double sum = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  std::size_t count = 0;
  for (const auto& item : items) {
    // A missing or non-finite value is skipped before its unit is looked at, so it cannot cause a
    // "Mixed" result, and one NaN cannot spoil the sum.
    if (!item.first_measurement_value || !std::isfinite(*item.first_measurement_value)) continue;
    std::string_view trimmed = base::trim_white_space(item.first_measurement_unit);
    if (trimmed.empty()) continue;
    double v = *item.first_measurement_value;
    // The first usable item sets the unit and seeds both extremes. Without the seed the initial
    // 0.0 would win as the minimum of 5 and 7.
    if (!unit) {
      unit = trimmed;
      minimum = maximum = v;
    } else if (!base::equals_ignoring_ascii_case(*unit, trimmed)) {
      // "mm" and "MM" agree and the first spelling is kept, but "mm" and "px" end the scan. The
      // average and extremes stay unset because they are assigned after the loop.
      s.unit = "Mixed";
      return;  // disagreeing units: no value statistics at all
    }
    sum += v;
    minimum = std::min(minimum, v);
    maximum = std::max(maximum, v);
    ++count;
  }
  if (!unit) return;
  s.unit = std::string(*unit);
  // The count is at least 1 here, since the unit is set in the same pass that counts the first
  // value.
  s.average_value = sum / static_cast<double>(count);
  s.minimum_value = minimum;
  s.maximum_value = maximum;
}

}  // namespace

model::BatchAutoMeasurementSummary batch_auto_measurement_summary(
    const std::vector<model::BatchRunItem>& items) {
  model::BatchAutoMeasurementSummary s;
  for (const auto& item : items) {
    // This counts runs that had at least one tool, while the sums below count tools, so run_count
    // can be far smaller than measured_count.
    if (item.auto_measurement_tool_count != 0) ++s.run_count;
    s.measured_count += item.auto_measurement_measured_count;
    s.ok_count += item.auto_measurement_ok_count;
    s.ng_count += item.auto_measurement_ng_count;
    s.warning_count += item.auto_measurement_warning_count;
    s.error_count += item.auto_measurement_error_count;
    // These texts must match what enum_text gives for the quality level in make_batch_run_item. An
    // empty or unknown text adds to none of the four counters.
    const std::string& q = item.first_measurement_quality;
    if (q == "good") ++s.good_quality_count;
    else if (q == "fair") ++s.fair_quality_count;
    else if (q == "poor") ++s.poor_quality_count;
    else if (q == "invalid") ++s.invalid_quality_count;
  }
  // Warnings and errors are left out of the base: 8 OK, 2 NG and 5 warnings give 80.0 and 20.0.
  // Each rate is rounded by itself, so 1 and 15 of 16 give 6.3 and 93.8, which add up to 100.1.
  std::uint32_t judged = s.ok_count + s.ng_count;
  if (judged != 0) {
    s.ok_rate = percentage_one_decimal(s.ok_count, judged);
    s.ng_rate = percentage_one_decimal(s.ng_count, judged);
  }
  add_value_statistics(items, s);
  return s;
}

void update_batch_statistics(model::BatchSessionInfo& session) {
  using model::WorkflowRunStatus;
  session.total_count = static_cast<std::uint32_t>(session.run_items.size());
  session.pass_count = session.fail_count = session.warning_count = session.error_count = 0;
  for (const auto& item : session.run_items) {
    switch (item.workflow_status) {
      case WorkflowRunStatus::Passed: ++session.pass_count; break;
      case WorkflowRunStatus::Failed: ++session.fail_count; break;
      case WorkflowRunStatus::Warning:
      // A skipped run is counted as a warning, so warning_count is not the number of runs whose
      // status is Warning.
      case WorkflowRunStatus::Skipped: ++session.warning_count; break;
      case WorkflowRunStatus::Error: ++session.error_count; break;
      // Such runs are in total_count but in no other counter, so they lower the pass rate: one
      // passed, one skipped and one running give 1 of 3, or 33.3.
      case WorkflowRunStatus::NotStarted:
      case WorkflowRunStatus::Running: break;
    }
  }
  session.pass_rate =
      session.total_count == 0 ? 0.0 : percentage_one_decimal(session.pass_count, session.total_count);
  session.auto_measurement_summary = batch_auto_measurement_summary(session.run_items);
}

model::BatchRunItem make_batch_run_item(const model::WorkflowRunResult& result) {
  model::BatchRunItem item;
  item.operation_id = result.operation_id;
  item.run_id = result.run_id;
  item.started_at_ms = result.started_at_ms;
  item.workflow_status = result.overall_status;
  item.recipe_name = result.recipe_name;
  item.recipe_mode = result.recipe_mode;
  item.output_folder = result.output_folder;
  item.result_json_path = result.result_json_path;
  if (const auto& inspection = result.inspection_result) {
    item.inspection_result = std::string(enum_text(inspection->decision));
    item.roi_count = inspection->roi_count;
    item.ng_count = inspection->ng_count;
  } else {
    // The dash marks a run without inspection, which differs from any decision text, and the ROI
    // counts stay at their defaults.
    item.inspection_result = "-";
  }
  if (const auto& auto_result = result.auto_measurement_result) {
    item.auto_measurement_tool_count = auto_result->tool_count;
    item.auto_measurement_measured_count = auto_result->measured_count;
    item.auto_measurement_ok_count = auto_result->ok_count;
    item.auto_measurement_ng_count = auto_result->ng_count;
    item.auto_measurement_warning_count = auto_result->warning_count;
    item.auto_measurement_error_count = auto_result->error_count;
    // The counts above cover all tools, but the name, status, quality and value below come from
    // the first result alone, so the batch's value statistics describe that one tool per run.
    if (!auto_result->results.empty()) {
      const auto& first = auto_result->results.front();
      item.first_tool_name = first.tool_name;
      item.first_measurement_status = std::string(enum_text(first.status));
      item.first_measurement_quality = std::string(enum_text(first.quality.level));
      if (!first.values.empty()) {
        double v = first.values.front().value;
        // The unit is copied even when the value is dropped, so an item can have a unit without a
        // value.
        if (std::isfinite(v)) item.first_measurement_value = v;
        item.first_measurement_unit = first.values.front().unit;
      }
    }
  }
  // An error text takes precedence over the inspection's message, and the status text is the last
  // resort, used when there is neither an error nor an inspection.
  if (result.error_message) {
    item.message = *result.error_message;
  } else if (result.inspection_result) {
    item.message = result.inspection_result->message;
  } else {
    item.message = std::string(enum_text(result.overall_status));
  }
  return item;
}

}  // namespace kestrum::records
