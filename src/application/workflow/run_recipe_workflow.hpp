// The workflow runner: one recipe run once on one frozen frame, into the run's result. The
// branches run in the fixed order capture, inspection, measurement, report, whatever the order
// of the recipe's steps; a failure inside a step is recorded in that step and in the result.
// Refuses a recipe whose setup cannot run, a fingerprint that cannot be computed and an engine
// error of the automatic tools: then no result exists. Reads and writes no file, takes no lock.
//
// Usage (on a blocking worker, after the evidence and the reference are loaded):
//   application::WorkflowRunInput input{.recipe = request.recipe, .operation_id = id, ...};
//   auto outcome = application::run_recipe_workflow(std::move(input));
//   if (!outcome) return std::unexpected(outcome.error());   // nothing to journal
//   // outcome->result to journal; the report stage uses framePixels, referencePixels, report
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/command_error.hpp"
#include "model/frame.hpp"
#include "model/geometry.hpp"
#include "model/recipe.hpp"
#include "model/workflow.hpp"
#include "platform/clock.hpp"

namespace kestrum::application {

// The run command finds the report step by this name to complete it after the report stage.
inline constexpr std::string_view kGenerateReportOutputsStep = "Generate Report Outputs";

struct WorkflowRunInput {
  model::RecipeDocument recipe;
  std::string operation_id;  // canonical
  std::string run_id;        // the run command passes the operation id again
  std::string frame_source;  // the camera name of the frame evidence
  std::string output_folder;
  std::string result_json_path;
  model::RgbFrame frame;
  // Decoded at the frame's size; none when the recipe has no reference.
  std::optional<std::vector<std::uint8_t>> reference_pixels;
  std::optional<std::string> active_batch_id;
  std::uint64_t started_at_ms = 0;  // the intent's start
  std::uint64_t finished_at_ms =
      0;  // wall clock just before the call; replaced by the command later
};

struct WorkflowRunOutcome {
  model::WorkflowRunResult result;
  std::vector<std::uint8_t> frame_pixels;  // the one copy of the frame, for the report stage
  model::Size frame_size;
  std::optional<std::vector<std::uint8_t>> reference_pixels;
  model::ReportDefinition report;
  bool report_scheduled = false;  // the recipe's steps hold "report"
};

// `clock` times the timed steps on its monotonic clock.
std::expected<WorkflowRunOutcome, model::CommandError> run_recipe_workflow(
    WorkflowRunInput input, const platform::Clock& clock = platform::system_clock());

}  // namespace kestrum::application
