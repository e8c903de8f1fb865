// What every workflow operation works on: the WorkflowRuns root with the ports its files are
// read and written through, the Batch side a commit reports to, and the result manifest of a
// run folder. Tests pass temp roots, failing or power-cut file systems, fixed clocks and
// Batch and manifest doubles; the commands pass the application state's.
//
// The operations take no lock: their callers hold the workflow state lock (and, where the
// Batch side is asked, the Batch workspace lock after it) for a whole read-check-write.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/command_error.hpp"
#include "model/workflow.hpp"
#include "platform/clock.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

using model::CommandError;

class RunFolderIndex;

struct WorkflowRuns {
  std::filesystem::path root;
  platform::DurablePorts ports;
  const platform::Clock& clock;
  // The run folders by operation, kept for the life of the process; none: every lookup lists.
  RunFolderIndex* run_folders = nullptr;

  std::filesystem::path operations_folder() const;
  std::filesystem::path operation_folder(std::string_view operation_id) const;
  std::filesystem::path intent_path(std::string_view operation_id) const;
  std::filesystem::path journal_path() const;
  std::filesystem::path history_path() const;
};

// The Batch questions a commit, a replay and a recovery ask, answered under the Batch
// workspace lock the caller holds.
class WorkflowBatchLink {
 public:
  virtual ~WorkflowBatchLink() = default;
  // The Batch active for workflow runs now, none, or the failure that blocks the question.
  virtual std::expected<std::optional<std::string>, CommandError> active_batch_id_for_workflow() = 0;
  // Adds a committed result to its Batch once, however often it is repeated.
  virtual std::expected<void, CommandError> record_workflow_result_in_batch(const model::WorkflowRunResult& result) = 0;
};

// What a workspace without Batches answers: none is active, and a result belongs to no Batch
// only when it says so ("batch_workflow_binding_mismatch" otherwise).
class NoBatchLink final : public WorkflowBatchLink {
 public:
  std::expected<std::optional<std::string>, CommandError> active_batch_id_for_workflow() override;
  std::expected<void, CommandError> record_workflow_result_in_batch(const model::WorkflowRunResult& result) override;
};

// The result manifest of a run folder: the one place the manifest writer connects.
class WorkflowResultManifest {
 public:
  virtual ~WorkflowResultManifest() = default;
  // Recovers the manifest's backups; true when the folder already holds a valid manifest.
  virtual std::expected<bool, CommandError> check_existing_result_manifest(const std::filesystem::path& folder) = 0;
  virtual std::expected<void, CommandError> write_workflow_result_manifest(const std::filesystem::path& folder,
                                                                           const model::WorkflowRunResult& result,
                                                                           std::string_view result_file_name) = 0;
};

// Until run folders carry a manifest: none is found and none is written.
WorkflowResultManifest& no_result_manifest();

// The error of a canonical identifier required where another spelling was given.
CommandError operation_id_not_canonical_error();
// Any id given to an operation that requires the canonical text.
std::expected<void, CommandError> require_canonical_operation_id(std::string_view operation_id);

// "none" for no Batch, as the messages name it.
std::string batch_text(const std::optional<std::string>& batch_id);

}  // namespace kestrum::application
