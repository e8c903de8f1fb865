// A Batches root in a temporary folder, reached through a fault port over the real file
// system (or a power-cut model), with counting UUIDs; the recipe a Batch is bound to and
// Workflow results of that recipe bound to a Batch, built in code.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "application/batches/batch_files.hpp"
#include "application/batches/batch_workspace.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"
#include "platform/durable_test_support.hpp"
#include "records/batch.hpp"
#include "records/batch_checks.hpp"
#include "records/batch_statistics.hpp"
#include "records/recipe_fingerprint.hpp"

namespace kestrum::application::testing {

namespace fs = std::filesystem;
using platform::testing::read_file;
using platform::testing::write_file;

// Base of the times in these tests: bound_result starts run `n` at this value plus 1000 plus `n`,
// and tests that need an order between Batches add a few milliseconds to it.
inline constexpr std::uint64_t kStartedAtMs = 1'760'000'000'000;

// Only the draft's name varies; id, revision and mode are fixed, so two calls with the same name
// give equal recipes and results bound to either one match.
inline model::RecipeDocument batch_recipe(std::string name = "Line A") {
  model::RecipeDocument recipe;
  recipe.recipe_id = "recipe-42";
  recipe.revision = 7;
  recipe.draft.name = std::move(name);
  recipe.draft.mode = model::RecipeMode::Mixed;
  return recipe;
}

inline std::string recipe_fingerprint(const model::RecipeDocument& recipe = batch_recipe()) {
  // The fingerprint is taken from the draft alone, so a change of id or revision leaves it as it
  // is. A draft that cannot be fingerprinted makes value() throw, which fails the test at once.
  return records::fingerprint_recipe(recipe.draft).value();
}

inline model::AutoMeasurementToolResult tool_result(std::string name, double value, std::string unit) {
  model::AutoMeasurementToolResult tool;
  // Must come before the next line, which moves `name` away: "Gap" gives the id "tool-Gap" and
  // then the tool name "Gap".
  tool.tool_id = "tool-" + name;
  tool.tool_name = std::move(name);
  tool.tool_type = model::AutoMeasurementToolType::Width;
  tool.evaluation_mode = model::AutoMeasurementEvaluationMode::ToleranceCheck;
  tool.status = model::AutoMeasurementResultStatus::Ok;
  tool.quality.level = model::AutoMeasurementQualityLevel::Good;
  tool.quality.score = 0.875;
  tool.quality.point_count = 42;
  tool.quality.support_ratio = 0.5;
  // Contains a comma, so a CSV field holding this text has to be quoted to remain one field.
  tool.message = "Within tolerance, checked";
  model::AutoMeasurementValue v;
  v.label = "Width";
  v.value = value;
  v.unit = std::move(unit);
  tool.values.push_back(v);
  return tool;
}

// Run `n` of the recipe, committed while Batch `batch_id` was active (none: outside any Batch).
inline model::WorkflowRunResult bound_result(std::optional<std::string> batch_id, int n,
                                             const model::RecipeDocument& recipe = batch_recipe()) {
  model::WorkflowRunResult r;
  r.schema_version = model::kWorkflowResultSchemaVersion;
  char operation[40];
  // The text is 24 fixed characters plus 12 digits, 36 in all, and fits the 40 bytes with its
  // terminator. Run 3 gets "00000000-0000-4000-8000-000000000003", so different positive `n` give
  // different ids and the same `n` gives the same id again.
  std::snprintf(operation, sizeof operation, "00000000-0000-4000-8000-%012d", n);
  r.operation_id = operation;
  r.run_id = operation;
  // Run 2 starts at 1760000001002 and ends at 1760000001007; a higher `n` is a later run.
  r.started_at_ms = kStartedAtMs + 1000 + static_cast<std::uint64_t>(n);
  r.finished_at_ms = r.started_at_ms + 5;
  r.recipe_id = recipe.recipe_id;
  r.recipe_revision = recipe.revision;
  r.recipe_name = recipe.draft.name;
  r.recipe_mode = recipe.draft.mode;
  r.configuration_fingerprint = recipe_fingerprint(recipe);
  // Set even when `batch_id` is empty, so that an absent id reads as a run outside any Batch and
  // not as an unknown binding.
  r.batch_binding_known = true;
  r.active_batch_id = std::move(batch_id);
  // Runs 2, 5, 8 and so on fail and the others pass, so a ledger of one run holds no failure and a
  // ledger of two holds one.
  r.overall_status = n % 3 == 2 ? model::WorkflowRunStatus::Failed : model::WorkflowRunStatus::Passed;
  r.frame_source = "Synthetic source";
  r.output_folder = "/pictures/KESTRUM Studio/WorkflowRuns/" + std::to_string(r.started_at_ms) + "_" + r.run_id;
  r.result_json_path = r.output_folder + "/workflow_run_result.json";
  model::ReferenceInspectionResult inspection;
  inspection.decision = model::ReferenceInspectionDecision::Ng;
  inspection.roi_count = 4;
  inspection.ng_count = 2;
  inspection.message = "2 of 4 ROI results exceed the difference threshold.";
  r.inspection_result = inspection;
  model::AutoMeasurementBatchResult automatic;
  automatic.tool_count = 3;
  automatic.measured_count = 3;
  automatic.ok_count = 3;
  // The first tool's value follows the run (11.0 for run 1, 12.0 for run 2) while the other two
  // stay constant, one of them negative. The three results agree with the counts set above.
  automatic.results = {tool_result("Gap", 10.0 + n, "mm"), tool_result("Width", 2.5, "mm"),
                       tool_result("Height", -0.25, "mm")};
  r.auto_measurement_result = automatic;
  return r;
}

// Every job on a thread of its own, started last first, so that an outcome that hangs on the
// order or the thread of the jobs shows.
class ThreadPerJob final : public domain::JobRunner {
 public:
  void run(std::size_t count, const std::function<void(std::size_t)>& job) const override {
    std::vector<std::thread> threads;
    // The test comes before the decrement takes effect in the body, so the unsigned index is safe
    // at zero: a count of 3 starts jobs 2, 1, 0, and a count of 0 starts none.
    for (std::size_t i = count; i-- > 0;) threads.emplace_back(job, i);
    // Joining before the return means that whatever the jobs write is complete when the caller
    // goes on, and that nothing they refer to in the caller ends while they run.
    for (std::thread& thread : threads) thread.join();
  }
};

class BatchFixture : public ::testing::Test {
 public:
  BatchFixture() { fs::create_directories(root); }

  // The ports share one fault port and one UUID source across calls, so faults armed and calls
  // logged by a test cover all that runs through them, and ids go on counting instead of starting
  // again.
  platform::DurablePorts ports() { return {faults, uuids}; }
  BatchWorkspace recover() { return recover_batch_initialization(ports(), root); }
  BatchWorkspace recover_on_threads() { return recover_batch_initialization(ports(), root, ThreadPerJob{}); }

  fs::path folder_of(const std::string& batch_id) const { return root / batch_id; }
  // A new session of Batch `batch_id` in this root.
  model::BatchSessionInfo session_of(const std::string& batch_id, std::uint64_t started_at_ms = kStartedAtMs) const {
    return records::new_batch_session(batch_recipe(), recipe_fingerprint(), batch_id,
                                      batch_path_text(folder_of(batch_id)), started_at_ms);
  }
  // Its ledger with `runs` bound results, each paired with its run item.
  model::BatchLedger ledger_of(const std::string& batch_id, int runs = 0) const {
    model::BatchLedger ledger;
    ledger.session = session_of(batch_id);
    for (int n = 1; n <= runs; ++n) {
      // The run is built twice from the same arguments, which gives equal values: one copy becomes
      // the session's run item, the other the full result in `runs`. Both must be added in step,
      // or the session would not match its ledger.
      EXPECT_TRUE(records::append_workflow_run_to_session(ledger.session, bound_result(batch_id, n)).value());
      ledger.runs.push_back(bound_result(batch_id, n));
    }
    return ledger;
  }
  bool exists(const fs::path& path) const {
    std::error_code ignored;
    // The link itself is looked at, not its target, so a dangling link counts as present. An error
    // other than absence also counts as present.
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
  }
  model::BatchLedger ledger_on_disk(const std::string& batch_id) {
    // Goes through the fault port, so this read appears in its log and is subject to armed faults,
    // unlike session_file, which reads through `posix` directly.
    auto ledger = read_batch_ledger_file(ports(), root, folder_of(batch_id) / "batch_ledger.json");
    EXPECT_TRUE(ledger) << ledger.error().message;
    // On failure the test is already marked as failed; an empty ledger lets it go on without
    // touching a missing value.
    return ledger ? *ledger : model::BatchLedger{};
  }
  model::BatchSessionInfo session_file(const fs::path& path) {
    auto session = read_batch_json_file(posix, path);
    EXPECT_TRUE(session) << session.error().message;
    return session ? *session : model::BatchSessionInfo{};
  }
  // A started Batch with its files, as a start leaves it.
  model::BatchSessionInfo started(BatchWorkspace& workspace, std::string name = "Line A") {
    // With the default name the id is "1760000000000_Line A_abcdef". The name goes into both the
    // id and the recipe, so Batches with different names do not share a folder.
    auto session = start_batch_session(workspace, std::to_string(kStartedAtMs) + "_" + name + "_abcdef",
                                       batch_recipe(name), kStartedAtMs);
    EXPECT_TRUE(session) << session.error().message;
    return session ? *session : model::BatchSessionInfo{};
  }

  // Members are initialized in this order: `root` needs `temp`, and `faults` wraps `posix`. The
  // constructor body then creates `root`, when all of them exist.
  platform::testing::TempDir temp;
  // A folder below the temporary one, which leaves tests a place outside the root, such as "moved"
  // or "elsewhere", that is still inside `temp`.
  fs::path root = temp.path() / "Batches";
  platform::PosixFileSystem posix;
  platform::FaultInjectingFileSystem faults{posix};
  platform::SequenceUuidSource uuids;
};

}  // namespace kestrum::application::testing
