// The three recipe checks in process through the dispatcher (decoding the recipe, building,
// encoding the answer) on a recipe of 20 ROIs and 16 tools of every type with tolerances and a
// calibration, beside their builders alone (goal: each command under 1 ms, since they run on
// the event-loop thread); and the workflow runner with capture and measure over the generated
// part's eight tools on a 1280 × 720 frame against the automatic tools alone on the same frame
// in the same iteration (goal: the runner adds under 10 %).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>

#include "application/workflow/build_recipe_execution_preview.hpp"
#include "application/workflow/build_workflow_overview.hpp"
#include "application/workflow/check_recipe_setup.hpp"
#include "application/workflow/recipes.hpp"
#include "application/workflow/run_recipe_workflow.hpp"
#include "domain/auto_measurement/runner.hpp"
#include "in_process_dispatcher.hpp"
#include "records/auto_measurement_tool.hpp"
#include "records/recipe.hpp"
#include "shell/measurement_host/generated_part.hpp"

namespace {

using namespace kestrum;
using application::testing::WorkflowStepType;
using Clock = std::chrono::steady_clock;

// 20 ROIs on a grid and 16 enabled tools, every type at least twice, judged against
// tolerances in millimetres with the recipe's calibration.
model::RecipeDocument large_recipe() {
  using model::AutoMeasurementToolType;
  // Everything except the ROIs and the tools, the calibration included, stays as complete_recipe
  // gives it.
  model::RecipeDocument recipe = application::testing::complete_recipe();
  auto& rois = recipe.draft.inspection.rois;
  rois.clear();
  for (std::uint32_t i = 0; i < 20; ++i) {
    // Five columns by four rows: ROI 7 is in column 2, row 1, at (500, 190). The last one ends at
    // (1180, 670), inside the 1280 × 720 frame the checks are given.
    rois.push_back(
        application::testing::named_roi("roi-" + std::to_string(i), "ROI " + std::to_string(i),
                                        {20 + (i % 5) * 240, 20 + (i / 5) * 170, 200, 140}));
  }
  const AutoMeasurementToolType types[] = {AutoMeasurementToolType::EdgeDistance,
                                           AutoMeasurementToolType::Width,
                                           AutoMeasurementToolType::Height,
                                           AutoMeasurementToolType::Gap,
                                           AutoMeasurementToolType::CircleDiameter,
                                           AutoMeasurementToolType::EdgeAngle,
                                           AutoMeasurementToolType::RectangleWidthHeight};
  auto& tools = recipe.draft.auto_measurement.tools;
  tools.clear();
  for (std::uint32_t i = 0; i < 16; ++i) {
    // The divisor is the length of `types` and has to change with it. Sixteen tools are two full
    // rounds and two more, so the first two types come three times and the others twice.
    const AutoMeasurementToolType type = types[i % 7];
    // A grid of four by four; the last tool starts at (940, 520) and ends at (1060, 620), still
    // inside the frame.
    model::AutoMeasurementTool t =
        application::testing::tool("tool-" + std::to_string(i), "Tool " + std::to_string(i), type,
                                   {40 + (i % 4) * 300, 40 + (i / 4) * 160, 120, 100});
    t.evaluation_mode = model::AutoMeasurementEvaluationMode::ToleranceCheck;
    const auto band = application::testing::target_tolerance(3.0 + i, 0.1, 0.1, "mm");
    // This type takes a tolerance for each of its two sides, the others a single one. Giving the
    // height a min-max band puts both forms of tolerance into the recipe; tools 6 and 13 come this
    // way.
    if (type == AutoMeasurementToolType::RectangleWidthHeight) {
      t.width_tolerance = band;
      t.height_tolerance = application::testing::min_max_tolerance(1.0, 2.0, "mm");
    } else {
      t.tolerance = band;
    }
    tools.push_back(std::move(t));
  }
  return recipe;
}

// The request is built once before the loop, so making the recipe and its JSON is not timed.
// `extra` goes straight after the recipe value, so unless it is empty it has to begin with a
// comma.
void quick_command(benchmark::State& bench, std::string_view command, const std::string& extra) {
  auto& process = testing::InProcessDispatcher::get();
  const std::string args = R"({"recipe":)" + records::to_json(large_recipe()) + extra + "}";
  std::size_t bytes = 0;
  for (auto _ : bench) {
    std::string answer = process.call_quick(command, args);
    // Accepts only an object with at least one key whose first key is not "code", which is taken
    // as an error. A bare null or an empty object stops the benchmark too, so a refused request is
    // not timed as a fast one.
    if (!answer.starts_with(R"({")") || answer.starts_with(R"({"code")")) {
      bench.SkipWithError(answer.substr(0, 200).c_str());
      return;
    }
    // Overwritten each time, so the counter shows the size of the last answer.
    bytes = answer.size();
    benchmark::DoNotOptimize(answer.data());
  }
  bench.counters["answer_kb"] = static_cast<double>(bytes) / 1024.0;
  bench.counters["request_kb"] = static_cast<double>(args.size()) / 1024.0;
}

void BM_ValidateRecipeSetupCommand(benchmark::State& bench) {
  quick_command(bench, "validate_recipe_setup", "");
}
void BM_PreviewRecipeExecutionCommand(benchmark::State& bench) {
  quick_command(bench, "preview_recipe_execution", "");
}
void BM_WorkflowOverviewCommand(benchmark::State& bench) {
  quick_command(bench, "get_workflow_overview", R"(,"latestResultIsStale":false)");
}

// Calls the builder directly on a recipe made before the loop. What the command above takes beyond
// this is the price of the dispatcher and the JSON on both sides.
void BM_CheckRecipeSetup(benchmark::State& bench) {
  const model::RecipeDocument recipe = large_recipe();
  for (auto _ : bench)
    benchmark::DoNotOptimize(application::check_recipe_setup(recipe.draft, model::Size{1280, 720}));
}
void BM_BuildRecipeExecutionPreview(benchmark::State& bench) {
  const model::RecipeDocument recipe = large_recipe();
  for (auto _ : bench) {
    benchmark::DoNotOptimize(
        application::build_recipe_execution_preview(recipe.draft, model::Size{1280, 720}));
  }
}
void BM_BuildWorkflowOverview(benchmark::State& bench) {
  const model::RecipeDocument recipe = large_recipe();
  for (auto _ : bench) {
    benchmark::DoNotOptimize(
        application::build_workflow_overview(recipe, model::Size{1280, 720}, false));
  }
}

// Each pixel blends the background and part greys by the coverage at that point: 0 gives the
// background, 1 the part, and values between them a soft edge. Rows follow each other without
// padding, three equal bytes to a pixel, so pixel (2, 1) starts at byte (1280 + 2) × 3 = 3846.
model::RgbFrame generated_frame() {
  model::RgbFrame frame{1280, 720, std::vector<std::uint8_t>(std::size_t{1280} * 720 * 3)};
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const double grey =
          testing::kBackground + (testing::kPart - testing::kBackground) * testing::coverage(x, y);
      std::uint8_t* pixel = &frame.bytes[(std::size_t(y) * 1280 + std::size_t(x)) * 3];
      pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(std::lround(grey));
    }
  }
  return frame;
}

// The generated part's eight tools, with edge settings the engine uses as it uses zeros.
std::vector<model::AutoMeasurementTool> eight_tools() {
  // The brackets turn the fixture's comma-separated tools into one JSON array. A parse error ends
  // the process, since there is no benchmark state here to report it to.
  auto tools = records::from_json_slice<std::vector<model::AutoMeasurementTool>>(
      "[" + testing::eight_tools_json() + "]");
  if (!tools) {
    std::fprintf(stderr, "tools: %s\n", tools.error().display().c_str());
    std::exit(1);
  }
  for (auto& t : *tools) {
    t.edge_settings = {30, false, 200, 0.25, 8};
    t.direction = model::AutoMeasurementDirection::Horizontal;
  }
  return *tools;
}

// One iteration: the tools alone, then the whole runner, on the same frame and tools.
void BM_RunnerAgainstTheTools(benchmark::State& bench) {
  const model::RgbFrame frame = generated_frame();
  model::RecipeDocument recipe = application::testing::complete_recipe();
  recipe.draft.workflow_steps = {WorkflowStepType::Capture, WorkflowStepType::Measure};
  // The direct call below passes no calibration either, so both sides measure the same work.
  recipe.draft.manual_measurement.calibration.reset();
  recipe.draft.auto_measurement.tools = eight_tools();
  double tools_s = 0, runner_s = 0;
  for (auto _ : bench) {
    auto t0 = Clock::now();
    auto batch = domain::auto_measurement::run_enabled_auto_tools(
        frame.bytes, frame.width, frame.height,
        {"bench-auto", 1, recipe.draft.auto_measurement.tools, std::nullopt});
    auto t1 = Clock::now();
    // The runner consumes its input, so each iteration needs a new one. It is filled between the
    // two timed spans, which keeps the copies of the recipe and of the frame's 2,764,800 bytes out
    // of both figures.
    application::WorkflowRunInput input;
    input.recipe = recipe;
    input.operation_id = input.run_id = "bench";
    input.frame = frame;
    auto t2 = Clock::now();
    auto outcome = application::run_recipe_workflow(std::move(input));
    auto t3 = Clock::now();
    // A failure on either side returns before the counters are set, so no averages appear for a
    // broken run.
    if (!batch || !outcome) {
      bench.SkipWithError(!batch ? batch.error().message.c_str() : outcome.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(batch->results.data());
    benchmark::DoNotOptimize(outcome->result.step_results.data());
    tools_s += std::chrono::duration<double>(t1 - t0).count();
    runner_s += std::chrono::duration<double>(t3 - t2).count();
  }
  const double n = static_cast<double>(bench.iterations());
  bench.counters["tools_ms"] = tools_s / n * 1e3;
  bench.counters["runner_ms"] = runner_s / n * 1e3;
  // Taken from the sums, so the number of iterations cancels out: 20 ms for the tools and 21 ms
  // for the runner give 5 percent.
  bench.counters["overhead_pct"] = (runner_s - tools_s) / tools_s * 100.0;
}

BENCHMARK(BM_ValidateRecipeSetupCommand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewRecipeExecutionCommand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkflowOverviewCommand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckRecipeSetup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildRecipeExecutionPreview)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildWorkflowOverview)->Unit(benchmark::kMicrosecond);
// The library's own time for this benchmark covers both runs and the copies between them; the
// comparison is in the counters.
BENCHMARK(BM_RunnerAgainstTheTools)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
