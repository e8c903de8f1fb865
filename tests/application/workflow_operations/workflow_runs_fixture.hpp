// A WorkflowRuns root in a temp folder behind a fault-injecting file system, counting UUIDs
// and a fixed clock; results and intents that belong under it; and a Batch link double that
// records what the commit tells the Batch side.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "application/workflow_operations/operation_intents.hpp"
#include "application/workflow_operations/run_folder_index.hpp"
#include "application/workflow_operations/workflow_runs.hpp"
#include "platform/clock.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"
#include "records/recipe_fingerprint.hpp"
#include "records/workflow/fixtures.hpp"

namespace kestrum::application::testing {

namespace fs = std::filesystem;
using model::WorkflowOperationPhase;

// The ids differ from one another, so runs started at the same kStartedAtMs still get separate
// folders from folder_of.
inline constexpr std::string_view kId = "0f8c2a4e-9b1d-4c3e-8a7f-112233445566";
inline constexpr std::string_view kOtherId = "1a2b3c4d-0000-4000-8000-00000000000f";
inline constexpr std::string_view kThirdId = "2b3c4d5e-0000-4000-8000-0000000000aa";
inline constexpr std::uint64_t kStartedAtMs = 1760000000123;

// Answers the active Batch it is given and keeps every result it is asked to record.
class RecordingBatchLink final : public WorkflowBatchLink {
 public:
  // A set question_error wins over active. An empty active is a successful answer meaning that
  // there is no active Batch, not a failure.
  std::expected<std::optional<std::string>, CommandError> active_batch_id_for_workflow() override {
    if (question_error) return std::unexpected(*question_error);
    return active;
  }
  std::expected<void, CommandError> record_workflow_result_in_batch(const model::WorkflowRunResult& result) override {
    if (record_error) return std::unexpected(*record_error);
    // Both sides are optionals, so a result outside any Batch matches only while active is empty,
    // and a result that names a Batch is refused when active is empty or holds another id.
    if (result.active_batch_id != active) {
      return std::unexpected(CommandError::make_recoverable("batch_workflow_binding_mismatch", "not this Batch"));
    }
    // Recording the same run again succeeds without a second entry, so a repeated commit leaves
    // recorded as it was. Only run_id is compared: the first copy stays even when later contents
    // differ.
    for (const auto& held : recorded) {
      if (held.run_id == result.run_id) return {};
    }
    recorded.push_back(result);
    return {};
  }

  std::optional<std::string> active;
  // Both errors stay set until the test clears them, so they fail each call made meanwhile, not
  // just the next one.
  std::optional<CommandError> question_error;
  std::optional<CommandError> record_error;
  std::vector<model::WorkflowRunResult> recorded;
};

class WorkflowRunsFixture : public ::testing::Test {
 public:
  // The body runs after the member initialisers, so runs is built before its root folder exists on
  // disk.
  WorkflowRunsFixture() { fs::create_directories(root); }

  // Joins start time and id with an underscore: kId at the default start gives
  // 1760000000123_0f8c2a4e-9b1d-4c3e-8a7f-112233445566 under root.
  std::string folder_of(std::string_view id, std::uint64_t started = kStartedAtMs) const {
    return (root / (std::to_string(started) + "_" + std::string(id))).string();
  }

  // The draft keeps its defaults, so recipes with other ids or revisions still share one
  // fingerprint.
  model::RecipeDocument recipe(std::string id = "recipe-42", std::uint64_t revision = 7) const {
    model::RecipeDocument document;
    document.recipe_id = std::move(id);
    document.revision = revision;
    return document;
  }
  std::string fingerprint_of(const model::RecipeDocument& document) const {
    return *records::fingerprint_recipe(document.draft);
  }

  // A committable result of `id` for recipe(), outside any Batch unless one is named.
  model::WorkflowRunResult result_of(std::string_view id, std::optional<std::string> batch_id = std::nullopt,
                                     std::uint64_t started = kStartedAtMs) const {
    // The stock result is rebound to recipe() and to its own folder, so that recipe id, revision,
    // fingerprint and paths agree with one another. A test that wants a mismatch changes one field
    // afterwards.
    auto result = records::testing::full_result(id);
    const auto document = recipe();
    result.recipe_id = document.recipe_id;
    result.recipe_revision = document.revision;
    result.configuration_fingerprint = fingerprint_of(document);
    result.started_at_ms = started;
    result.finished_at_ms = started + 40;
    // Marks the binding as known even without a batch_id, so an empty active_batch_id reads as
    // "outside any Batch" and not as "unknown".
    result.batch_binding_known = true;
    result.active_batch_id = std::move(batch_id);
    result.output_folder = folder_of(id, started);
    result.result_json_path = result.output_folder + "/workflow_run_result.json";
    return result;
  }

  // Everything but the phase comes from the result, so the intent and the result describe the same
  // run.
  model::WorkflowOperationIntent intent_of(const model::WorkflowRunResult& result, WorkflowOperationPhase phase) const {
    auto intent = intent_binding_of(result);
    intent.phase = phase;
    return intent;
  }

  // Every regular file under the root with its bytes, for "nothing changed" checks.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    // Folders themselves are skipped, so a new empty folder does not show up in a comparison of
    // two snapshots.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      files[fs::relative(entry.path(), root).string()] = bytes.str();
    }
    return files;
  }

  // Writes through the standard library and not through faults, so injected faults do not touch
  // it. An existing file is replaced.
  static void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Declaration order matters from here on: root needs temp, faults wraps posix, and runs is built
  // from root, faults, uuids, clock and run_folders. Moving runs above any of them would use a
  // member before it is constructed.
  platform::testing::TempDir temp;
  fs::path root = temp.path() / "WorkflowRuns";
  platform::PosixFileSystem posix;
  platform::FaultInjectingFileSystem faults{posix};
  platform::SequenceUuidSource uuids;
  platform::FixedClock clock{kStartedAtMs};
  // Through the run folder index, as the commands look folders up.
  RunFolderIndex run_folders;
  WorkflowRuns runs{root, platform::DurablePorts{faults, uuids}, clock, &run_folders};
  RecordingBatchLink batch;
};

// Success gives a marker text instead of reading a missing error, so a test can compare codes
// directly and a failed comparison prints what happened.
template <class T>
std::string code_of(const std::expected<T, CommandError>& outcome) {
  return outcome ? std::string("(success)") : outcome.error().code;
}
template <class T>
std::string message_of(const std::expected<T, CommandError>& outcome) {
  return outcome ? std::string("(success)") : outcome.error().message;
}

}  // namespace kestrum::application::testing
