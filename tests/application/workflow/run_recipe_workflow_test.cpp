// The workflow runner on the generated part of the measurement tests at 1280 × 720: the
// inspection against equal, changed and wrong-sized references, which steps a workflow gives
// and in what order, how step outcomes combine into the overall status, which steps are
// timed, and the refusals that leave no result.
#include "application/workflow/run_recipe_workflow.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>

#include "application/workflow/build_workflow_overview.hpp"
#include "application/workflow/recipes.hpp"
#include "shell/measurement_host/generated_part.hpp"
#include "records/auto_measurement_tool.hpp"
#include "records/recipe_fingerprint.hpp"

namespace kestrum::application::testing {
namespace {

using model::WorkflowRunStatus;
using model::WorkflowStepStatus;
using model::WorkflowStepType;

// Serves as both operation id and run id in these tests. It also ends the output folder's name
// and, with "-auto" added, forms the run id of the measurement batch.
constexpr std::string_view kOperationId = "0f8c2a4e-9b1d-4c3e-8a7f-112233445566";
// The output folder's name below repeats this number as text, so the two must be changed together.
constexpr std::uint64_t kStartedAtMs = 1'760'000'000'123;
const std::string kOutputFolder =
    "/home/op/Pictures/KESTRUM Studio/WorkflowRuns/1760000000123_" + std::string(kOperationId);
// Built from kOutputFolder, which has to stay above it: constants in one source file are
// initialised in the order they are written.
const std::string kResultJsonPath = kOutputFolder + "/workflow_run_result.json";

// Drawn once, on first use, and then shared by every test as a const reference. A test that needs
// a damaged frame changes the copy that input_for puts in its input.
const model::RgbFrame& generated_frame() {
  static const model::RgbFrame frame = [] {
    model::RgbFrame f{kFrame.width, kFrame.height,
                      std::vector<std::uint8_t>(std::size_t{kFrame.width} * kFrame.height * 3)};
    for (std::uint32_t y = 0; y < f.height; ++y) {
      for (std::uint32_t x = 0; x < f.width; ++x) {
        // A linear blend: coverage 0 gives the background grey, 1 the part's grey, and a value
        // between them gives the soft edge pixels in proportion.
        const double grey = kestrum::testing::kBackground +
                            (kestrum::testing::kPart - kestrum::testing::kBackground) *
                                kestrum::testing::coverage(int(x), int(y));
        // Rounds to the nearest grey; the cast alone would cut the fraction off and darken the
        // edge pixels.
        const auto v = static_cast<std::uint8_t>(std::lround(grey));
        // Pixels lie row by row, so the one at column 110, row 100 starts at byte (100 × 1280 +
        // 110) × 3 = 384,330. Equal channels make it grey.
        std::uint8_t* pixel = &f.bytes[(std::size_t{y} * f.width + x) * 3];
        pixel[0] = pixel[1] = pixel[2] = v;
      }
    }
    return f;
  }();
  return frame;
}

// The measurement tests' eight tools, with edge settings that pass content validation and
// that the engine uses exactly as it uses the tests' zeros.
std::vector<model::AutoMeasurementTool> eight_tools() {
  // The helper's text holds the tools without enclosing brackets; adding them makes one JSON array
  // that is parsed through the same records code as stored data.
  auto tools = records::from_json_slice<std::vector<model::AutoMeasurementTool>>(
      "[" + kestrum::testing::eight_tools_json() + "]");
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
  // used in a function that returns one.
  EXPECT_TRUE(tools) << tools.error().display();
  for (model::AutoMeasurementTool& t : *tools) {
    // The same five values that tool() sets in recipes.hpp.
    t.edge_settings = {30, false, 200, 0.25, 8};
    t.direction = model::AutoMeasurementDirection::Horizontal;
  }
  return *tools;
}

// The first of the eight, shown as "Tool w" in the branch's detail lines. Each call parses a new
// set and returns a copy, so changes in one test do not reach another.
model::AutoMeasurementTool bar_width_tool() {
  return eight_tools().front();
}

// Starts from the complete recipe and replaces what must fit the drawn part. Mode, revision,
// reference data and the disabled alignment stay as they were, and some tests check them in the
// result.
model::RecipeDocument part_recipe(std::vector<WorkflowStepType> steps) {
  model::RecipeDocument recipe = complete_recipe();
  model::RecipeDraft& draft = recipe.draft;
  draft.name = "Generated part";
  draft.workflow_steps = std::move(steps);
  // The bar's ROI covers columns 90 to 169 and rows 50 to 209; the box's covers columns 290 to 429
  // and rows 290 to 389. They do not overlap, so a change in one leaves the other equal.
  draft.inspection.rois = {named_roi("bar", "Bar", {90, 50, 80, 160}),
                           named_roi("box", "Box", {290, 290, 140, 100})};
  draft.inspection.comparison = {1.0, 25, false};
  // Removing the calibration works only together with the next line: the complete recipe's own
  // tool is judged in millimetres and would then give calibration_required_for_tolerance.
  draft.manual_measurement.calibration.reset();
  draft.auto_measurement.tools = {bar_width_tool()};
  draft.report = {true, true, true, false};
  return recipe;
}

// Both arguments come by value and are moved in, so each input owns its recipe, frame and
// reference and a test may alter them freely.
WorkflowRunInput input_for(model::RecipeDocument recipe,
                           std::optional<std::vector<std::uint8_t>> reference) {
  WorkflowRunInput input;
  input.recipe = std::move(recipe);
  input.operation_id = std::string(kOperationId);
  input.run_id = std::string(kOperationId);
  input.frame_source = "Folder camera";
  input.output_folder = kOutputFolder;
  input.result_json_path = kResultJsonPath;
  input.frame = generated_frame();
  // An empty optional means that no reference image could be supplied, which differs from
  // supplying one of the wrong size.
  input.reference_pixels = std::move(reference);
  input.active_batch_id = "1760000000000_Line_A_3fa2c1";
  input.started_at_ms = kStartedAtMs;
  // The finish time is an input like the start time, so the result's times are exact and do not
  // depend on how long the test takes.
  input.finished_at_ms = kStartedAtMs + 400;
  return input;
}

// Refers to the shared frame's own bytes; passing it to input_for makes the copy.
const std::vector<std::uint8_t>& same_reference() {
  return generated_frame().bytes;
}

// A dark 40 × 40 patch over the bar: an eighth of the bar's ROI differs.
std::vector<std::uint8_t> reference_with_changed_patch() {
  // Works on a copy, since the frame itself is shared by all tests.
  std::vector<std::uint8_t> changed = same_reference();
  for (std::uint32_t y = 100; y < 140; ++y) {
    // Blackens columns 110 to 149 of the row, 40 pixels of three bytes each. Together with rows
    // 100 to 139 the patch lies wholly inside the bar's ROI, so 1600 of its 12,800 pixels are
    // affected and the box's ROI stays equal.
    std::fill_n(
        changed.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * kFrame.width + 110) * 3),
        40 * 3, 0);
  }
  return changed;
}

// Keeps the order of execution, so one comparison checks both which steps exist and where they
// stand.
std::vector<std::string> names_of(const model::WorkflowRunResult& result) {
  std::vector<std::string> names;
  for (const auto& step : result.step_results) names.push_back(step.step_name);
  return names;
}

// Returns the first step of that name as a reference into the result, which must therefore outlive
// the use of the reference.
const model::WorkflowStepRunResult& step_named(const model::WorkflowRunResult& result,
                                               std::string_view name) {
  for (const auto& step : result.step_results) {
    if (step.step_name == name) return step;
  }
  // Records the failure and carries on with an empty step, so the caller's other checks still run
  // and report.
  ADD_FAILURE() << "no step " << name;
  // Static, because the returned reference has to remain valid after the function ends.
  static const model::WorkflowStepRunResult kNone;
  return kNone;
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name and needs each to
// be unique within its suite, so the case names are written without spaces.
const auto kCaseName = [](const auto& param_info) { return std::string(param_info.param.name); };

struct ReferenceCase {
  const char* name;
  // A function instead of the bytes, so the images are made when the test runs and not when the
  // suite is set up.
  std::function<std::vector<std::uint8_t>()> reference;
  WorkflowStepStatus inspect_status;
  WorkflowRunStatus overall;
  // Null marks the case in which the engine refuses the reference; the test then checks the error
  // path instead of a decision.
  const char* decision_line;
};

class WorkflowInspection : public ::testing::TestWithParam<ReferenceCase> {};

// Runs the same recipe with three references. Both a decision and an engine refusal still give an
// outcome: even the refusal ends in a complete result that records the error.
TEST_P(WorkflowInspection, DecidesTheInspectStepAndTheOverallStatus) {
  const ReferenceCase& c = GetParam();
  auto outcome = run_recipe_workflow(
      input_for(part_recipe({WorkflowStepType::Capture, WorkflowStepType::Inspect,
                             WorkflowStepType::Measure}),
                c.reference()));
  // The message is evaluated only if the assertion fails, so error() is not called on an outcome
  // that holds a value.
  ASSERT_TRUE(outcome) << outcome.error().message;
  const model::WorkflowRunResult& result = outcome->result;
  const auto& inspect = step_named(result, "Inspect / Compare");
  EXPECT_EQ(inspect.status, c.inspect_status);
  EXPECT_EQ(result.overall_status, c.overall);
  if (c.decision_line == nullptr) {
    // An engine refusal is a step error: no result, its message recorded, measurement skipped.
    EXPECT_FALSE(result.inspection_result);
    EXPECT_TRUE(inspect.detail_lines.empty());
    ASSERT_TRUE(result.error_message);
    EXPECT_EQ(inspect.message, *result.error_message);
    // The step list keeps its full shape after the error: measurement is listed as skipped, and
    // saving the result still comes last.
    EXPECT_EQ(names_of(result),
              (std::vector<std::string>{"Validate Recipe", "Build Execution Preview",
                                        "Capture Current Frame", "Inspect / Compare",
                                        "Auto Measurement Branch", "Save Workflow Result"}));
    const auto& skipped = step_named(result, "Auto Measurement Branch");
    EXPECT_EQ(skipped.status, WorkflowStepStatus::Skipped);
    EXPECT_EQ(skipped.message, "Skipped because inspection execution failed.");
    EXPECT_FALSE(result.auto_measurement_result);
    // The checks below dereference the inspection result, which this case does not have.
    return;
  }
  ASSERT_TRUE(result.inspection_result);
  EXPECT_EQ(result.inspection_result->reference_id, "reference-1");
  EXPECT_EQ(inspect.message, result.inspection_result->message);
  // Fatal on purpose: the lines that follow index into the list.
  ASSERT_EQ(inspect.detail_lines.size(), 4u);
  EXPECT_EQ(inspect.detail_lines[0], c.decision_line);
  EXPECT_EQ(inspect.detail_lines[1], "ROI count: 2");
  EXPECT_FALSE(result.error_message);
  // The measurement branch runs whatever the decision.
  EXPECT_TRUE(result.auto_measurement_result);
}

// Equal pixels pass, and the patch in one of the two ROIs is enough for Ng. The third reference
// holds 640 × 480 × 3 = 921,600 bytes, a third of what the frame needs, and ends in an error
// instead of a failed inspection.
INSTANTIATE_TEST_SUITE_P(
    References, WorkflowInspection,
    ::testing::Values(
        ReferenceCase{"EqualToTheFrame", [] { return same_reference(); },
                      WorkflowStepStatus::Passed, WorkflowRunStatus::Passed, "Decision: Ok"},
        ReferenceCase{"WithAChangedPatch", reference_with_changed_patch, WorkflowStepStatus::Failed,
                      WorkflowRunStatus::Failed, "Decision: Ng"},
        ReferenceCase{"OfTheWrongSize",
                      [] { return std::vector<std::uint8_t>(std::size_t{640} * 480 * 3, 40); },
                      WorkflowStepStatus::Error, WorkflowRunStatus::Error, nullptr}),
    kCaseName);

// Without reference pixels the run itself is not refused: the step carries the error, and the same
// message becomes the run's error message.
TEST(WorkflowRunner, MissingReferenceImageIsAnInspectionError) {
  auto outcome =
      run_recipe_workflow(input_for(part_recipe({WorkflowStepType::Inspect}), std::nullopt));
  ASSERT_TRUE(outcome) << outcome.error().message;
  const auto& inspect = step_named(outcome->result, "Inspect / Compare");
  EXPECT_EQ(inspect.status, WorkflowStepStatus::Error);
  EXPECT_EQ(inspect.message, "The saved Recipe reference image is unavailable.");
  EXPECT_EQ(outcome->result.error_message, "The saved Recipe reference image is unavailable.");
  EXPECT_EQ(outcome->result.overall_status, WorkflowRunStatus::Error);
}

struct StepsCase {
  const char* name;
  std::vector<WorkflowStepType> workflow;
  // May be empty for a recipe used as it is; the test checks that before calling it, because
  // calling an empty std::function throws.
  std::function<void(model::RecipeDraft&)> change;
  std::vector<std::string> steps;
};

class WorkflowSteps : public ::testing::TestWithParam<StepsCase> {};

// The list in the recipe only selects steps; their order comes from the runner. Each case
// therefore compares the complete list of names, including the steps that no recipe asks for.
TEST_P(WorkflowSteps, RunInTheFixedOrderNumberedFromOne) {
  const StepsCase& c = GetParam();
  model::RecipeDocument recipe = part_recipe(c.workflow);
  if (c.change) c.change(recipe.draft);
  auto outcome = run_recipe_workflow(input_for(recipe, same_reference()));
  ASSERT_TRUE(outcome) << outcome.error().message;
  const model::WorkflowRunResult& result = outcome->result;
  EXPECT_EQ(names_of(result), c.steps);
  for (std::size_t i = 0; i < result.step_results.size(); ++i) {
    // Numbering starts at one, so the first element has index 1.
    EXPECT_EQ(result.step_results[i].step_index, i + 1);
    // Every step carries the start time of the run, not a time of its own, and has no finish time.
    EXPECT_EQ(result.step_results[i].started_at_ms, kStartedAtMs);
    EXPECT_FALSE(result.step_results[i].finished_at_ms);
  }
  // Looked up in every case, also where the workflow does not list Capture: the step is recorded
  // regardless.
  const auto& capture = step_named(result, "Capture Current Frame");
  EXPECT_EQ(capture.message, "Using current frame: 1280 \u00d7 720.");
  EXPECT_EQ(capture.detail_lines, std::vector<std::string>{"Frame source: Folder camera"});
  // Saving is the last step of every run, so it is taken from the end and not by position.
  const auto& save = result.step_results.back();
  EXPECT_EQ(save.status, WorkflowStepStatus::Passed);
  EXPECT_EQ(save.message, "Saved to " + kResultJsonPath);
  // One Report entry or several give the same answer: the case with two still schedules a single
  // report.
  EXPECT_EQ(outcome->report_scheduled,
            std::ranges::count(c.workflow, WorkflowStepType::Report) > 0);
}

// The three steps that open every run in this suite, whatever its workflow lists.
const std::vector<std::string> kHead{"Validate Recipe", "Build Execution Preview",
                                     "Capture Current Frame"};

// Appends to a copy, leaving the shared head unchanged for the next case.
std::vector<std::string> head_and(std::vector<std::string> rest) {
  std::vector<std::string> all = kHead;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Workflows, WorkflowSteps,
    ::testing::Values(
        // Capture alone runs no branch: only a setup warning lets it through.
        StepsCase{"CaptureOnlyWithAWarning",
                  {WorkflowStepType::Capture},
                  [](model::RecipeDraft& d) { d.mode = model::RecipeMode::Draft; },
                  head_and({"Save Workflow Result"})},
        StepsCase{"InspectAloneStillCaptures",
                  {WorkflowStepType::Inspect},
                  nullptr,
                  head_and({"Inspect / Compare", "Save Workflow Result"})},
        StepsCase{"ReversedListRunsInFixedOrder",
                  {WorkflowStepType::Report, WorkflowStepType::Measure, WorkflowStepType::Inspect,
                   WorkflowStepType::Capture},
                  nullptr,
                  head_and({"Inspect / Compare", "Auto Measurement Branch",
                            "Generate Report Outputs", "Save Workflow Result"})},
        StepsCase{
            "RepeatedTypesRunOnce",
            {WorkflowStepType::Inspect, WorkflowStepType::Report, WorkflowStepType::Inspect,
             WorkflowStepType::Report},
            nullptr,
            head_and({"Inspect / Compare", "Generate Report Outputs", "Save Workflow Result"})},
        StepsCase{
            "ManualDefinitionsWithoutEnabledTools",
            {WorkflowStepType::Inspect, WorkflowStepType::Measure},
            [](model::RecipeDraft& d) {
              // A manual definition with the only tool switched off: the manual branch is then the
              // sole measurement step, and no general "Measurement Branch" is added.
              d.manual_measurement.measurements = {manual_line("m1")};
              d.auto_measurement.tools.front().enabled = false;
            },
            head_and({"Inspect / Compare", "Manual Measurement Branch", "Save Workflow Result"})},
        StepsCase{"ManualDefinitionsBesideEnabledTools",
                  {WorkflowStepType::Measure, WorkflowStepType::Inspect},
                  [](model::RecipeDraft& d) {
                    // With both kinds present each gets its own step, the manual one first.
                    d.manual_measurement.measurements = {manual_line("m1"), manual_angle("m2")};
                  },
                  head_and({"Inspect / Compare", "Manual Measurement Branch",
                            "Auto Measurement Branch", "Save Workflow Result"})},
        StepsCase{"NoEnabledToolBesideARunnableInspection",
                  {WorkflowStepType::Inspect, WorkflowStepType::Measure},
                  [](model::RecipeDraft& d) { d.auto_measurement.tools.front().enabled = false; },
                  head_and({"Inspect / Compare", "Measurement Branch", "Save Workflow Result"})}),
    kCaseName);

// Goes through four recipes whose measurement or report step is skipped, and checks for each the
// reason given and whether the skip affects the overall status.
TEST(WorkflowRunner, SkippedBranchesSayWhy) {
  model::RecipeDocument manual =
      part_recipe({WorkflowStepType::Inspect, WorkflowStepType::Measure});
  manual.draft.manual_measurement.measurements = {manual_line("m1"), manual_angle("m2")};
  manual.draft.auto_measurement.tools.front().enabled = false;
  auto with_manual = run_recipe_workflow(input_for(manual, same_reference()));
  ASSERT_TRUE(with_manual) << with_manual.error().message;
  const auto& branch = step_named(with_manual->result, "Manual Measurement Branch");
  EXPECT_EQ(branch.status, WorkflowStepStatus::Skipped);
  EXPECT_EQ(branch.message,
            "Manual Measurement definitions require operator pointer input and are not replayed by "
            "Run Workflow.");
  EXPECT_EQ(branch.detail_lines, std::vector<std::string>{"Stored manual definitions: 2"});
  // A skipped manual branch does not lower the status: the equal reference alone decides, and it
  // passes.
  EXPECT_EQ(with_manual->result.overall_status, WorkflowRunStatus::Passed);
  EXPECT_FALSE(with_manual->result.auto_measurement_result);

  model::RecipeDocument inspection =
      part_recipe({WorkflowStepType::Inspect, WorkflowStepType::Measure});
  // No manual definitions this time, so the message names the missing tool and adds that the
  // inspection is unaffected.
  inspection.draft.auto_measurement.tools.front().enabled = false;
  auto inspecting = run_recipe_workflow(input_for(inspection, same_reference()));
  ASSERT_TRUE(inspecting);
  EXPECT_EQ(
      step_named(inspecting->result, "Measurement Branch").message,
      "No enabled Auto Measurement tool is available; the inspection branch is not affected.");
  EXPECT_EQ(inspecting->result.overall_status, WorkflowRunStatus::Passed);

  // Every tool disabled and no inspection: a warning lets it run, and nothing is measured.
  model::RecipeDocument nothing =
      part_recipe({WorkflowStepType::Capture, WorkflowStepType::Measure});
  nothing.draft.auto_measurement.tools.front().enabled = false;
  // With the inspection off as well, no reference image is needed and the input below carries
  // none.
  nothing.draft.inspection.enabled = false;
  auto measuring_nothing = run_recipe_workflow(input_for(nothing, std::nullopt));
  ASSERT_TRUE(measuring_nothing) << measuring_nothing.error().message;
  const auto& skipped = step_named(measuring_nothing->result, "Measurement Branch");
  EXPECT_EQ(skipped.status, WorkflowStepStatus::Skipped);
  EXPECT_EQ(skipped.message, "No enabled Auto Measurement tool is available.");
  // The skipped step is not what lowers the status, as the two runs above show; here the setup
  // check itself has given a warning.
  EXPECT_EQ(measuring_nothing->result.overall_status, WorkflowRunStatus::Warning);

  model::RecipeDocument silent =
      part_recipe({WorkflowStepType::Capture, WorkflowStepType::Inspect, WorkflowStepType::Report});
  silent.draft.report.enabled = false;
  auto no_report = run_recipe_workflow(input_for(silent, same_reference()));
  ASSERT_TRUE(no_report);
  // Three opening steps, the inspection, the report and the save make six, which puts the report
  // at index 4. Fatal, since that index is read next.
  ASSERT_EQ(no_report->result.step_results.size(), 6u);
  const auto& report = no_report->result.step_results[4];
  EXPECT_EQ(report.step_name, kGenerateReportOutputsStep);
  EXPECT_EQ(report.status, WorkflowStepStatus::Skipped);
  EXPECT_EQ(report.message, "Report output is disabled in this recipe.");
  // The disabled report is a setup warning: the run's status starts there.
  EXPECT_EQ(no_report->result.step_results[0].status, WorkflowStepStatus::Warning);
  EXPECT_EQ(no_report->result.step_results[0].message, "Warning");
  EXPECT_EQ(no_report->result.overall_status, WorkflowRunStatus::Warning);
}

// One enabled tool beside the inspection of a reference, and the statuses they give.
struct OverallCase {
  const char* name;
  // Changes the single width tool of the recipe; empty where the tool is used as it is.
  std::function<void(model::AutoMeasurementTool&)> change;
  bool changed_reference;
  // Expected for the measurement branch alone, while the next field covers the whole run. The two
  // differ where the inspection is worse than the tool.
  WorkflowStepStatus branch;
  WorkflowRunStatus overall;
};

class OverallStatus : public ::testing::TestWithParam<OverallCase> {};

TEST_P(OverallStatus, CombinesTheWorstOutcome) {
  const OverallCase& c = GetParam();
  model::RecipeDocument recipe = part_recipe(
      {WorkflowStepType::Capture, WorkflowStepType::Inspect, WorkflowStepType::Measure});
  // A reference into the recipe, so the change must be made before input_for receives its copy.
  model::AutoMeasurementTool& width = recipe.draft.auto_measurement.tools.front();
  if (c.change) c.change(width);
  auto outcome = run_recipe_workflow(
      input_for(recipe, c.changed_reference ? reference_with_changed_patch() : same_reference()));
  ASSERT_TRUE(outcome) << outcome.error().message;
  EXPECT_EQ(step_named(outcome->result, "Auto Measurement Branch").status, c.branch);
  EXPECT_EQ(outcome->result.overall_status, c.overall);
}

// Sets both parts that a judgement needs, the mode and the limits. In pixels, as part_recipe has
// no calibration. The measured bar lies between 55 and 65 and outside 10 to 20.
void judged(model::AutoMeasurementTool& t, double minimum, double maximum) {
  t.evaluation_mode = model::AutoMeasurementEvaluationMode::ToleranceCheck;
  t.tolerance = min_max_tolerance(minimum, maximum, "px");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OverallStatus,
    ::testing::Values(OverallCase{"Measured", nullptr, false, WorkflowStepStatus::Passed,
                                  WorkflowRunStatus::Passed},
                      OverallCase{"InsideTolerance", [](auto& w) { judged(w, 55.0, 65.0); }, false,
                                  WorkflowStepStatus::Passed, WorkflowRunStatus::Passed},
                      OverallCase{"OutsideTolerance", [](auto& w) { judged(w, 10.0, 20.0); }, false,
                                  WorkflowStepStatus::Failed, WorkflowRunStatus::Failed},
                      // A setup warning too: the overall status starts at warning.
                      OverallCase{"SearchRoiOfAnotherType",
                                  [](auto& w) {
                                    w.search_roi->roi_type =
                                        model::AutoMeasurementSearchRoiType::Circle;
                                  },
                                  false, WorkflowStepStatus::Warning, WorkflowRunStatus::Warning},
                      // The engine warns when it finds no edge pair.
                      OverallCase{"NoEdgesToFind",
                                  [](auto& w) {
                                    // Covers columns 900 to 999 and rows 500 to 539: inside the
                                    // frame, so content validation accepts it, but away from the
                                    // part's edges.
                                    w.search_roi->rect = {900, 500, 100, 40};
                                  },
                                  false, WorkflowStepStatus::Warning, WorkflowRunStatus::Warning},
                      OverallCase{"NgInspectionBesideMeasured", nullptr, true,
                                  WorkflowStepStatus::Passed, WorkflowRunStatus::Failed},
                      OverallCase{"NgInspectionOutranksAToolWarning",
                                  [](auto& w) {
                                    // The same empty area combined with the changed reference: the
                                    // branch stays at warning, while the failed inspection sets
                                    // the overall status.
                                    w.search_roi->rect = {900, 500, 100, 40};
                                  },
                                  true, WorkflowStepStatus::Warning, WorkflowRunStatus::Failed}),
    kCaseName);

TEST(WorkflowRunner, AutoBranchReportsTheBatchResult) {
  model::RecipeDocument recipe = part_recipe({WorkflowStepType::Measure, WorkflowStepType::Report});
  model::AutoMeasurementTool spare = bar_width_tool();
  spare.id = "spare";
  spare.name = "Spare";
  // The copy needs its own ROI id and link, or it would still point at the first tool.
  spare.search_roi->id = "roi-spare";
  spare.search_roi->linked_tool_id = "spare";
  // Being disabled, the spare tool appears in none of the counts: the message speaks of one
  // enabled tool and the batch's tool_count is 1.
  spare.enabled = false;
  recipe.draft.auto_measurement.tools.push_back(spare);
  auto outcome = run_recipe_workflow(input_for(recipe, same_reference()));
  ASSERT_TRUE(outcome) << outcome.error().message;
  const auto& branch = step_named(outcome->result, "Auto Measurement Branch");
  // A tool without a tolerance counts as measured, and as neither OK nor NG.
  EXPECT_EQ(
      branch.message,
      "1 enabled tools \u00b7 1 measured \u00b7 0 OK \u00b7 0 NG \u00b7 0 warning \u00b7 0 error.");
  EXPECT_EQ(branch.detail_lines,
            std::vector<std::string>{"Tool w: Measured \u00b7 Tolerance is not configured."});
  ASSERT_TRUE(outcome->result.auto_measurement_result);
  const model::AutoMeasurementBatchResult& batch = *outcome->result.auto_measurement_result;
  // The batch's id is the run id with "-auto" added, which ties it to this run.
  EXPECT_EQ(batch.run_id, std::string(kOperationId) + "-auto");
  EXPECT_EQ(batch.created_at_ms, kStartedAtMs);
  EXPECT_EQ(batch.tool_count, 1u);
  EXPECT_EQ(step_named(outcome->result, "Generate Report Outputs").message,
            "PDF: true \u00b7 CSV: true \u00b7 annotated image: false.");
  // The input does carry reference pixels, but without an Inspect step they produce no inspection
  // result.
  EXPECT_FALSE(outcome->result.inspection_result);
}

TEST(WorkflowRunner, ResultAndOutcomeCarryTheRunsIdentity) {
  const model::RecipeDocument recipe =
      part_recipe({WorkflowStepType::Capture, WorkflowStepType::Inspect, WorkflowStepType::Report});
  auto outcome = run_recipe_workflow(input_for(recipe, same_reference()));
  ASSERT_TRUE(outcome) << outcome.error().message;
  const model::WorkflowRunResult& result = outcome->result;
  EXPECT_EQ(result.schema_version, 3u);
  EXPECT_EQ(result.operation_id, kOperationId);
  EXPECT_EQ(result.run_id, kOperationId);
  EXPECT_EQ(result.started_at_ms, kStartedAtMs);
  EXPECT_EQ(result.finished_at_ms, kStartedAtMs + 400);
  EXPECT_EQ(result.recipe_id, recipe.recipe_id);
  EXPECT_EQ(result.recipe_revision, 4u);
  EXPECT_EQ(result.recipe_name, "Generated part");
  EXPECT_EQ(result.recipe_mode, model::RecipeMode::Mixed);
  // Computed here from the same draft, so the check follows the fingerprint function instead of a
  // fixed text.
  EXPECT_EQ(result.configuration_fingerprint, *records::fingerprint_recipe(recipe.draft));
  EXPECT_TRUE(result.batch_binding_known);
  EXPECT_EQ(result.active_batch_id, "1760000000000_Line_A_3fa2c1");
  // This is the hash stored in the recipe's reference, handed on unchanged.
  EXPECT_EQ(result.reference_content_sha256, kReferenceSha256);
  EXPECT_EQ(result.frame_source, "Folder camera");
  EXPECT_EQ(result.output_folder, kOutputFolder);
  EXPECT_EQ(result.result_json_path, kResultJsonPath);
  EXPECT_FALSE(result.report_artifacts);
  // The overview built separately for the same recipe and frame must equal what the run stored, so
  // what is shown before a run and what is recorded by it cannot drift apart unnoticed.
  auto overview = build_workflow_overview(recipe, kFrame, false);
  ASSERT_TRUE(overview);
  EXPECT_EQ(result.validation_result, overview->validation);
  EXPECT_EQ(result.execution_preview, overview->preview);
  EXPECT_EQ(result.step_results[0].detail_lines, overview->validation.summary_lines);
  EXPECT_EQ(result.step_results[1].detail_lines, overview->preview.summary_lines);
  EXPECT_EQ(result.step_results[1].message, "Ready");

  // The outcome hands back the pixels and report settings beside the result, so they are available
  // together after the run.
  EXPECT_EQ(outcome->frame_pixels, generated_frame().bytes);
  EXPECT_EQ(outcome->frame_size, kFrame);
  EXPECT_EQ(outcome->reference_pixels, same_reference());
  EXPECT_EQ(outcome->report, recipe.draft.report);
  EXPECT_TRUE(outcome->report_scheduled);

  model::RecipeDocument without_reference = recipe;
  without_reference.draft.inspection.reference.reset();
  // Inspect has to be dropped along with the reference, as the setup check would otherwise report
  // inspection_reference_missing.
  without_reference.draft.workflow_steps = {WorkflowStepType::Measure};
  auto measured = run_recipe_workflow(input_for(without_reference, std::nullopt));
  ASSERT_TRUE(measured) << measured.error().message;
  // No reference in the recipe and no pixels in the input leave both fields empty; neither is
  // filled with a substitute.
  EXPECT_FALSE(measured->result.reference_content_sha256);
  EXPECT_FALSE(measured->reference_pixels);
  EXPECT_FALSE(measured->report_scheduled);
}

// Each reading of the monotonic clock is 7 ms after the one before.
class SteppedClock final : public platform::Clock {
 public:
  // A constant is enough, because the times expected in a result come from the input.
  std::uint64_t wall_clock_ms() const override { return 0; }
  // The first reading is 7 ms, the second 14 ms, and so on, so a step that reads the clock once
  // before and once after its work lasts exactly 7 ms.
  std::chrono::steady_clock::time_point steady_now() const override {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(7 * ++readings_));
  }

 private:
  // Mutable because the interface's reading method is const; atomic so that readings from several
  // threads would each get their own number.
  mutable std::atomic<int> readings_{0};
};

TEST(WorkflowRunner, OnlyTheTimedStepsCarryADuration) {
  SteppedClock clock;
  auto outcome = run_recipe_workflow(
      input_for(part_recipe({WorkflowStepType::Capture, WorkflowStepType::Inspect,
                             WorkflowStepType::Measure, WorkflowStepType::Report}),
                same_reference()),
      clock);
  ASSERT_TRUE(outcome) << outcome.error().message;
  // The value 7 also fixes the number of readings: one more reading inside a timed step would make
  // it 14.
  const std::map<std::string, std::uint64_t> timed{{"Validate Recipe", 7},
                                                   {"Capture Current Frame", 7},
                                                   {"Inspect / Compare", 7},
                                                   {"Auto Measurement Branch", 7}};
  // Three opening steps, inspection, measurement, report and save. The count makes sure the loop
  // below really sees them all.
  ASSERT_EQ(outcome->result.step_results.size(), 7u);
  for (const auto& step : outcome->result.step_results) {
    const auto found = timed.find(step.step_name);
    // A step missing from the map must report zero, so timing a further step means adding it to
    // the map.
    EXPECT_EQ(step.duration_ms, found == timed.end() ? 0u : found->second) << step.step_name;
  }
}

// Covers the three stages that can refuse a run: the frame's bytes, the content of the recipe and
// the setup check. In each case the caller gets an error and no partial result.
TEST(WorkflowRunner, RefusalsLeaveNoResult) {
  struct Case {
    const char* code;
    std::function<void(WorkflowRunInput&)> change;
  };
  const std::vector<Case> cases{
      {"invalid_rgb_frame", [](WorkflowRunInput& in) { in.frame.bytes.pop_back(); }},
      {"workflow_setup_cannot_run",
       [](WorkflowRunInput& in) {
         // Manual definitions alone give the run nothing to execute, so it is refused; a tool that
         // is present but disabled is only a warning.
         in.recipe.draft.auto_measurement.tools.clear();
         in.recipe.draft.inspection.enabled = false;
         in.recipe.draft.manual_measurement.measurements = {manual_line("m1")};
       }},
      {"recipe_name_required", [](WorkflowRunInput& in) { in.recipe.draft.name.clear(); }},
  };
  for (const Case& c : cases) {
    // A new input for every case, so one change cannot influence the next.
    WorkflowRunInput input = input_for(
        part_recipe({WorkflowStepType::Capture, WorkflowStepType::Measure}), same_reference());
    c.change(input);
    auto outcome = run_recipe_workflow(std::move(input));
    ASSERT_FALSE(outcome) << c.code;
    EXPECT_EQ(outcome.error().code, c.code);
  }
  WorkflowRunInput failed = input_for(part_recipe({WorkflowStepType::Inspect}), same_reference());
  // The error text joins the finding and the advice for the operator, with "Next action:" between
  // them, and is marked recoverable.
  failed.recipe.draft.inspection.rois.clear();
  auto refused = run_recipe_workflow(std::move(failed));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "No ROI is defined for inspection. Next action: Draw at least one inspection ROI.");
  EXPECT_TRUE(refused.error().recoverable);
}

}  // namespace
}  // namespace kestrum::application::testing
