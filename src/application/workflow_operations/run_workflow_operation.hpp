// One run of a recipe as a durable workflow operation, or the result of an operation that has
// already run: recovery (a saved or committed, unacknowledged result is answered and nothing
// physical runs), admission (the setup can run, the intent is written), the four stages
// (reference, execution, report, result) with the frame source and the active Batch checked
// between them, and the commit. Refuses a run whose frame source or Batch changed on the way,
// and, before it is admitted, a run of the active Batch on another frame source than the
// Batch's last run; from the journal on, a crash is finished by the next command's commit guard.
//
// Lock order: the workflow state lock, then the Batch workspace lock. The run reads the frame
// source's generation (under the preview state lock) while it holds the workflow state lock.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "application/batches/batch_workspace.hpp"
#include "application/references/reference_store.hpp"
#include "application/workflow_operations/workflow_runs.hpp"
#include "model/command_error.hpp"
#include "model/frame.hpp"
#include "model/geometry.hpp"
#include "model/workflow.hpp"
#include "model/workflow_requests.hpp"

namespace kestrum::application {

// What the run asks of the command layer: the commit guard, the frame source, the blocking
// pool's stages and the test switches.
class WorkflowRunHost {
 public:
  virtual ~WorkflowRunHost() = default;
  // Finishes a commit an earlier run left pending; while it cannot be finished nothing runs.
  virtual std::expected<void, CommandError> finish_pending_commit() = 0;
  // The size of the newest frame, none before the first.
  virtual std::optional<model::Size> latest_frame_size() = 0;
  // The name of the current frame source, as the evidence taken now would carry it.
  virtual std::string current_frame_source() = 0;
  // The current frame frozen for the run, with the source generation it was taken at.
  virtual std::expected<model::FrameEvidence, CommandError> capture_frame_evidence() = 0;
  virtual std::expected<void, CommandError> check_frame_source_unchanged(std::uint64_t generation) = 0;
  // Runs one stage's work as a work unit of the command; a stage that does not come to an
  // end answers its task failure.
  virtual std::expected<void, CommandError> run_stage(std::string_view stage, std::function<void()> work) = 0;
  // Test switches: inside a stage, waits for a change of the frame source when one is asked
  // for; before the runner starts, records the physical run.
  virtual void hold_stage(std::string_view stage, std::uint64_t generation) = 0;
  virtual void physical_run_starting(const std::string& operation_id) = 0;
};

// The stores and locks the run works on; `batch_link` speaks for `batches.workspace` and is
// asked only under `batches.mutex`.
struct WorkflowRunStores {
  WorkflowRuns runs;
  std::mutex& workflow_lock;
  LockedBatchWorkspace& batches;
  WorkflowBatchLink& batch_link;
  ReferenceStore& references;
};

std::expected<model::WorkflowRunResult, CommandError> run_workflow_operation(const model::WorkflowRunRequest& request,
                                                                           const WorkflowRunStores& stores,
                                                                           WorkflowRunHost& host);

}  // namespace kestrum::application
