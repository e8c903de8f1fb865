// run_workflow in process through the dispatcher, each run then acknowledged: eight enabled
// tools on the 1280 × 720 frame of the synthetic source, report step off. Beside the whole
// command, in the same iterations: the frame capture alone, the analysis (the runner alone on
// that frame) and the durable bookkeeping alone (admission, phases, journal, commit and
// acknowledgement of another id over the same root), with the file-system calls of one run
// and its fsyncs counted from the port's log. On tmpfs and on disk, empty and with 10,000
// earlier run folders; on tmpfs also with the folders reported as on NFS, where no watch is
// trusted and every lookup lists the root. Goal: on tmpfs the bookkeeping at most half the
// analysis (on a local file system).
#include <benchmark/benchmark.h>

#include <linux/magic.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>

#include "app/dispatch/dispatcher.hpp"
#include "app/frame_source/frame_evidence.hpp"
#include "app/state_workflow_operations.hpp"
#include "application/workflow/run_recipe_workflow.hpp"
#include "application/workflow_operations/acknowledgement.hpp"
#include "application/workflow_operations/commit_journal.hpp"
#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/runnable_recipe.hpp"
#include "camera_backend/fake/fake_backend.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/reported_type_file_system.hpp"
#include "records/auto_measurement_tool.hpp"
#include "records/recipe.hpp"
#include "records/recipe_fingerprint.hpp"
#include "shell/measurement_host/generated_part.hpp"

namespace {

using namespace kestrum;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// With the report step: the raw frame, the table and the PDF in the run folder.
model::RecipeDocument bench_recipe(bool with_report = false) {
  auto document = application::testing::runnable_recipe(with_report);
  if (with_report) document.draft.report = {true, true, true, false};
  auto tools = records::from_json_slice<std::vector<model::AutoMeasurementTool>>("[" + testing::eight_tools_json() + "]");
  if (!tools) {
    std::fprintf(stderr, "tools: %s\n", tools.error().display().c_str());
    std::exit(1);
  }
  // The host fixture's tools leave their edge settings zero, which a saved recipe refuses.
  for (auto& tool : *tools) tool.edge_settings = model::AutoMeasurementEdgeSettings{0, true, 200, 0.25, 8};
  document.draft.auto_measurement.tools = *tools;
  return document;
}

std::string operation_id(std::uint64_t n, char lane) {
  char text[37];
  std::snprintf(text, sizeof text, "%08x-0000-4000-8%03x-%012llx", static_cast<unsigned>(n >> 16),
                static_cast<unsigned>(lane), static_cast<unsigned long long>(n));
  return text;
}

struct Bench {
  // The earlier run folders are there before the program starts, as on a station with history.
  Bench(fs::path base, int earlier_folders, bool reported_nfs)
      : root(base / ("kestrum-bench-runs-" + std::to_string(::getpid()))), on_nfs(reported_nfs) {
    fs::remove_all(root);
    fs::create_directories(root / "WorkflowRuns");
    for (int i = 0; i < earlier_folders; ++i) {
      fs::create_directory(root / "WorkflowRuns" / ("1700000000000_" + operation_id(i, 0xe)));
    }
    auto created = app::AppState::create({root / "projects", root / "recipes", root / "references", root / "Batches",
                                          root / "WorkflowRuns"},
                                         std::make_shared<camera_backend::FakeBackend>(
                                             std::make_shared<camera_backend::FakeScript>()),
                                         app::AppPorts{platform::DurablePorts{counting, uuids}, platform::system_clock()});
    if (!created) {
      std::fprintf(stderr, "no application state: %s\n", created.error().message.c_str());
      std::exit(1);
    }
    state = std::move(*created);
    runtime = std::make_unique<app::CommandRuntime>(2, 2);
    dispatcher = std::make_unique<app::Dispatcher>(*state, *runtime, app::ApplicationHandle{});
  }
  ~Bench() {
    dispatcher.reset();
    runtime.reset();
    state.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  app::CommandAnswer call(std::string_view command, const std::string& args) {
    std::promise<app::CommandAnswer> promise;
    auto future = promise.get_future();
    dispatcher->invoke_handler(command, args, [&promise](app::CommandAnswer a) { promise.set_value(std::move(a)); });
    return future.get();
  }

  fs::path root;
  bool on_nfs;
  platform::PosixFileSystem posix;
  platform::testing::ReportedTypeFileSystem nfs{posix, NFS_SUPER_MAGIC};
  platform::FaultInjectingFileSystem counting{on_nfs ? static_cast<platform::FileSystem&>(nfs) : posix};
  platform::RandomUuidSource uuids;
  std::unique_ptr<app::AppState> state;
  std::unique_ptr<app::CommandRuntime> runtime;
  std::unique_ptr<app::Dispatcher> dispatcher;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Arguments: 0 tmpfs, 1 disk; earlier run folders; 1 with the run folder index, 0 listing the
// root at every lookup (as before the index); 1 with the report step, 0 without; 1 with every
// folder reported as on NFS, where neither the index nor the watched backup names trust a
// watch and each of their questions lists the root, as before either existed (the price of
// being right on such a mount, read beside the local figures). Goals: with the index on a
// local file system, a run with 10,000 earlier folders at most 1.15 times a run with none,
// its file calls at most 1.1 times; at most 36 fsyncs and folder syncs per run without the
// report step, 40 with it; on disk at most twice the time on tmpfs.
void BM_RunWorkflowThenAcknowledge(benchmark::State& bench) {
  const fs::path base = bench.range(0) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
  if (!fs::is_directory(base)) {
    bench.SkipWithError("no tmpfs at /dev/shm");
    return;
  }
  Bench b(base, static_cast<int>(bench.range(1)), bench.range(4) == 1);
  if (bench.range(2) == 0) b.state->run_folders.reset();
  const model::RecipeDocument recipe = bench_recipe(bench.range(3) == 1);
  const std::string recipe_json = records::to_json(recipe);
  const std::string fingerprint = *records::fingerprint_recipe(recipe.draft);
  const application::WorkflowRuns runs = app::workflow_runs_of(*b.state);
  application::NoBatchLink no_batch;
  std::uint64_t n = 0;
  double command_s = 0, capture_s = 0, analysis_s = 0, bookkeeping_s = 0;
  std::size_t calls = 0, fsyncs = 0;
  for (auto _ : bench) {
    const std::string id = operation_id(++n, 1);
    const std::string request = R"({"request":{"operationId":")" + id + R"(","recipe":)" + recipe_json + "}}";
    b.counting.clear_log();
    auto t0 = Clock::now();
    const app::CommandAnswer ran = b.call("run_workflow", request);
    const app::CommandAnswer acknowledged = b.call("acknowledge_workflow_operation", request);
    auto t1 = Clock::now();
    if (ran.kind != app::CommandAnswer::Kind::json || acknowledged.body != "null") {
      bench.SkipWithError(("the run failed: " + ran.body + acknowledged.body).c_str());
      return;
    }
    const auto log = b.counting.log();
    calls += log.size();
    for (const auto& call : log) {
      fsyncs += call.operation == platform::FsOperation::fsync || call.operation == platform::FsOperation::sync_directory;
    }

    auto t2 = Clock::now();
    auto evidence = app::capture_frame_evidence(*b.state->preview, "running the workflow");
    auto t3 = Clock::now();
    application::WorkflowRunInput input;
    input.recipe = recipe;
    input.operation_id = input.run_id = operation_id(n, 2);
    input.frame = model::RgbFrame{evidence->width, evidence->height, std::move(evidence->rgb)};
    const std::uint64_t started = platform::system_clock().wall_clock_ms();
    const fs::path folder = runs.root / (std::to_string(started) + "_" + input.operation_id);
    input.output_folder = folder.string();
    input.result_json_path = (folder / "workflow_run_result.json").string();
    input.started_at_ms = started;
    auto t4 = Clock::now();
    auto outcome = application::run_recipe_workflow(std::move(input));
    auto t5 = Clock::now();
    if (!outcome) {
      bench.SkipWithError(outcome.error().message.c_str());
      return;
    }
    // The bookkeeping of that outcome under another id, as the command does it.
    using Phase = model::WorkflowOperationPhase;
    auto t6 = Clock::now();
    auto intent = application::admit_workflow_run_request(runs, outcome->result.operation_id, recipe, fingerprint,
                                                          std::nullopt, started, folder);
    bool done = intent && application::advance_workflow_operation_phase(runs, *intent, Phase::Reserved, Phase::Started) &&
                application::write_workflow_commit_journal(runs, outcome->result, folder, std::nullopt) &&
                application::advance_workflow_operation_phase(runs, *intent, Phase::Started, Phase::CommitPending) &&
                application::commit_workflow_result(runs, outcome->result, folder, std::nullopt, no_batch,
                                                    application::no_result_manifest()) &&
                application::acknowledge_workflow_operation_intent(runs, outcome->result.operation_id);
    auto t7 = Clock::now();
    if (!done) {
      bench.SkipWithError("the bookkeeping failed");
      return;
    }
    command_s += seconds(t1 - t0);
    capture_s += seconds(t3 - t2);
    analysis_s += seconds(t5 - t4);
    bookkeeping_s += seconds(t7 - t6);
  }
  const double runs_done = static_cast<double>(n);
  bench.counters["runs_per_s"] = runs_done / command_s;
  bench.counters["command_ms"] = 1e3 * command_s / runs_done;
  bench.counters["capture_ms"] = 1e3 * capture_s / runs_done;
  bench.counters["analysis_ms"] = 1e3 * analysis_s / runs_done;
  bench.counters["bookkeeping_ms"] = 1e3 * bookkeeping_s / runs_done;
  bench.counters["rest_ms"] = 1e3 * (command_s - capture_s - analysis_s - bookkeeping_s) / runs_done;
  bench.counters["file_calls_per_run"] = static_cast<double>(calls) / runs_done;
  bench.counters["fsyncs_per_run"] = static_cast<double>(fsyncs) / runs_done;
  bench.counters["bookkeeping_over_analysis"] = bookkeeping_s / analysis_s;
}

BENCHMARK(BM_RunWorkflowThenAcknowledge)
    ->ArgNames({"disk", "earlier_folders", "index", "report", "nfs"})
    ->Args({0, 0, 1, 0, 0})
    ->Args({1, 0, 1, 0, 0})
    ->Args({0, 0, 1, 1, 0})
    ->Args({1, 0, 1, 1, 0})
    ->Args({0, 10000, 1, 0, 0})
    ->Args({1, 10000, 1, 0, 0})
    ->Args({0, 10000, 0, 0, 0})
    ->Args({1, 10000, 0, 0, 0})
    ->Args({0, 0, 1, 0, 1})
    ->Args({0, 10000, 1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
