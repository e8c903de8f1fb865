// The Batch history fixture, written with the program's own record writers and durable steps.
#include "batch_history.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "application/batches/batch_files.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/uuid.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"
#include "records/batch_statistics.hpp"
#include "records/recipe_fingerprint.hpp"
#include "records/workflow.hpp"

namespace kestrum::bench {

namespace fs = std::filesystem;

// The folder lies beside the running binary, whatever the working directory is. The process id in
// its name keeps two processes apart, and a folder left by an earlier process of the same id is
// removed first. The caller removes it after use.
fs::path scratch_folder(const std::string& name) {
  fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / ("scratch-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A file that cannot be read adds nothing to the sum and does not stop the pass, while a folder
// that cannot be walked throws from the iterator.
std::size_t read_every_file_once(platform::FileSystem& file_system, const fs::path& root) {
  std::size_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    if (auto read = file_system.read_file(entry.path())) bytes += read->size();
  }
  return bytes;
}

// With the error code, a failed look at /dev/shm counts as no folder instead of throwing, so
// callers have to test for the empty path.
fs::path memory_scratch_folder(const std::string& name) {
  std::error_code error;
  if (!fs::is_directory("/dev/shm", error)) return {};
  fs::path folder = fs::path("/dev/shm") / ("kestrum-bench-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// bench_result repeats the id, revision, name and mode as literals: change both together, or the
// results no longer match the recipe.
model::RecipeDocument bench_recipe() {
  model::RecipeDocument r;
  r.recipe_id = "recipe-bench";
  r.revision = 3;
  r.draft.name = "Bench line";
  r.draft.mode = model::RecipeMode::Mixed;
  return r;
}

namespace {

// Padded to twelve digits, so ids sort like their numbers and keep the UUID shape: 42 gives
// 00000000-0000-4000-8000-000000000042, which is 36 characters. The buffer has room for 15 digits.
std::string operation_id(std::size_t n) {
  char id[40];
  std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012zu", n);
  return id;
}

// One millisecond per result, so no two results share a start time.
std::uint64_t started_at(std::size_t n) { return 1'760'000'000'000 + n; }

}  // namespace

// Depends on nothing but `n`, so bench_result and write_batch_history reach the same folder
// without handing it over. Result 42 gives 1760000000042_00000000-0000-4000-8000-000000000042.
std::string run_folder_name(std::size_t n) { return std::to_string(started_at(n)) + "_" + operation_id(n); }

// Builds the record in memory and touches no disk; the same arguments give the same record.
model::WorkflowRunResult bench_result(const std::string& batch_id, const std::string& fingerprint, std::size_t n,
                                      const fs::path& workflow_root) {
  model::WorkflowRunResult r;
  r.operation_id = r.run_id = operation_id(n);
  r.started_at_ms = started_at(n);
  r.finished_at_ms = r.started_at_ms + 40;
  r.recipe_id = "recipe-bench";
  r.recipe_revision = 3;
  r.recipe_name = "Bench line";
  r.recipe_mode = model::RecipeMode::Mixed;
  r.configuration_fingerprint = fingerprint;
  r.batch_binding_known = true;
  r.active_batch_id = batch_id;
  // Every seventh result fails: 142 of the results 1 to 1,000. The parts below are built alike for
  // both statuses.
  r.overall_status = n % 7 == 0 ? model::WorkflowRunStatus::Failed : model::WorkflowRunStatus::Passed;
  r.frame_source = "Synthetic source";
  r.output_folder = (workflow_root / run_folder_name(n)).string();
  r.result_json_path = r.output_folder + "/workflow_run_result.json";
  model::ReferenceInspectionResult inspection;
  inspection.frame_size = {1280, 720};
  inspection.decision = model::ReferenceInspectionDecision::Ok;
  // This count and the message have to agree with the four turns of the loop below.
  inspection.roi_count = 4;
  inspection.message = "All 4 ROI results are within the difference threshold.";
  for (int k = 0; k < 4; ++k) {
    model::ReferenceRoiInspectionResult roi;
    roi.roi_id = "roi-" + std::to_string(k);
    roi.roi_name = "Region " + std::to_string(k);
    roi.roi = {static_cast<std::uint32_t>(100 * k), 40, 80, 60};
    // Gives 0, 0.125, 0.25 and 0.375 percent, all under the threshold of 5, in keeping with the Ok
    // decisions.
    roi.difference_percent = 0.125 * k;
    roi.threshold_percent = 5.0;
    roi.decision = model::ReferenceInspectionDecision::Ok;
    inspection.roi_results.push_back(roi);
  }
  r.inspection_result = inspection;
  model::AutoMeasurementBatchResult automatic;
  automatic.tool_count = automatic.measured_count = automatic.ok_count = 3;
  for (int k = 0; k < 3; ++k) {
    model::AutoMeasurementToolResult tool;
    tool.tool_id = "tool-" + std::to_string(k);
    tool.tool_name = "Gap " + std::to_string(k);
    tool.status = model::AutoMeasurementResultStatus::Ok;
    tool.quality.level = model::AutoMeasurementQualityLevel::Good;
    tool.quality.score = 0.9;
    tool.quality.point_count = 48;
    model::AutoMeasurementValue value;
    value.label = "Width";
    // Runs from 10.000 to 10.099 and repeats every 100 results, so 1 and 101 both give 10.001.
    value.value = 10.0 + 0.001 * static_cast<double>(n % 100);
    value.unit = "mm";
    tool.values.push_back(value);
    automatic.results.push_back(tool);
  }
  r.auto_measurement_result = automatic;
  return r;
}

// Each ledger is filled in memory and then written once. A failure returns at once and leaves the
// Batches and run folders written so far.
bool write_batch_history(const fs::path& batches_root, const fs::path& workflow_root, const BatchHistory& history) {
  platform::FileSystem& plain = platform::posix_file_system();
  platform::RandomUuidSource uuids;
  const platform::DurablePorts ports{plain, uuids};
  const model::RecipeDocument recipe = bench_recipe();
  const std::string fingerprint = records::fingerprint_recipe(recipe.draft).value();
  for (std::size_t b = 0; b < history.batches; ++b) {
    // Counting from 10 keeps the number at 13 digits for up to 90 Batches: the first is
    // 1760000000010, the 90th 1760000000099.
    const std::string batch_id = "17600000000" + std::to_string(10 + b) + "_Bench_line_abcdef";
    model::BatchLedger ledger;
    ledger.session = records::new_batch_session(recipe, fingerprint, batch_id,
                                                application::batch_path_text(batches_root / batch_id),
                                                1'760'000'000'000 + b);
    for (std::size_t n = 1; n <= history.runs_per_batch; ++n) {
      // Numbers run on across Batches, since all run folders share one root: with 1,000 runs each,
      // the second Batch starts at 1001.
      const std::size_t number = b * history.runs_per_batch + n;
      ledger.runs.push_back(bench_result(batch_id, fingerprint, number, workflow_root));
      // Made from the result just stored, so the session's items keep the order and count of the
      // ledger's runs.
      ledger.session.run_items.push_back(records::make_batch_run_item(ledger.runs.back()));
      if (history.with_run_folders) {
        const fs::path folder = workflow_root / run_folder_name(number);
        std::error_code error;
        fs::create_directories(folder, error);
        auto text = records::to_json_pretty(ledger.runs.back());
        if (error || !text) return false;
        std::ofstream(folder / "workflow_run_result.json", std::ios::binary) << *text << '\n';
      }
    }
    // Comes after the last run item so that the figures cover the whole Batch, and before the
    // write that stores them.
    records::update_batch_statistics(ledger.session);
    const bool active = b + 1 == history.batches;
    if (!active) {
      ledger.session.status = model::BatchSessionStatus::Completed;
      ledger.session.finished_at_ms = ledger.session.started_at_ms + 1;
    }
    // The marker is written after its ledger and session files have succeeded, so it does not name
    // a Batch that is not there.
    if (!application::write_batch_ledger_and_session_files(ports, ledger) ||
        (active && !application::write_batch_json_file(ports, batches_root / "active_batch.json", ledger.session,
                                                       "active_batch"))) {
      return false;
    }
  }
  return true;
}

}  // namespace kestrum::bench
