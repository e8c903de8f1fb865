// The Batch state of the process: the active Batch as its authoritative ledger, a recovered
// legacy session that can only be ended, a completed Batch whose projections still need
// repair, the last Batch shown, the Batches root, and an error that blocks every Batch change
// until the next start. Built once by the start-up recovery and kept behind one lock; every
// operation here takes the workspace already locked, and refuses while it is blocked.
//
// Usage (the workflow side, holding the workflow state lock, then the workspace lock):
//   std::lock_guard guard(locked->mutex);
//   auto bound = application::check_batch_recipe_binding(locked->workspace, recipe, fingerprint);
//   ... run ...
//   auto session = application::record_workflow_result_in_batch(locked->workspace, result);
//   // *session points into the workspace: read it before the lock is released.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "application/batches/kept_batch_texts.hpp"
#include "domain/jobs/job_runner.hpp"
#include "model/batch.hpp"
#include "model/command_error.hpp"
#include "model/recipe.hpp"
#include "model/workflow.hpp"
#include "platform/durable_ports.hpp"

namespace kestrum::application {

using model::CommandError;

// The lock this process holds on its Batches folder for its whole life, so that two processes
// sharing one Pictures folder never both adopt the active Batch and rewrite one ledger from
// two memories. Empty when no lock file could be opened (the folder is then unowned), and
// while the folder does not exist, until a start creates it.
class BatchesFolderLock {
 public:
  BatchesFolderLock() = default;
  BatchesFolderLock(platform::FileSystem& file_system, platform::FileHandle handle)
      : file_system_(&file_system), handle_(handle) {}
  BatchesFolderLock(BatchesFolderLock&& other) noexcept;
  BatchesFolderLock& operator=(BatchesFolderLock&& other) noexcept;
  ~BatchesFolderLock();

  bool held() const { return file_system_ != nullptr; }

 private:
  void release();

  platform::FileSystem* file_system_ = nullptr;
  platform::FileHandle handle_{};
};

inline constexpr std::string_view kBatchesFolderLockFileName = ".kestrum-studio.batches.lock";

struct BatchWorkspace {
  BatchWorkspace(platform::DurablePorts durable_ports, std::filesystem::path root)
      : batches_root(std::move(root)), ports(durable_ports) {}

  std::optional<model::BatchLedger> active_batch;
  std::optional<model::BatchSessionInfo> recovered_legacy_session;
  std::optional<model::BatchLedger> pending_completion;
  // The last Batch while none is active; while one is, it is the last, and this is empty, so
  // that recording a run never copies a session of thousands of run items (`last_batch_of`
  // tells either).
  std::optional<model::BatchSessionInfo> last_batch;
  std::filesystem::path batches_root;
  std::optional<CommandError> unresolved_error;
  // The texts of the active Batch's runs, made as each run is recorded, from which every
  // recording rewrites the ledger and its projections.
  KeptBatchTexts active_batch_texts;

  // Every file of the workspace is read and written through these.
  platform::DurablePorts ports;
  BatchesFolderLock folder_lock;
  // Another process held the Batches folder at start-up: this one reads and writes nothing there.
  bool folder_busy = false;
};

struct BatchesFolderLockOutcome {
  BatchesFolderLock lock;
  bool held_elsewhere = false;
};
// Takes the lock file of `root` when another process does not hold it; nothing is held where
// the root is missing or the system gives no lock.
BatchesFolderLockOutcome lock_batches_folder(platform::FileSystem& file_system, const std::filesystem::path& root);
// Before a start writes anything: creates the Batches folder and takes its lock where the
// process found no folder at start-up; "batch_workspace_busy" from then on when another
// process took it meanwhile.
std::expected<void, CommandError> lock_created_batches_folder(BatchWorkspace& workspace);

// "batch_workspace_busy": another process uses the Batches folder (recoverable).
CommandError batch_workspace_busy_error();
// The busy error while another process owns the Batches folder; the open commands, which do
// not start with the readiness check, ask this first.
std::expected<void, CommandError> check_batch_folder_owned(const BatchWorkspace& workspace);

// The workspace behind its lock, as the application state shares it. A holder that failed
// abnormally unwinds and releases the lock; the state it leaves is used as it is.
struct LockedBatchWorkspace {
  explicit LockedBatchWorkspace(BatchWorkspace initial) : workspace(std::move(initial)) {}
  std::mutex mutex;
  BatchWorkspace workspace;
};

// ---- Read side ------------------------------------------------------------------------------

// The active Batch's session, else the last Batch kept, else none.
const model::BatchSessionInfo* last_batch_of(const BatchWorkspace& workspace);

// The stored unresolved error, else "batch_completion_repair_pending" while a completed Batch
// waits for its projections or marker.
std::expected<void, CommandError> check_batch_workspace_ready(const BatchWorkspace& workspace);

// The active Batch's id, or none; refuses while blocked and while a legacy Batch must be
// ended first ("batch_legacy_end_required").
std::expected<std::optional<std::string>, CommandError> active_batch_id_for_workflow(
    const BatchWorkspace& workspace);

// Before a physical run: the Batch the run of `recipe` (with its configuration fingerprint)
// belongs to, none outside any Batch, or "batch_recipe_mismatch" when a Batch of another
// recipe, revision or configuration is active.
std::expected<std::optional<std::string>, CommandError> check_batch_recipe_binding(
    const BatchWorkspace& workspace, const model::RecipeDocument& recipe,
    std::string_view configuration_fingerprint);

// Before a run of the active Batch is admitted: "workflow_batch_frame_source_changed" when
// `current_source` (the source name the run's result would record) is not the one its last
// committed run recorded. A Batch without runs, and no Batch, take any source.
std::expected<void, CommandError> check_batch_frame_source(const BatchWorkspace& workspace,
                                                           std::string_view current_source);

// One Batch as its ledger tells it (the session file where there is no ledger); the id must
// already be a sanitized Batch id ("invalid_batch_id") and is checked before any file is read.
std::expected<model::BatchSessionInfo, CommandError> load_batch_session(const platform::DurablePorts& ports,
                                                                        const std::filesystem::path& batches_root,
                                                                        std::string_view batch_id);

// The first run item of Batch `batch_id` with `run_id`, active or completed Batch alike.
std::expected<model::BatchRunItem, CommandError> find_batch_run(const BatchWorkspace& workspace,
                                                                std::string_view batch_id,
                                                                std::string_view run_id);

// The active (or legacy) Batch, the last Batch and the 20 newest Batches on disk.
std::expected<model::BatchWorkspaceSnapshot, CommandError> load_batch_workspace(const BatchWorkspace& workspace);

// ---- Changes --------------------------------------------------------------------------------

// The proposed id of a Batch started at `started_at_ms`: "{time}_{name}_{first six of the
// UUID's 32 hex digits}", the name cut to 120 characters (the recipe name limit), never inside
// a UTF-8 sequence, so the folder name stays within what file systems accept.
std::string make_batch_id_candidate(std::uint64_t started_at_ms, std::string_view recipe_name,
                                    std::string_view uuid_hex);

// Starts a Batch bound to `recipe` under the sanitized `proposed_batch_id`: claims the
// initialization, writes the ledger, its projections and the active marker. A failed start
// removes its folder, or blocks the workspace when the outcome cannot be told.
std::expected<model::BatchSessionInfo, CommandError> start_batch_session(BatchWorkspace& workspace,
                                                                         std::string_view proposed_batch_id,
                                                                         const model::RecipeDocument& recipe,
                                                                         std::uint64_t started_at_ms);

// Repairs a pending completion, ends a legacy Batch, or completes the active Batch; with
// nothing to end, the last Batch (or none).
std::expected<std::optional<model::BatchSessionInfo>, CommandError> end_active_batch(BatchWorkspace& workspace,
                                                                                     std::uint64_t finished_at_ms);

// The Batch projection of a committed Workflow run: adds the result to the active Batch's
// ledger once, however often it is repeated for the same result. Null means the run belongs
// to no Batch; otherwise the active Batch's session afterwards, in the workspace (valid while
// the caller holds it; a copy of thousands of run items per run would cost more than the rest
// of the recording). Numbers that are not finite are recorded as the files hold them (as
// absent), so a repetition compares equal.
std::expected<const model::BatchSessionInfo*, CommandError> record_workflow_result_in_batch(
    BatchWorkspace& workspace, const model::WorkflowRunResult& result);

// ---- Start-up -------------------------------------------------------------------------------

// Locks the Batches folder, finishes or classifies interrupted starts, ends and recordings,
// repairs every Batch's projections from its ledger (writing only those whose bytes differ)
// and finds the active Batch, reading each ledger once. Never fails:
// a failure is stored in the workspace and reported by every later Batch operation.
BatchWorkspace recover_batch_initialization(platform::DurablePorts ports, const std::filesystem::path& batches_root);
// The same, with the Batches' reading spread over `jobs`; effects and answers stay as above.
BatchWorkspace recover_batch_initialization(platform::DurablePorts ports, const std::filesystem::path& batches_root,
                                            const domain::JobRunner& jobs);

}  // namespace kestrum::application
